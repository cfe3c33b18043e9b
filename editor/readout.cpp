/*
 * Turns normalized parameter values into the short read-out texts of the panel's knobs, and linear
 * levels into meter heights. ReadoutText maps the value through the parameter's display curve from
 * ParamInfo with GetValue, then formats it by parameter: balance, ratio and mix have texts of
 * their own, the rest are plain numbers.
 */
#include "editor/readout.h"

#include <charconv>
#include <cmath>

#include "editor/panel_layout.h"
#include "plugin/config.h"
#include "plugin/paramtext.h"  // RoundHalfEven

namespace qvx::editor {
namespace {

constexpr std::size_t kCut = 5;

std::string Fixed(double x, int decimals) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

std::string General(double x, int digits) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::general, digits);
  return std::string(buffer, result.ptr);
}

std::string Cut(std::string text) {
  if (text.size() > kCut) text.resize(kCut);
  return text;
}

// 2, 1 or 0 decimals as the magnitude grows.
std::string Plain(float d) {
  const double m = std::fabs(double(d));
  // Example: 3.14159 gives 3.14, -12.345 gives -12.3, and 123456 gives 123456 cut to 12345.
  return Cut(Fixed(d, m < 10 ? 2 : (m < 100 ? 1 : 0)));
}

std::string Balance(float d) {
  // The rounded value decides the centre, so -0.4 shows 0 while -12.6 shows L13.
  const double n = RoundHalfEven(d);
  if (n == 0) return "0";
  std::string text(1, n < 0 ? 'L' : 'R');
  text += Fixed(std::fabs(double(d)), 0);
  return text;
}

// The display value is the slope; the read-out is the ratio.
std::string Ratio(float d) {
  // The tiny addend keeps a slope of 0 from dividing by zero; its ratio, 1e20, shows as oo. A
  // slope of 0.3 gives 3.33.
  const float r = static_cast<float>(1.0 / (double(d) + 1e-20));
  if (r > 100) return "oo";
  return Cut(General(r, 3));
}

// Dry share first, then the compressed share.
std::string Mix(float d) {
  // Only the exact ends get words; 30 gives 70:30.
  if (d == 0) return "Dry";
  if (d == 100) return "Comp.";
  const long long n = static_cast<long long>(RoundHalfEven(d));
  std::string text = std::to_string(100 - n);
  text += ':';
  text += std::to_string(n);
  return text;
}

}  // namespace

float GetValue(int kind, float min, float max, float x) {
  switch (kind) {
    case 0: return static_cast<float>(double(min) + (double(max) - double(min)) * double(x));
    // Example: 20 to 20000 at x 0.5 gives 20 * sqrt(1000), about 632.5. Kinds other than 0, 1 and
    // 3 give min.
    case 1: return static_cast<float>(double(min) * std::pow(double(max) / double(min), double(x)));
    case 3: return x < 0.5f ? min : max;
    default: return min;
  }
}

bool HasReadout(int param) {
  switch (param) {
    case parInputGain:
    case parBalance:
    case parThreshold:
    case parRatio:
    case parAttack:
    case parRelease:
    case parSCLowCut:
    case parSCHiCut:
    case parOutputGain:
    case parMix: return true;
    default: return false;
  }
}

std::string ReadoutText(int param, float v) {
  if (!HasReadout(param)) return {};
  const float* row = ParamInfo[param];
  const int kind = static_cast<int>(RoundHalfEven(row[DispCurve]));
  const float d = GetValue(kind, row[DispMin], row[DispMax], v);
  switch (param) {
    case parBalance: return Balance(d);
    case parRatio: return Ratio(d);
    case parMix: return Mix(d);
    default: return Plain(d);
  }
}

int MeterHeightFor(float level, int pixelsPerDb) {
  if (!(level >= 0)) level = 0;  // NaN or negative: nothing to show
  // Base-10 dB through the natural log; the addend makes a level of 0 about -400 dB, which is
  // capped below.
  const float db = static_cast<float>(20.0 * std::log(double(level) + 1e-20) / 2.302585);
  // Levels below 1 give positive heights: 0.5 is -6.02 dB, which at 3 px/dB rounds to 18 px;
  // levels of 1 or more give 0.
  const double h = -RoundHalfEven(double(pixelsPerDb) * double(db));
  if (!(h > 0)) return 0;  // also -inf for an infinite level
  return h >= kMeterHeight ? kMeterHeight : static_cast<int>(h);
}

}  // namespace qvx::editor
