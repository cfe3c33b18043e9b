// The editor's own texts and meter heights: read-outs in engineering units
// without units, cut to five characters, and the meters' dB-to-pixel law.
#pragma once

#include <string>

namespace qvx::editor {

// A normalized value 0..1 in display units: kind 0 linear, 1 logarithmic,
// 3 switch; the result is a 32-bit float.
float GetValue(int kind, float min, float max, float x);

// True for the parameters whose knob has a read-out.
bool HasReadout(int param);

// The read-out text of parameter param at normalized value v; empty for a
// parameter without read-out.
std::string ReadoutText(int param, float v);

inline constexpr int kLevelMeterPixelsPerDb = 3;
inline constexpr int kGainMeterPixelsPerDb = 9;

// Height 0..170 of a meter for the linear level: how much of a level meter is
// covered, or how long the gain-reduction bar is. pixelsPerDb is 3 for the
// level meters and 9 for the gain meter.
int MeterHeightFor(float level, int pixelsPerDb);

}  // namespace qvx::editor
