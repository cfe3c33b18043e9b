// The meters' law: from a linear level to how many pixels of a meter are
// covered, or how long the gain-reduction bar is.
#pragma once

namespace qvx::editor {

inline constexpr int kLevelMeterPixelsPerDb = 3;
inline constexpr int kGainMeterPixelsPerDb = 9;

// Height 0..170 of a meter for the linear level: pixelsPerDb is 3 for the
// level meters and 9 for the gain meter.
int MeterHeightFor(float level, int pixelsPerDb);

}  // namespace qvx::editor
