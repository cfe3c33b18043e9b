// Extreme material through the built plug-ins: long digital silence, full-
// scale squares, +40 dB into the curve, bursts of NaN and infinity, DC.
#include <cstdlib>

#include "tests/stress/stress_rig.h"

namespace {

using namespace qvx::test;
using namespace qvx;

constexpr int kBlock = 1024;

class ExtremeAudio : public ::testing::TestWithParam<Build> {};

// Settings for the cases below: Power on, ratio oo:1, threshold -20 dB, the
// fastest attack, no auto gain, 100 % compressed, 0 dB out.
void Limiter(Rig& rig, float inputGain) {
  auto& p = rig.Plugin();
  p.SetProgram(0);
  p.SetParameter(param::InputGain, inputGain);
  p.SetParameter(param::Threshold, 0.5f);
  p.SetParameter(param::Ratio, 1.0f);
  p.SetParameter(param::Attack, 0.0f);
  p.SetParameter(param::AutoGain, 0.0f);
  p.SetParameter(param::OutputGain, 0.5f);
}

// Ten minutes of digital silence, then programme material: the silence
// stays at the dither floor, and afterwards the instance sounds like one
// that never saw it.
TEST_P(ExtremeAudio, LongSilenceThenSignal) {
  Rig quiet(GetParam(), kBlock), fresh(GetParam(), kBlock);
  for (Rig* r : {&quiet, &fresh}) {
    r->Start(44100, kBlock);
    Limiter(*r, 0.5f);
  }
  const char* minutes = std::getenv("QVX_SILENCE_MINUTES");
  const long blocks = long(44100.0 * 60 * (minutes ? std::atof(minutes) : 10.0)) / kBlock;
  quiet.FillConstant(0.0f, kBlock);
  double floor = 0;
  for (long b = 0; b < blocks; ++b) {
    quiet.Run(kBlock);
    floor = std::max(floor, quiet.OutputPeak(kBlock));
  }
  EXPECT_LT(floor, 1e-7) << "silence in, more than the dither floor out";
  for (Rig* r : {&quiet, &fresh}) r->Run(kBlock);  // both at rest
  double difference = 0;
  for (int b = 0; b < 40; ++b) {
    for (Rig* r : {&quiet, &fresh}) {
      r->FillSignal(std::int64_t(b) * kBlock, kBlock);
      r->Run(kBlock);
    }
    for (int c = 0; c < GetParam().outputs; ++c)
      for (int j = 0; j < kBlock; ++j)
        difference = std::max(difference, double(std::fabs(quiet.Out(c)[j] - fresh.Out(c)[j])));
  }
  EXPECT_LT(difference, 1e-4);
}

// Loud material into the limiter settings: after the attack, the output stays
// near full scale whatever the input level above it; before, within reach.
struct LoudCase {
  const char* name;
  float inputGain;  // normalized: 0.5 = 0 dB, 1 = +20 dB
  double level;     // input peak
  bool square;      // full-scale square wave, or DC
};

class LoudInput : public ::testing::TestWithParam<std::tuple<Build, LoudCase>> {};

TEST_P(LoudInput, StaysWithinReach) {
  const auto& [build, c] = GetParam();
  Rig rig(build, kBlock);
  rig.Start(44100, kBlock);
  Limiter(rig, c.inputGain);
  const std::vector<float> values = rig.Values();
  const double bound = PeakBound({values.data()}, c.level);
  double settled = 0;
  for (int b = 0; b < 200; ++b) {
    for (int ch = 0; ch < build.inputs; ++ch)
      for (int j = 0; j < kBlock; ++j)
        rig.In(ch)[j] = float(c.square ? ((b * kBlock + j) / 50 % 2 ? c.level : -c.level) : c.level);
    rig.Run(kBlock, b % 2 == 0);
    const double peak = rig.OutputPeak(kBlock);
    ASSERT_LE(peak, bound) << "block " << b;
    if (b >= 20) settled = std::max(settled, peak);
  }
  // Above full scale the gain falls as 1 / level: the level sits at full
  // scale at most (the detector's filters let the edges through a little).
  if (c.square) {
    EXPECT_LT(settled, 1.5) << "settled output peak";
  }
}

const LoudCase kLoudCases[] = {
    {"FullScaleSquare", 0.5f, 1.0, true},
    {"Square40dBAboveFullScale", 1.0f, 10.0, true},  // +20 dB hotter, +20 dB gain
    {"DCFullScale", 0.5f, 1.0, false},
    {"DC40dBAboveFullScale", 1.0f, 10.0, false},
};

std::string LoudName(const ::testing::TestParamInfo<LoudInput::ParamType>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Builds, LoudInput, ::testing::Combine(::testing::ValuesIn(Builds()), ::testing::ValuesIn(kLoudCases)),
                         LoudName);

// A burst of samples that are not finite enters as silence: the output stays
// finite and equals that of an instance fed silence in the same places.
struct BurstCase {
  const char* name;
  float value;
  int channel;  // the input pin that carries it; -1 for all
  int length;
};

class Bursts : public ::testing::TestWithParam<std::tuple<Build, BurstCase>> {};

TEST_P(Bursts, RecoverAsSilence) {
  const auto& [build, c] = GetParam();
  Rig poisoned(build, kBlock), clean(build, kBlock);
  for (Rig* r : {&poisoned, &clean}) {
    r->Start(44100, kBlock);
    r->Plugin().SetProgram(9);  // Drums Submix
  }
  double difference = 0;
  for (int b = 0; b < 60; ++b) {
    for (Rig* r : {&poisoned, &clean}) r->FillSignal(std::int64_t(b) * kBlock, kBlock);
    if (b >= 10 && b < 10 + (c.length + kBlock - 1) / kBlock) {
      const int start = b == 10 ? 300 : 0;
      for (int ch = 0; ch < build.inputs; ++ch) {
        if (c.channel >= 0 && c.channel != ch) continue;
        for (int j = start; j < kBlock && (b - 10) * kBlock + j - 300 < c.length; ++j) {
          poisoned.In(ch)[j] = c.value;
          clean.In(ch)[j] = 0.0f;
        }
      }
    }
    for (Rig* r : {&poisoned, &clean}) r->Run(kBlock, b % 2 == 0);
    ASSERT_TRUE(std::isfinite(poisoned.OutputPeak(kBlock))) << "block " << b;
    for (int ch = 0; ch < build.outputs; ++ch)
      for (int j = 0; j < kBlock; ++j)
        difference = std::max(difference, double(std::fabs(poisoned.Out(ch)[j] - clean.Out(ch)[j])));
  }
  EXPECT_LT(difference, 1e-4);
}

const BurstCase kBurstCases[] = {
    {"NaNEverywhere", NAN, -1, 3000},
    {"PlusInfinityOnOneInput", INFINITY, 0, 64},
    {"MinusInfinityOnTheLastInput", -INFINITY, 1, 5000},
    {"OneNaNSample", NAN, -1, 1},
};

std::string BurstName(const ::testing::TestParamInfo<Bursts::ParamType>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Builds, Bursts, ::testing::Combine(::testing::ValuesIn(Builds()), ::testing::ValuesIn(kBurstCases)),
                         BurstName);

INSTANTIATE_TEST_SUITE_P(Builds, ExtremeAudio, ::testing::ValuesIn(Builds()), BuildName);

}  // namespace
