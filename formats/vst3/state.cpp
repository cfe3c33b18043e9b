/*
 * Encodes and decodes the plug-in's saved state as a fixed-size little-endian byte stream: a
 * four-byte tag, a version, each normalized value as its raw float bits, the selected program,
 * then one zero-padded name field per program. Encoding clamps values and truncates names, so
 * every state gives a stream. Decoding checks the header, every value, the program index and every
 * name field, builds the result in a local, and copies it to out only once all checks pass.
 */
#include "formats/vst3/state.h"

#include <bit>
#include <cstring>

namespace qvx {
namespace {

constexpr std::uint8_t kMagic[4] = {'Q', 'V', 'X', '3'};
constexpr std::size_t kNameField = ProgramBank::kNameCapacity;

void PutU32(std::uint8_t* at, std::uint32_t v) noexcept {
  // Low byte first, so 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* at) noexcept {
  return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

}  // namespace

void EncodeVst3State(const Vst3State& state, std::uint8_t (&out)[kVst3StateBytes]) noexcept {
  // Zeroing first gives each name field its terminator and padding, because the name loop below
  // writes only the name's nonzero bytes.
  std::memset(out, 0, sizeof(out));
  std::memcpy(out, kMagic, 4);
  PutU32(out + 4, kVst3StateVersion);
  std::uint8_t* at = out + kVst3StateHeaderBytes;
  for (int i = 0; i < kNumParams; ++i, at += 4)
    PutU32(at, std::bit_cast<std::uint32_t>(ClampNormalized(state.values[i])));
  // An invalid program index is written as 0, so the decoder's range check always accepts the
  // stream.
  PutU32(at, static_cast<std::uint32_t>(ProgramBank::Valid(state.program) ? state.program : 0));
  at += 4;
  // The c + 1 < kNameField bound stops one byte short, which keeps the field's last byte zero: a
  // field of 25 takes at most 24 name bytes.
  for (int p = 0; p < kNumPrograms; ++p, at += kNameField)
    for (std::size_t c = 0; c + 1 < kNameField && state.names[p][c]; ++c)
      at[c] = static_cast<std::uint8_t>(state.names[p][c]);
}

bool Vst3StateHeaderValid(const std::uint8_t* header) noexcept {
  return std::memcmp(header, kMagic, 4) == 0 && GetU32(header + 4) == kVst3StateVersion;
}

bool DecodeVst3State(const std::uint8_t (&data)[kVst3StateBytes], Vst3State& out) noexcept {
  if (!Vst3StateHeaderValid(data)) return false;
  Vst3State state{};
  const std::uint8_t* at = data + kVst3StateHeaderBytes;
  for (int i = 0; i < kNumParams; ++i, at += 4) {
    const float value = std::bit_cast<float>(GetU32(at));
    // The negated form also rejects NaN, because any comparison with NaN is false.
    if (!(value >= 0.0f && value <= 1.0f)) return false;
    state.values[i] = value;
  }
  const std::uint32_t program = GetU32(at);
  if (program >= std::uint32_t(kNumPrograms)) return false;
  state.program = static_cast<int>(program);
  at += 4;
  for (int p = 0; p < kNumPrograms; ++p, at += kNameField) {
    std::size_t length = 0;
    while (length < kNameField && at[length]) ++length;
    // A length equal to kNameField means the scan found no zero byte in the field.
    if (length == kNameField) return false;  // no terminator in the field
    // Every byte after the terminator must be zero, so each state has exactly one valid encoding.
    for (std::size_t c = length; c < kNameField; ++c)
      if (at[c]) return false;
    std::memcpy(state.names[p], at, kNameField);
  }
  // out is written only here, after every check has passed, so a refused stream leaves it
  // unchanged.
  out = state;
  return true;
}

}  // namespace qvx
