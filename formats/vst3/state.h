// The component's saved state as a VST 3 host keeps it: a byte stream of
// fixed length, the same on every machine (little-endian throughout).
//
//   "QVX3"   4 bytes
//   version  u32, now 1
//   values   20 times the normalized value as the float's bits (u32), in
//            parameter order
//   program  u32, 0..24
//   names    25 times 25 bytes: the program's name, at most 24 bytes and
//            none of them 0, then zeros to the end of its field
//
// A stream that is cut short, of another or a later version, with a value
// outside 0..1 or not a number, a program beyond the bank or a name field
// that is not as above names no state: it is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/parameters.h"
#include "core/programs.h"

namespace qvx {

struct Vst3State {
  float values[kNumParams];  // normalized
  int program;
  char names[kNumPrograms][ProgramBank::kNameCapacity];  // terminated
};

inline constexpr std::uint32_t kVst3StateVersion = 1;
inline constexpr std::size_t kVst3StateHeaderBytes = 8;
inline constexpr std::size_t kVst3StateBytes =
    kVst3StateHeaderBytes + 4 * kNumParams + 4 + kNumPrograms * ProgramBank::kNameCapacity;

// The stream for a state, into out. Names are cut to 24 bytes, values
// brought into 0..1.
void EncodeVst3State(const Vst3State& state, std::uint8_t (&out)[kVst3StateBytes]) noexcept;

// Whether the first kVst3StateHeaderBytes bytes start a stream of this
// version.
bool Vst3StateHeaderValid(const std::uint8_t* header) noexcept;

// Reads a whole stream; false, and out as it was, if it names no state.
bool DecodeVst3State(const std::uint8_t (&data)[kVst3StateBytes], Vst3State& out) noexcept;

}  // namespace qvx
