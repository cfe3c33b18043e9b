// qvxhost bench: the audio processing of several plug-ins timed side by side
// (VST 2: processReplacing; CLAP: process; LV2: run), whatever their formats.
// Each round passes the same signal through every plug-in once, in blocks
// of one size; the order rotates from round to round so that no plug-in
// always runs first. A pass is timed in the thread's CPU time, so that time
// the machine gives to other programs does not count, and the figure is
// the median pass.
// --set NAME=VALUE (repeatable) sets a parameter on every plug-in that has
// one of that name; the others keep theirs, with a note. A setting that no
// plug-in has is a mistake in the command line.
// --automate NAME (repeatable) moves a parameter as a host's automation lane
// does: a new normalized value before every block, of the warm-up and of
// the timed passes alike (an LV2 control port is written before the run; a
// CLAP plug-in gets a value event at the block's first frame).
// Parameters are found as for --set, with the same notes and the same
// mistake.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "host/commands.h"
#include "host/errors.h"
#include "host/options.h"
#include "host/processor.h"
#include "host/render_job.h"
#include "host/settings.h"
#include "host/signal.h"

namespace qvxhost {
namespace {

// The automation lane: a sine of +-kSwing in the normalized value around the
// value the parameter had (its default or --set; moved inwards where that
// lies closer than kSwing to 0 or 1), kCycleBlocks blocks a cycle. Every
// automated parameter of every plug-in follows the same offsets, block by
// block through the warm-ups and passes of every block size (each plug-in
// runs as many blocks as the others), so each plug-in gets the same
// sequence around its own value. The sine is sampled a quarter block away
// from its peaks and troughs, so that no two blocks in a row get the same
// value (that takes two samples placed evenly around one). The values are
// worked out before any audio runs; during a pass a value costs a table
// read and the call that sets it (for LV2, the mapping onto the port's
// range too; for CLAP, the mapping onto the parameter's range and the
// event).
constexpr float kSwing = 0.05f;
constexpr int kCycleBlocks = 256;

struct Automation {
  int index;                  // the plug-in's parameter
  float centre;               // the middle of the sine
  std::vector<float> values;  // one cycle
};

Automation MakeAutomation(int index, float value) {
  Automation a{index, std::clamp(value, kSwing, 1 - kSwing), std::vector<float>(kCycleBlocks)};
  for (int k = 0; k < kCycleBlocks; ++k)
    a.values[k] = static_cast<float>(a.centre + kSwing * std::sin(2 * std::numbers::pi * (k + 0.25) / kCycleBlocks));
  return a;
}

struct Bench {
  std::string name;
  std::unique_ptr<Plugin> plugin;
  std::vector<std::vector<float>> pins;  // the signal, one channel per input pin
  std::vector<const float*> inputs;
  std::vector<const float*> blockInputs;  // inputs at the current block
  std::vector<Automation> automated;
  int step = 0;                 // the place in the automation cycle
  std::vector<double> seconds;  // one pass each round
};

// `frames` of the signal through the plug-in one block at a time, each
// automated parameter set anew before every block.
void Pass(Bench& b, BlockProcessor& processor, std::int64_t frames, int block) {
  for (std::int64_t done = 0; done < frames; done += block) {
    for (const Automation& a : b.automated) b.plugin->SetParameter(a.index, a.values[b.step]);
    b.step = b.step + 1 == kCycleBlocks ? 0 : b.step + 1;
    for (std::size_t p = 0; p < b.inputs.size(); ++p) b.blockInputs[p] = b.inputs[p] ? b.inputs[p] + done : nullptr;
    processor.Process(b.blockInputs.data(), nullptr, std::min<std::int64_t>(block, frames - done));
  }
}

// The built-in signal, repeated as often as needed for `frames` frames.
Audio BenchSignal(double rate, std::int64_t frames) {
  const Audio once = MakeDefaultSignal(rate);
  Audio audio;
  audio.rate = rate;
  audio.channels.assign(once.Channels(), std::vector<float>(static_cast<std::size_t>(frames)));
  for (int c = 0; c < once.Channels(); ++c)
    for (std::int64_t j = 0; j < frames; ++j) audio.channels[c][j] = once.channels[c][j % once.Frames()];
  return audio;
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

std::string Trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

int RunBench(int argc, char** argv) {
  const Options options(argc, argv,
                        {{"block", 0, true, true},
                         {"set", 0, true, true},
                         {"automate", 0, true, true},
                         {"seconds"},
                         {"rounds"},
                         {"rate"}});
  if (options.Positional().empty()) throw UsageError("no plug-in given");
  std::vector<int> blocks;
  for (const std::string& text : options.All("block"))
    blocks.push_back(static_cast<int>(ParseInteger(text, "--block", 1, 65536)));
  if (blocks.empty()) blocks = {64, 256, 1024};
  const double seconds = options.Get("seconds") ? ParseReal(*options.Get("seconds"), "--seconds", 0.01, 600) : 0.5;
  const int rounds =
      options.Get("rounds") ? static_cast<int>(ParseInteger(*options.Get("rounds"), "--rounds", 1, 1000)) : 41;
  const double rate =
      options.Get("rate") ? static_cast<double>(ParseInteger(*options.Get("rate"), "--rate", 1000, 768000)) : 48000.0;
  const auto frames = static_cast<std::int64_t>(std::llround(seconds * rate));
  const Audio signal = BenchSignal(rate, frames);
  std::vector<ParameterSetting> settings;
  for (const std::string& text : options.All("set")) settings.push_back(ParseSetting(text));
  std::vector<int> settingUsed(settings.size(), 0);
  const std::vector<std::string> automate = options.All("automate");
  std::vector<int> automateUsed(automate.size(), 0);

  std::vector<Bench> benches;
  for (const std::string& path : options.Positional()) {
    Bench b;
    b.plugin = OpenPlugin(path);
    b.name = b.plugin->Label();
    for (std::size_t k = 0; k < settings.size(); ++k) {
      try {
        FindParameter(*b.plugin, settings[k].name);
      } catch (const UsageError& e) {
        std::fprintf(stderr, "note: %s keeps its own value: %s\n", b.name.c_str(), e.what());
        continue;
      }
      ApplySettings(*b.plugin, {{}, {settings[k]}});
      ++settingUsed[k];
    }
    for (std::size_t k = 0; k < automate.size(); ++k) {
      int index;
      try {
        index = FindParameter(*b.plugin, automate[k]);
      } catch (const UsageError& e) {
        std::fprintf(stderr, "note: %s keeps it still: %s\n", b.name.c_str(), e.what());
        continue;
      }
      for (const Automation& a : b.automated)
        if (a.index == index)
          throw UsageError("--automate " + automate[k] + ": " + b.name + " has this parameter automated already");
      b.automated.push_back(MakeAutomation(index, b.plugin->GetParameter(index)));
      ++automateUsed[k];
    }
    const PinLayout pins = b.plugin->Pins();
    if (pins.outputs < 1) throw std::runtime_error(path + ": the plug-in has no audio outputs");
    b.pins = FitAllInputs(signal, pins, "the built-in signal");
    for (const auto& channel : b.pins) b.inputs.push_back(channel.data());
    if (b.inputs.empty()) b.inputs.push_back(nullptr);
    b.blockInputs.resize(b.inputs.size());
    benches.push_back(std::move(b));
  }
  for (std::size_t k = 0; k < settings.size(); ++k)
    if (settingUsed[k] == 0)
      throw UsageError("--set " + settings[k].name + ": none of the plug-ins has this parameter");
  for (std::size_t k = 0; k < automate.size(); ++k)
    if (automateUsed[k] == 0)
      throw UsageError("--automate " + automate[k] + ": none of the plug-ins has this parameter");

  // The names' column: wide enough for the longest.
  int width = 28;
  for (const Bench& b : benches) width = std::max(width, static_cast<int>(b.name.size()));

  std::printf(
      "bench: %.2f s of the built-in signal at %.0f Hz per pass, %d rounds, order rotating, median pass"
      " in thread CPU time\n",
      seconds, rate, rounds);
  if (!automate.empty()) {
    std::printf(
        "automated: a new value before every block, on a sine of +-%.2f over %d blocks around the value shown:\n",
        kSwing, kCycleBlocks);
    for (const Bench& b : benches) {
      std::string list;
      for (const Automation& a : b.automated) {
        char centre[16];
        std::snprintf(centre, sizeof(centre), " (%.3f)", a.centre);
        list += (list.empty() ? "" : ", ") + Trimmed(b.plugin->ParameterName(a.index)) + centre;
      }
      std::printf("%6s  %-*s %s\n", "", width, b.name.c_str(), list.empty() ? "none" : list.c_str());
    }
  }
  std::printf("%6s  %-*s %7s %10s %12s %9s\n", "block", width, "plug-in", "in>out", "ns/frame", "x real time",
              "vs first");
  for (const int block : blocks) {
    std::vector<std::unique_ptr<BlockProcessor>> processors;
    for (Bench& b : benches) {
      b.plugin->Prepare(rate, block);
      processors.push_back(std::make_unique<BlockProcessor>(*b.plugin, block));
      b.seconds.clear();
      // Warm up: caches, lazily built tables, first-block work.
      Pass(b, *processors.back(), std::min<std::int64_t>(frames, std::llround(rate / 4)), block);
    }
    const int n = static_cast<int>(benches.size());
    for (int round = 0; round < rounds; ++round) {
      for (int k = 0; k < n; ++k) {
        const int i = (round + k) % n;
        const double start = ThreadSeconds();
        Pass(benches[i], *processors[i], frames, block);
        benches[i].seconds.push_back(ThreadSeconds() - start);
      }
    }
    processors.clear();  // suspends each plug-in
    double first = 0;
    for (int i = 0; i < n; ++i) {
      const Bench& b = benches[i];
      const double pass = Median(b.seconds);
      const double nsPerFrame = 1e9 * pass / static_cast<double>(frames);
      if (i == 0) first = nsPerFrame;
      const PinLayout layout = b.plugin->Pins();
      char pins[16];
      std::snprintf(pins, sizeof(pins), "%d>%d", layout.Inputs(), layout.outputs);
      std::printf("%6d  %-*s %7s %10.1f %12.0f %9.2f\n", block, width, b.name.c_str(), pins, nsPerFrame, seconds / pass,
                  first > 0 ? nsPerFrame / first : 0.0);
    }
  }
  return 0;
}

}  // namespace qvxhost
