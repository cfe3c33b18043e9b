// Normalized values of a parameter carried as a plain number (PlainRange,
// plugin.h), both ways, as a host's generic slider moves over it: straight
// or, for a logarithmic range, geometric; switches, whole numbers and named
// values rounded to what the parameter takes. One of our own plug-ins'
// parameters (coreIndex) maps as the core maps it (core/display_value.h), so
// that a normalized value lands on the number the VST 2 build shows for it.
#pragma once

#include "host/plugin.h"

namespace qvxhost {

float PlainOf(const PlainRange& range, float normalized);
float NormalizedOf(const PlainRange& range, float plain);

// The number as info and reports show it: up to six significant digits,
// without the C library's locale.
std::string FormatPlain(float value);

}  // namespace qvxhost
