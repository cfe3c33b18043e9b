// Texts the host shows for a parameter: its name and the display text of a
// normalized value, formatted the same whatever the process locale.
#pragma once

#include <cstddef>

namespace qvx {

// Longest display text: 5 characters of number and a 3-character suffix.
inline constexpr std::size_t kDisplayTextMax = 8;

// Writes the display text of parameter index (0..19) at normalized value v,
// suffix included, zero-terminated, into out (at least kDisplayTextMax + 1 bytes).
void FormatParameterDisplay(int index, float v, char* out) noexcept;

// Rounds to the nearest integer, halves to even, independent of the current
// floating-point rounding mode.
double RoundHalfEven(double x) noexcept;

}  // namespace qvx
