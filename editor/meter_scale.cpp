#include "editor/meter_scale.h"

#include <cmath>

#include "core/rounding.h"
#include "editor/panel_layout.h"

namespace qvx::editor {

int MeterHeightFor(float level, int pixelsPerDb) {
  if (!(level >= 0)) level = 0;  // NaN or negative: nothing to show
  const float db = static_cast<float>(20.0 * std::log(double(level) + 1e-20) / 2.302585);
  const double h = -RoundHalfEven(double(pixelsPerDb) * double(db));
  if (!(h > 0)) return 0;  // also -inf for an infinite level
  return h >= kMeterHeight ? kMeterHeight : static_cast<int>(h);
}

}  // namespace qvx::editor
