// Rate-dependent values: ramp length, one-pole time constants, the split of
// the attack time, and the biquad designs with their frequency limit.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "tests/engine/engine_rig.h"

namespace qvx::test {
namespace {

using StereoRig = Rig<ChannelLayout::Stereo>;

// The time constant, in seconds, of a one-pole coefficient k at rate fs.
double TimeConstant(float k, double fs) { return -1.0 / (fs * std::log(1.0 - double(k))); }

// Magnitude of a biquad's response at frequency f.
double Magnitude(const BiquadCoefs& c, double f, double fs) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
  const auto num = c.b0 + c.b1 * z1 + c.b2 * z1 * z1;
  const auto den = 1.0 + c.a1 * z1 + c.a2 * z1 * z1;
  return std::abs(num / den);
}

struct RateCase {
  float rate;
  uint32_t rampLength;
};

TEST(Coefficients, RateValuesAtResume) {
  const RateCase cases[] = {{44100, 4410},  {48000, 4800}, {96000, 9600},
                            {32000, 3200},  {44105, 4410}, {44115, 4412},  // 0.1 s rounded half to even
                            {768000, 76800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    StereoRig rig(Neutral(), c.rate);
    auto& e = rig.engine;
    const EnvelopeCoefs& k = Probe::Coefs(e);
    EXPECT_EQ(Probe::RampLength(e), c.rampLength);
    EXPECT_NEAR(TimeConstant(k.fast, c.rate), 0.005, 0.005 * 1e-4);
    EXPECT_NEAR(TimeConstant(k.smooth, c.rate), 0.005, 0.005 * 1e-4);
    EXPECT_NEAR(TimeConstant(k.opto, c.rate), 0.045, 0.045 * 1e-3);
    EXPECT_NEAR(TimeConstant(k.peakDecay, c.rate), 0.1, 0.1 * 1e-3);
    EXPECT_NEAR(TimeConstant(Probe::CoefMeter(e), c.rate), 0.2, 0.2 * 1e-3);
    // The fixed input high-pass sits at 20 Hz and passes the band above.
    EXPECT_NEAR(Magnitude(Probe::InputHighPass(e), 20.0, c.rate), 0.707, 1e-6);
    EXPECT_NEAR(Magnitude(Probe::InputHighPass(e), 1000.0, c.rate), 1.0, 1e-6);
  }
}

// A follower s += (x - s) k reaches 1 - 1/e of a step after t seconds.
TEST(Coefficients, OnePoleFollowerReachesOneOverEAfterItsTime) {
  const struct { double t, fs; } cases[] = {{0.005, 48000}, {0.2, 44100}, {0.1, 96000}};  // whole numbers of samples
  for (const auto& c : cases) {
    StereoRig rig(Neutral(), float(c.fs));
    const float k = Probe::OnePoleCoef(rig.engine, c.t);
    double s = 0;
    for (long n = std::lround(c.t * c.fs); n > 0; --n) s += (1.0 - s) * k;
    EXPECT_NEAR(s, 1.0 - std::exp(-1.0), 1e-4) << c.t << " s at " << c.fs;
  }
}

// Up to 0.9 ms the follower takes half the attack time and each of the three
// gain stages a sixth; above, the stages keep 0.15 ms and the follower the rest.
TEST(Coefficients, AttackTimeIsSharedWithTheGainStages) {
  const struct {
    float attack;
    double follower, stage;
  } cases[] = {
      {0.0001f, 0.00005, 0.0001 / 6}, {0.0006f, 0.0003, 0.0001}, {0.0009f, 0.00045, 0.00015},
      {0.01f, 0.00955, 0.00015},      {1.0f, 0.99955, 0.00015},
  };
  StereoRig rig(Neutral(), 96000.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attack);
    Probe::SetAttack(rig.engine, c.attack);
    EXPECT_NEAR(TimeConstant(Probe::Coefs(rig.engine).attack, 96000), c.follower, c.follower * 1e-3);
    EXPECT_NEAR(TimeConstant(Probe::Coefs(rig.engine).gainLP, 96000), c.stage, c.stage * 1e-3);
  }
}

// The side-chain filters are Butterworth sections, -3 dB at their frequency.
TEST(Coefficients, SideChainFiltersAreMinus3dBAtTheirFrequency) {
  const struct {
    float f, fs;
  } cases[] = {{20, 44100}, {1000, 44100}, {15000, 44100}, {20000, 44100}, {20, 768000}, {20000, 96000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.f << " Hz at " << c.fs);
    StereoRig rig(Neutral(), c.fs);
    const BiquadCoefs hp = Probe::HighPass(rig.engine, c.f);
    const BiquadCoefs lp = Probe::LowPass(rig.engine, c.f);
    EXPECT_NEAR(Magnitude(hp, c.f, c.fs), 0.707, 1e-6);
    EXPECT_NEAR(Magnitude(lp, c.f, c.fs), 0.707, 1e-6);
    EXPECT_NEAR(Magnitude(hp, c.fs / 2, c.fs), 1.0, 1e-9);
    EXPECT_NEAR(Magnitude(lp, 0.0, c.fs), 1.0, 1e-9);
    EXPECT_LT(Magnitude(hp, c.f / 10, c.fs), 0.011);  // 12 dB per octave
    if (c.f * 10 < c.fs / 2) {
      EXPECT_LT(Magnitude(lp, c.f * 10, c.fs), 0.011);
    }
  }
}

// No side-chain design goes above fs / 2.205.
TEST(Coefficients, FrequencyLimit) {
  const struct {
    float fs, requested, designed;
  } cases[] = {{44100, 20000, 20000}, {48000, 20000, 20000}, {32000, 20000, 14512.47f}, {22050, 15000, 10000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fs);
    StereoRig rig(Neutral(), c.fs);
    EXPECT_NEAR(Probe::LimitFrequency(rig.engine, c.requested), c.designed, 0.01);
    const BiquadCoefs limited = Probe::LowPass(rig.engine, c.requested);
    EXPECT_NEAR(Magnitude(limited, c.designed, c.fs), 0.707, 1e-5);
  }
}

}  // namespace
}  // namespace qvx::test
