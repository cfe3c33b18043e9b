// Fuzz target: the reader of the CLAP state stream (formats/clap/state.h).
// The first byte of an input chooses how the rest is read: as a whole stream,
// or as the records of a stream that this target wraps in a header of our
// version and a good check, so that the records' reader is reached past the
// CRC. A crash or a sanitizer report fails; so does a refused stream that
// changed the state, or an accepted one whose state is out of bounds or does
// not read back the same after it is written again.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/clap/state.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::uint8_t> Wrapped(const std::uint8_t* records, std::size_t size) {
  std::vector<std::uint8_t> s = {'Q', 'V', 'X', '1', 1, 0, 0, 0};
  for (int b = 0; b < 4; ++b) s.push_back(std::uint8_t(size >> (8 * b)));
  s.insert(s.end(), records, records + size);
  const auto crc = std::uint32_t(crc32(0, s.data(), uInt(s.size())));
  for (int b = 0; b < 4; ++b) s.push_back(std::uint8_t(crc >> (8 * b)));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::uint8_t> stream =
      data[0] & 1 ? Wrapped(data + 1, size - 1) : std::vector<std::uint8_t>(data + 1, data + size);

  qvx::SavedState state;
  std::memset(&state, 0x5A, sizeof(state));
  const qvx::SavedState before = state;
  if (!qvx::DecodeState(stream.data(), stream.size(), state)) {
    Check(std::memcmp(&state, &before, sizeof(state)) == 0);
    return 0;
  }
  Check(stream.size() >= qvx::kStateHeaderBytes && qvx::StateLength(stream.data()) == stream.size());
  for (float v : state.values) Check(v >= 0.0f && v <= 1.0f);
  Check(qvx::ProgramBank::Valid(state.program));
  for (const auto& name : state.names) Check(std::memchr(name, 0, sizeof(name)) != nullptr);

  std::uint8_t written[qvx::kStateMaxBytes];
  const std::size_t length = qvx::EncodeState(state, written);
  qvx::SavedState again{};
  Check(qvx::DecodeState(written, length, again));
  Check(std::memcmp(state.values, again.values, sizeof(state.values)) == 0 && state.program == again.program &&
        std::memcmp(state.names, again.names, sizeof(state.names)) == 0);
  return 0;
}
