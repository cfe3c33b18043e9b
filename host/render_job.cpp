/*
 * Turns the render and plot command line into a job, loads or makes the input audio, sets up the
 * plug-in and renders. StartPlugin takes a rate, which is meant to be the rate LoadInputs found,
 * and RunRender renders at that same rate. RunRender fits the inputs to the plug-in's pins, runs
 * processor.h's Render while a progress bar follows on a terminal, and analyses the output against
 * the input.
 */
#include "host/render_job.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "host/audio_file.h"
#include "host/errors.h"
#include "host/processor.h"
#include "host/signal.h"

namespace qvxhost {

std::vector<OptionSpec> RenderOptionSpecs() {
  return {{"input", 'i'}, {"sidechain"}, {"output", 'o'}, {"program"}, {"set", 0, true, true}, {"block"}, {"rate"}};
}

RenderJob ParseRenderJob(const Options& options) {
  RenderJob job;
  const auto& positional = options.Positional();
  if (positional.empty()) throw UsageError("no plug-in given");
  if (positional.size() > 1) throw UsageError("one plug-in only; \"" + positional[1] + "\" is one too many");
  job.pluginPath = positional[0];
  job.inputPath = options.Get("input").value_or("");
  job.sideChainPath = options.Get("sidechain").value_or("");
  job.outputPath = options.Get("output").value_or("");
  if (job.outputPath.empty()) throw UsageError("no output file given (-o FILE)");
  job.settings.program = options.Get("program").value_or("");
  for (const std::string& text : options.All("set")) job.settings.parameters.push_back(ParseSetting(text));
  if (const auto block = options.Get("block"))
    job.blockSize = static_cast<int>(ParseInteger(*block, "--block", 1, 65536));
  if (const auto rate = options.Get("rate"))
    job.rate = static_cast<double>(ParseInteger(*rate, "--rate", 1000, 768000));
  // A file keeps its own rate, so --rate together with -i is refused rather than ignored.
  if (job.rate && !job.inputPath.empty())
    throw UsageError("--rate is for the built-in signal; a file is rendered at its own rate");
  return job;
}

RenderInputs LoadInputs(const RenderJob& job) {
  RenderInputs inputs;
  if (job.inputPath.empty()) {
    inputs.main = MakeDefaultSignal(job.rate.value_or(kDefaultRate));
    inputs.mainName = "the built-in signal";
  } else {
    inputs.main = ReadAudioFile(job.inputPath);
    inputs.mainName = job.inputPath;
  }
  // The main input's rate governs the whole job; for the built-in signal it is the --rate value,
  // or 44100 without one.
  inputs.rate = inputs.main.rate;
  if (!job.sideChainPath.empty()) {
    inputs.sideChain = ReadAudioFile(job.sideChainPath);
    // Rates must match exactly, so a 48000 Hz side chain against a 44100 Hz input is an error.
    // Lengths may differ; FitSideChain deals with them later.
    if (inputs.sideChain->rate != inputs.rate) {
      char text[160];
      std::snprintf(text, sizeof(text),
                    ": %.0f Hz, but the input is %.0f Hz; the side chain must have the input's rate",
                    inputs.sideChain->rate, inputs.rate);
      throw std::runtime_error(job.sideChainPath + text);
    }
  }
  return inputs;
}

std::unique_ptr<Plugin> StartPlugin(const RenderJob& job, double rate) {
  auto plugin = OpenPlugin(job.pluginPath);
  // The instance is prepared before the settings are applied, so the display texts that
  // ApplySettings probes while converting values come from the instance as it will run.
  plugin->Prepare(rate, job.blockSize);
  ApplySettings(*plugin, job.settings);
  return plugin;
}

void FitSideChain(std::vector<std::vector<float>>& channels, std::int64_t frames, const std::string& name) {
  // Nothing changes without side-chain channels or when the lengths already match. Otherwise a
  // 48000-frame side chain is cut to a 44100-frame input, and a 40000-frame one gets 4100 zeros.
  if (channels.empty() || static_cast<std::int64_t>(channels[0].size()) == frames) return;
  const auto have = static_cast<std::int64_t>(channels[0].size());
  std::fprintf(stderr, "qvxhost: note: %s has %lld frames, the input %lld; the side chain is %s\n", name.c_str(),
               static_cast<long long>(have), static_cast<long long>(frames),
               have > frames ? "cut to the input's length" : "padded with silence");
  for (auto& channel : channels) channel.resize(static_cast<std::size_t>(frames), 0.0f);
}

namespace {

// A bar on standard error, shown only on a terminal and only once a render
// has taken longer than a moment.
class ProgressBar {
 public:
  // Whether to draw at all is decided once, from whether standard error is a terminal.
  explicit ProgressBar(const char* what) : what_(what), start_(Clock::now()), enabled_(isatty(STDERR_FILENO)) {}
  ~ProgressBar() {
    // Sixty blanks between carriage returns wipe the bar's line so that later output starts clean.
    if (shown_) std::fprintf(stderr, "\r%*s\r", 60, "");
  }
  void Update(std::int64_t done, std::int64_t total) {
    if (!enabled_ || total <= 0) return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    // A render that finishes within 0.3 seconds never shows the bar.
    if (elapsed < 0.3) return;
    const int percent = static_cast<int>(100 * done / total);
    // The bar is redrawn only when the whole percentage changes, not on every callback.
    if (shown_ && percent == last_) return;
    shown_ = true;
    last_ = percent;
    constexpr int kWidth = 30;
    // At 32768 of 65536 frames the percentage is 50, so 15 of the 30 cells are filled and the rest
    // are blanks.
    const int filled = kWidth * percent / 100;
    std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", what_, filled, "##############################", kWidth - filled, "",
                 percent);
    std::fflush(stderr);
  }

 private:
  using Clock = std::chrono::steady_clock;
  const char* what_;
  Clock::time_point start_;
  bool enabled_;
  bool shown_ = false;
  int last_ = -1;
};

}  // namespace

RenderResult RunRender(Plugin& plugin, const RenderJob& job, const RenderInputs& inputs) {
  const PinLayout pins = plugin.Pins();
  // Output and main input pins are required. A side-chain file also needs side-chain pins; without
  // a file, the side-chain pins get silence from Render.
  if (pins.outputs < 1) throw std::runtime_error(job.pluginPath + ": the plug-in has no audio outputs");
  if (pins.main < 1) throw std::runtime_error(job.pluginPath + ": the plug-in has no audio inputs");
  if (inputs.sideChain && pins.sideChain < 1)
    throw std::runtime_error(job.pluginPath + ": the plug-in has no side-chain input (" +
                             std::to_string(pins.Inputs()) + " inputs, " + std::to_string(pins.outputs) + " outputs)");
  const auto main = FitChannels(inputs.main, pins.main, inputs.mainName);
  std::vector<std::vector<float>> sideChain;
  if (inputs.sideChain) {
    sideChain = FitChannels(*inputs.sideChain, pins.sideChain, job.sideChainPath);
    // The side chain is fitted to the main input's length, which is also the output's length.
    FitSideChain(sideChain, inputs.main.Frames(), job.sideChainPath);
  }

  ProgressBar bar("render");
  RenderResult result;
  result.output = Render(plugin, main, sideChain, inputs.rate, job.blockSize,
                         [&bar](std::int64_t done, std::int64_t total) { bar.Update(done, total); });
  // A negative latency reported by the plug-in is treated as zero for the analysis.
  result.report = AnalyseRender(inputs.main, result.output, std::max(0, plugin.Latency()));
  result.report.blockSize = job.blockSize;
  const std::string settings = DescribeSettings(plugin, job.settings);
  result.report.title =
      plugin.Name() + " (" + plugin.Label() + "), " + (settings.empty() ? "" : settings + ", ") + inputs.mainName;
  return result;
}

}  // namespace qvxhost
