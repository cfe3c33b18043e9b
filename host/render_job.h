// What render and plot share: their command line, the audio they read or
// make, the plug-in instance set up as asked, and the render itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/levels.h"
#include "host/options.h"
#include "host/settings.h"
#include "host/vst_host.h"

namespace qvxhost {

struct RenderJob {
  std::string pluginPath;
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

// A plug-in library by path. A bare file name means the file in the current
// folder, not a library searched on the system's library path.
std::unique_ptr<PluginLibrary> LoadPluginLibrary(const std::string& path);

// A new instance, opened, prepared for `rate` and the job's block size, and
// set to the job's program and parameters; left suspended.
std::unique_ptr<PluginInstance> StartInstance(const PluginLibrary& library, const RenderJob& job, double rate);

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
RenderResult RunRender(const PluginInstance& plugin, const RenderJob& job, const RenderInputs& inputs);

// The file name part of a path.
std::string BaseName(const std::string& path);

}  // namespace qvxhost
