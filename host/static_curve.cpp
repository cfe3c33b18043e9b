/*
 * Measures a plug-in's static curve by playing one unbroken sine through a BlockProcessor, one
 * window at a time, at levels stepped from fromDb to toDb. At each level it keeps reading windows
 * until the output level stops changing, or until the time limit is reached. The phase carries on
 * from level to level, so the tone never restarts. Each point records the RMS level of the last
 * window, turned into a peak level.
 */
#include "host/static_curve.h"

#include <algorithm>
#include <cmath>

#include "host/levels.h"
#include "host/processor.h"

namespace qvxhost {

std::vector<CurvePoint> MeasureStaticCurve(Plugin& plugin, double rate, int blockSize, const CurveOptions& options) {
  const PinLayout pins = plugin.Pins();
  // A window is at least one frame long; the defaults at 48000 Hz give 0.05 × 48000 = 2400 frames.
  const auto window = std::max<std::int64_t>(1, std::llround(options.windowSeconds * rate));
  // At least three windows are needed, because the settle test compares the last window with the
  // two before it; the defaults give ceil(0.3 / 0.05) = 6.
  const int minWindows = std::max(3, static_cast<int>(std::ceil(options.minSeconds / options.windowSeconds)));
  const int maxWindows = std::max(minWindows, static_cast<int>(std::ceil(options.maxSeconds / options.windowSeconds)));

  std::vector<float> tone(window);
  // Every input pin reads the same tone buffer. There is at least one pointer, so data() points at
  // something even when the plug-in has no inputs.
  std::vector<const float*> inputs(std::max(1, pins.Inputs()), tone.data());
  Audio out;
  out.rate = rate;
  out.channels.assign(pins.outputs, std::vector<float>(window));
  std::vector<float*> outputs(std::max(1, pins.outputs), nullptr);
  for (int p = 0; p < pins.outputs; ++p) outputs[p] = out.channels[p].data();

  BlockProcessor processor(plugin, blockSize);
  std::vector<CurvePoint> curve;
  const double phaseStep = 2 * 3.14159265358979323846 * options.frequency / rate;
  double phase = 0;
  // The 1e-9 keeps a floating-point shortfall from losing the last step; -60 to 0 in 1 dB steps
  // gives 60 steps, which is 61 points with both ends included.
  const int steps = static_cast<int>(std::floor((options.toDb - options.fromDb) / options.stepDb + 1e-9));
  for (int s = 0; s <= steps; ++s) {
    const double levelDb = options.fromDb + s * options.stepDb;
    const double amplitude = std::pow(10.0, levelDb / 20.0);
    std::vector<double> history;
    while (true) {
      for (std::int64_t j = 0; j < window; ++j) {
        tone[j] = static_cast<float>(amplitude * std::sin(phase));
        phase = std::fmod(phase + phaseStep, 2 * 3.14159265358979323846);
      }
      processor.Process(inputs.data(), outputs.data(), window);
      const auto envelope = LevelEnvelope(out, window, window);
      history.push_back(envelope.empty() ? kSilenceDb : envelope[0]);
      const std::size_t n = history.size();
      if (n >= static_cast<std::size_t>(maxWindows)) break;
      // The output counts as settled when the last window is within settledDb of the one before it
      // and within twice that of the one before that.
      if (n >= static_cast<std::size_t>(minWindows) && std::abs(history[n - 1] - history[n - 2]) < options.settledDb &&
          std::abs(history[n - 1] - history[n - 3]) < 2 * options.settledDb)
        break;
    }
    const double rmsDb = history.back();
    // The RMS of a sine is its peak minus 3.01 dB, so adding 10·log10(2) gives the peak; silence
    // stays at kSilenceDb.
    curve.push_back({levelDb, rmsDb <= kSilenceDb ? kSilenceDb : rmsDb + 10.0 * std::log10(2.0)});
  }
  return curve;
}

}  // namespace qvxhost
