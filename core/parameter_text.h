// The texts of a parameter value, the same in every format and in the editor,
// whatever the process locale: the display text (a number of at most five
// characters, or a text of its own, then the unit), and the reverse, from a
// text a user typed to the normalized value.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qvx {

// Longest display text: 5 characters of number and a 3-character unit.
inline constexpr std::size_t kDisplayTextMax = 8;

// The display text of parameter index (0..19) at normalized value v, unit
// included, zero-terminated, into out (at least kDisplayTextMax + 1 bytes).
void FormatParameterDisplay(int index, float v, char* out) noexcept;

// The same without the unit, as the editor's read-outs show it ("-10.0",
// "L50", "4", "70:30", "On").
void FormatParameterValue(int index, float v, char* out) noexcept;

// The longest text ParseParameterText reads; a longer one names no value.
inline constexpr std::size_t kTypedTextMax = 64;

// The normalized value for a text: any display text, with or without its
// unit, gives back a value that shows that text. Besides those, numbers with
// a point or a comma as decimal sign and a unit or none ("-18", "-18dB",
// "250 ms", "1.5 s", "1k", "1 kHz", "4:1", "L50%"), and "On"/"Off" in any
// case. A value beyond the range is clamped to it. Nothing for a text that
// names no value of the parameter ("", "abc", "NaN", "1e999", a unit of
// another parameter) and for one that is not printable ASCII or is longer
// than kTypedTextMax.
std::optional<float> ParseParameterText(int index, std::string_view text) noexcept;

}  // namespace qvx
