// Audio files through libsndfile: any format it reads; WAV and AIFF written
// as 32-bit float, FLAC as 24-bit integer (FLAC has no float samples).
#pragma once

#include <string>

#include "host/atomic_file.h"
#include "host/audio.h"

namespace qvxhost {

struct AudioFormat {
  int sndfileFormat;
  const char* description;  // e.g. "32-bit float WAV"
};

// The format to write for a file name, from its extension (.wav, .flac,
// .aif, .aiff, any case). Throws UsageError for any other name.
AudioFormat FormatForPath(const std::string& path);

// The whole file. Throws std::runtime_error naming the file and the reason:
// missing, unreadable, not audio, empty, or shorter than its header says.
Audio ReadAudioFile(const std::string& path);

// Writes into the temporary file of `out` in the format for out.Path();
// the caller commits. Throws std::runtime_error.
void WriteAudioFile(AtomicFile& out, const Audio& audio);

}  // namespace qvxhost
