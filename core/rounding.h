// Rounding to an integer the way every text and every pixel position of the
// plug-in does it: to the nearest, halves to even, independent of the
// floating-point rounding mode a host may have left.
#pragma once

#include <cmath>

namespace qvx {

inline double RoundHalfEven(double x) noexcept {
  const double floor = std::floor(x);
  const double diff = x - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

}  // namespace qvx
