// Digital silence for an hour, then the time of one block: no denormal
// slowdown. Each layout's engine gets the "Full Reset" program at 44.1 kHz;
// the FirstBlock case times blocks of a fresh, just-started engine, the
// AfterAnHourOfSilence case the same blocks once an hour of zeros (158.76
// million frames) has gone through. A denormal state would show as a large
// ratio between the two; compare their ns_per_frame counters.
// QVX_SILENCE_SECONDS shortens the hour for a quick look.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/processor.h"
#include "tests/support/start_up.h"

namespace {

using qvx::ChannelLayout;

constexpr int kBlock = 256;
constexpr float kRate = 44100.0f;

template <ChannelLayout L>
struct Rig {
  std::unique_ptr<qvx::Processor<L>> processor =
      qvx::test::StartProcessor<L>(qvx::test::FactoryProgramValues(0), kRate, true, 1);
  std::vector<float> buffers[6];
  const float* in[4] = {};
  float* out[2] = {};

  Rig() {
    for (auto& b : buffers) b.assign(kBlock, 0.0f);
    for (int c = 0; c < 4; ++c) in[c] = buffers[c].data();
    for (int c = 0; c < 2; ++c) out[c] = buffers[4 + c].data();
    Block();  // the first block lands every parameter
    Block();  // the next builds the curve table
  }
  void Block() { processor->Process(in, out, kBlock); }
};

template <ChannelLayout L>
void FirstBlock(benchmark::State& state) {
  Rig<L> rig;
  for (auto _ : state) rig.Block();
  state.counters["ns_per_frame"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <ChannelLayout L>
void AfterAnHourOfSilence(benchmark::State& state) {
  static Rig<L>* rig = [] {
    auto* r = new Rig<L>;
    const char* seconds = std::getenv("QVX_SILENCE_SECONDS");
    const long frames = long(kRate * (seconds ? std::atof(seconds) : 3600.0));
    for (long done = 0; done < frames; done += kBlock) r->Block();
    return r;
  }();
  for (auto _ : state) rig->Block();
  state.counters["ns_per_frame"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(FirstBlock<ChannelLayout::Stereo>)->Name("FirstBlock/QVX1");
BENCHMARK(AfterAnHourOfSilence<ChannelLayout::Stereo>)->Name("AfterAnHourOfSilence/QVX1");
BENCHMARK(FirstBlock<ChannelLayout::StereoSideChain>)->Name("FirstBlock/QVX1_SC");
BENCHMARK(AfterAnHourOfSilence<ChannelLayout::StereoSideChain>)->Name("AfterAnHourOfSilence/QVX1_SC");
BENCHMARK(FirstBlock<ChannelLayout::MonoSideChain>)->Name("FirstBlock/QVX1_SCM");
BENCHMARK(AfterAnHourOfSilence<ChannelLayout::MonoSideChain>)->Name("AfterAnHourOfSilence/QVX1_SCM");

}  // namespace

BENCHMARK_MAIN();
