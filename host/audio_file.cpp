/*
 * Reads and writes audio through libsndfile. ReadAudioFile opens any file libsndfile accepts and
 * rejects files without channels, rate or frames. It then reads interleaved frames in chunks of
 * kChunkFrames and splits them into Audio's planar channels. WriteAudioFile picks the format from
 * the output's extension, hands the AtomicFile's descriptor to libsndfile, interleaves chunks the
 * other way and reports the first write or close error. The caller commits the AtomicFile
 * afterwards.
 */
#include "host/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

#include "host/errors.h"

namespace qvxhost {
namespace {

constexpr sf_count_t kChunkFrames = 16384;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

AudioFormat FormatForPath(const std::string& path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, so "out.d/take" has no extension and is
  // refused below.
  const std::string ext =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : Lower(path.substr(dot + 1));
  if (ext == "wav") return {SF_FORMAT_WAV | SF_FORMAT_FLOAT, "32-bit float WAV"};
  if (ext == "aif" || ext == "aiff") return {SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "32-bit float AIFF"};
  if (ext == "flac") return {SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "24-bit FLAC"};
  throw UsageError(path + ": unknown output type; name it .wav, .flac or .aiff");
}

Audio ReadAudioFile(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    // With a null handle, sf_strerror gives the error of the failed open.
    std::string reason = sf_strerror(nullptr);
    // libsndfile prefixes system errors with "System error : ".
    if (const auto colon = reason.find(" : "); reason.rfind("System error", 0) == 0 && colon != std::string::npos)
      reason = reason.substr(colon + 3);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n')) reason.pop_back();
    throw std::runtime_error(path + ": cannot read audio: " + reason);
  }
  // Closer closes the file on every path out of this function, including each throw below.
  struct Closer {
    SNDFILE* f;
    ~Closer() { sf_close(f); }
  } closer{file};
  if (info.channels < 1 || info.samplerate < 1) throw std::runtime_error(path + ": not a usable audio file");
  if (info.frames < 1) throw std::runtime_error(path + ": contains no audio");
  // Integer files come in as -1..1 floats; float files keep their values.
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

  Audio audio;
  audio.rate = info.samplerate;
  // Each channel is sized to the full frame count up front; chunk holds kChunkFrames interleaved
  // frames.
  audio.channels.assign(info.channels, std::vector<float>(static_cast<std::size_t>(info.frames)));
  std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * info.channels);
  sf_count_t done = 0;
  while (done < info.frames) {
    const sf_count_t want = std::min(kChunkFrames, info.frames - done);
    const sf_count_t got = sf_readf_float(file, chunk.data(), want);
    // A read that returns no frames ends the loop, so a file shorter than its header claims is
    // caught by the check below.
    if (got <= 0) break;
    // In the chunk, channel c of frame j sits at j * channels + c; with 2 channels, index 7 is
    // frame 3's second channel.
    for (sf_count_t j = 0; j < got; ++j)
      for (int c = 0; c < info.channels; ++c) audio.channels[c][done + j] = chunk[j * info.channels + c];
    done += got;
  }
  if (done != info.frames)
    throw std::runtime_error(path + ": ends after " + std::to_string(done) + " of " + std::to_string(info.frames) +
                             " frames");
  return audio;
}

void WriteAudioFile(AtomicFile& out, const Audio& audio) {
  const AudioFormat format = FormatForPath(out.Path());
  SF_INFO info{};
  info.samplerate = static_cast<int>(audio.rate);
  info.channels = audio.Channels();
  info.format = format.sndfileFormat;
  if (!sf_format_check(&info))
    throw std::runtime_error(out.Path() + ": cannot write " + std::to_string(info.channels) + " channels at " +
                             std::to_string(info.samplerate) + " Hz as " + format.description);
  // SF_TRUE makes libsndfile close the descriptor itself. ReleaseFd stops AtomicFile from closing
  // it too, and Commit later reopens the temporary file by name.
  SNDFILE* file = sf_open_fd(out.ReleaseFd(), SFM_WRITE, &info, SF_TRUE);
  if (!file) throw std::runtime_error(out.Path() + ": cannot write audio: " + sf_strerror(nullptr));
  // Integer formats clip what lies beyond full scale instead of wrapping it.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const int channels = audio.Channels();
  std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * channels);
  bool ok = true;
  for (sf_count_t done = 0; ok && done < audio.Frames();) {
    const sf_count_t n = std::min(kChunkFrames, static_cast<sf_count_t>(audio.Frames()) - done);
    for (sf_count_t j = 0; j < n; ++j)
      for (int c = 0; c < channels; ++c) chunk[j * channels + c] = audio.channels[c][done + j];
    ok = sf_writef_float(file, chunk.data(), n) == n;
    done += n;
  }
  // The error text is taken before sf_close, because the handle is gone afterwards.
  const std::string error = ok ? std::string() : sf_strerror(file);
  const int closeError = sf_close(file);
  // When every write succeeded, a failing sf_close is still reported, by its error number.
  if (!ok || closeError != 0)
    throw std::runtime_error(out.Path() + ": cannot write audio: " + (ok ? sf_error_number(closeError) : error));
}

}  // namespace qvxhost
