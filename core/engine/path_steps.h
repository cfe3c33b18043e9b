// The steps of the signal path without memory of their own, written once and
// used by both ways through a block: frame by frame (signal_path.inl) and in
// passes over a chunk (steady_passes.inl). F is float, or Float2 for the two
// channels of a stereo frame side by side; each lane rounds as its scalar
// form does. Included by engine.cpp only.
#pragma once

#include <cmath>

#include "core/engine/engine.h"
#include "core/engine/lanes.h"

namespace qvx {

// A sample that is not finite (a NaN or an infinity from upstream) enters the
// engine as silence, so it cannot poison the filter and envelope states.
inline float Admit(float sample) noexcept { return std::isfinite(sample) ? sample : 0.0f; }

// An input sample with the frame's dither noise, which keeps the detector and
// the filters away from exact zeros and denormals.
inline float WithNoise(float sample, float z) noexcept { return f32(double(Admit(sample)) + z); }

// Input gain G; in stereo also the channel's share of the balance (1 - B on
// the left, B on the right), doubled so that the centre is unity.
template <int kChannels>
inline float InputGain(float x, double G, double share) noexcept {
  if constexpr (kChannels == 2)
    return f32(x * G * share * 2.0);
  else
    return f32(x * G);
}

// Direct form II on a value or on two lanes, the state held as w1 and w2.
template <class D>
inline D RunBiquad(const BiquadCoefs& c, D& w1, D& w2, D x) noexcept {
  const D w0 = x - c.a1 * w1 - c.a2 * w2;
  const D y = c.b0 * w0 + c.b1 * w1 + c.b2 * w2;
  w2 = w1;
  w1 = w0;
  return y;
}

inline double RunBiquad(const BiquadCoefs& c, BiquadState& s, double x) noexcept { return RunBiquad(c, s.w1, s.w2, x); }

// A filter stage between two store points.
template <class F>
inline F Filter(const BiquadCoefs& c, WideOf<F>& w1, WideOf<F>& w2, F x) noexcept {
  return Narrow(RunBiquad(c, w1, w2, Widen(x)));
}

// The 20 Hz input high-pass, cross-faded by its switch's weight f.
template <class F>
inline F InputFilter(const BiquadCoefs& hp, WideOf<F>& w1, WideOf<F>& w2, F x, double f) noexcept {
  const auto in = Widen(x);
  return Narrow(RunBiquad(hp, w1, w2, in) * f + (1.0 - f) * in);
}

// The detector's input: the side chain with weight S, the main signal with 1 - S.
inline float DetectorInput(float sc, float x, double S) noexcept { return f32(sc * S + (1.0 - S) * x); }

// The detector level D: the instantaneous peak of |y|, linked across the
// channels, with a tiny floor.
template <int kChannels>
inline float PeakLevel(const float (&y)[kChannels]) noexcept {
  double level = std::fabs(double(y[0])) + 1e-20;
  for (int c = 1; c < kChannels; ++c) {
    const double other = std::fabs(double(y[c])) + 1e-20;
    level = other > level ? other : level;
  }
  return f32(level);
}

// What multiplies the control gain Gc into the gain M of the compressed share,
// M = f32(Gc * AutoGain(Ga, A)): the auto-gain factor Ga with weight A.
inline double AutoGain(float Ga, double A) noexcept { return (Ga - 1.0) * A + 1.0; }

// Mix W of the dry and the compressed sample, output gain O and phase Ph,
// then listen: the filtered detector signal y with weight Ls.
template <class F>
inline F OutputStage(F x, F y, float M, double W, double O, double Ph, double Ls) noexcept {
  const auto xd = Widen(x);
  const F mixed = Narrow((1.0 - W) * xd + xd * double(M) * W);
  const F scaled = Narrow(Widen(mixed) * O * Ph);
  return Narrow(Widen(y) * Ls + (1.0 - Ls) * Widen(scaled));
}

// Level meter: instant rise, 200 ms fall (coefficient k), on |x| plus a tiny
// floor.
template <class F>
inline F FollowPeak(F meter, F x, float k) noexcept {
  const auto v = Abs(Widen(x)) + 1e-20;
  const auto m = Widen(meter);
  const auto fall = m + (v - m) * double(k);
  return Narrow(v >= m ? v : fall);
}

// Gain meter: reduction shows at once, recovery with coefficient k.
inline float FollowGain(float meter, float Gc, float k) noexcept {
  const float rise = f32(meter + (double(Gc) - meter) * k);
  return Gc > meter ? rise : Gc;
}

// The meters while Power is off: the levels fall towards the floor, the gain
// returns to 1.
inline float FallTowards(float meter, double floor, double k) noexcept {
  return f32(meter + (floor - double(meter)) * k);
}

// What a chunk of passes reads of the parameters and of the values that
// follow them, frame j at a time. Steady: all fixed for the chunk.
struct SteadyValues {
  static constexpr bool kMoving = false;
  float p[kNumParams];
  EnvelopeCoefs k;
  BiquadCoefs lowCut, hiCut;
  float P(int i, std::int32_t) const noexcept { return p[i]; }
  const EnvelopeCoefs& K(std::int32_t) const noexcept { return k; }
  const BiquadCoefs& LowCut(std::int32_t) const noexcept { return lowCut; }
  const BiquadCoefs& HiCut(std::int32_t) const noexcept { return hiCut; }
  bool Direct() const noexcept { return false; }
};

// Moving: a row per value, indexed by the frame; a value that stands still
// has a row of one, read with mask 0. While Threshold or Ratio have moved
// since the table was built, the curve is evaluated directly (Direct).
struct MovingValues {
  static constexpr bool kMoving = true;
  const float* row[kNumParams];
  std::int32_t mask[kNumParams];
  const EnvelopeCoefs* k;
  const BiquadCoefs* lowCut;
  const BiquadCoefs* hiCut;
  const RampCurve* curves;
  std::int32_t kMask, lowMask, hiMask, curveMask;
  bool direct;
  float P(int i, std::int32_t j) const noexcept { return row[i][j & mask[i]]; }
  const EnvelopeCoefs& K(std::int32_t j) const noexcept { return k[j & kMask]; }
  const BiquadCoefs& LowCut(std::int32_t j) const noexcept { return lowCut[j & lowMask]; }
  const BiquadCoefs& HiCut(std::int32_t j) const noexcept { return hiCut[j & hiMask]; }
  bool Direct() const noexcept { return direct; }
};

}  // namespace qvx
