/*
 * Converts between normalized parameter values and the numbers the read-out shows. ToDisplay maps
 * through MapDisplay and, for Ratio, takes the reciprocal capped at kRatioTop. DisplayRangeOf
 * reports the bounds, the unit and the first factory program's value. FromDisplay clamps a number
 * to those bounds, inverts it in double through Inverse, then searches the neighbouring floats for
 * one that ToDisplay maps back exactly.
 */
#include "core/display_value.h"

#include <cmath>

#include "core/parameters.h"
#include "core/programs.h"

namespace qvx {
namespace {

// The top of the ratio's range: from here on the read-out shows "oo".
constexpr float kRatioTop = 100;

const char* UnitOf(int index) noexcept {
  switch (index) {
    case param::InputGain:
    case param::Threshold:
    case param::OutputGain: return "dB";
    case param::Balance:
    case param::Mix: return "%";
    case param::Attack:
    case param::Release: return "ms";
    case param::SCLowCut:
    case param::SCHiCut: return "Hz";
    case param::Ratio: return "ratio";
    default: return "";
  }
}

// The straight inverse of ToDisplay, in double.
double Inverse(int index, float display) noexcept {
  const Range& range = kParams[index].display;
  // Ratio reads as a reciprocal, so the result is 1 - 1/display: 4 gives 0.75, and anything at or
  // above kRatioTop gives 1.
  if (index == param::Ratio) return display >= kRatioTop ? 1.0 : 1.0 - 1.0 / double(display);
  const double min = range.min, max = range.max;
  if (range.scale == Scale::Logarithmic) return std::log(double(display) / min) / std::log(max / min);
  return (double(display) - min) / (max - min);
}

}  // namespace

DisplayRange DisplayRangeOf(int index) noexcept {
  const Range& range = kParams[index].display;
  DisplayRange out{};
  out.toggled = range.scale == Scale::Switch;
  out.logarithmic = range.scale == Scale::Logarithmic || index == param::Ratio;
  out.unit = UnitOf(index);
  if (index == param::Ratio) {
    out.min = 1;
    out.max = kRatioTop;
  } else {
    // A table range may run from high to low; it is reordered here so that min < max.
    out.min = range.min < range.max ? range.min : range.max;
    out.max = range.min < range.max ? range.max : range.min;
  }
  out.defaultValue = ToDisplay(index, kFactoryPrograms[0].values[index]);
  return out;
}

float ToDisplay(int index, float normalized) noexcept {
  const float v = ClampNormalized(normalized);
  const float d = MapDisplay(index, v);
  if (index != param::Ratio) return d;
  // The 1e-20 keeps d = 0 from dividing by zero; that gives about 1e20, which the cap turns into
  // kRatioTop. d = 0.25 reads 4.
  const float r = static_cast<float>(1.0 / (double(d) + 1e-20));  // the read-out's number
  return r < kRatioTop ? r : kRatioTop;
}

float FromDisplay(int index, float display) noexcept {
  if (std::isnan(display)) return display;
  const DisplayRange range = DisplayRangeOf(index);
  if (display < range.min) display = range.min;
  if (display > range.max) display = range.max;
  // For a switch, anything from 0.5 up is on.
  if (range.toggled) return display >= 0.5f ? 1.0f : 0.0f;
  if (index == param::Ratio && display >= kRatioTop) return 1.0f;

  const double exact = Inverse(index, display);
  const float first = ClampNormalized(static_cast<float>(exact));
  // The float that gives the number back, the nearest to the inverse if
  // several do; the straight inverse if none does.
  float best = first;
  double bestDistance = -1;
  // Each direction starts at first itself and steps one float at a time, up to five values,
  // stopping outside 0..1. Only a candidate that reproduces display exactly counts, and the one
  // nearest to exact wins.
  for (int direction : {-1, 1}) {
    float candidate = first;
    for (int step = 0; step <= 4; ++step) {
      if (candidate < 0 || candidate > 1) break;
      if (ToDisplay(index, candidate) == display) {
        const double distance = std::fabs(double(candidate) - exact);
        if (bestDistance < 0 || distance < bestDistance) {
          best = candidate;
          bestDistance = distance;
        }
      }
      candidate = std::nextafter(candidate, direction < 0 ? -1.0f : 2.0f);
    }
  }
  return best;
}

}  // namespace qvx
