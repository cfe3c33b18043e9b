// Level measurements for the reports and the plot: peak and RMS of a whole
// signal, short-window level envelopes, and the gain change between an
// input and an output envelope.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/audio.h"

namespace qvxhost {

inline constexpr double kSilenceDb = -200.0;  // the level of digital silence
double ToDb(double linear);                   // kSilenceDb for 0

struct Levels {
  double peakDb = kSilenceDb;  // largest |sample| of any channel, dBFS
  double rmsDb = kSilenceDb;   // mean power over every sample of every channel, dBFS
  std::int64_t nonFinite = 0;  // samples that are NaN or infinite, left out of the above
};
Levels MeasureLevels(const Audio& audio);

// RMS level in dBFS (the mean power over all channels) of windows of
// `window` frames starting every `hop` frames; a last partial window is
// dropped. `delay` frames at the start are skipped, to line an output up
// with its input.
std::vector<double> LevelEnvelope(const Audio& audio, std::int64_t window, std::int64_t hop, std::int64_t delay = 0);

// Output against input, window by window: out - in in dB where the input is
// above `floorDb`, NaN where it is not (there is nothing to compare).
std::vector<double> GainChange(const std::vector<double>& inDb, const std::vector<double>& outDb, double floorDb);

// The gain of the output against the input over a render, in dB: below 0
// where the plug-in turned the signal down, above 0 where it turned it up
// (make-up gain included, so the spread tells how much it compressed).
struct GainSummary {
  double lowestDb = 0, lowestAtSeconds = 0;
  double highestDb = 0, highestAtSeconds = 0;
  bool measured = false;  // false if the input never rose above the floor
};
GainSummary SummarizeGain(const std::vector<double>& gainDb, double hopSeconds);

// The envelopes of reports and plots: 50 ms windows, long enough to hold two
// periods of a 40 Hz bass note (shorter ones read phase shifts as level
// changes), every 10 ms.
inline constexpr double kEnvelopeSeconds = 0.050;
inline constexpr double kEnvelopeHopSeconds = 0.010;
// Input below this level is not compared.
inline constexpr double kGainFloorDb = -60.0;

struct Report {
  std::string title;  // e.g. "QVX-1 (QVX1_SC.so), program 3 \"Vocal\""
  double rate = 0;
  double seconds = 0;
  int blockSize = 0;
  int latency = 0;
  Levels input, output;
  GainSummary gain;
};
// Analyses a render; `latency` frames of the output are skipped for the
// gain comparison.
Report AnalyseRender(const Audio& input, const Audio& output, int latency);
// The report as printed, several lines, each ending in '\n'.
std::string FormatReport(const Report& report);

}  // namespace qvxhost
