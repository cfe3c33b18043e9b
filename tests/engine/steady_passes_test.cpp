// The ways through a block agree bit for bit: from the same state, the
// passes and the frame-by-frame path give the same outputs, the same meters,
// the same filter and envelope states and the same noise sequence.
// - Steady: for every combination of the switches that select a loop of
//   their own (Smooth, Opto, PDE), in every layout, for a block of one frame,
//   one shorter than a pass and one of several passes.
// - Ramps: for the parameters that can move while the block runs in passes,
//   alone and together, with ramps that land inside the block and ones that
//   go on past it; also the ramped values and coefficients at its end.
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

template <ChannelLayout L>
void ExpectSameBlock(Rig<L>& a, Rig<L>& b, const Channels& outA, const Channels& outB, std::uint32_t noiseA,
                     std::uint32_t noiseB) {
  for (size_t p = 0; p < outA.size(); ++p)
    EXPECT_EQ(std::memcmp(outA[p].data(), outB[p].data(), outA[p].size() * sizeof(float)), 0) << "output pin " << p;
  const MeterLevels ma = a.processor->Meters(), mb = b.processor->Meters();
  EXPECT_TRUE(SameBytes(ma, mb)) << "meters";
  const auto& sa = Probe::Path(a.engine);
  const auto& sb = Probe::Path(b.engine);
  EXPECT_TRUE(SameBytes(sa.inputHP, sb.inputHP)) << "input high-pass states";
  EXPECT_TRUE(SameBytes(sa.lowCut, sb.lowCut)) << "low-cut states";
  EXPECT_TRUE(SameBytes(sa.hiCut, sb.hiCut)) << "hi-cut states";
  EXPECT_TRUE(SameBytes(sa.env, sb.env)) << "envelope states";
  EXPECT_EQ(noiseA, noiseB) << "noise sequence";
}

// One block of noise bursts through the passes (runPasses, a probe entry)
// and frame by frame, from the same state of the noise sequence; both ways
// must leave the same results.
template <ChannelLayout L, class RunPasses>
void ExpectOneBlockBothWays(Rig<L>& passes, Rig<L>& oneByOne, int frames, RunPasses runPasses) {
  using R = Rig<L>;
  const Channels in = Bursts(R::kIn, frames, 11);
  Channels outA(R::kOut, std::vector<float>(frames)), outB = outA;
  const float* inPtr[R::kIn];
  float *a[R::kOut], *b[R::kOut];
  for (int p = 0; p < R::kIn; ++p) inPtr[p] = in[p].data();
  for (int p = 0; p < R::kOut; ++p) a[p] = outA[p].data(), b[p] = outB[p].data();
  const std::uint32_t noise = 0x9E3779B9u;
  const std::uint32_t noiseA = runPasses(passes.engine, inPtr, a, frames, noise);
  const std::uint32_t noiseB = Probe::RunFrameByFrame(oneByOne.engine, inPtr, b, frames, noise);
  ExpectSameBlock(passes, oneByOne, outA, outB, noiseA, noiseB);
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

      ExpectOneBlockBothWays(passes, oneByOne, frames, Probe::RunSteady<L>);
    }
  }
}

// Parameter changes that start ramps in the block under test.
struct RampCase {
  const char* name;
  std::vector<std::pair<int, float>> changes;
  bool autoGain = true;  // in the program before the changes
};

TYPED_TEST(SteadyPasses, RampsMatchTheFrameByFramePathBitForBit) {
  constexpr ChannelLayout L = TypeParam::value;
  using R = Rig<L>;
  const RampCase cases[] = {
      {"Threshold", {{param::Threshold, ThresholdDb(-12)}}},
      {"Threshold without auto gain", {{param::Threshold, ThresholdDb(-12)}}, false},
      {"Ratio", {{param::Ratio, RatioSlope(0.6)}}},
      {"Attack and Release", {{param::Attack, AttackSeconds(0.0002)}, {param::Release, ReleaseSeconds(0.9)}}},
      {"both cuts", {{param::SCLowCut, CutHz(900)}, {param::SCHiCut, CutHz(20000)}}},
      {"input stage", {{param::InputGain, InputDb(9)}, {param::Balance, 0.9f}, {param::InputFilter, 0.0f}}},
      {"output stage",
       {{param::Mix, 0.2f}, {param::OutputGain, OutputDb(7)}, {param::PhaseInv, 1.0f}, {param::SCListen, 0.0f}}},
      {"detector and auto gain", {{param::SideChain, 1.0f}, {param::AutoGain, 0.0f}}},
      {"everything that may move",
       {{param::InputGain, InputDb(-6)}, {param::Balance, 0.2f}, {param::InputFilter, 0.0f},
        {param::Threshold, ThresholdDb(-3)}, {param::Ratio, RatioSlope(0.9)}, {param::Attack, AttackSeconds(0.3)},
        {param::Release, ReleaseSeconds(0.006)}, {param::SideChain, 0.0f}, {param::SCListen, 1.0f},
        {param::SCLowCut, CutHz(20)}, {param::SCHiCut, CutHz(300)}, {param::AutoGain, 0.0f},
        {param::OutputGain, OutputDb(-30)}, {param::Mix, 1.0f}, {param::PhaseInv, 1.0f}}},
  };
  for (const RampCase& c : cases) {
    for (bool pde : {false, true}) {
      // A block shorter than the ramp, and one in which it lands and the
      // values stand still for the rest.
      for (int frames : {1500, 7000}) {
        SCOPED_TRACE(::testing::Message() << c.name << ", PDE " << pde << ", " << frames << " frames");
        Program program = Busy(true, !pde, pde);
        program[param::AutoGain] = c.autoGain;
        R passes(program), oneByOne(program);
        const Channels warmUp = Bursts(R::kIn, 9000 + 150, 3);
        passes.Run(warmUp, 300);
        oneByOne.Run(warmUp, 300);
        for (const auto& [index, value] : c.changes) passes.Set(index, value), oneByOne.Set(index, value);
        passes.StartBlock();
        oneByOne.StartBlock();
        ASSERT_FALSE(Probe::Steady(passes.engine));
        ASSERT_TRUE(Probe::RampsCanRunInPasses(passes.engine));

        ExpectOneBlockBothWays(passes, oneByOne, frames, Probe::RunRamped<L>);
        EXPECT_TRUE(SameBytes(Probe::Current(passes.engine), Probe::Current(oneByOne.engine))) << "ramped values";
        EXPECT_TRUE(SameBytes(Probe::Coefs(passes.engine), Probe::Coefs(oneByOne.engine))) << "coefficients";
      }
    }
  }
}

// What must not run in passes: a block in which Power or an envelope switch
// moves.
TYPED_TEST(SteadyPasses, PowerAndEnvelopeSwitchesRampFrameByFrame) {
  constexpr ChannelLayout L = TypeParam::value;
  for (int index : {int(param::Power), int(param::Smooth), int(param::Opto), int(param::PDE)}) {
    Rig<L> rig(Busy(false, false, false));
    rig.Run(Bursts(Rig<L>::kIn, 9000, 3), 300);
    rig.Set(index, index == param::Power ? 0.0f : 1.0f);
    rig.Set(param::Threshold, ThresholdDb(-20));
    rig.StartBlock();
    EXPECT_FALSE(Probe::RampsCanRunInPasses(rig.engine)) << kParams[index].name;
  }
}

}  // namespace
}  // namespace qvx::test
