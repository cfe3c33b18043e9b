#include "paramtext.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "config.h"

namespace qvx {
namespace {

constexpr std::size_t kNumberMax = 5;  // a number text is cut to this many characters

// A small fixed buffer; everything written here is short by construction.
struct Text {
  char data[32] = {};
  std::size_t size = 0;

  void Append(std::string_view s) noexcept {
    for (char c : s)
      if (size + 1 < sizeof(data)) data[size++] = c;
    data[size] = 0;
  }
  void AppendFixed(double x, int decimals) noexcept {
    auto result = std::to_chars(data + size, data + sizeof(data) - 1, x, std::chars_format::fixed, decimals);
    size = static_cast<std::size_t>(result.ptr - data);
    data[size] = 0;
  }
  void AppendInt(long long n) noexcept {
    auto result = std::to_chars(data + size, data + sizeof(data) - 1, n);
    size = static_cast<std::size_t>(result.ptr - data);
    data[size] = 0;
  }
  void AppendGeneral(double x, int digits) noexcept {
    auto result = std::to_chars(data + size, data + sizeof(data) - 1, x, std::chars_format::general, digits);
    size = static_cast<std::size_t>(result.ptr - data);
    data[size] = 0;
  }
  void Cut(std::size_t n) noexcept {
    if (size > n) size = n;
    data[size] = 0;
  }
};

// Fixed-point with 2, 1 or 0 decimals as the magnitude grows.
void FormatNumber(float d, Text& t) noexcept {
  const double m = std::fabs(double(d));
  t.AppendFixed(d, m < 10 ? 2 : (m < 100 ? 1 : 0));
}

void FormatBalance(float d, Text& t) noexcept {
  const double n = RoundHalfEven(d);
  if (n == 0) {
    t.Append("0");
  } else if (n < 0) {
    t.Append("L");
    t.AppendFixed(-double(d), 0);
  } else {
    t.Append("R");
    t.AppendFixed(d, 0);
  }
}

// d is the slope 1 - v; the text is the compression ratio 1/d.
void FormatRatio(float d, Text& t) noexcept {
  const float r = static_cast<float>(1.0 / (double(d) + 1e-20));
  if (r > 100) {
    t.Append("oo");
  } else {
    t.AppendGeneral(r, 3);  // 3 significant digits; no exponent below 1000, no trailing zeros
  }
}

// The dry and compressed shares, dry first.
void FormatMix(float d, Text& t) noexcept {
  if (d == 0) {
    t.Append("Dry");
  } else if (d == 100) {
    t.Append("Comp.");
  } else {
    const long long n = static_cast<long long>(RoundHalfEven(d));
    t.AppendInt(100 - n);
    t.Append(":");
    t.AppendInt(n);
  }
}

}  // namespace

double RoundHalfEven(double x) noexcept {
  const double floor = std::floor(x);
  const double diff = x - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

void FormatParameterDisplay(int index, float v, char* out) noexcept {
  const float* row = ParamInfo[index];
  Text t;
  if (CurveCode(row[DispCurve]) == ctSwitch) {
    t.Append(v >= 0.5f ? "On" : "Off");
  } else {
    const float d = MapDisplay(index, v);
    switch (index) {
      case parBalance: FormatBalance(d, t); break;
      case parRatio: FormatRatio(d, t); break;
      case parMix: FormatMix(d, t); break;
      default: FormatNumber(d, t); break;
    }
    t.Cut(kNumberMax);
    t.Append(ParamLabels[index]);
  }
  std::memcpy(out, t.data, t.size + 1);
}

}  // namespace qvx
