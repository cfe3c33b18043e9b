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
typename Engine<L>::PathState Engine<L>::LoadPathState() const noexcept {
  PathState s;
  for (int c = 0; c < kChannels; ++c) {
    s.inputHP[c] = FInputHPState[c];
    s.lowCut[c] = FLowCutState[c];
    s.hiCut[c] = FHiCutState[c];
    s.inLevel[c] = FInLevel[c].load(std::memory_order_relaxed);
    s.outLevel[c] = FOutLevel[c].load(std::memory_order_relaxed);
  }
  s.gainMeter = FGainMeter.load(std::memory_order_relaxed);
  s.env = Envelopes();
  return s;
}

template <ChannelLayout L>
void Engine<L>::StorePathState(const PathState& s) noexcept {
  for (int c = 0; c < kChannels; ++c) {
    FInputHPState[c] = s.inputHP[c];
    FLowCutState[c] = s.lowCut[c];
    FHiCutState[c] = s.hiCut[c];
    FInLevel[c].store(s.inLevel[c], std::memory_order_relaxed);
    FOutLevel[c].store(s.outLevel[c], std::memory_order_relaxed);
  }
  FGainMeter.store(s.gainMeter, std::memory_order_relaxed);
  SetEnvelopes(s.env);
}

// Power off: the samples pass untouched, the level meters fall towards the
// floor and the gain meter returns to 1. No filter or envelope state moves.
template <ChannelLayout L>
void Engine<L>::BypassInput(PathState& s) const noexcept {
  const double coef = FCoefMeter;
  for (float& m : s.inLevel) m = f32(m + (1e-20 - double(m)) * coef);
}

template <ChannelLayout L>
void Engine<L>::BypassOutput(PathState& s) const noexcept {
  const double coef = FCoefMeter;
  for (float& m : s.outLevel) m = f32(m + (1e-20 - double(m)) * coef);
  s.gainMeter = f32(s.gainMeter + (1.0 - s.gainMeter) * coef);
}

template <ChannelLayout L>
bool Engine<L>::DetectSample(const RampedFrame& r, PathState& s, float* x, const float* sc, float* y,
                             float& D) const noexcept {
  const float* p = r.current;
  // Power switches without a cross-fade: the path runs until the ramped
  // value is exactly 0.
  if (p[parPower] == 0.0f) {
    BypassInput(s);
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
      const double h = RunBiquad(FInputHP, s.inputHP[c], x[c]);
      x[c] = f32(h * f + (1.0 - f) * x[c]);
    }
  }

  for (int c = 0; c < kChannels; ++c) s.inLevel[c] = FollowPeak(s.inLevel[c], x[c], FCoefMeter);

  // Detector signal: main and side chain mixed, then low-cut and hi-cut.
  const double S = p[parSideChain];
  for (int c = 0; c < kChannels; ++c) {
    const float d = f32(sc[c] * S + (1.0 - S) * x[c]);
    const float lowCut = f32(RunBiquad(r.lowCut, s.lowCut[c], d));
    y[c] = f32(RunBiquad(r.hiCut, s.hiCut[c], lowCut));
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
void Engine<L>::ApplyGain(const RampedFrame& r, PathState& s, float* x, const float* y, float F,
                          float Ga) const noexcept {
  const float* p = r.current;
  const float Gc = StepEnvelopes(s.env, EnvelopeCoefficients(r), Switches(p), F);
  s.gainMeter = FollowGain(s.gainMeter, Gc, FCoefMeter);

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

  for (int c = 0; c < kChannels; ++c) s.outLevel[c] = FollowPeak(s.outLevel[c], x[c], FCoefMeter);
}

}  // namespace qvx
