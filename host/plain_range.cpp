/*
 * Converts between a host's normalized 0..1 value and a parameter's plain number. It uses the
 * core's mapping when coreIndex is set, and otherwise the range's flags.
 */
#include "host/plain_range.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/display_value.h"

namespace qvxhost {
namespace {

// A geometric curve needs both ends on one side of 0.
bool Geometric(const PlainRange& range) {
  // min != max keeps log(max / min) from being 0, which NormalizedOf divides by.
  return range.logarithmic && double(range.min) * double(range.max) > 0 && range.min != range.max;
}

float Clamp01(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }  // NaN: 0

}  // namespace

float PlainOf(const PlainRange& range, float normalized) {
  const float v = Clamp01(normalized);
  if (range.coreIndex >= 0) return qvx::ToDisplay(range.coreIndex, v);
  if (range.toggled) return v >= 0.5f ? range.max : range.min;
  const double min = range.min, max = range.max;
  // A logarithmic range of 20 to 20000 at 0.5 gives 20 * sqrt(1000), about 632.5; a straight range
  // of -60 to 0 at 0.5 gives -30.
  double plain = Geometric(range) ? min * std::exp(double(v) * std::log(max / min)) : min + (max - min) * double(v);
  if (range.enumeration && !range.labels.empty()) {
    // Snaps to the label whose value is nearest; on a tie the earlier label wins.
    const auto nearest = std::min_element(range.labels.begin(), range.labels.end(), [&](const auto& a, const auto& b) {
      return std::abs(a.first - plain) < std::abs(b.first - plain);
    });
    plain = nearest->first;
  } else if (range.integer) {
    plain = std::round(plain);
  }
  // Clamped between the smaller and the larger end, so a range given high to low is still bounded.
  return static_cast<float>(std::clamp(plain, std::min(min, max), std::max(min, max)));
}

float NormalizedOf(const PlainRange& range, float plain) {
  if (range.coreIndex >= 0) return Clamp01(qvx::FromDisplay(range.coreIndex, plain));
  // A range of one value has nothing to divide by and maps to 0.
  if (range.min == range.max) return 0;
  const double min = range.min, max = range.max;
  if (range.toggled) return plain >= 0.5 * (min + max) ? 1.0f : 0.0f;
  const double v =
      Geometric(range) ? std::log(double(plain) / min) / std::log(max / min) : (double(plain) - min) / (max - min);
  return Clamp01(static_cast<float>(v));
}

std::string FormatPlain(float value) {
  // -0 compares equal to 0, so this assignment turns it into +0.
  if (value == 0) value = 0;  // no "-0"
  char text[32];
  // Keeps at most six significant digits: 0.1f prints as "0.1" and 1234567 as "1.23457e+06".
  const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6).ptr;
  return std::string(text, end);
}

}  // namespace qvxhost
