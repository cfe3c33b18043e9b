// The per-sample path and the routing of the three layouts, driven through
// processReplacing and process as the plug-in drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/engine/engine_rig.h"

namespace qvx::test {
namespace {

template <typename T>
class EveryLayout : public ::testing::Test {};
TYPED_TEST_SUITE(EveryLayout, EveryLayoutType);

bool SameBits(const Channels& a, const Channels& b) {
  if (a.size() != b.size()) return false;
  for (size_t p = 0; p < a.size(); ++p)
    if (a[p].size() != b[p].size() || std::memcmp(a[p].data(), b[p].data(), a[p].size() * sizeof(float)) != 0)
      return false;
  return true;
}

// A fast, deeply compressing program with every envelope switch on, so that
// a difference in the low bits of the gain reaches the output.
Program Busy() {
  Program p = FactoryProgram(13);  // Mix It Hot: input filter, PDE, auto gain, 0.1 ms attack
  p[param::Threshold] = ThresholdDb(-24);
  p[param::Smooth] = 1;
  p[param::Opto] = 1;
  return p;
}

Channels BusyInput(int inputs, int frames) {
  Channels in;
  for (int p = 0; p < inputs; ++p) in.push_back(Noise(11 + p, p < 2 ? 0.8 : 0.3, frames));
  return in;
}

// process adds the block's result to what the outputs hold, processReplacing
// overwrites them, in place too; chunks through the scratch buffer and blocks
// of every size give the same samples.
TYPED_TEST(EveryLayout, ProcessAddsAndProcessReplacingOverwrites) {
  using R = Rig<TypeParam::value>;
  const int frames = 3000;
  const Channels in = BusyInput(R::kIn, frames);
  for (int block : {1, 255, 256, 257, 1000, 3000}) {
    SCOPED_TRACE(block);
    R replacing(Busy()), adding(Busy()), addingToZero(Busy()), inPlace(Busy());
    const Channels result = replacing.Run(in, block);
    // Into zeros the sum is the result itself, to the last bit.
    EXPECT_TRUE(SameBits(addingToZero.Run(in, block, /*accumulate=*/true, /*start=*/0.0f), result));
    const Channels sum = adding.Run(in, block, /*accumulate=*/true, /*start=*/0.25f);
    for (int p = 0; p < R::kOut; ++p)
      for (int j = 0; j < frames; ++j) ASSERT_EQ(sum[p][j], 0.25f + result[p][j]) << p << " " << j;

    Channels buffers = in;
    Engine<TypeParam::value>::SeedNoise(inPlace.noiseState);
    for (int done = 0; done < frames; done += block) {
      float* pins[R::kIn];
      for (int p = 0; p < R::kIn; ++p) pins[p] = buffers[p].data() + done;
      inPlace.processor->Process(pins, pins, std::min(block, frames - done));
    }
    buffers.resize(R::kOut);
    EXPECT_TRUE(SameBits(buffers, result));
  }
}

// A NaN or an infinity enters as silence: the output stays finite, and from
// the next sample on it is the output of the same input with zeros there.
TYPED_TEST(EveryLayout, NonFiniteInputEntersAsSilence) {
  using R = Rig<TypeParam::value>;
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  const Channels clean = BusyInput(R::kIn, 4000);
  for (float value : bad) {
    SCOPED_TRACE(value);
    Channels poisoned = clean, zeroed = clean;
    for (int p = 0; p < R::kIn; ++p)
      for (int j = 1000 + p; j < 1004 + p; ++j) {
        poisoned[p][j] = value;
        zeroed[p][j] = 0.0f;
      }
    R a(Busy()), b(Busy());
    const Channels out = a.Run(poisoned);
    for (const auto& pin : out)
      for (float v : pin) ASSERT_TRUE(std::isfinite(v));
    EXPECT_TRUE(SameBits(out, b.Run(zeroed)));
  }
}

// Power off passes the input plus the dither noise untouched, from the frame
// on which its ramp reaches 0; the meters fall with 200 ms. Power on applies
// the full path from the first frame of its ramp.
TYPED_TEST(EveryLayout, PowerSwitchesHardAndBypassPassesInputPlusNoise) {
  using R = Rig<TypeParam::value>;
  Program p = Neutral();
  p[param::OutputGain] = OutputDb(6);
  R rig(p);
  const auto in = Noise(5, 0.5, 4410 + 8820);
  rig.Run(in);

  // The ramp of Power runs the full path for 4409 frames and lands on 0 on
  // the 4410th, where the bypass starts.
  const auto Slice = [&](int from, int to) { return std::vector<float>(in.begin() + from, in.begin() + to); };
  std::vector<float> noise(in.size());
  NoiseSequence sequence{99};
  for (auto& z : noise) z = sequence.Next();
  rig.noiseState = 99;
  rig.Set(param::Power, 0.0f);
  const Channels ramp = rig.Run(Slice(0, 4409));
  const MeterLevels landing = rig.processor->Meters();
  const Channels bypass = rig.Run(Slice(4409, int(in.size())));
  for (int c = 0; c < R::kOut; ++c) {
    for (int j = 0; j < 4409; ++j) ASSERT_NE(ramp[c][j], in[j] + noise[j]) << j;
    for (int j = 4409; j < int(in.size()); ++j) ASSERT_EQ(bypass[c][j - 4409], in[j] + noise[j]) << j;
  }
  // After 200 ms of bypass the level meters have fallen to 1/e and the gain
  // meter has come 1 - 1/e of the way back to 1.
  const MeterLevels after = rig.processor->Meters();
  const double fall = std::exp(-(8820.0 + 1) / 8820);
  EXPECT_NEAR(after.inL, landing.inL * fall, landing.inL * 1e-3);
  EXPECT_NEAR(after.outR, landing.outR * fall, landing.outR * 1e-3);
  EXPECT_NEAR(1.0 - after.gain, (1.0 - landing.gain) * fall, (1.0 - landing.gain) * 1e-3);
  EXPECT_LT(landing.gain, 0.9966f);

  // Power on: the first frame of the ramp is already processed.
  rig.Set(param::Power, 1.0f);
  const Channels back = rig.Run(std::vector<float>(4, 0.4f));
  for (int c = 0; c < R::kOut; ++c) EXPECT_NEAR(back[c][0], 0.4 * std::pow(10.0, 6.0 / 20) * 0.99654, 1e-3);
}

// Side chain in the layouts that have one: a loud side chain compresses a
// quiet main signal once Side Chain is on. Without one, Side Chain does nothing.
TYPED_TEST(EveryLayout, SideChainRouting) {
  using R = Rig<TypeParam::value>;
  Program p = Neutral();
  p[param::Threshold] = ThresholdDb(-20);
  p[param::Ratio] = RatioSlope(0);
  p[param::Attack] = AttackSeconds(0.001);
  p[param::Release] = 1.0f;
  p[param::InputGain] = InputDb(20 * std::log10(2.0));  // applies to the main signal only
  const int n = 22050;
  const auto quiet = Sine(441, 0.02, n), loud = Sine(441, 1.0, n);
  double gain[2];
  Channels out[2];
  for (int on = 0; on < 2; ++on) {
    p[param::SideChain] = float(on);
    R rig(p);
    out[on] = rig.Run(quiet, loud);
    gain[on] = Peak(out[on][0], n - 4410, n) / (2 * 0.02);
  }
  EXPECT_NEAR(gain[0], std::pow(1.0 + 0.16, -0.5), 2e-3);  // the main signal's own level, after input gain
  if constexpr (R::E::kSideChain)
    EXPECT_NEAR(gain[1], std::pow(1.0 + 100.0, -0.5), 2e-3);  // the side chain's level, as received
  else
    EXPECT_TRUE(SameBits(out[0], out[1]));
}

TYPED_TEST(EveryLayout, MetersFollowTheSignalAndSuspendResetsThem) {
  using R = Rig<TypeParam::value>;
  Program p = Neutral();
  p[param::Threshold] = ThresholdDb(-20);
  p[param::Ratio] = RatioSlope(0);
  p[param::Release] = 1.0f;
  R rig(p);
  rig.Run(Sine(441, 0.5, 22050));
  const MeterLevels m = rig.processor->Meters();
  const double g = std::pow(1.0 + 25.0, -0.5);
  EXPECT_NEAR(m.inL, 0.5, 0.5 * 0.02);  // a peak follower falls a little between the peaks
  EXPECT_NEAR(m.outL, 0.5 * g, 0.5 * g * 0.02);
  EXPECT_NEAR(m.gain, g, 1e-3);
  EXPECT_EQ(m.inR, m.inL);
  EXPECT_EQ(m.outR, m.outL);

  rig.processor->Suspend();
  const MeterLevels rest = rig.processor->Meters();
  EXPECT_EQ(rest.inL, 0.0f);
  EXPECT_EQ(rest.outR, 0.0f);
  EXPECT_EQ(rest.gain, 1.0f);
  EXPECT_EQ(Probe::Path(rig.engine).env.lp3, 1.0f);
  EXPECT_EQ(Probe::Path(rig.engine).lowCut[0].w1, 0.0);
}

using StereoRig = Rig<ChannelLayout::Stereo>;

// The 20 Hz input high-pass removes DC; switched off, it cross-fades back to
// the plain input over the ramp and its states freeze, so that switched on
// again it continues without a new transient.
TEST(SignalPath, InputFilterCrossFadesAndFreezes) {
  Program p = Neutral();
  p[param::InputFilter] = 1;
  p[param::Mix] = 0;  // the input stage alone reaches the output
  StereoRig rig(p);
  const std::vector<float> dc(44100, 0.5f);
  const Channels settled = rig.Run(dc);
  EXPECT_LT(std::fabs(settled[0].back()), 1e-4f);

  rig.Set(param::InputFilter, 0.0f);
  const Channels off = rig.Run(std::vector<float>(8820, 0.5f));
  EXPECT_NEAR(off[0][2204], 0.25, 1e-3);  // halfway through the ramp: half filtered, half plain
  EXPECT_NEAR(off[0][8819], 0.5, 1e-6);

  rig.Set(param::InputFilter, 1.0f);
  const Channels on = rig.Run(std::vector<float>(4410, 0.5f));
  for (int j = 0; j < 4410; ++j) ASSERT_NEAR(on[0][j], 0.5 * (1.0 - (j + 1) / 4410.0), 1e-3) << j;
}

// A loud left channel reduces both channels' gain alike.
TEST(SignalPath, StereoLink) {
  Program p = Neutral();
  p[param::Threshold] = ThresholdDb(-20);
  p[param::Ratio] = RatioSlope(0);
  p[param::Release] = 1.0f;
  StereoRig rig(p);
  const int n = 22050;
  const auto left = Sine(441, 1.0, n), right = Sine(441, 0.01, n);
  const Channels out = rig.Run({left, right});
  const double g = std::pow(1.0 + 100.0, -0.5);
  EXPECT_NEAR(Peak(out[0], n - 4410, n) / 1.0, g, 2e-3);
  EXPECT_NEAR(Peak(out[1], n - 4410, n) / 0.01, g, 2e-3);
}

// Balance at its minimum doubles the left channel and silences the right;
// the mono layout has no balance.
TEST(SignalPath, Balance) {
  Program p = Neutral();
  p[param::Balance] = 0.0f;
  StereoRig stereo(p);
  const auto in = Noise(2, 0.3, 5000);
  const Channels out = stereo.Run(in);
  for (int j = 0; j < 5000; ++j) {
    if (j >= 441) {  // after the first attack
      ASSERT_NEAR(out[0][j], 2.0 * in[j] * 0.99654, 1e-5) << j;
    }
    ASSERT_EQ(out[1][j], 0.0f);
  }
  Rig<ChannelLayout::MonoSideChain> balanced, unbalanced(p);
  EXPECT_TRUE(SameBits(balanced.Run(in), unbalanced.Run(in)));
}

// Mix 0 gives the input after the input stage, times output gain and phase,
// while the detector and the meters keep working.
TEST(SignalPath, MixZeroBypassesTheGainButNotTheDetector) {
  Program p = Neutral();
  p[param::Threshold] = ThresholdDb(-30);
  p[param::Ratio] = RatioSlope(0);
  p[param::Mix] = 0;
  p[param::InputGain] = InputDb(6);
  p[param::OutputGain] = OutputDb(-3);
  p[param::PhaseInv] = 1;
  StereoRig rig(p);
  const auto in = Sine(441, 0.5, 8000);
  const Channels out = rig.Run(in);
  const double factor = -std::pow(10.0, 3.0 / 20);
  for (int j = 0; j < 8000; ++j) ASSERT_NEAR(out[0][j], in[j] * factor, 1e-6);
  EXPECT_LT(rig.processor->Meters().gain, 0.1f);
}

// Phase Inv. fades through silence: the output is the plain output times a
// factor going linearly from +1 to -1 over the ramp.
TEST(SignalPath, PhaseInversionFadesThroughSilence) {
  Program p = FactoryProgram(3);  // Vocal
  const int n = 6000;
  const auto in = Noise(8, 0.6, n);
  StereoRig plain(p), flipped(p);
  plain.Run(in);
  flipped.Run(in);
  flipped.Set(param::PhaseInv, 1.0f);
  const Channels ref = plain.Run(in), out = flipped.Run(in);
  for (int j = 0; j < n; ++j) {
    const double factor = j < 4409 ? 1.0 - 2.0 * (j + 1) / 4410 : -1.0;
    ASSERT_NEAR(out[0][j], ref[0][j] * factor, 1e-6 + 3e-4 * std::fabs(ref[0][j])) << j;
  }
  EXPECT_LT(std::fabs(out[0][2204]), 2e-3);
}

// S.C. Listen fully on: the output is the filtered detector signal, whatever
// Output Gain, Mix, Phase Inv. and the compression do.
TEST(SignalPath, ListenPlaysTheFilteredDetectorSignal) {
  Program p = Neutral();
  p[param::SCListen] = 1;
  p[param::SCLowCut] = CutHz(2000);
  Program loud = p;
  loud[param::OutputGain] = 1.0f;
  loud[param::PhaseInv] = 1.0f;
  loud[param::Mix] = 0.3f;
  loud[param::Threshold] = 0.0f;
  loud[param::Ratio] = 1.0f;
  const auto in = Sine(200, 0.5, 8000);
  StereoRig a(p), b(loud);
  const Channels outA = a.Run(in), outB = b.Run(in);
  EXPECT_TRUE(SameBits(outA, outB));
  EXPECT_LT(Peak(outA[0], 4000, 8000), 0.5 * 0.02);  // 200 Hz two decades below the low-cut
  EXPECT_GT(Peak(outA[0], 4000, 8000), 0.5 * 0.002);
  EXPECT_NEAR(a.processor->Meters().outL, Peak(outA[0], 4000, 8000), Peak(outA[0], 4000, 8000) * 0.03);
}

}  // namespace
}  // namespace qvx::test
