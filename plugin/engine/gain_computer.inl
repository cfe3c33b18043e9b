// Gain computer: the soft-knee curve, its table, and the envelope chain that
// turns a detector level into the control gain. Included by engine.cpp only.

#include <cmath>

namespace qvx {

namespace {

// A follower that takes a falling value at once and rises towards a larger
// one with coefficient k (recovery).
inline float Recover(float state, float value, float k) noexcept {
  return value > state ? f32(state + (double(value) - state) * k) : value;
}

// A follower that takes a rising (or equal) value at once and falls towards a
// smaller one with coefficient k.
inline float Fall(float state, float value, float k) noexcept {
  return value >= state ? value : f32(state + (double(value) - state) * k);
}

}  // namespace

// Soft-knee characteristic with threshold T (linear) and slope R above it:
//   y = T^(1-R) x^R            the hard-knee output level, stored as a float
//   g = y / (y^a + x^a)^(1/a)  with a = 2/(1-R), or 200 within 0.01 of R = 1.
// y^a and x^a leave the range of a double for small x, so the curve is taken
// as g = (1 + e^d)^(-1/a) with d = a (ln x - ln y), and ln(1 + e^d) is formed
// so that it neither overflows for large d nor loses small values.
template <ChannelLayout L>
float Engine<L>::GainCurve(float x, float T, float R) noexcept {
  const double slope = R;
  const float y = f32(std::pow(double(T), 1.0 - slope) * std::pow(double(x), slope));
  const float a = std::fabs(1.0 - slope) * 200.0 >= 2.0 ? f32(2.0 / (1.0 - slope)) : 200.0f;
  const double d = a * (std::log(double(x)) - std::log(double(y)));
  const double softplus = d > 0 ? d + std::log1p(std::exp(-d)) : std::log1p(std::exp(d));
  return f32(std::exp(-softplus / a));
}

template <ChannelLayout L>
void Engine<L>::BuildGainTable() noexcept {
  const float T = FCurrent[parThreshold];
  const float R = FCurrent[parRatio];
  FGainTable[0] = 1.0f;
  for (int j = 1; j < kGainTableSize; ++j) FGainTable[j] = GainCurve(f32(j * 0.001), T, R);
}

// From the detector level D to the control gain Gc (0 < Gc <= 1) and the
// auto-gain factor Ga (>= 1); advances the envelopes by one sample.
template <ChannelLayout L>
void Engine<L>::ComputeGain(float D, float& Gc, float& Ga) noexcept {
  // The curve is read up to full scale; above it the gain falls as 1/D. The
  // comparisons are written so that a level that is not a number counts as
  // full scale and can never index past the table.
  const float E = D < 1.0f ? D : 1.0f;
  const float V = D > 1.0f ? D : 1.0f;

  float b;
  if (FCurveDirty) {
    // Threshold or Ratio is moving: evaluate the curve with the ramped values.
    const float T = FCurrent[parThreshold];
    const float R = FCurrent[parRatio];
    if (E < 0.0001) {
      b = 1.0f;
      Ga = 1.0f;
    } else {
      b = GainCurve(E, T, R);
      Ga = f32(1.0 / GainCurve(1.0f, T, R));
    }
  } else {
    const double q = E / 0.001;
    const int i = static_cast<int>(q);
    const double u = q - i;
    b = f32((1.0 - u) * FGainTable[i] + u * FGainTable[i + 1]);
    Ga = f32(1.0 / FGainTable[1000]);
  }
  float F = f32(b / V);

  // Smooth: two 5 ms stages that slow the recovery only.
  if (FCurrent[parSmooth] >= 0.5f) {
    FSmoothEnv1 = Recover(FSmoothEnv1, F, FCoefSmooth);
    FSmoothEnv2 = Recover(FSmoothEnv2, FSmoothEnv1, FCoefSmooth);
    F = FSmoothEnv2;
  } else {
    FSmoothEnv1 = 1.0f;
    FSmoothEnv2 = 1.0f;
  }

  // Release, with the coefficient that the previous sample left in force.
  FReleaseEnv = Recover(FReleaseEnv, F, FCoefReleaseNow);

  // Opto: half of the recovery runs with a fixed 45 ms.
  float H;
  if (FCurrent[parOpto] >= 0.5f) {
    FOptoEnv = Recover(FOptoEnv, F, FCoefOpto);
    H = f32(0.5 * FReleaseEnv + 0.5 * FOptoEnv);
  } else {
    FOptoEnv = 1.0f;
    H = FReleaseEnv;
  }

  // PDE: the deeper the gain has just dropped below its recent peak (held
  // with a 100 ms decay), the more the next recovery runs with 5 ms.
  if (FCurrent[parPDE] >= 0.5f) {
    FPdePeak = Fall(FPdePeak, H, FCoefPeakDecay);
    double k = 1.0 - double(H) / FPdePeak;
    k = k > 0.0 ? (k < 1.0 ? k : 1.0) : 0.0;
    FCoefReleaseNow = f32(k * FCoefFast + (1.0 - k) * FCoefRelease);
  } else {
    FCoefReleaseNow = FCoefRelease;
  }

  FAttackEnv = Fall(FAttackEnv, H, FCoefAttack);

  // Three equal low-pass stages smooth every change of the gain.
  FGainLP1 = f32(FGainLP1 + (double(FAttackEnv) - FGainLP1) * FCoefGainLP);
  FGainLP2 = f32(FGainLP2 + (double(FGainLP1) - FGainLP2) * FCoefGainLP);
  FGainLP3 = f32(FGainLP3 + (double(FGainLP2) - FGainLP3) * FCoefGainLP);
  Gc = FGainLP3;
}

}  // namespace qvx
