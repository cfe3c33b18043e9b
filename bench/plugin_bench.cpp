// Plug-ins timed side by side through the VST 2 interface, like
// `qvxhost bench`, with one addition: our plug-ins can be set to "every
// switch off" (Input Filter, PDE, Smooth, Opto and Auto Gain off) instead of
// their default program "Full Reset". Other plug-ins keep their defaults.
//
//   qvx_plugin_bench [--off] [--block N] [--seconds S] [--rounds N] PLUGIN...
//
// Each round passes the built-in signal (44.1 kHz) through every plug-in
// once, the order rotating; the figure is the median pass in thread CPU
// time. For instruction counts, run one plug-in under
//   valgrind --tool=callgrind --toggle-collect='*TimedPass*' qvx_plugin_bench --rounds 1 PLUGIN
// and divide by the frames it prints.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/processor.h"
#include "host/render_job.h"
#include "host/signal.h"
#include "host/vst_host.h"

namespace {

using namespace qvxhost;

double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

struct Bench {
  std::string name;
  std::unique_ptr<PluginLibrary> library;
  std::unique_ptr<PluginInstance> plugin;
  std::vector<std::vector<float>> pins;
  std::vector<const float*> inputs;
  std::vector<double> seconds;
};

__attribute__((noinline)) void TimedPass(BlockProcessor& processor, const float* const* inputs, int64_t frames) {
  processor.Process(inputs, nullptr, frames);
}

}  // namespace

int main(int argc, char** argv) {
  bool off = false;
  int block = 256, rounds = 15;
  double seconds = 1.0;
  const double rate = 44100.0;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--off")
      off = true;
    else if (arg == "--block" && i + 1 < argc)
      block = std::atoi(argv[++i]);
    else if (arg == "--rounds" && i + 1 < argc)
      rounds = std::atoi(argv[++i]);
    else if (arg == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else
      paths.push_back(arg);
  }
  if (paths.empty() || block < 1 || rounds < 1 || !(seconds > 0)) {
    std::fprintf(stderr, "usage: qvx_plugin_bench [--off] [--block N] [--seconds S] [--rounds N] PLUGIN...\n");
    return 2;
  }

  const auto frames = static_cast<int64_t>(seconds * rate);
  const Audio once = MakeDefaultSignal(rate);
  Audio signal;
  signal.rate = rate;
  signal.channels.assign(once.Channels(), std::vector<float>(frames));
  for (int c = 0; c < once.Channels(); ++c)
    for (int64_t j = 0; j < frames; ++j) signal.channels[c][j] = once.channels[c][j % once.Frames()];

  std::vector<Bench> benches;
  for (const std::string& path : paths) {
    Bench b;
    b.name = path.substr(path.find_last_of('/') + 1);
    b.library = LoadPluginLibrary(path);
    HostState state;
    state.recordOpcodes = false;
    b.plugin = std::make_unique<PluginInstance>(*b.library, PluginLibrary::Entry::Any, std::move(state));
    b.plugin->Open();
    const PinLayout pins = PinLayoutOf(*b.plugin->Effect());
    b.pins = FitAllInputs(signal, pins, "the built-in signal");
    for (const auto& channel : b.pins) b.inputs.push_back(channel.data());
    benches.push_back(std::move(b));
  }

  std::vector<std::unique_ptr<BlockProcessor>> processors;
  for (Bench& b : benches) {
    PreparePlugin(*b.plugin, rate, block);
    if (off && b.plugin->EffectName().rfind("QVX", 0) == 0)
      for (int index : {3, 8, 9, 10, 15}) b.plugin->SetParameter(index, 0.0f);  // the switches
    processors.push_back(std::make_unique<BlockProcessor>(*b.plugin, block));
    // Warm-up (ramps, table, caches), never past the end of the signal.
    processors.back()->Process(b.inputs.data(), nullptr, std::min(frames, static_cast<int64_t>(rate / 2)));
  }
  const int n = static_cast<int>(benches.size());
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < n; ++k) {
      const int i = (round + k) % n;
      const double start = ThreadSeconds();
      TimedPass(*processors[i], benches[i].inputs.data(), frames);
      benches[i].seconds.push_back(ThreadSeconds() - start);
    }
  }
  std::printf("%lld frames per pass, block %d, %d rounds, %s\n", static_cast<long long>(frames), block, rounds,
              off ? "our switches off" : "defaults");
  std::printf("%-28s %10s %12s\n", "plug-in", "ns/frame", "x real time");
  for (Bench& b : benches) {
    std::sort(b.seconds.begin(), b.seconds.end());
    const double pass = b.seconds[b.seconds.size() / 2];
    std::printf("%-28s %10.1f %12.0f\n", b.name.c_str(), 1e9 * pass / double(frames), seconds / pass);
  }
  processors.clear();
  return 0;
}
