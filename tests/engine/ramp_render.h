// Renders with parameters on the move, by two builds of the engine: the
// shipped one (RenderRamps) and the same sources with the ramp path on the C
// library's functions (RenderRampsLibm, built with QVX_RAMP_PATH_LIBM in a
// namespace of its own).
#pragma once

#include <vector>

// The scenarios: one per parameter alone, then several at once.
inline constexpr int kRampScenarios = 24;
const char* RampScenarioName(int scenario);

// Every output sample and the five meters after every block.
std::vector<float> RenderRamps(int layout, double rate, int scenario);
std::vector<float> RenderRampsLibm(int layout, double rate, int scenario);
