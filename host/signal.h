// Test signals made on the spot, so that the host shows what a compressor
// does on a machine with no audio files at hand.
#pragma once

#include "host/audio.h"

namespace qvxhost {

// The built-in programme: 8 seconds of stereo at `rate`, peaking at -1 dBFS,
// in four 2-second passages:
//   0-2 s  loud groove: kick, snare, hi-hat, bass line and a sustained chord
//   2-4 s  the same groove 24 dB quieter
//   4-6 s  loud drums and bass alone (sharp transients)
//   6-8 s  the sustained chord alone, swelling from -36 dB to full level
// The same rate always gives the same samples.
Audio MakeDefaultSignal(double rate);

inline constexpr double kDefaultSignalSeconds = 8.0;
inline constexpr double kDefaultSignalPeakDb = -1.0;

}  // namespace qvxhost
