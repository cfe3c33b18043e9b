// The levels the editor's meters show.
#pragma once

namespace qvx {

// Linear peak levels of the input and the output (1 = full scale) and the
// control gain (1 = no reduction). Mono: inR = inL and outR = outL.
struct MeterLevels {
  float inL, inR, outL, outR, gain;
};

}  // namespace qvx
