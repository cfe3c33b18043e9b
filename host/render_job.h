// What render and plot share: their command line, the audio they read or
// make, the plug-in instance set up as asked, and the render itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/levels.h"
#include "host/open_plugin.h"
#include "host/options.h"
#include "host/plugin.h"
#include "host/settings.h"

namespace qvxhost {

struct RenderJob {
  std::string pluginPath;     // a library's path, or an LV2 plug-in's URI or bundle
  std::string inputPath;      // empty: the built-in signal
  std::string sideChainPath;  // empty: silence on the side-chain pins
  std::string outputPath;
  PluginSettings settings;
  int blockSize = 512;
  std::optional<double> rate;  // --rate, for the built-in signal only
};

inline constexpr double kDefaultRate = 44100;
inline constexpr int kDefaultBlockSize = 512;

// -i/--input, --sidechain, -o/--output, --program, --set (repeatable),
// --block, --rate.
std::vector<OptionSpec> RenderOptionSpecs();
// Checks the command line: one plug-in, an output, sane numbers. Throws
// UsageError.
RenderJob ParseRenderJob(const Options& options);

struct RenderInputs {
  Audio main;
  std::optional<Audio> sideChain;
  double rate = 0;
  std::string mainName;  // the file name, or "the built-in signal"
};
// Reads the input files or makes the built-in signal. A side-chain file
// must have the input's rate; its length may differ (see FitSideChain).
RenderInputs LoadInputs(const RenderJob& job);

// A new instance of the job's plug-in (OpenPlugin), prepared for `rate` and
// the job's block size, and set to the job's program and parameters; left
// suspended.
std::unique_ptr<Plugin> StartPlugin(const RenderJob& job, double rate);

// The side chain laid onto `frames` frames: cut if longer, padded with
// silence if shorter. Says so on standard error when it changes anything.
void FitSideChain(std::vector<std::vector<float>>& channels, std::int64_t frames, const std::string& name);

struct RenderResult {
  Audio output;
  Report report;
};
// Renders the inputs through the instance and analyses the result; shows
// a progress bar on standard error if that is a terminal and the render
// takes more than a moment.
RenderResult RunRender(Plugin& plugin, const RenderJob& job, const RenderInputs& inputs);

}  // namespace qvxhost
