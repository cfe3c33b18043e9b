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

// A ramp lands exactly on its target on its FRampLength-th frame, moving
// linearly until then; the counters hold 0.1 s even at 768 kHz.
TEST(Ramps, LandOnTheRampLengthFrame) {
  const RampCase cases[] = {{8000, 800}, {44100, 4410}, {48000, 4800}, {96000, 9600}, {768000, 76800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    StereoRig rig(Neutral(), c.rate);
    rig.Idle(1);  // lands the program
    ASSERT_EQ(rig.engine->FRampLength, c.length);
    ASSERT_EQ(rig.engine->FCurrent[parInputGain], 1.0f);

    rig.Set(parInputGain, 1.0f);  // towards a gain of 10
    rig.Idle(int(c.length / 2), 1000);
    EXPECT_NEAR(rig.engine->FCurrent[parInputGain], 5.5f, 1e-2f);  // halfway, linear
    rig.Idle(int(c.length - c.length / 2 - 1), 1000);
    EXPECT_NE(rig.engine->FCurrent[parInputGain], 10.0f);
    EXPECT_EQ(rig.engine->FRampCount[parInputGain], 1u);
    rig.Idle(1);
    EXPECT_EQ(rig.engine->FCurrent[parInputGain], 10.0f);
    EXPECT_EQ(rig.engine->FRampsActive, 0u);
  }
}

// A change in mid-ramp starts a new full-length ramp from where the value is;
// FRampsActive runs until the latest ramp has landed.
TEST(Ramps, RestartMidwayAndLaterPickups) {
  StereoRig rig;
  rig.Idle(1);
  rig.Set(parOutputGain, 1.0f);  // towards 100
  rig.Idle(2205);
  const float midway = rig.engine->FCurrent[parOutputGain];
  EXPECT_NEAR(midway, 50.5f, 0.05f);

  rig.Set(parOutputGain, 0.0f);  // back towards 0.01, from the midway value
  rig.Set(parMix, 0.0f);
  rig.engine->ProcessBlock(nullptr, nullptr, 0);
  EXPECT_EQ(rig.engine->FStep[parOutputGain], f32((double(0.01f) - midway) / 4410));
  EXPECT_EQ(rig.engine->FRampCount[parOutputGain], 4410u);

  rig.Idle(1000);
  rig.Set(parAttack, 0.5f);  // a later pickup
  rig.Idle(3410);
  EXPECT_EQ(rig.engine->FCurrent[parOutputGain], 0.01f);
  EXPECT_EQ(rig.engine->FCurrent[parMix], 0.0f);
  EXPECT_NE(rig.engine->FCurrent[parAttack], rig.engine->FTarget[parAttack]);
  EXPECT_EQ(rig.engine->FRampsActive, 1000u);
  rig.Idle(1000);
  EXPECT_EQ(rig.engine->FCurrent[parAttack], rig.engine->FTarget[parAttack]);
  EXPECT_EQ(rig.engine->FRampsActive, 0u);
}

// setSampleRate re-maps all 20 values and lands them on the first frame of
// the next block, recomputing the rate-dependent coefficients.
TEST(Ramps, SetSampleRateLandsEveryParameterAtOnce) {
  StereoRig rig;
  rig.Idle(600);
  const Program next = FactoryProgram(2);
  for (int i = 0; i < kNumParams; ++i) rig.Set(i, next[i]);
  rig.engine->setSampleRate(48000.0f);
  rig.engine->resume();
  rig.Idle(1);
  for (int i = 0; i < kNumParams; ++i) {
    EXPECT_EQ(rig.engine->FCurrent[i], MapInternal(i, next[i])) << ParamNames[i];
    EXPECT_EQ(rig.engine->FRampCount[i], 0u) << ParamNames[i];
  }
  EXPECT_EQ(rig.engine->FRampsActive, 0u);
  const double release = rig.engine->FCurrent[parRelease];
  EXPECT_NEAR(rig.engine->FCoefRelease, 1.0 - std::exp(-1.0 / (release * 48000.0)), 1e-9);
}

// A block of no frames still picks changes up and rebuilds the table, but
// moves no ramp.
TEST(Ramps, ZeroFrameBlockPicksUpButDoesNotStep) {
  StereoRig rig;
  rig.Idle(1);
  EXPECT_TRUE(rig.engine->FCurveDirty);  // the first block set every target
  rig.engine->ProcessBlock(nullptr, nullptr, 0);
  EXPECT_FALSE(rig.engine->FCurveDirty);

  rig.Set(parThreshold, ThresholdDb(-20));
  const float before = rig.engine->FCurrent[parThreshold];
  rig.engine->ProcessBlock(nullptr, nullptr, 0);
  EXPECT_EQ(rig.engine->FCurrent[parThreshold], before);
  EXPECT_EQ(rig.engine->FRampCount[parThreshold], 4410u);
  EXPECT_NEAR(rig.engine->FTarget[parThreshold], 0.1f, 1e-6f);
  EXPECT_TRUE(rig.engine->FCurveDirty);
}

// The table is rebuilt at the first block start with no ramp running, however
// long other parameters keep moving; until then the curve is evaluated directly.
TEST(Ramps, TableRebuildWaitsForEveryRamp) {
  StereoRig rig;
  rig.Idle(2);
  rig.Set(parThreshold, ThresholdDb(-20));
  rig.Set(parRatio, 0.75f);
  for (int block = 0; block < 20; ++block) {  // Release automated on every block
    rig.Set(parRelease, block % 2 ? 0.4f : 0.6f);
    rig.Idle(512);
    ASSERT_TRUE(rig.engine->FCurveDirty) << block;
  }
  int frames = 0;
  while (rig.engine->FRampsActive > 0) {
    rig.Idle(100);
    frames += 100;
    ASSERT_TRUE(rig.engine->FCurveDirty);
  }
  EXPECT_EQ(frames, 3900);  // the rest of the last pickup's ramp, rounded up to whole blocks
  rig.engine->ProcessBlock(nullptr, nullptr, 0);
  EXPECT_FALSE(rig.engine->FCurveDirty);
  const float T = rig.engine->FCurrent[parThreshold], R = rig.engine->FCurrent[parRatio];
  EXPECT_EQ(rig.engine->FGainTable[100], StereoRig::E::GainCurve(0.1f, T, R));
  EXPECT_EQ(rig.engine->FGainTable[1000], StereoRig::E::GainCurve(1.0f, T, R));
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
    rig.engine->setSampleRate(rate);
    EXPECT_EQ(rig.engine->FSampleRate, 48000.0);
    EXPECT_FALSE(rig.engine->FRateChanged);
    EXPECT_FALSE(rig.engine->FResetAll);
    for (int i = 0; i < kNumParams; ++i) EXPECT_FALSE(rig.params.TakeChange(i));
    rig.engine->resume();
    EXPECT_EQ(rig.engine->FRampLength, 4800u);
  }
}

// resume recomputes only after a rate has been set, the same rate included.
TEST(Ramps, ResumeRecomputesOnlyAfterSetSampleRate) {
  StereoRig rig(Neutral(), 48000.0f);
  const float meter = rig.engine->FCoefMeter;
  rig.engine->FCoefMeter = 0;
  rig.engine->resume();
  EXPECT_EQ(rig.engine->FCoefMeter, 0.0f);
  rig.engine->setSampleRate(48000.0f);
  rig.engine->resume();
  EXPECT_EQ(rig.engine->FCoefMeter, meter);
}

}  // namespace
}  // namespace qvx::test
