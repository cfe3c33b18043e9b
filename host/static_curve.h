// The static input/output curve of a plug-in, measured through it: a steady
// sine is played at stepped levels, and at each level the output is read
// once it has settled. This works for any plug-in, whatever its curve.
#pragma once

#include <vector>

#include "host/plugin.h"

namespace qvxhost {

struct CurvePoint {
  double inputDb;   // peak level of the input sine, dBFS
  double outputDb;  // peak level of the output, dBFS (RMS + 3.01 dB, as for a sine)
};

struct CurveOptions {
  double fromDb = -60, toDb = 0, stepDb = 1;
  double frequency = 1000;
  double windowSeconds = 0.05;  // the output level is read over windows this long
  double minSeconds = 0.3;      // at each level, at least this long
  double maxSeconds = 10;       // and at most this long if it never settles
  double settledDb = 0.01;      // settled: consecutive windows within this
};

// The plug-in must be prepared (Plugin::Prepare) and configured; it is left
// suspended. The tone goes to every input pin, side chain included, so a
// plug-in keyed from its side chain is measured keyed by its own input.
// Levels are played from quiet to loud without a break.
std::vector<CurvePoint> MeasureStaticCurve(Plugin& plugin, double rate, int blockSize,
                                           const CurveOptions& options = {});

}  // namespace qvxhost
