// Parameter changes from other threads while two instances process, and the
// editor's reads of values and meters, built with ThreadSanitizer: any data
// race fails the run. At the end every parameter must have reached its last
// value: no change is lost in the hand-over.
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/processor.h"
#include "tests/engine/engine_probe.h"
#include "tests/support/start_up.h"

namespace {

using namespace qvx;
using P = Processor<ChannelLayout::StereoSideChain>;

void Process(P& processor, int blocks) {
  std::vector<float> buffers[6];
  for (auto& b : buffers) b.assign(256, 0.0f);
  for (int j = 0; j < 256; ++j) buffers[0][j] = buffers[2][j] = float((j % 64) - 32) / 40.0f;
  const float* in[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
  float* out[2] = {buffers[4].data(), buffers[5].data()};
  for (int b = 0; b < blocks; ++b) {
    if (b % 2)
      processor.ProcessAdding(in, out, 256);
    else
      processor.Process(in, out, 256);
  }
}

}  // namespace

int main() {
  const auto a = test::StartProcessor<ChannelLayout::StereoSideChain>(test::FactoryProgramValues(0), 44100.0f);
  const auto b = test::StartProcessor<ChannelLayout::StereoSideChain>(test::FactoryProgramValues(5), 48000.0f);

  std::atomic<bool> done{false};
  std::thread audioA([&] { Process(*a, 300); });
  std::thread audioB([&] { Process(*b, 300); });
  std::thread automation([&] {
    uint32_t seed = 5;
    while (!done.load(std::memory_order_acquire)) {
      seed = seed * 1664525u + 1013904223u;
      a->SetParameter(int(seed >> 8) % kNumParams, float(seed >> 8) / 16777216.0f);
      if (seed % 64 == 0) a->SelectProgram(int(seed >> 16) % kNumPrograms);
    }
  });
  std::thread editor([&] {
    float sum = 0;
    while (!done.load(std::memory_order_acquire)) {
      EditorLink& link = *a;
      const MeterLevels m = link.Meters();
      if (link.TakeValuesChanged()) sum += link.Value(param::Threshold);
      sum += m.inL + m.gain + float(link.Program());
    }
    std::printf("editor read %g\n", double(sum > 0));
  });
  audioA.join();
  audioB.join();
  done.store(true, std::memory_order_release);
  automation.join();
  editor.join();

  // The last value of every parameter reaches the engine.
  for (int i = 0; i < kNumParams; ++i) a->SetParameter(i, 0.3f);
  Process(*a, 40);
  int failures = 0;
  for (int i = 0; i < kNumParams; ++i) {
    const float current = EngineProbe::Current(EngineProbe::Of(*a))[i];
    if (current != MapInternal(i, 0.3f)) {
      std::printf("parameter %d did not land: %g\n", i, double(current));
      ++failures;
    }
  }
  std::printf("%s\n", failures ? "FAILED" : "passed");
  return failures ? 1 : 0;
}
