// Choosing a program and setting parameters from the command line, for any
// plug-in: by name or index, as a normalized value or in the units the
// plug-in's own display text shows.
//
// A parameter value is read as
//   - a bare number: the normalized value, 0 to 1 ("Threshold=0.5");
//   - a number with a unit: a display value ("Threshold=-20dB",
//     "Attack=10 ms", "S.C. Low-cut=1kHz", "Release=1.5s"); "4:1" is the
//     display value 4 of a parameter without a unit (a ratio);
//   - any other text: one of the parameter's display texts ("On", "oo",
//     "L50%"), with or without its unit.
// Display values are found by reading the plug-in's display text over the
// whole range of the parameter, so they work wherever that text is a
// number that only grows (or only falls) with the normalized value. The
// result is the middle of the range of normalized values showing that
// text (the end of the range where it reaches 0 or 1), or, between two
// texts, interpolated between theirs.
//
// A plug-in that reads texts itself (CLAP's text_to_value, Plugin::
// SetValueFromText) is given every value but a bare number as text first;
// what it does not take is found as above.
//
// A parameter that the format carries as a plain number (an LV2 control
// port, Plugin::Plain) takes a number with a unit as that number, converted
// only between "k", "m" and bare forms of its unit (1kHz, 0.1s for ms), a
// ratio as "4:1", and its named values ("On", "oo") by name; a bare number
// is the normalized value as everywhere.
#pragma once

#include <string>
#include <vector>

#include "host/plugin.h"

namespace qvxhost {

struct ParameterSetting {
  std::string name;   // name or index
  std::string value;  // as typed
};
// "NAME=VALUE"; throws UsageError without a name, "=" or value.
ParameterSetting ParseSetting(const std::string& text);

// Index of a parameter given by index or by name (any case); throws
// UsageError for an unknown or ambiguous name or an index out of range.
// An LV2 parameter is found by its port's symbol too.
int FindParameter(const Plugin& plugin, const std::string& name);

// Index of a program given by number or by name (any case; the first of
// equal names); throws UsageError if there is none.
int FindProgram(const Plugin& plugin, const std::string& text);

// The normalized value for `value` (see above). Moves the parameter while
// searching and puts it back before returning. Throws UsageError for a
// value out of range, a unit that is not the parameter's, or a text the
// parameter never shows.
float NormalizedValue(Plugin& plugin, int index, const std::string& value);

// The number for `value` for a parameter carried as a plain number (see
// above); `what` names the setting in messages. Throws UsageError for a
// number out of range, another unit or a name the parameter does not have.
float PlainValue(const PlainRange& range, const std::string& value, const std::string& what);

struct PluginSettings {
  std::string program;  // empty: leave the plug-in's current program
  std::vector<ParameterSetting> parameters;
};
// Selects the program, then sets each parameter in order.
void ApplySettings(Plugin& plugin, const PluginSettings& settings);

// One line describing the current program and the settings, for reports:
// e.g. program 3 "Vocal", Threshold=-20.0 dB, Ratio=4
std::string DescribeSettings(const Plugin& plugin, const PluginSettings& settings);

}  // namespace qvxhost
