// qvxhost: a plug-in host for the command line: VST 2 libraries, CLAP
// modules (clap_module.h says how their plug-ins are named) and, on Linux,
// LV2 plug-ins (lv2_world.h).
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "host/commands.h"
#include "host/errors.h"
#include "host/options.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* synopsis;
  const char* summary;
};

constexpr Command kCommands[] = {
    {"info", qvxhost::RunInfo, "PLUGIN [PLUGIN ...]", "identity, pins, flags, parameters and programs"},
    {"render", qvxhost::RunRender,
     "PLUGIN [-i in.wav] [--sidechain sc.wav] -o out.wav [--program N|NAME] [--set NAME=VALUE ...] [--block N] "
     "[--rate HZ]",
     "process an audio file, or the built-in signal, and report levels"},
#if !defined(_WIN32)  // it draws with Python's matplotlib
    {"plot", qvxhost::RunPlot,
     "PLUGIN [-i in.wav] [--sidechain sc.wav] -o out.png [--program N|NAME] [--set NAME=VALUE ...] [--block N] "
     "[--rate HZ]",
     "picture of the static curve and of levels and gain over time"},
#endif
    {"bench", qvxhost::RunBench,
     "PLUGIN [PLUGIN ...] [--block N ...] [--set NAME=VALUE ...] [--automate NAME ...] [--seconds S] [--rounds N] "
     "[--rate HZ]",
     "time the audio processing of plug-ins side by side"},
    {"editor", qvxhost::RunEditor,
     "PLUGIN --screenshot out.png [--program N|NAME] [--set NAME=VALUE ...] [--seconds S] [--stay]",
#if defined(_WIN32)
     "open the editor in a window, run audio, save a screenshot; with --stay report the editor's changes"},
#else
     "open the editor in a window (a private Xvfb without display), run audio, save a screenshot"},
#endif
};

void Usage(std::FILE* to) {
  std::fprintf(to, "usage: qvxhost COMMAND ...\n       qvxhost --version\n");
  for (const Command& c : kCommands) std::fprintf(to, "  %-7s %s\n          %s\n", c.name, c.synopsis, c.summary);
  std::fprintf(to,
               "VALUE is a normalized value 0..1, a display value with its unit (Threshold=-20dB, Attack=10ms,\n"
               "Ratio=4:1) or a display text (On, Off).\n");
#if defined(_WIN32)
  std::fprintf(to,
               "PLUGIN is a VST 2 library (FILE.dll) or a CLAP plug-in: its module (FILE.clap) or, for a module\n"
               "of several, FILE.clap/ID. The editor command takes VST 2 only.\n");
#else
  std::fprintf(to,
               "PLUGIN is a VST 2 library (FILE.so), a CLAP plug-in: its module (FILE.clap) or, for a module of\n"
               "several, FILE.clap/ID; or an LV2 plug-in: its URI (found on LV2_PATH), its bundle (BUNDLE.lv2)\n"
               "or, for a bundle of several, BUNDLE.lv2/URI. The editor command takes VST 2 only.\n");
#endif
}

// One line, whatever the message holds.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // The C run time buffers a file or pipe fully, and a crash under a
  // debugger loses it: write every line as it comes.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
#endif
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    Usage(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("qvxhost %s\n", qvxhost::Version());
    return 0;
  }
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    if (argc == 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0)) {
      std::printf("usage: qvxhost %s %s\n  %s\n", command.name, command.synopsis, command.summary);
      return 0;
    }
    try {
      return command.run(argc - 1, argv + 1);
    } catch (const qvxhost::UsageError& error) {
      std::fprintf(stderr, "qvxhost %s: %s\n", command.name, OneLine(error.what()).c_str());
      return 2;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "qvxhost %s: %s\n", command.name, OneLine(error.what()).c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "qvxhost: unknown command \"%s\"; try qvxhost help\n", name.c_str());
  return 2;
}
