#include "core/parameter_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "core/parameters.h"
#include "core/rounding.h"

namespace qvx {
namespace {

constexpr std::size_t kNumberMax = 5;  // a value text is cut to this many characters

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
  std::string_view View() const noexcept { return {data, size}; }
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

// The value part of the display text: "On"/"Off", or at most five characters.
void FormatValue(int index, float v, Text& t) noexcept {
  const ParamInfo& info = kParams[index];
  if (info.form == TextForm::OnOff) {
    t.Append(v >= 0.5f ? "On" : "Off");
    return;
  }
  const float d = MapDisplay(index, v);
  switch (info.form) {
    case TextForm::Balance: FormatBalance(d, t); break;
    case TextForm::Ratio: FormatRatio(d, t); break;
    case TextForm::Mix: FormatMix(d, t); break;
    default: FormatNumber(d, t); break;
  }
  t.Cut(kNumberMax);
}

// ---- Reading ----

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lower case without blanks: the form in which words and units are compared.
std::string Key(std::string_view text) {
  std::string key;
  for (char c : text)
    if (!IsBlank(c)) key += Lower(c);
  return key;
}

// A number at the start of text: an optional sign, digits, and a decimal
// point or comma with more digits; no exponent. Its value and the rest.
struct Number {
  double value;
  std::string_view rest;
};

std::optional<Number> LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  std::string plain;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') plain += '-';
    ++i;
  }
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') plain += text[i++], ++digits;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    plain += '.';
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') plain += text[i++], ++digits;
  }
  if (digits == 0) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return Number{value, text.substr(i)};
}

// The display value of a number and its unit, for a parameter shown as a
// number: the unit must be the parameter's, with a "k" for a thousand, and
// seconds for a parameter shown in milliseconds. None is fine too.
std::optional<double> DisplayValueOf(int index, const Number& number) {
  const std::string unit = Key(number.rest);
  const std::string own = Key(kParams[index].unit);
  if (unit.empty() || unit == own) return number.value;
  if (own == "ms" && unit == "s") return number.value * 1000;
  if (own == "hz" && (unit == "k" || unit == "khz")) return number.value * 1000;
  return std::nullopt;
}

// The normalized value at display value d, within 0..1.
float Unmap(const Range& range, double d) {
  const double min = range.min, max = range.max;
  double v = 0;
  switch (range.scale) {
    case Scale::Linear: v = (d - min) / (max - min); break;
    case Scale::Logarithmic: v = d > 0 ? std::log(d / min) / std::log(max / min) : (max > min ? 0.0 : 1.0); break;
    case Scale::Switch: v = d >= 0.5 * (min + max) ? 1.0 : 0.0; break;
  }
  v = v > 1 ? 1 : (v < 0 ? 0 : v);
  return static_cast<float>(v);
}

// A word at the end of text, dropped if it is the parameter's unit.
std::string_view WithoutUnit(int index, std::string_view text) {
  const std::string own = Key(kParams[index].unit);
  if (own.empty()) return text;
  std::string_view rest = text;
  while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
  if (rest.size() >= own.size() && Key(rest.substr(rest.size() - own.size())) == own) {
    rest.remove_suffix(own.size());
    while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
  }
  return rest;
}

std::optional<float> ParseBalance(int index, std::string_view text) {
  const std::string_view value = WithoutUnit(index, text);
  const std::string key = Key(value);
  if (key == "0" || key == "c") return Unmap(kParams[index].display, 0.0);
  double sign = 1;
  std::string_view digits = value;
  if (!key.empty() && (key[0] == 'l' || key[0] == 'r')) {
    sign = key[0] == 'l' ? -1 : 1;
    digits = value.substr(value.find_first_of("lLrR") + 1);
    while (!digits.empty() && IsBlank(digits.front())) digits.remove_prefix(1);
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) return std::nullopt;
  }
  const auto number = LeadingNumber(digits);
  if (!number || !Key(number->rest).empty()) return std::nullopt;
  return Unmap(kParams[index].display, sign * number->value);
}

// "4", "4:1", "oo": the ratio r is 1/d.
std::optional<float> ParseRatio(int index, std::string_view text) {
  const std::string key = Key(text);
  if (key == "oo" || key == "inf" || key == "\xE2\x88\x9E") return Unmap(kParams[index].display, 0.0);
  const auto number = LeadingNumber(text);
  if (!number) return std::nullopt;
  const std::string rest = Key(number->rest);
  if (!rest.empty() && rest != ":1") return std::nullopt;
  if (number->value <= 1) return Unmap(kParams[index].display, 1.0);
  return Unmap(kParams[index].display, 1.0 / number->value);
}

// "Dry", "Comp.", or the shares "70:30" (dry first); a lone number is the
// compressed share.
std::optional<float> ParseMix(int index, std::string_view text) {
  const std::string_view value = WithoutUnit(index, text);
  const std::string key = Key(value);
  if (key == "dry") return Unmap(kParams[index].display, 0.0);
  if (key == "comp" || key == "comp.") return Unmap(kParams[index].display, 100.0);
  const auto first = LeadingNumber(value);
  if (!first) return std::nullopt;
  std::string_view rest = first->rest;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  if (rest.empty()) return Unmap(kParams[index].display, first->value);
  if (rest[0] != ':') return std::nullopt;
  rest.remove_prefix(1);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  const auto second = LeadingNumber(rest);
  if (!second || !Key(second->rest).empty() || first->value < 0 || second->value < 0) return std::nullopt;
  const double total = first->value + second->value;
  if (total <= 0) return std::nullopt;
  return Unmap(kParams[index].display, 100.0 * second->value / total);
}

std::optional<float> ParseNumber(int index, std::string_view text) {
  const auto number = LeadingNumber(text);
  if (!number) return std::nullopt;
  const auto d = DisplayValueOf(index, *number);
  if (!d) return std::nullopt;
  return Unmap(kParams[index].display, *d);
}

// A display text is rounded: the value read back from it may show a
// neighbouring text (10.00 reads as 10, which shows as 10.0). Looks for a
// value close by that shows the text exactly; keeps v if there is none, as
// for a number typed with more digits than the display has.
float ShowingText(int index, float v, std::string_view typed) {
  Text shown;
  FormatValue(index, v, shown);
  if (shown.View() == typed) return v;
  for (double step = 1e-7; step <= 0.02; step *= 2) {
    for (double candidate : {double(v) - step, double(v) + step}) {
      if (candidate < 0 || candidate > 1) continue;
      Text near;
      FormatValue(index, static_cast<float>(candidate), near);
      if (near.View() == typed) return static_cast<float>(candidate);
    }
  }
  return v;
}

}  // namespace

void FormatParameterDisplay(int index, float v, char* out) noexcept {
  Text t;
  FormatValue(index, v, t);
  if (kParams[index].form != TextForm::OnOff) t.Append(kParams[index].unit);
  std::memcpy(out, t.data, t.size + 1);
}

void FormatParameterValue(int index, float v, char* out) noexcept {
  Text t;
  FormatValue(index, v, t);
  std::memcpy(out, t.data, t.size + 1);
}

std::optional<float> ParseParameterText(int index, std::string_view text) noexcept {
  if (index < 0 || index >= kNumParams || text.size() > kTypedTextMax) return std::nullopt;
  // Every text that names a value is printable ASCII: anything else (a
  // terminator inside the text, a control character, bytes that are not
  // UTF-8 or characters beyond ASCII) names none.
  for (char c : text)
    if (!IsBlank(c) && (c < 0x20 || c > 0x7E)) return std::nullopt;
  try {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::optional<float> v;
    switch (kParams[index].form) {
      case TextForm::OnOff: {
        const std::string key = Key(text);
        if (key == "on") return 1.0f;
        if (key == "off") return 0.0f;
        return std::nullopt;
      }
      case TextForm::Balance: v = ParseBalance(index, text); break;
      case TextForm::Ratio: v = ParseRatio(index, text); break;
      case TextForm::Mix: v = ParseMix(index, text); break;
      case TextForm::Number: v = ParseNumber(index, text); break;
    }
    if (!v) return std::nullopt;
    // A display text typed with a comma shows with a point.
    std::string typed(WithoutUnit(index, text));
    for (char& c : typed)
      if (c == ',') c = '.';
    return ShowingText(index, *v, typed);
  } catch (...) {  // out of memory for a few bytes of text
    return std::nullopt;
  }
}

}  // namespace qvx
