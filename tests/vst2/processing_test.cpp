// Audio through the built libraries' record entries: pins, routing of each
// layout, and the accumulating versus the replacing entry.
#include <cmath>
#include <numbers>
#include <vector>

#include "tests/vst2/plugin_fixture.h"

namespace {

using namespace qvx::test;

constexpr int kRate = 44100;
constexpr int kFrames = kRate / 2;
constexpr int kBlock = 512;

std::vector<float> Sine(double freq, double amp) {
  std::vector<float> s(kFrames);
  for (int j = 0; j < kFrames; ++j) s[j] = float(amp * std::sin(2.0 * std::numbers::pi * freq * j / kRate));
  return s;
}

double Rms(const std::vector<float>& s, int from) {
  double sum = 0;
  for (int j = from; j < int(s.size()); ++j) sum += double(s[j]) * s[j];
  return std::sqrt(sum / double(s.size() - from));
}

struct Rig {
  std::unique_ptr<qvxhost::PluginInstance> plugin;
  std::vector<std::vector<float>> in, out;

  explicit Rig(const Build& build) : plugin(Instantiate(build.name)) {
    plugin->SetSampleRate(kRate);
    plugin->SetBlockSize(kBlock);
    plugin->Resume();
    in.assign(build.inputs, std::vector<float>(kFrames, 0.0f));
    out.assign(build.outputs, std::vector<float>(kFrames, 0.0f));
  }
  void Run(bool accumulate) {
    for (int start = 0; start < kFrames; start += kBlock) {
      const int n = std::min(kBlock, kFrames - start);
      std::vector<float*> ins, outs;
      for (auto& ch : in) ins.push_back(ch.data() + start);
      for (auto& ch : out) outs.push_back(ch.data() + start);
      if (accumulate)
        plugin->Process(ins.data(), outs.data(), n);
      else
        plugin->ProcessReplacing(ins.data(), outs.data(), n);
    }
  }
};

class ProcessingTest : public ::testing::TestWithParam<Build> {};

// A loud side chain with Side Chain on pulls the main signal down in the
// side-chain layouts; the stereo layout listens to its main input whatever
// the switch says.
TEST_P(ProcessingTest, SideChainRouting) {
  const Build& build = GetParam();
  const bool hasSideChain = build.inputs > build.outputs;
  double rms[2];
  for (int sideChain = 0; sideChain < 2; ++sideChain) {
    Rig rig(build);
    rig.plugin->SetProgram(0);
    rig.plugin->SetParameter(4, 0.5f);   // threshold -20 dB
    rig.plugin->SetParameter(5, 1.0f);   // infinite ratio
    rig.plugin->SetParameter(15, 0.0f);  // no auto gain
    rig.plugin->SetParameter(11, float(sideChain));
    for (int c = 0; c < build.outputs; ++c)
      rig.in[c] = Sine(440, 0.01);  // -40 dB: far below the threshold and its knee
    for (int c = build.outputs; c < build.inputs; ++c) rig.in[c] = Sine(220, 0.9);
    rig.Run(false);
    rms[sideChain] = Rms(rig.out[0], kFrames / 2);
    for (const auto& ch : rig.out)
      for (float s : ch) ASSERT_TRUE(std::isfinite(s));
  }
  const double main = 0.01 / std::sqrt(2.0);
  EXPECT_NEAR(rms[0], main, main * 0.02) << "below the threshold the main signal passes";
  if (hasSideChain)
    EXPECT_LT(rms[1], main * 0.2) << "the side chain drives the gain";
  else
    EXPECT_NEAR(rms[1], rms[0], main * 1e-4) << "no side-chain pins: the switch changes nothing";
}

// process adds what processReplacing would write to what the outputs hold.
TEST_P(ProcessingTest, AccumulatingAddsReplacingOverwrites) {
  const Build& build = GetParam();
  Rig replacing(build), accumulating(build);
  for (Rig* rig : {&replacing, &accumulating}) {
    rig->plugin->SetProgram(12);       // Mix Down: compresses a loud sine
    rig->plugin->SetParameter(15, 0);  // without make-up gain
    for (int c = 0; c < build.inputs; ++c) rig->in[c] = Sine(100 + 50 * c, 0.8);
  }
  for (auto& ch : replacing.out) std::fill(ch.begin(), ch.end(), 0.25f);
  for (auto& ch : accumulating.out) std::fill(ch.begin(), ch.end(), 0.25f);
  replacing.Run(false);
  accumulating.Run(true);
  double reduced = 0;
  for (int c = 0; c < build.outputs; ++c) {
    for (int j = 0; j < kFrames; ++j)
      ASSERT_NEAR(accumulating.out[c][j], replacing.out[c][j] + 0.25f, 1e-5) << "pin " << c << " frame " << j;
    reduced = std::max(reduced, Rms(replacing.in[c], kFrames / 2) / Rms(replacing.out[c], kFrames / 2));
  }
  EXPECT_GT(reduced, 1.2) << "the program compresses";
}

INSTANTIATE_TEST_SUITE_P(Builds, ProcessingTest, ::testing::ValuesIn(Builds()), BuildName);

}  // namespace
