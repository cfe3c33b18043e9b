// Gain computer: the soft-knee curve, its table, and the envelope chain that
// turns a detector level into the control gain. Pure functions on the
// envelope states; the engine keeps the states, the tests drive them directly.
#pragma once

#include <cmath>

#include "core/engine/engine.h"

namespace qvx {

// ---- The curve ----

// Soft-knee characteristic with threshold T (linear) and slope R above it:
//   y = T^(1-R) x^R            the hard-knee output level, stored as a float
//   g = y / (y^a + x^a)^(1/a)  with a = 2/(1-R), or 200 within 0.01 of R = 1.
// y^a and x^a leave the range of a double for small x, so the curve is taken
// as g = (1 + e^d)^(-1/a) with d = a (ln x - ln y), and ln(1 + e^d) is formed
// so that it neither overflows for large d nor loses small values.
inline CurveShape ShapeOf(float T, float R) noexcept {
  const double slope = R;
  const float a = std::fabs(1.0 - slope) * 200.0 >= 2.0 ? f32(2.0 / (1.0 - slope)) : 200.0f;
  return {std::pow(double(T), 1.0 - slope), slope, a};
}

// g from d = a (ln x - ln y).
inline float CurveFromExponent(double d, float a) noexcept {
  const double softplus = d > 0 ? d + std::log1p(std::exp(-d)) : std::log1p(std::exp(d));
  return f32(std::exp(-softplus / a));
}

inline float CurveAt(float x, const CurveShape& s) noexcept {
  const float y = f32(s.knee * std::pow(double(x), s.slope));
  return CurveFromExponent(s.a * (std::log(double(x)) - std::log(double(y))), s.a);
}

// The curve at full scale, x = 1, where x^R = 1 and ln x = 0 exactly.
inline float CurveAtFullScale(const CurveShape& s) noexcept {
  const float y = f32(s.knee);
  return CurveFromExponent(s.a * (0.0 - std::log(double(y))), s.a);
}

inline float GainCurve(float x, float T, float R) noexcept { return CurveAt(x, ShapeOf(T, R)); }

// The curve at level E (0 <= E <= 1) from the table, interpolated linearly.
inline float CurveFromTable(const float* table, float E) noexcept {
  const double q = E / 0.001;
  const int i = static_cast<int>(q);
  const double u = q - i;
  return f32((1.0 - u) * table[i] + u * table[i + 1]);
}

// From the detector level D to the curve's gain F and the auto-gain factor
// Ga, with the curve read from the table.
inline void CurveGainFromTable(const float* table, float D, float& F, float& Ga) noexcept {
  // The curve is read up to full scale; above it the gain falls as 1/D. The
  // comparisons are written so that a level that is not a number counts as
  // full scale and can never index past the table.
  const float E = D < 1.0f ? D : 1.0f;
  const float V = D > 1.0f ? D : 1.0f;
  F = f32(CurveFromTable(table, E) / V);
  Ga = f32(1.0 / table[1000]);
}

// The same while Threshold or Ratio move: the curve evaluated with their
// ramped values (its shape, and its value at full scale).
inline void CurveGainDirect(const CurveShape& shape, float fullScale, float D, float& F, float& Ga) noexcept {
  const float E = D < 1.0f ? D : 1.0f;
  const float V = D > 1.0f ? D : 1.0f;
  float b;
  if (E < 0.0001) {
    b = 1.0f;
    Ga = 1.0f;
  } else {
    b = CurveAt(E, shape);
    Ga = f32(1.0 / fullScale);
  }
  F = f32(b / V);
}

// ---- The envelope chain ----
// One sample, in stages that only hand a value on to the next: the recovery
// shapers (Smooth, Release, Opto, PDE) turn the curve's gain F into H, the
// attack follower follows H, and three low-pass stages give the control gain.

// A follower that takes a falling value at once and rises towards a larger
// one with coefficient k (recovery).
inline float Recover(float state, float value, float k) noexcept {
  const float rise = f32(state + (double(value) - state) * k);
  return value > state ? rise : value;
}

// A follower that takes a rising (or equal) value at once and falls towards a
// smaller one with coefficient k.
inline float Fall(float state, float value, float k) noexcept {
  const float fall = f32(state + (double(value) - state) * k);
  return value >= state ? value : fall;
}

inline EnvelopeSwitches SwitchesOf(const float* current) noexcept {
  return {current[param::Smooth] >= 0.5f, current[param::Opto] >= 0.5f, current[param::PDE] >= 0.5f};
}

[[gnu::always_inline]] inline float StepRecovery(EnvelopeState& s, const EnvelopeCoefs& k, EnvelopeSwitches on, float F) noexcept {
  // Smooth: two 5 ms stages that slow the recovery only.
  if (on.smooth) {
    s.smooth1 = Recover(s.smooth1, F, k.smooth);
    s.smooth2 = Recover(s.smooth2, s.smooth1, k.smooth);
    F = s.smooth2;
  } else {
    s.smooth1 = 1.0f;
    s.smooth2 = 1.0f;
  }

  // Release, with the coefficient that the previous sample left in force.
  s.release = Recover(s.release, F, s.coefReleaseNow);

  // Opto: half of the recovery runs with a fixed 45 ms.
  float H;
  if (on.opto) {
    s.opto = Recover(s.opto, F, k.opto);
    H = f32(0.5 * s.release + 0.5 * s.opto);
  } else {
    s.opto = 1.0f;
    H = s.release;
  }

  // PDE: the deeper the gain has just dropped below its recent peak (held
  // with a 100 ms decay), the more the next recovery runs with 5 ms.
  if (on.pde) {
    s.pdePeak = Fall(s.pdePeak, H, k.peakDecay);
    double r = 1.0 - double(H) / s.pdePeak;
    r = r > 0.0 ? (r < 1.0 ? r : 1.0) : 0.0;
    s.coefReleaseNow = f32(r * k.fast + (1.0 - r) * k.release);
  } else {
    s.coefReleaseNow = k.release;
  }
  return H;
}

inline float StepAttack(EnvelopeState& s, const EnvelopeCoefs& k, float H) noexcept {
  s.attack = Fall(s.attack, H, k.attack);
  return s.attack;
}

// One of the three equal low-pass stages that smooth every change of the gain.
inline float StepLowPass(float& state, float in, float k) noexcept {
  state = f32(state + (double(in) - state) * k);
  return state;
}

// The whole chain for one sample: from F to the control gain Gc.
inline float StepEnvelopes(EnvelopeState& s, const EnvelopeCoefs& k, EnvelopeSwitches on, float F) noexcept {
  const float attack = StepAttack(s, k, StepRecovery(s, k, on, F));
  return StepLowPass(s.lp3, StepLowPass(s.lp2, StepLowPass(s.lp1, attack, k.gainLP), k.gainLP), k.gainLP);
}

}  // namespace qvx
