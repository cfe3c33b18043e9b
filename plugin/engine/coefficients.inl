// Everything that depends on the sample rate: the ramp length, the one-pole
// coefficients, the biquad designs, and the host's setSampleRate, suspend and
// resume. Included by engine.cpp only.

#include <cmath>
#include <numbers>

namespace qvx {

template <ChannelLayout L>
Engine<L>::Engine(ParamExchange& params) noexcept : FExchange(params) {
  SetRate(44100.0);
  ComputeRateValues();
}

// The rate, and what the per-frame formulas would otherwise recompute from
// it alone.
template <ChannelLayout L>
void Engine<L>::SetRate(double rate) noexcept {
  FSampleRate = rate;
  FCoefGainLPLong = OnePoleCoef(0.00015);
}

// k = 1 - exp(-1/(t fs)): a follower s += (x - s) k reaches 1 - 1/e of a step
// after t seconds.
template <ChannelLayout L>
float Engine<L>::OnePoleCoef(double t) const noexcept {
  return f32(1.0 - std::exp(-1.0 / (t * FSampleRate)));
}

namespace {

// Second-order sections by the bilinear transform, K = cot(pi f / fs). The
// four divisions by the common denominator run two at a time (each lane an
// ordinary division); while a side-chain filter ramps they are recomputed
// for every frame.
using Double2 = double __attribute__((vector_size(16)));

inline BiquadCoefs Section(double n0, double n1, double K2, double KQ) noexcept {
  const double den = 1.0 + KQ + K2;
  const Double2 b = Double2{n0, n1} / den;
  const Double2 a = Double2{2.0 - 2.0 * K2, 1.0 - KQ + K2} / den;
  return {b[0], b[1], b[0], a[0], a[1]};
}

inline BiquadCoefs HighPassSection(double K, double Q) noexcept {
  const double K2 = K * K;
  return Section(K2, -2.0 * K2, K2, K / Q);
}

inline BiquadCoefs LowPassSection(double K, double Q) noexcept {
  const double K2 = K * K;
  return Section(1.0, 2.0, K2, K / Q);
}

}  // namespace

// The side-chain filters stay below fs / 2.205 (20 kHz at 44.1 kHz).
template <ChannelLayout L>
float Engine<L>::LimitFrequency(float f) const noexcept {
  return FSampleRate / f < 2.205 ? f32(FSampleRate / 2.205) : f;
}

template <ChannelLayout L>
void Engine<L>::DesignHighPass(float f, double Q, BiquadCoefs& set) const noexcept {
  const double w = 2.0 * std::numbers::pi * LimitFrequency(f);
  set = HighPassSection(std::cos(w / (2.0 * FSampleRate)) / std::sin(w / (2.0 * FSampleRate)), Q);
}

template <ChannelLayout L>
void Engine<L>::DesignLowPass(float f, double Q, BiquadCoefs& set) const noexcept {
  const double w = 2.0 * std::numbers::pi * LimitFrequency(f);
  set = LowPassSection(std::cos(w / (2.0 * FSampleRate)) / std::sin(w / (2.0 * FSampleRate)), Q);
}

// The set attack time is shared between the attack follower and the three
// gain low-pass stages: up to 0.9 ms half and a sixth each; above, the stages
// keep 0.15 ms each and the follower takes the rest.
template <ChannelLayout L>
void Engine<L>::SetAttack(float t) noexcept {
  if (t <= 0.0009) {
    FCoefAttack = OnePoleCoef(t / 2.0);
    FCoefGainLP = OnePoleCoef(t / 6.0);
  } else {
    FCoefAttack = OnePoleCoef(t - 0.00045);
    FCoefGainLP = FCoefGainLPLong;  // OnePoleCoef(0.00015)
  }
}

template <ChannelLayout L>
void Engine<L>::SetRelease(float t) noexcept {
  FCoefRelease = OnePoleCoef(t);
}

template <ChannelLayout L>
void Engine<L>::ComputeRateValues() noexcept {
  // 0.1 s, rounded half to even; the clamp only guards the conversion
  // against absurd rates.
  const double length = std::nearbyint(FSampleRate * 0.1);
  FRampLength = length < 4294967295.0 ? static_cast<uint32_t>(length) : 4294967295u;
  FCoefFast = OnePoleCoef(0.005);
  FCoefPeakDecay = OnePoleCoef(0.1);
  FCoefOpto = OnePoleCoef(0.045);
  FCoefSmooth = OnePoleCoef(0.005);
  FCoefMeter = OnePoleCoef(0.2);
  // Fixed 20 Hz input high-pass; no frequency limit applies.
  FInputHP = HighPassSection(std::cos(40.0 * std::numbers::pi * (1.0 / FSampleRate) * 0.5) /
                                 std::sin(40.0 * std::numbers::pi * (1.0 / FSampleRate) * 0.5),
                             0.707);
}

// Only marks the new rate: resume computes the fixed values, and the next
// block lands every parameter at once, which recomputes the attack, release
// and side-chain filter values at the new rate.
template <ChannelLayout L>
void Engine<L>::setSampleRate(float rate) noexcept {
  // At 40 Hz and below the fixed 20 Hz input high-pass would sit at or above
  // half the rate, where its design has no meaning (and its output is NaN).
  if (!std::isfinite(rate) || !(rate > 40.0f)) return;
  SetRate(rate);
  FRateChanged = true;
  FExchange.FlagAll();
  FResetAll = true;
}

template <ChannelLayout L>
void Engine<L>::suspend() noexcept {
  for (auto& meter : FOutLevel) meter.store(0.0f, std::memory_order_relaxed);
  for (auto& meter : FInLevel) meter.store(0.0f, std::memory_order_relaxed);
  FGainMeter.store(1.0f, std::memory_order_relaxed);
  FSmoothEnv1 = FSmoothEnv2 = 1.0f;
  FReleaseEnv = 1.0f;
  FOptoEnv = 1.0f;
  FAttackEnv = 1.0f;
  FPdePeak = 1.0f;
  FCoefReleaseNow = 0.0f;
  FGainLP1 = FGainLP2 = FGainLP3 = 1.0f;
  for (auto& s : FInputHPState) s = {};
  for (auto& s : FLowCutState) s = {};
  for (auto& s : FHiCutState) s = {};
}

template <ChannelLayout L>
void Engine<L>::resume() noexcept {
  if (!FRateChanged) return;
  FRateChanged = false;
  ComputeRateValues();
}

}  // namespace qvx
