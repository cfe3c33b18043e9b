// Engine throughput for the stereo side-chain layout, in blocks of 512
// frames: steady state, one parameter automated every block (Release, whose
// coefficient is then recomputed on every frame), and Threshold ramping
// (the curve evaluated directly on every frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "plugin/config.h"
#include "plugin/engine/engine.h"

namespace {

using qvx::ChannelLayout;
using Engine = qvx::Engine<ChannelLayout::StereoSideChain>;

constexpr int kBlock = 512;
constexpr double kRate = 44100.0;

enum class Load { Steady, Automated, ThresholdRamp };

void RunEngine(benchmark::State& state, Load load) {
  qvx::ParamExchange params;
  auto engine = std::make_unique<Engine>(params);
  Engine::SeedNoise(1);
  engine->suspend();
  for (int i = 0; i < qvx::kNumParams; ++i) params.Store(i, qvx::ProgramValues[12][i]);  // Mix Down
  engine->setSampleRate(static_cast<float>(kRate));
  engine->resume();

  std::vector<float> buffers[6];
  for (int c = 0; c < 6; ++c) buffers[c].resize(kBlock);
  for (int j = 0; j < kBlock; ++j) {
    const double t = j / kRate;
    buffers[0][j] = float(0.5 * std::sin(2 * 3.14159265358979 * 220 * t));
    buffers[1][j] = float(0.4 * std::sin(2 * 3.14159265358979 * 330 * t));
    buffers[2][j] = buffers[0][j];
    buffers[3][j] = buffers[1][j];
  }
  float* in[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
  float* out[2] = {buffers[4].data(), buffers[5].data()};
  engine->processReplacing(in, out, kBlock);  // land the program and build the table

  int64_t block = 0;
  for (auto _ : state) {
    const float wobble = 0.25f + 0.25f * float(block & 1);
    if (load == Load::Automated) params.Store(qvx::parRelease, wobble);
    if (load == Load::ThresholdRamp) params.Store(qvx::parThreshold, wobble);
    engine->processReplacing(in, out, kBlock);
    benchmark::DoNotOptimize(buffers[4].data());
    ++block;
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["ns_per_frame"] =
      benchmark::Counter(double(kBlock), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["x_realtime"] =
      benchmark::Counter(double(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Steady(benchmark::State& state) { RunEngine(state, Load::Steady); }
void BM_ReleaseAutomated(benchmark::State& state) { RunEngine(state, Load::Automated); }
void BM_ThresholdRamping(benchmark::State& state) { RunEngine(state, Load::ThresholdRamp); }

BENCHMARK(BM_Steady);
BENCHMARK(BM_ReleaseAutomated);
BENCHMARK(BM_ThresholdRamping);

}  // namespace

BENCHMARK_MAIN();
