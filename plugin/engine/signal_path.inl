// Per-sample compressor path: input stage, detector, gain, mix, output, listen
// and meters. Included by engine.cpp only.

#include <cmath>

namespace qvx {

// What the editor shows; safe to read from any thread.
template <ChannelLayout L>
MeterLevels Engine<L>::Meters() const noexcept {
  MeterLevels m;
  m.inL = FInLevel[0].load(std::memory_order_relaxed);
  m.inR = FInLevel[kChannels - 1].load(std::memory_order_relaxed);
  m.outL = FOutLevel[0].load(std::memory_order_relaxed);
  m.outR = FOutLevel[kChannels - 1].load(std::memory_order_relaxed);
  m.gain = FGainMeter.load(std::memory_order_relaxed);
  return m;
}

// Level meter: instant rise, 200 ms fall (coefficient k), on |x| plus a tiny
// floor.
inline float FollowPeak(float meter, float x, float k) noexcept {
  const double v = std::fabs(double(x)) + 1e-20;
  const double m = meter;
  const double fall = m + (v - m) * k;
  return f32(v >= m ? v : fall);
}

// Gain meter: reduction shows at once, recovery with coefficient k.
inline float FollowGain(float meter, float Gc, float k) noexcept {
  const float rise = f32(meter + (double(Gc) - meter) * k);
  return Gc > meter ? rise : Gc;
}

template <ChannelLayout L>
void Engine<L>::TrackPeak(std::atomic<float>& meter, float x) const noexcept {
  meter.store(FollowPeak(meter.load(std::memory_order_relaxed), x, FCoefMeter), std::memory_order_relaxed);
}

// Power off: the samples pass untouched, the level meters fall towards the
// floor and the gain meter returns to 1. No filter or envelope state moves.
template <ChannelLayout L>
void Engine<L>::Bypass() noexcept {
  BypassInput();
  BypassOutput();
}

template <ChannelLayout L>
void Engine<L>::BypassInput() noexcept {
  const double coef = FCoefMeter;
  for (auto& meter : FInLevel) {
    const double m = meter.load(std::memory_order_relaxed);
    meter.store(f32(m + (1e-20 - m) * coef), std::memory_order_relaxed);
  }
}

template <ChannelLayout L>
void Engine<L>::BypassOutput() noexcept {
  const double coef = FCoefMeter;
  for (auto& meter : FOutLevel) {
    const double m = meter.load(std::memory_order_relaxed);
    meter.store(f32(m + (1e-20 - m) * coef), std::memory_order_relaxed);
  }
  const double g = FGainMeter.load(std::memory_order_relaxed);
  FGainMeter.store(f32(g + (1.0 - g) * coef), std::memory_order_relaxed);
}

template <ChannelLayout L>
void Engine<L>::ProcessSample(float* x, const float* sc) noexcept {
  float y[kChannels], D, F, Ga;
  if (!DetectSample(x, sc, y, D)) {
    BypassOutput();
    return;
  }
  CurveGain(D, F, Ga);
  ApplyGain(x, y, F, Ga);
}

template <ChannelLayout L>
bool Engine<L>::DetectSample(float* x, const float* sc, float* y, float& D) noexcept {
  const float* p = FCurrent;
  // Power switches without a cross-fade: the path runs until the ramped
  // value is exactly 0.
  if (p[parPower] == 0.0f) {
    BypassInput();
    return false;
  }

  // Input gain and balance (the mono layout has no balance).
  const double G = p[parInputGain];
  if constexpr (kChannels == 2) {
    const double B = p[parBalance];
    x[0] = f32(x[0] * G * (1.0 - B) * 2.0);
    x[1] = f32(x[1] * G * B * 2.0);
  } else {
    x[0] = f32(x[0] * G);
  }

  // 20 Hz input high-pass, cross-faded by its switch; frozen while fully off.
  const double f = p[parInputFilter];
  if (f > 0) {
    for (int c = 0; c < kChannels; ++c) {
      const double h = RunBiquad(FInputHP, FInputHPState[c], x[c]);
      x[c] = f32(h * f + (1.0 - f) * x[c]);
    }
  }

  for (int c = 0; c < kChannels; ++c) TrackPeak(FInLevel[c], x[c]);

  // Detector signal: main and side chain mixed, then low-cut and hi-cut.
  const double S = p[parSideChain];
  for (int c = 0; c < kChannels; ++c) {
    const float d = f32(sc[c] * S + (1.0 - S) * x[c]);
    const float lowCut = f32(RunBiquad(FLowCut, FLowCutState[c], d));
    y[c] = f32(RunBiquad(FHiCut, FHiCutState[c], lowCut));
  }

  // Instantaneous peak level, linked across the channels.
  double level = std::fabs(double(y[0])) + 1e-20;
  for (int c = 1; c < kChannels; ++c) {
    const double other = std::fabs(double(y[c])) + 1e-20;
    if (other > level) level = other;
  }
  D = f32(level);
  return true;
}

template <ChannelLayout L>
void Engine<L>::ApplyGain(float* x, const float* y, float F, float Ga) noexcept {
  const float* p = FCurrent;
  EnvelopeState env = Envelopes();
  const float Gc = StepEnvelopes(env, EnvelopeCoefficients(), Switches(), F);
  SetEnvelopes(env);

  FGainMeter.store(FollowGain(FGainMeter.load(std::memory_order_relaxed), Gc, FCoefMeter), std::memory_order_relaxed);

  // Auto gain, mix, output gain and phase.
  const double A = p[parAutoGain];
  const double W = p[parMix];
  const double O = p[parOutputGain];
  const double Ph = p[parPhaseInv];
  const float M = f32(Gc * ((Ga - 1.0) * A + 1.0));
  for (int c = 0; c < kChannels; ++c) {
    x[c] = f32((1.0 - W) * x[c] + double(x[c]) * M * W);
    x[c] = f32(x[c] * O * Ph);
  }

  // Listen: the filtered detector signal replaces the output.
  const double Ls = p[parSCListen];
  for (int c = 0; c < kChannels; ++c) x[c] = f32(y[c] * Ls + (1.0 - Ls) * x[c]);

  for (int c = 0; c < kChannels; ++c) TrackPeak(FOutLevel[c], x[c]);
}

}  // namespace qvx
