// The two ways through a block agree bit for bit: from the same state, the
// steady-state passes and the frame-by-frame path give the same outputs, the
// same meters, the same filter and envelope states and the same noise
// sequence, for every combination of the switches that select a loop of its
// own (Smooth, Opto, PDE), in every layout, for a block of one frame, one
// shorter than a pass and one of several passes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/engine/engine_rig.h"

namespace qvx::test {
namespace {

template <typename T>
class SteadyPasses : public ::testing::Test {};
TYPED_TEST_SUITE(SteadyPasses, EveryLayoutType);

// Deep, fast compression with every other stage in use, so that a slip in
// the low bits of any stage reaches the output or a state.
Program Busy(bool smooth, bool opto, bool pde) {
  Program p = Neutral();
  p[param::InputFilter] = 1;
  p[param::Balance] = 0.4f;
  p[param::Threshold] = ThresholdDb(-30);
  p[param::Ratio] = RatioSlope(0.2);
  p[param::Attack] = AttackSeconds(0.0005);
  p[param::Release] = ReleaseSeconds(0.08);
  p[param::SideChain] = 0.3f;  // both detector inputs weigh in
  p[param::SCLowCut] = CutHz(60);
  p[param::SCHiCut] = CutHz(9000);
  p[param::AutoGain] = 1;
  p[param::Mix] = 0.8f;
  p[param::OutputGain] = OutputDb(-2);
  p[param::SCListen] = 0.1f;
  p[param::Smooth] = smooth;
  p[param::Opto] = opto;
  p[param::PDE] = pde;
  return p;
}

// Bursts of noise: loud for a third of each 600 frames, quiet for the rest,
// so that the envelopes attack and recover within every block.
Channels Bursts(int pins, int frames, std::uint32_t seed) {
  Channels in;
  for (int p = 0; p < pins; ++p) {
    WhiteNoise noise(seed + 17u * std::uint32_t(p));
    std::vector<float> s(frames);
    for (int j = 0; j < frames; ++j) s[j] = noise.Next(j % 600 < 200 ? (p < 2 ? 0.9 : 0.5) : 0.01);
    in.push_back(s);
  }
  return in;
}

template <typename State>
bool SameBytes(const State& a, const State& b) {
  return std::memcmp(&a, &b, sizeof(State)) == 0;
}

TYPED_TEST(SteadyPasses, MatchTheFrameByFramePathBitForBit) {
  constexpr ChannelLayout L = TypeParam::value;
  using R = Rig<L>;
  for (int switches = 0; switches < 8; ++switches) {
    const bool smooth = switches & 4, opto = switches & 2, pde = switches & 1;
    for (int frames : {1, 255, 1000}) {
      SCOPED_TRACE(::testing::Message() << "Smooth " << smooth << ", Opto " << opto << ", PDE " << pde << ", " << frames
                                        << " frames");
      // Two instances with the same history: the program lands, the table
      // is built, the envelopes are in the middle of their work.
      R passes(Busy(smooth, opto, pde)), oneByOne(Busy(smooth, opto, pde));
      const Channels warmUp = Bursts(R::kIn, 9000 + 150, 3);
      passes.Run(warmUp, 300);
      oneByOne.Run(warmUp, 300);
      passes.StartBlock();
      oneByOne.StartBlock();
      ASSERT_TRUE(Probe::Steady(passes.engine));
      ASSERT_TRUE(SameBytes(Probe::Path(passes.engine), Probe::Path(oneByOne.engine)));

      const Channels in = Bursts(R::kIn, frames, 11);
      Channels outA(R::kOut, std::vector<float>(frames)), outB = outA;
      const float* inPtr[R::kIn];
      float *a[R::kOut], *b[R::kOut];
      for (int p = 0; p < R::kIn; ++p) inPtr[p] = in[p].data();
      for (int p = 0; p < R::kOut; ++p) a[p] = outA[p].data(), b[p] = outB[p].data();
      const std::uint32_t noise = 0x9E3779B9u;
      const std::uint32_t noiseA = Probe::RunSteady(passes.engine, inPtr, a, frames, noise);
      const std::uint32_t noiseB = Probe::RunFrameByFrame(oneByOne.engine, inPtr, b, frames, noise);

      for (int p = 0; p < R::kOut; ++p)
        EXPECT_EQ(std::memcmp(outA[p].data(), outB[p].data(), frames * sizeof(float)), 0) << "output pin " << p;
      const MeterLevels ma = passes.processor->Meters(), mb = oneByOne.processor->Meters();
      EXPECT_TRUE(SameBytes(ma, mb)) << "meters";
      const auto& sa = Probe::Path(passes.engine);
      const auto& sb = Probe::Path(oneByOne.engine);
      EXPECT_TRUE(SameBytes(sa.inputHP, sb.inputHP)) << "input high-pass states";
      EXPECT_TRUE(SameBytes(sa.lowCut, sb.lowCut)) << "low-cut states";
      EXPECT_TRUE(SameBytes(sa.hiCut, sb.hiCut)) << "hi-cut states";
      EXPECT_TRUE(SameBytes(sa.env, sb.env)) << "envelope states";
      EXPECT_EQ(noiseA, noiseB) << "noise sequence";
    }
  }
}

}  // namespace
}  // namespace qvx::test
