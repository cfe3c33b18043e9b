// Audio files where libsndfile is not at hand (the Windows build): WAV only.
// Reads 8-, 16-, 24- and 32-bit integer and 32- and 64-bit float WAV (plain
// or extensible), writes 32-bit float WAV. Same interface as audio_file.cpp.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "host/audio_file.h"
#include "host/errors.h"

namespace qvxhost {
namespace {

// Returned as the format for .wav names; WriteAudioFile in this build checks the name but does not
// read the value.
constexpr int kWavFloat = 1;  // the one format written

// Little-endian readers. p[3] is widened to 32 bits before the shift, because an int shifted left
// by 24 from a byte of 128 or more would overflow.
std::uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

// One sample of the data chunk as a float, integers scaled to -1..1.
float Sample(const unsigned char* p, int format, int bits) {
  // Format 3 is IEEE float: 32 bits are copied as a float, 64 bits as a double and then narrowed.
  if (format == 3) {
    if (bits == 32) {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    double d;
    std::memcpy(&d, p, 8);
    return static_cast<float>(d);
  }
  switch (bits) {
    // 8-bit WAV samples are unsigned with 128 as silence: 0 becomes -1, 255 becomes 127/128.
    case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
    // Signed 16-bit: -32768 becomes -1, 32767 becomes just under 1.
    case 16: return static_cast<std::int16_t>(U16(p)) / 32768.0f;
    case 24: {
      // The three bytes fill the top of a 32-bit word, so the third byte supplies the sign and one
      // scale serves as for 32-bit: bytes 00 00 80 give 0x80000000, which becomes -1.
      const auto v = static_cast<std::int32_t>(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                               std::uint32_t(p[2]) << 24);  // three bytes, high aligned
      return static_cast<float>(static_cast<double>(v) / 2147483648.0);
    }
    default: return static_cast<float>(static_cast<std::int32_t>(U32(p)) / 2147483648.0);
  }
}

}  // namespace

AudioFormat FormatForPath(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  const auto dot = path.rfind('.');
  // This is the same extension rule as the libsndfile build, except that a backslash also
  // separates folders here.
  std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "wav") return {kWavFloat, "32-bit float WAV"};
  throw UsageError(path + ": unknown output type; this build writes .wav only");
}

Audio ReadAudioFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error(path + ": cannot read audio: cannot open the file");
  // The whole file is read into memory before parsing.
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto fail = [&path](const std::string& why) {
    return std::runtime_error(path + ": cannot read audio: " + why);
  };
  // The RIFF header takes 12 bytes ("RIFF", a size, "WAVE"), and chunks start at byte 12.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw fail("not a WAV file");

  int format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  const unsigned char* data = nullptr;
  std::size_t dataSize = 0;
  // Each chunk is a 4-byte id and a 4-byte size; the loop steps through chunks while a full 8-byte
  // header remains.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const unsigned char* chunk = bytes.data() + at;
    const std::size_t size = U32(chunk + 4);
    // available limits a size that runs past the end of the file to the bytes actually present, so
    // a cut-off data chunk still yields the frames it holds.
    const std::size_t available = std::min(size, bytes.size() - at - 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = U32(chunk + 12);
      bits = U16(chunk + 22);
      // For the extensible format 0xFFFE, chunk + 32 is offset 24 of the chunk body, so the body
      // must have at least 26 bytes.
      if (format == 0xFFFE && available >= 26) format = U16(chunk + 32);  // the sub-format's first two bytes
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = available;
      // Parsing stops at the data chunk, so a fmt chunk placed after it is never seen.
      break;
    }
    // Chunks are padded to an even length: a 7-byte chunk takes 8 + 7 + 1 = 16 bytes.
    at += 8 + size + (size & 1);
  }
  if (!format) throw fail("no format chunk");
  if (!((format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
        (format == 3 && (bits == 32 || bits == 64))))
    throw fail("unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits");
  if (channels < 1 || rate < 1) throw std::runtime_error(path + ": not a usable audio file");
  if (!data) throw fail("no data chunk");
  const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
  // A trailing partial frame is dropped: 10 bytes of 16-bit stereo, at 4 bytes per frame, give 2
  // frames.
  const std::size_t frames = dataSize / frameBytes;
  if (frames < 1) throw std::runtime_error(path + ": contains no audio");

  Audio audio;
  audio.rate = rate;
  audio.channels.assign(channels, std::vector<float>(frames));
  for (std::size_t j = 0; j < frames; ++j)
    for (int c = 0; c < channels; ++c)
      audio.channels[c][j] = Sample(data + j * frameBytes + c * (bits / 8), format, bits);
  return audio;
}

void WriteAudioFile(AtomicFile& out, const Audio& audio) {
  FormatForPath(out.Path());
  const int channels = audio.Channels();
  // The data size is computed in 64 bits so the limit check cannot overflow. The limit keeps the
  // RIFF size of 36 + dataBytes within 32 bits.
  const std::uint64_t dataBytes = static_cast<std::uint64_t>(audio.Frames()) * channels * 4;
  if (channels < 1 || channels > 65535 || dataBytes > 0xFFFFFFFFull - 64)
    throw std::runtime_error(out.Path() + ": cannot write " + std::to_string(channels) + " channels of " +
                             std::to_string(audio.Frames()) + " frames as WAV");
  std::vector<unsigned char> bytes;
  bytes.reserve(44 + static_cast<std::size_t>(dataBytes));
  bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after its own field: "WAVE" (4), the fmt chunk (24) and the
  // data header (8) make 36, plus the samples.
  Put32(bytes, static_cast<std::uint32_t>(36 + dataBytes));
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(bytes, 16);
  Put16(bytes, 3);  // IEEE float
  Put16(bytes, static_cast<std::uint16_t>(channels));
  Put32(bytes, static_cast<std::uint32_t>(audio.rate));
  // The byte rate is the sample rate times the block size: 48000 Hz stereo gives 48000 * 2 * 4 =
  // 384000.
  Put32(bytes, static_cast<std::uint32_t>(audio.rate) * channels * 4);
  Put16(bytes, static_cast<std::uint16_t>(channels * 4));
  Put16(bytes, 32);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  Put32(bytes, static_cast<std::uint32_t>(dataBytes));
  // Samples are interleaved frame by frame, and each float is stored as its bytes lie in memory.
  for (std::int64_t j = 0; j < audio.Frames(); ++j)
    for (int c = 0; c < channels; ++c) {
      unsigned char sample[4];
      std::memcpy(sample, &audio.channels[c][j], 4);
      bytes.insert(bytes.end(), sample, sample + 4);
    }
  std::size_t written = 0;
  // write may accept fewer bytes than asked, so the loop resumes from written. The descriptor
  // stays with the AtomicFile, and the caller commits.
  while (written < bytes.size()) {
    const auto n = ::write(out.Fd(), bytes.data() + written, static_cast<unsigned>(bytes.size() - written));
    if (n <= 0) throw std::runtime_error(out.Path() + ": cannot write audio");
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace qvxhost
