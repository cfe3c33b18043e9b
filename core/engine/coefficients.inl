// Everything that depends on the sample rate: the ramp length, the one-pole
// coefficients, the biquad designs, and the host's SetSampleRate, Suspend and
// Resume. Included by engine.cpp only.

#include <cmath>
#include <numbers>

#include "core/engine/lanes.h"
#include "core/engine/ramp_path.h"

namespace qvx {

template <ChannelLayout L>
Engine<L>::Engine(ParamExchange& params) noexcept : exchange_(params) {
  SetRate(44100.0);
  ComputeRateValues();
}

// The rate, and what the per-frame formulas would otherwise recompute from
// it alone.
template <ChannelLayout L>
void Engine<L>::SetRate(double rate) noexcept {
  sampleRate_ = rate;
  coefGainLPLong_ = OnePoleCoef(0.00015);
}

// k = 1 - exp(-1/(t fs)): a follower s += (x - s) k reaches 1 - 1/e of a step
// after t seconds.
template <ChannelLayout L>
float Engine<L>::OnePoleCoef(double t) const noexcept {
  return f32(1.0 - std::exp(-1.0 / (t * sampleRate_)));
}

namespace {

// Second-order sections by the bilinear transform, K = cot(pi f / fs). The
// four divisions by the common denominator run two at a time (each lane an
// ordinary division); while a side-chain filter ramps they are recomputed
// for every frame.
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
  return sampleRate_ / f < 2.205 ? f32(sampleRate_ / 2.205) : f;
}

template <ChannelLayout L>
void Engine<L>::DesignHighPass(float f, double Q, BiquadCoefs& set, bool moving) const noexcept {
  const double w = 2.0 * std::numbers::pi * LimitFrequency(f);
  const double theta = w / (2.0 * sampleRate_);
  set = HighPassSection(moving ? RampCot(theta) : std::cos(theta) / std::sin(theta), Q);
}

template <ChannelLayout L>
void Engine<L>::DesignLowPass(float f, double Q, BiquadCoefs& set, bool moving) const noexcept {
  const double w = 2.0 * std::numbers::pi * LimitFrequency(f);
  const double theta = w / (2.0 * sampleRate_);
  set = LowPassSection(moving ? RampCot(theta) : std::cos(theta) / std::sin(theta), Q);
}

template <ChannelLayout L>
void Engine<L>::DesignMoving(const float* f, std::int32_t n, bool highPass, BiquadCoefs* sets) const noexcept {
  for (std::int32_t j = 0; j < n; j += 2) {
    const std::int32_t j1 = j + 1 < n ? j + 1 : j;
    const Double2 w = 2.0 * std::numbers::pi * Double2{LimitFrequency(f[j]), LimitFrequency(f[j1])};
    const Double2 K = RampCot(w / (2.0 * sampleRate_));
    for (int k = 0; k < 2 && j + k < n; ++k)
      sets[j + k] = highPass ? HighPassSection(K[k], 0.707) : LowPassSection(K[k], 0.707);
  }
}

// The set attack time is shared between the attack follower and the three
// gain low-pass stages: up to 0.9 ms half and a sixth each; above, the stages
// keep 0.15 ms each and the follower takes the rest.
template <ChannelLayout L>
void Engine<L>::SetAttack(float t, bool moving) noexcept {
  const auto coef = [&](double time) { return moving ? RampOnePoleCoef(time, sampleRate_) : OnePoleCoef(time); };
  if (t <= 0.0009) {
    coefs_.attack = coef(t / 2.0);
    coefs_.gainLP = coef(t / 6.0);
  } else {
    coefs_.attack = coef(t - 0.00045);
    coefs_.gainLP = coefGainLPLong_;  // OnePoleCoef(0.00015)
  }
}

template <ChannelLayout L>
void Engine<L>::SetRelease(float t, bool moving) noexcept {
  coefs_.release = moving ? RampOnePoleCoef(t, sampleRate_) : OnePoleCoef(t);
}

template <ChannelLayout L>
void Engine<L>::ComputeRateValues() noexcept {
  // 0.1 s, rounded half to even; the clamp only guards the conversion
  // against absurd rates.
  const double length = std::nearbyint(sampleRate_ * 0.1);
  rampLength_ = length < 4294967295.0 ? static_cast<std::uint32_t>(length) : 4294967295u;
  coefs_.fast = OnePoleCoef(0.005);
  coefs_.peakDecay = OnePoleCoef(0.1);
  coefs_.opto = OnePoleCoef(0.045);
  coefs_.smooth = OnePoleCoef(0.005);
  coefMeter_ = OnePoleCoef(0.2);
  // Fixed 20 Hz input high-pass; no frequency limit applies.
  inputHP_ = HighPassSection(std::cos(40.0 * std::numbers::pi * (1.0 / sampleRate_) * 0.5) /
                                 std::sin(40.0 * std::numbers::pi * (1.0 / sampleRate_) * 0.5),
                             0.707);
}

// Only marks the new rate: Resume computes the fixed values (or, if the host
// processes without one, the next block does what Suspend and Resume would),
// and the next block lands every parameter at once, which recomputes the
// attack, release and side-chain filter values at the new rate.
template <ChannelLayout L>
void Engine<L>::SetSampleRate(float rate) noexcept {
  // At 40 Hz and below the fixed 20 Hz input high-pass would sit at or above
  // half the rate, where its design has no meaning (and its output is NaN).
  if (!std::isfinite(rate) || !(rate > 40.0f)) return;
  SetRate(rate);
  rateChanged_ = true;
  exchange_.FlagAll();
  resetAll_ = true;
}

// The states at rest: gains at 1 (no reduction), filters and meters at zero.
template <ChannelLayout L>
void Engine<L>::Suspend() noexcept {
  for (auto& meter : outLevel_) meter.store(0.0f, std::memory_order_relaxed);
  for (auto& meter : inLevel_) meter.store(0.0f, std::memory_order_relaxed);
  gainMeter_.store(1.0f, std::memory_order_relaxed);
  path_ = {};
  path_.env = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
}

template <ChannelLayout L>
void Engine<L>::Resume() noexcept {
  if (!rateChanged_) return;
  rateChanged_ = false;
  ComputeRateValues();
}

}  // namespace qvx
