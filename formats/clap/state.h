// The plug-in's saved state as the CLAP host keeps it: a byte stream that
// says what it holds, the same on every machine (little-endian throughout).
//
//   header   "QVX1", the format version (u32, now 1), the length of the
//            records (u32)
//   records  each a tag (u16), the length of its body (u16) and the body:
//              1  values: per parameter its id (u16) and its normalized
//                 value (u32, the float's bits); all 20, each once
//              2  program: the current program (u32, 0..24)
//              3  program names: 25 times a length (u8, at most 24) and
//                 that many bytes, none of them 0
//            each record once, in any order
//   check    the CRC-32 of everything before it (u32)
//
// A stream that is cut short, longer than its header says, of a later
// version, with an unknown or repeated record, a value outside 0..1 or not a
// number, or that fails its check, names no state: it is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/parameters.h"
#include "core/programs.h"

namespace qvx {

struct SavedState {
  float values[kNumParams];  // normalized
  int program;
  char names[kNumPrograms][ProgramBank::kNameCapacity];  // terminated
};

inline constexpr std::uint32_t kStateVersion = 1;
inline constexpr std::size_t kStateHeaderBytes = 12;
// The longest stream of this version, and so the longest we read.
inline constexpr std::size_t kStateMaxBytes =
    kStateHeaderBytes + (4 + kNumParams * 6) + (4 + 4) + (4 + kNumPrograms * ProgramBank::kNameCapacity) + 4;

// The stream for a state, into out (kStateMaxBytes); its length. Names are
// cut to 24 bytes, values brought into 0..1.
std::size_t EncodeState(const SavedState& state, std::uint8_t* out) noexcept;

// The length of the whole stream that starts with these kStateHeaderBytes
// bytes, or 0 if they start no stream of ours (another format, a later
// version, a length beyond the longest).
std::size_t StateLength(const std::uint8_t* header) noexcept;

// Reads a whole stream; false, and out as it was, if it names no state.
bool DecodeState(const std::uint8_t* data, std::size_t size, SavedState& out) noexcept;

}  // namespace qvx
