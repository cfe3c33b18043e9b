/*
 * Turns --program and --set NAME=VALUE into calls on a plug-in. ApplySettings sets the program
 * first, then each parameter in order, finding it by index, name or symbol. A value goes to the
 * plug-in's own text parser, to its plain range, or to NormalizedValue. NormalizedValue reads the
 * display text over a grid of normalized values and searches for the wanted text or number.
 * DisplayProbe moves the parameter during that search and restores the old value when it goes out
 * of scope, before ApplySettings sets the value found.
 */
#include "host/settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>

#include "host/errors.h"
#include "host/options.h"

namespace qvxhost {
namespace {

constexpr int kGridSteps = 1000;  // display texts read at 0, 0.001, ..., 1
// The grid gives 1001 readings. Thirty halvings shrink a 0.001 step below 1e-12, under the spacing
// of floats near 1 (about 6e-8).
constexpr int kBisections = 30;   // finer than the steps of a 32-bit float near 1

// Only spaces and tabs count as blanks here, whereas Key drops every kind of whitespace.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Lower case without blanks: the form in which texts are compared.
std::string Key(const std::string& text) {
  // For example, "Comp. %" becomes "comp.%".
  std::string key;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

bool HasDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A display text read as a number with a unit.
struct Reading {
  std::string text;             // display text, with the label if there is one
  std::string stripped;         // the text without its unit
  std::optional<double> value;  // the number, in the base unit
  std::string unit;             // Key() form; "k" prefixes folded into the value
};

Reading Interpret(const std::string& display, const std::string& label) {
  Reading r;
  const std::string text = Trim(display);
  const std::string unitLabel = Trim(label);
  // text keeps the label for comparison and messages. stripped is matched as well, so that a value
  // given without its unit still finds its text.
  r.text = unitLabel.empty() ? text : text + " " + unitLabel;
  r.stripped = text;
  if (unitLabel.empty()) {
    // A last word without digits is a unit: "Comp. %" -> "Comp."
    const auto space = text.find_last_of(' ');
    if (space != std::string::npos && !HasDigit(text.substr(space + 1))) r.stripped = Trim(text.substr(0, space));
  }
  // For example, "-20.0" with label "dB" reads as -20: the rest is empty, so the label becomes the
  // unit "db". "1.5 kHz" reads as 1500 in unit "hz". A rest holding a digit or a colon, as in
  // "4:1", leaves value empty.
  if (const auto number = ParseLeadingNumber(text)) {
    std::string rest = Trim(text.substr(number->length));
    if (rest.empty()) rest = unitLabel;
    const bool unitLike = !HasDigit(rest) && rest.find(':') == std::string::npos;
    if (unitLike) {
      double value = number->value;
      std::string unit = Key(rest);
      // Only a k followed by more letters counts as a prefix, so a lone "k" stays the unit.
      if (unit.size() > 1 && unit[0] == 'k') {
        value *= 1000;
        unit.erase(0, 1);
      }
      r.value = value;
      r.unit = unit;
    }
  }
  return r;
}

// The value at construction is put back by the destructor, so probing leaves the parameter as it
// found it.
class DisplayProbe {
 public:
  DisplayProbe(Plugin& plugin, int index) : plugin_(plugin), index_(index), original_(plugin.GetParameter(index)) {}
  ~DisplayProbe() { plugin_.SetParameter(index_, original_); }

  // At() is const, yet it moves the plug-in's parameter: each reading sets the value first, then
  // reads the display and the label.
  Reading At(float v) const {
    plugin_.SetParameter(index_, v);
    return Interpret(plugin_.ParameterDisplay(index_), plugin_.ParameterLabel(index_));
  }

 private:
  Plugin& plugin_;
  int index_;
  float original_;
};

float GridValue(int k) { return static_cast<float>(k) / kGridSteps; }

// The normalized values around v that show `text` as v does: steps
// outwards until the text changes, then bisects the edge.
struct Range {
  float lo, hi;
};
// Take a text "On" shown from 0.5 upwards, starting at 0.7. Stepping down meets another text just
// below 0.5, and bisection pulls lo to that edge. Stepping up reaches 1 without a change, so hi is
// 1.
Range PlateauAround(const DisplayProbe& probe, float v, const std::string& text) {
  constexpr float kStep = 1.0f / kGridSteps;
  Range range{v, v};
  // The values -1 and, further on, 2 lie outside 0..1 and mean that no edge was found, so a
  // plateau that reaches 0 or 1 skips bisection.
  float out = -1;
  while (range.lo > 0) {
    const float next = std::max(0.0f, range.lo - kStep);
    if (probe.At(next).text != text) {
      out = next;
      break;
    }
    range.lo = next;
  }
  if (out >= 0)
    for (int i = 0; i < kBisections; ++i) {
      const float mid = 0.5f * (out + range.lo);
      (probe.At(mid).text == text ? range.lo : out) = mid;
    }
  out = 2;
  while (range.hi < 1) {
    const float next = std::min(1.0f, range.hi + kStep);
    if (probe.At(next).text != text) {
      out = next;
      break;
    }
    range.hi = next;
  }
  if (out <= 1)
    for (int i = 0; i < kBisections; ++i) {
      const float mid = 0.5f * (range.hi + out);
      (probe.At(mid).text == text ? range.hi : out) = mid;
    }
  return range;
}

// A representative value of a plateau: its end where it reaches 0 or 1 (so
// "On" is 1 and "Off" is 0), otherwise its middle.
float Representative(Range range) {
  // A plateau from 0.2 to 0.4 gives 0.3; one from 0.6 to 1 gives 1.
  if (range.lo <= 0.0f) return 0.0f;
  if (range.hi >= 1.0f) return 1.0f;
  return 0.5f * (range.lo + range.hi);
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// The factor that turns a value in the user's unit into the parameter's.
std::optional<double> UnitFactor(const std::string& user, const std::string& param) {
  // Units compare in Key form. "khz" against "hz" gives 1000, so 2kHz means 2000 Hz. "s" against
  // "ms" gives 1000, and "ms" against "s" gives 0.001.
  if (user == param) return 1.0;
  if (user == "k" + param) return 1000.0;                   // kHz given, Hz shown
  // The emptiness checks stop a unitless number from being scaled against a lone "m" unit, and the
  // reverse.
  if (!user.empty() && param == "m" + user) return 1000.0;  // s given, ms shown
  if (!param.empty() && user == "m" + param) return 0.001;  // ms given, s shown
  return std::nullopt;
}

std::string FormatNumber(double value) {
  char text[32];
  // %g keeps six significant digits and drops trailing zeros, so 0.5 prints as 0.5.
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

}  // namespace

ParameterSetting ParseSetting(const std::string& text) {
  // The text is split at the first '=', so the value may itself contain '='.
  const auto eq = text.find('=');
  if (eq == std::string::npos) throw UsageError("--set wants NAME=VALUE, not " + Quote(text));
  ParameterSetting setting{Trim(text.substr(0, eq)), Trim(text.substr(eq + 1))};
  if (setting.name.empty()) throw UsageError("--set " + Quote(text) + " has no parameter name");
  if (setting.value.empty()) throw UsageError("--set " + Quote(text) + " has no value");
  return setting;
}

int FindParameter(const Plugin& plugin, const std::string& name) {
  const int count = plugin.NumParameters();
  // A name made only of digits is taken as an index from 0 to count-1, so such a name is never
  // matched as text.
  if (!name.empty() &&
      std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return static_cast<int>(ParseInteger(name, "parameter index", 0, count - 1));
  int found = -1;
  std::string names;
  for (int i = 0; i < count; ++i) {
    const std::string candidate = Trim(plugin.ParameterName(i));
    const std::string symbol = plugin.ParameterSymbol(i);
    // The match is on name or symbol, ignoring case and whitespace. A second match makes the name
    // ambiguous instead of taking the first.
    if (Key(candidate) == Key(name) || (!symbol.empty() && Key(symbol) == Key(name))) {
      if (found >= 0) throw UsageError("parameter name " + Quote(name) + " is ambiguous; give its index");
      found = i;
    }
    names += (i ? ", " : "") + candidate;
  }
  if (found < 0) throw UsageError("unknown parameter " + Quote(name) + "; the plug-in has: " + names);
  return found;
}

int FindProgram(const Plugin& plugin, const std::string& text) {
  const int count = plugin.NumPrograms();
  if (count < 1) {
    const std::string reason = plugin.NoProgramsReason();
    throw UsageError("the plug-in has no programs" + (reason.empty() ? "" : "; " + reason));
  }
  // As with parameters, a text made only of digits is a program number from 0 to count-1.
  if (!text.empty() &&
      std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return static_cast<int>(ParseInteger(text, "program number", 0, count - 1));
  for (int i = 0; i < count; ++i) {
    std::string name;
    // Names compare in Key form, and the first matching program wins. Programs whose name cannot
    // be read are skipped.
    if (plugin.ProgramName(i, name) && Key(Trim(name)) == Key(text)) return i;
  }
  throw UsageError("unknown program " + Quote(text) + "; see qvxhost info for the list");
}

float NormalizedValue(Plugin& plugin, int index, const std::string& value) {
  const std::string name = Trim(plugin.ParameterName(index));
  const std::string what = name + "=" + value;
  const auto number = ParseLeadingNumber(value);
  // Only a string that is wholly a number counts as normalized: "0.5" passes, while "0.5dB" goes
  // on to the display search.
  if (number && number->length == value.size()) {
    if (number->value < 0 || number->value > 1)
      throw UsageError(what +
                       " is out of range: a bare number is a normalized value from 0 to 1; "
                       "give a unit for a display value (e.g. -20dB, 4:1)");
    return static_cast<float>(number->value);
  }

  DisplayProbe probe(plugin, index);
  std::vector<Reading> grid;
  grid.reserve(kGridSteps + 1);
  // All 1001 grid points are read once. The later steps work from these readings and probe again
  // only to refine edges.
  for (int k = 0; k <= kGridSteps; ++k) grid.push_back(probe.At(GridValue(k)));

  // One of the display texts, with or without its unit.
  const std::string key = Key(value);
  std::vector<int> matches;
  for (int k = 0; k <= kGridSteps; ++k)
    if (Key(grid[k].text) == key || Key(grid[k].stripped) == key) matches.push_back(k);
  if (!matches.empty()) {
    // The matches must be neighbouring grid points. The same text at two separate places, such as
    // near 0.1 and 0.9, has no single value.
    for (std::size_t m = 1; m < matches.size(); ++m)
      if (matches[m] != matches[m - 1] + 1)
        throw UsageError(what + ": the plug-in shows " + Quote(grid[matches[0]].text) +
                         " at several places; give a normalized value");
    return Representative(PlateauAround(probe, GridValue(matches[0]), grid[matches[0]].text));
  }

  // A number with a unit.
  if (!number)
    throw UsageError(what + ": not a value " + name + " shows (it shows e.g. " + Quote(grid[0].text) + " and " +
                     Quote(grid[kGridSteps].text) + ")");
  std::string userUnit = Key(value.substr(number->length));
  // ":1" is treated as no unit, so 4:1 is compared with a display that shows a bare number.
  if (userUnit == ":1") userUnit.clear();
  std::vector<int> numeric;
  for (int k = 0; k <= kGridSteps; ++k)
    if (grid[k].value) numeric.push_back(k);
  if (numeric.empty())
    throw UsageError(what + ": " + name + " does not show a number (it shows e.g. " + Quote(grid[kGridSteps / 2].text) +
                     "); give a normalized value or one of its texts");
  // All numeric readings must share one unit, or one conversion factor would mean different things
  // along the scale.
  const std::string& unit = grid[numeric[0]].unit;
  for (int k : numeric)
    if (grid[k].unit != unit) throw UsageError(what + ": " + name + " shows several units; give a normalized value");
  const auto factor = UnitFactor(userUnit, unit);
  if (!factor)
    throw UsageError(what + ": " + name + " is in " + (unit.empty() ? std::string("no unit") : Quote(unit)) +
                     (userUnit.empty() ? std::string() : ", not " + Quote(userUnit)));
  const double target = number->value * *factor;

  // The display must only grow or only fall; `sign` makes it grow.
  const double first = *grid[numeric.front()].value, last = *grid[numeric.back()].value;
  // A display falling from 0 at 0 to -60 at 1 gives sign -1. A target of -20 then becomes t = 20,
  // inside 0..60, and every comparison below works on a rising scale.
  const double sign = last >= first ? 1.0 : -1.0;
  for (std::size_t m = 1; m < numeric.size(); ++m)
    if (sign * (*grid[numeric[m]].value - *grid[numeric[m - 1]].value) < 0)
      throw UsageError(what + ": " + name + " shows no steady scale; give a normalized value");
  // The tolerance is relative, with a floor of 1e-9, so a target that a display shows exactly
  // still matches.
  const double tolerance = 1e-9 * std::max(1.0, std::abs(target));
  const double t = sign * target;
  if (t < sign * first - tolerance || t > sign * last + tolerance)
    throw UsageError(what + " is out of range (" + grid[numeric.front()].text + " to " + grid[numeric.back()].text +
                     ")");

  // A target shown exactly returns the representative value of that text's plateau.
  for (int k : numeric)
    if (std::abs(*grid[k].value - target) <= tolerance)
      return Representative(PlateauAround(probe, GridValue(k), grid[k].text));

  // Between two shown values: find the two grid points around the target,
  // then the texts on either side of it, and interpolate between them.
  std::size_t m = 1;
  while (m < numeric.size() && sign * *grid[numeric[m]].value < t) ++m;
  // After the search, grid point m-1 shows less than the target and point m at least the target.
  // The 30 halvings then close in on the edge between two neighbouring display texts.
  float below = GridValue(numeric[m - 1]), above = GridValue(numeric[m]);
  Reading low = grid[numeric[m - 1]], high = grid[numeric[m]];
  for (int i = 0; i < kBisections; ++i) {
    const float mid = 0.5f * (below + above);
    const Reading r = probe.At(mid);
    // A point that shows no number stops the search with the bounds reached so far.
    if (!r.value) break;
    if (sign * *r.value < t) {
      below = mid;
      low = r;
    } else {
      above = mid;
      high = r;
    }
  }
  // The middles of the two texts' plateaus, interpolated.
  const Range lowRange = PlateauAround(probe, below, low.text), highRange = PlateauAround(probe, above, high.text);
  // -20.5 dB with its plateau middle at 0.40 and -19.5 dB with its middle at 0.42 place a -20 dB
  // target at 0.41.
  const double lowMid = 0.5 * (lowRange.lo + lowRange.hi), highMid = 0.5 * (highRange.lo + highRange.hi);
  const double a = sign * *low.value, b = sign * *high.value;
  // Equal readings on both sides leave nothing to interpolate, so the lower bound is returned.
  if (!(b > a)) return below;
  return static_cast<float>(std::clamp(lowMid + (t - a) / (b - a) * (highMid - lowMid), 0.0, 1.0));
}

float PlainValue(const PlainRange& range, const std::string& value, const std::string& what) {
  const std::string key = Key(value);
  std::string names;
  // Labels are tried first, in Key form, and collected for the error message.
  for (const auto& [number, label] : range.labels) {
    if (Key(label) == key) return number;
    names += (names.empty() ? "" : ", ") + Quote(label);
  }
  // A toggle without labels also accepts On and Off, as its max and min.
  if (range.toggled && range.labels.empty()) {
    if (key == "on") return range.max;
    if (key == "off") return range.min;
    names = "\"On\", \"Off\"";
  }
  const auto number = ParseLeadingNumber(value);
  if (!number)
    throw UsageError(what + ": not a number with a unit" +
                     (names.empty() ? std::string() : " nor one of the parameter's names (" + names + ")"));
  const std::string userUnit = Key(value.substr(number->length)), unit = Key(range.unit);
  std::optional<double> factor = UnitFactor(userUnit, unit);
  // With a unitless range, ":1" counts as no unit, so 4:1 gives 4.
  if (userUnit == ":1" && unit.empty()) factor = 1.0;  // a ratio, or any number without a unit
  if (!factor)
    throw UsageError(what + ": the parameter is in " + (unit.empty() ? std::string("no unit") : Quote(range.unit)) +
                     (userUnit.empty() ? std::string() : ", not " + Quote(userUnit)));
  const double target = number->value * *factor;
  const double tolerance = 1e-9 * std::max(1.0, std::abs(target));
  // Values beyond the tolerance are an error; within it, the clamp below pulls the value onto the
  // bound.
  if (target < range.min - tolerance || target > range.max + tolerance)
    throw UsageError(what + " is out of range (" + FormatNumber(range.min) + " to " + FormatNumber(range.max) +
                     (range.unit.empty() || range.unit[0] == ':' ? "" : " " + range.unit) + ")");
  double plain = std::clamp(target, double(range.min), double(range.max));
  // A toggle snaps to the nearer end: with a range of 0..1, 0.7 gives 1 and 0.3 gives 0.
  if (range.toggled) plain = plain >= 0.5 * (double(range.min) + range.max) ? range.max : range.min;
  // Integer ranges round to the nearest value, so 3.6 gives 4.
  if (range.integer) plain = std::round(plain);
  return static_cast<float>(plain);
}

void ApplySettings(Plugin& plugin, const PluginSettings& settings) {
  // The program comes first, so the parameters set below override its values. Settings apply in
  // command-line order, so a later --set of the same parameter wins.
  if (!settings.program.empty()) plugin.SetProgram(FindProgram(plugin, settings.program));
  for (const ParameterSetting& setting : settings.parameters) {
    const int index = FindParameter(plugin, setting.name);
    const PlainRange* plain = plugin.Plain(index);
    const auto number = ParseLeadingNumber(setting.value);
    // A bare number is always a normalized 0..1 value and skips both the plug-in's text parser and
    // the plain range.
    const bool normalized = number && number->length == setting.value.size();
    // Other values are offered to the plug-in's own parser first; the host converts them itself
    // only if the plug-in refuses.
    if (!normalized && plugin.SetValueFromText(index, setting.value)) continue;
    if (plain && !normalized)
      plugin.SetPlainValue(index,
                           PlainValue(*plain, setting.value, Trim(plugin.ParameterName(index)) + "=" + setting.value));
    else
      plugin.SetParameter(index, NormalizedValue(plugin, index, setting.value));
  }
}

std::string DescribeSettings(const Plugin& plugin, const PluginSettings& settings) {
  std::string text;
  // Program 2 named "Init", with Threshold showing -20.0 and label dB at 0.5, gives: program 2
  // "Init", Threshold=-20.0 dB (0.5).
  if (plugin.HasProgram()) {
    text = "program " + std::to_string(plugin.Program()) + " " + Quote(Trim(plugin.CurrentProgramName()));
  }
  for (const ParameterSetting& setting : settings.parameters) {
    // Each parameter is looked up again and described as the plug-in now shows it, with its
    // normalized value in brackets.
    const int index = FindParameter(plugin, setting.name);
    std::string shown = Trim(plugin.ParameterDisplay(index));
    const std::string label = Trim(plugin.ParameterLabel(index));
    if (!label.empty()) shown += " " + label;
    text += (text.empty() ? "" : ", ") + Trim(plugin.ParameterName(index)) + "=" + shown + " (" +
            FormatNumber(plugin.GetParameter(index)) + ")";
  }
  return text;
}

}  // namespace qvxhost
