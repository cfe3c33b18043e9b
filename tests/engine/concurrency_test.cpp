// Parameter changes from other threads while two instances process, and the
// editor's meter reads, built with ThreadSanitizer: any data race fails the
// run. At the end every parameter must have reached its last value: no change
// is lost in the hand-over.
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "plugin/config.h"
#include "plugin/engine/engine.h"

namespace {

using namespace qvx;
using E = Engine<ChannelLayout::StereoSideChain>;

void Process(E& engine, int blocks) {
  std::vector<float> buffers[6];
  for (auto& b : buffers) b.assign(256, 0.0f);
  for (int j = 0; j < 256; ++j) buffers[0][j] = buffers[2][j] = float((j % 64) - 32) / 40.0f;
  float* in[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
  float* out[2] = {buffers[4].data(), buffers[5].data()};
  for (int b = 0; b < blocks; ++b) {
    if (b % 2)
      engine.process(in, out, 256);
    else
      engine.processReplacing(in, out, 256);
  }
}

}  // namespace

int main() {
  ParamExchange paramsA, paramsB;
  E a(paramsA), b(paramsB);
  E::SeedNoise(1);
  for (E* e : {&a, &b}) e->suspend();
  for (int i = 0; i < kNumParams; ++i) paramsA.Store(i, ProgramValues[0][i]), paramsB.Store(i, ProgramValues[5][i]);
  a.setSampleRate(44100.0f);
  b.setSampleRate(48000.0f);
  a.resume();
  b.resume();

  std::atomic<bool> done{false};
  std::thread audioA([&] { Process(a, 300); });
  std::thread audioB([&] { Process(b, 300); });
  std::thread automation([&] {
    uint32_t seed = 5;
    while (!done.load(std::memory_order_acquire)) {
      seed = seed * 1664525u + 1013904223u;
      paramsA.Store(int(seed >> 8) % kNumParams, float(seed >> 8) / 16777216.0f);
    }
  });
  std::thread editor([&] {
    float sum = 0;
    while (!done.load(std::memory_order_acquire)) {
      const MeterLevels m = a.Meters();
      sum += m.inL + m.gain + paramsA.Load(parThreshold);
    }
    std::printf("editor read %g\n", double(sum > 0));
  });
  audioA.join();
  audioB.join();
  done.store(true, std::memory_order_release);
  automation.join();
  editor.join();

  // The last value of every parameter reaches the engine.
  for (int i = 0; i < kNumParams; ++i) paramsA.Store(i, 0.3f);
  Process(a, 40);
  int failures = 0;
  for (int i = 0; i < kNumParams; ++i) {
    if (a.FCurrent[i] != MapInternal(i, 0.3f)) {
      std::printf("parameter %d did not land: %g\n", i, double(a.FCurrent[i]));
      ++failures;
    }
  }
  std::printf("%s\n", failures ? "FAILED" : "passed");
  return failures ? 1 : 0;
}
