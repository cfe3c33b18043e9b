// qvxhost editor: opens a plug-in's editor in a window of our own, as a host
// does (the window's native handle is the parent handed to effEditOpen), runs
// a little audio through the plug-in so that its meters move, and saves a
// screenshot of the editor. With --stay it keeps running in real time until
// the window is closed or Ctrl-C, and prints every gesture and parameter
// change the editor sends as one line:
//   begin INDEX NAME
//   automate INDEX NAME VALUE (DISPLAY)
//   end INDEX NAME
// and each time the editor asks for another size (the window follows):
//   resized WIDTH x HEIGHT
// and the program chosen in the editor's menu:
//   program NUMBER NAME
// On X11 without a display it starts a private Xvfb (editor_window.h).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>

#include "host/commands.h"
#include "host/editor_window.h"
#include "host/errors.h"
#include "host/options.h"
#include "host/png_file.h"
#include "host/processor.h"
#include "host/render_job.h"
#include "host/settings.h"
#include "host/signal_source.h"
#include "host/vst2_plugin.h"

namespace qvxhost {
namespace {

constexpr int kBlock = 512;

// Prints the gestures and automation the plug-in has sent since the last call.
void ReportEdits(PluginInstance& plugin, std::size_t& reported) {
  const auto& edits = plugin.Host().edits;
  for (; reported < edits.size(); ++reported) {
    const auto& e = edits[reported];
    const std::string name = plugin.ParamName(e.index);
    switch (e.kind) {
      case HostState::Edit::Begin: std::printf("begin %d %s\n", e.index, name.c_str()); break;
      case HostState::Edit::End: std::printf("end %d %s\n", e.index, name.c_str()); break;
      case HostState::Edit::Automate: {
        std::string display = plugin.ParamDisplay(e.index);
        const std::string label = plugin.ParamLabel(e.index);
        if (!label.empty()) display += " " + label;
        std::printf("automate %d %s %.6g (%s)\n", e.index, name.c_str(), e.value, display.c_str());
        break;
      }
    }
  }
  std::fflush(stdout);
}

// Prints the program when the plug-in says its display changed (a program
// chosen in the editor).
void ReportProgram(PluginInstance& plugin, int& updates) {
  if (plugin.Host().displayUpdates == updates) return;
  updates = plugin.Host().displayUpdates;
  std::printf("program %d %s\n", plugin.Program(), plugin.ProgramName().c_str());
  std::fflush(stdout);
}

}  // namespace

int RunEditor(int argc, char** argv) {
  const Options options(argc, argv,
                        {{"screenshot", 'o'}, {"program"}, {"set", 0, true, true}, {"seconds"}, {"stay", 0, false}});
  if (options.Positional().size() != 1) throw UsageError("give one plug-in");
  const auto screenshot = options.Get("screenshot");
  const bool stay = options.Has("stay");
  if (!screenshot && !stay) throw UsageError("give --screenshot FILE, --stay, or both");
  const double seconds = options.Get("seconds") ? ParseReal(*options.Get("seconds"), "--seconds", 0, 3600) : 1.0;
  PluginSettings settings;
  if (auto program = options.Get("program")) settings.program = *program;
  for (const std::string& s : options.All("set")) settings.parameters.push_back(ParseSetting(s));

  if (IsClapName(options.Positional()[0]))
    throw UsageError(options.Positional()[0] + " is a CLAP plug-in; the editor command opens VST 2 editors only");
  if (IsVst3Name(options.Positional()[0]))
    throw UsageError(options.Positional()[0] + " is a VST 3 plug-in; the editor command opens VST 2 editors only");
  if (IsLv2Name(options.Positional()[0]))
    throw UsageError(options.Positional()[0] + " is an LV2 plug-in; the editor command opens VST 2 editors only");

  // Before the plug-in: on X11 it opens a connection of its own to the display chosen here.
  const auto display = EditorDisplay::Connect(stay);

  const auto library = LoadPluginLibrary(options.Positional()[0]);
  auto plugin = std::make_unique<PluginInstance>(*library);
  if (!(plugin->Effect()->flags & vst2::effFlagsHasEditor)) throw std::runtime_error("the plug-in has no editor");
  Vst2Plugin audio(*plugin);  // the same instance, as the settings and the block processor see it
  PreparePlugin(*plugin, kDefaultRate, kBlock);
  ApplySettings(audio, settings);

  vst2::ERect* rect = nullptr;
  int width = 560, height = 330;
  if (plugin->Dispatch(vst2::effEditGetRect, 0, 0, &rect) && rect) {
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
  }
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
    throw std::runtime_error("the plug-in reports an editor of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels");
  const auto window = display->OpenWindow(width, height, "qvxhost editor: " + plugin->EffectName());
  // A host that makes room whenever the editor asks for another size.
  plugin->Host().sizeWindow = [&](int w, int h) {
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
    window->Resize(w, h);
    width = w;
    height = h;
    std::printf("resized %d x %d\n", w, h);
    std::fflush(stdout);
    return true;
  };
  if (plugin->Dispatch(vst2::effEditOpen, 0, 0, window->Parent()) == 0)
    throw std::runtime_error("the plug-in could not open its editor");
  std::size_t reported = plugin->Host().edits.size();
  int updates = plugin->Host().displayUpdates;

  SignalSource source(audio, kDefaultRate, kBlock);
  {
    BlockProcessor processor(audio, kBlock);
    // As fast as it goes, with an idle call per block, then let the editor settle.
    const auto total = static_cast<std::int64_t>(seconds * kDefaultRate);
    for (std::int64_t done = 0; done < total; done += kBlock) {
      source.Run(processor, static_cast<int>(std::min<std::int64_t>(kBlock, total - done)));
      window->Pump();
      plugin->Dispatch(vst2::effEditIdle);
    }
    for (int i = 0; i < 5; ++i) {
      window->Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      plugin->Dispatch(vst2::effEditIdle);
    }
    window->Pump();
    if (screenshot) {
      WritePng(*screenshot, window->Capture());
      std::printf("wrote %s (%d x %d, %s)\n", screenshot->c_str(), width, height,
                  DescribeSettings(audio, settings).c_str());
      std::fflush(stdout);
    }

    if (stay) {
      // Real time: one block of audio per block period, idle about 60 times a second.
      std::atomic<bool> interrupted{false};
      const InterruptWatch watch(interrupted);
      std::printf("the editor stays open; close its window or press Ctrl-C to end\n");
      std::fflush(stdout);
      const auto period = std::chrono::duration<double>(kBlock / kDefaultRate);
      auto next = std::chrono::steady_clock::now();
      auto nextIdle = next;
      while (!interrupted && !window->CloseRequested()) {
        source.Run(processor, kBlock);
        window->Pump();
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextIdle) {
          plugin->Dispatch(vst2::effEditIdle);
          nextIdle = now + std::chrono::milliseconds(16);
        }
        ReportEdits(*plugin, reported);
        ReportProgram(*plugin, updates);
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(next);
      }
      ReportEdits(*plugin, reported);
    }
  }
  plugin->Dispatch(vst2::effEditClose);
  plugin.reset();
  std::printf("editor closed\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace qvxhost
