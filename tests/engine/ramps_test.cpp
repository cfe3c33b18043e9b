// Block driver: parameter pickup, ramps, reset-all, the table rebuild timing,
// and the host's rate and resume sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/engine/engine_rig.h"

namespace qvx::test {
namespace {

using StereoRig = Rig<ChannelLayout::Stereo>;

struct RampCase {
  float rate;
  uint32_t length;
};

// A ramp lands exactly on its target on its ramp-length-th frame, moving
// linearly until then; the counters hold 0.1 s even at 768 kHz.
TEST(Ramps, LandOnTheRampLengthFrame) {
  const RampCase cases[] = {{8000, 800}, {44100, 4410}, {48000, 4800}, {96000, 9600}, {768000, 76800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    StereoRig rig(Neutral(), c.rate);
    rig.Idle(1);  // lands the program
    ASSERT_EQ(Probe::RampLength(rig.engine), c.length);
    ASSERT_EQ(Probe::Current(rig.engine)[param::InputGain], 1.0f);

    rig.Set(param::InputGain, 1.0f);  // towards a gain of 10
    rig.Idle(int(c.length / 2), 1000);
    EXPECT_NEAR(Probe::Current(rig.engine)[param::InputGain], 5.5f, 1e-2f);  // halfway, linear
    rig.Idle(int(c.length - c.length / 2 - 1), 1000);
    EXPECT_NE(Probe::Current(rig.engine)[param::InputGain], 10.0f);
    EXPECT_EQ(Probe::RampCount(rig.engine)[param::InputGain], 1u);
    rig.Idle(1);
    EXPECT_EQ(Probe::Current(rig.engine)[param::InputGain], 10.0f);
    EXPECT_EQ(Probe::RampsActive(rig.engine), 0u);
  }
}

// A change in mid-ramp starts a new full-length ramp from where the value is;
// the count of active ramp frames runs until the latest ramp has landed.
TEST(Ramps, RestartMidwayAndLaterPickups) {
  StereoRig rig;
  rig.Idle(1);
  rig.Set(param::OutputGain, 1.0f);  // towards 100
  rig.Idle(2205);
  const float midway = Probe::Current(rig.engine)[param::OutputGain];
  EXPECT_NEAR(midway, 50.5f, 0.05f);

  rig.Set(param::OutputGain, 0.0f);  // back towards 0.01, from the midway value
  rig.Set(param::Mix, 0.0f);
  rig.StartBlock();
  EXPECT_EQ(Probe::Step(rig.engine)[param::OutputGain], f32((double(0.01f) - midway) / 4410));
  EXPECT_EQ(Probe::RampCount(rig.engine)[param::OutputGain], 4410u);

  rig.Idle(1000);
  rig.Set(param::Attack, 0.5f);  // a later pickup
  rig.Idle(3410);
  EXPECT_EQ(Probe::Current(rig.engine)[param::OutputGain], 0.01f);
  EXPECT_EQ(Probe::Current(rig.engine)[param::Mix], 0.0f);
  EXPECT_NE(Probe::Current(rig.engine)[param::Attack], Probe::Target(rig.engine)[param::Attack]);
  EXPECT_EQ(Probe::RampsActive(rig.engine), 1000u);
  rig.Idle(1000);
  EXPECT_EQ(Probe::Current(rig.engine)[param::Attack], Probe::Target(rig.engine)[param::Attack]);
  EXPECT_EQ(Probe::RampsActive(rig.engine), 0u);
}

// setSampleRate re-maps all 20 values and lands them on the first frame of
// the next block, recomputing the rate-dependent coefficients.
TEST(Ramps, SetSampleRateLandsEveryParameterAtOnce) {
  StereoRig rig;
  rig.Idle(600);
  const Program next = FactoryProgram(2);
  for (int i = 0; i < kNumParams; ++i) rig.Set(i, next[i]);
  rig.processor->SetSampleRate(48000.0f);
  rig.processor->Resume();
  rig.Idle(1);
  for (int i = 0; i < kNumParams; ++i) {
    EXPECT_EQ(Probe::Current(rig.engine)[i], MapInternal(i, next[i])) << kParams[i].name;
    EXPECT_EQ(Probe::RampCount(rig.engine)[i], 0u) << kParams[i].name;
  }
  EXPECT_EQ(Probe::RampsActive(rig.engine), 0u);
  const double release = Probe::Current(rig.engine)[param::Release];
  EXPECT_NEAR(Probe::Coefs(rig.engine).release, 1.0 - std::exp(-1.0 / (release * 48000.0)), 1e-9);
}

// A block of no frames still picks changes up and rebuilds the table, but
// moves no ramp.
TEST(Ramps, ZeroFrameBlockPicksUpButDoesNotStep) {
  StereoRig rig;
  rig.Idle(1);
  EXPECT_TRUE(Probe::CurveDirty(rig.engine));  // the first block set every target
  rig.StartBlock();
  EXPECT_FALSE(Probe::CurveDirty(rig.engine));

  rig.Set(param::Threshold, ThresholdDb(-20));
  const float before = Probe::Current(rig.engine)[param::Threshold];
  rig.StartBlock();
  EXPECT_EQ(Probe::Current(rig.engine)[param::Threshold], before);
  EXPECT_EQ(Probe::RampCount(rig.engine)[param::Threshold], 4410u);
  EXPECT_NEAR(Probe::Target(rig.engine)[param::Threshold], 0.1f, 1e-6f);
  EXPECT_TRUE(Probe::CurveDirty(rig.engine));
}

// The table is rebuilt at the first block start with no ramp running, however
// long other parameters keep moving; until then the curve is evaluated directly.
TEST(Ramps, TableRebuildWaitsForEveryRamp) {
  StereoRig rig;
  rig.Idle(2);
  rig.Set(param::Threshold, ThresholdDb(-20));
  rig.Set(param::Ratio, 0.75f);
  for (int block = 0; block < 20; ++block) {  // Release automated on every block
    rig.Set(param::Release, block % 2 ? 0.4f : 0.6f);
    rig.Idle(512);
    ASSERT_TRUE(Probe::CurveDirty(rig.engine)) << block;
  }
  int frames = 0;
  while (Probe::RampsActive(rig.engine) > 0) {
    rig.Idle(100);
    frames += 100;
    ASSERT_TRUE(Probe::CurveDirty(rig.engine));
  }
  EXPECT_EQ(frames, 3900);  // the rest of the last pickup's ramp, rounded up to whole blocks
  rig.StartBlock();
  EXPECT_FALSE(Probe::CurveDirty(rig.engine));
  const float T = Probe::Current(rig.engine)[param::Threshold], R = Probe::Current(rig.engine)[param::Ratio];
  EXPECT_EQ(Probe::GainTable(rig.engine)[100], GainCurve(0.1f, T, R));
  EXPECT_EQ(Probe::GainTable(rig.engine)[1000], GainCurve(1.0f, T, R));
}

// A host that processes before its first resume gets the same sound as one
// that resumes first.
TEST(Ramps, ProcessingBeforeTheFirstResumeSounds) {
  const Program program = FactoryProgram(3);
  const auto input = Noise(3, 0.5, 6000);
  StereoRig early(program, 44100.0f, /*resume=*/false);
  StereoRig resumed(program, 44100.0f, /*resume=*/true);
  const auto a = early.Run(input);
  const auto b = resumed.Run(input);
  EXPECT_GT(Peak(a[0], 0, a[0].size()), 0.1f);
  EXPECT_EQ(a, b);
}

// A rate that is not finite, or too low for the 20 Hz input high-pass to
// exist (40 Hz and below), changes nothing.
TEST(Ramps, BadSampleRatesAreIgnored) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(),
                       0.0f,
                       -0.0f,
                       -44100.0f,
                       10.0f,
                       40.0f};
  for (float rate : bad) {
    SCOPED_TRACE(rate);
    StereoRig rig(Neutral(), 48000.0f);
    rig.Idle(1);
    rig.processor->SetSampleRate(rate);
    EXPECT_EQ(Probe::SampleRate(rig.engine), 48000.0);
    EXPECT_FALSE(Probe::RateChanged(rig.engine));
    EXPECT_FALSE(Probe::ResetAll(rig.engine));
    rig.StartBlock();  // no parameter was flagged: nothing starts to ramp
    EXPECT_EQ(Probe::RampsActive(rig.engine), 0u);
    rig.processor->Resume();
    EXPECT_EQ(Probe::RampLength(rig.engine), 4800u);
  }
}

// resume recomputes only after a rate has been set, the same rate included.
TEST(Ramps, ResumeRecomputesOnlyAfterSetSampleRate) {
  StereoRig rig(Neutral(), 48000.0f);
  const float meter = Probe::CoefMeter(rig.engine);
  Probe::CoefMeter(rig.engine) = 0;
  rig.processor->Resume();
  EXPECT_EQ(Probe::CoefMeter(rig.engine), 0.0f);
  rig.processor->SetSampleRate(48000.0f);
  rig.processor->Resume();
  EXPECT_EQ(Probe::CoefMeter(rig.engine), meter);
}

}  // namespace
}  // namespace qvx::test
