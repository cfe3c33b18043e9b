// qvxhost on VST 3, run as a program: the module named by its bundle and by
// its file, a class by its name and by its id, names and modules that are
// wrong, what a probe module (vst3_probe.cpp) saw of the host, and our VST 3
// classes listing and rendering what our VST 2 plug-ins do, in plot and
// bench beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "host/audio_file.h"
#include "tests/host/run_qvxhost.h"
#include "tests/host/temp_dir.h"

namespace {

using namespace qvxhost;
using namespace qvx::test;

const std::string kBundle = QVX_VST3_BUNDLE;
const std::string kModuleFile = QVX_VST3_MODULE;
const std::string kProbe = QVX_VST3_PROBE;

std::string Library(const std::string& name) { return std::string(QVX_PLUGIN_DIR) + "/" + name + ".so"; }

// Our three classes: the name, the id info shows, the VST 2 library of the
// same layout and its pins.
struct Layout {
  const char* name;
  const char* id;
  const char* vst2;
  int channels;
  bool sideChain;
  const char* pins;
};
constexpr Layout kLayouts[] = {
    {"QVX-1", "5653543946716C7176782D3100000000", "QVX1", 2, false,
     "  2 audio inputs (0 side chain), 2 audio outputs, latency 0 frames at 44100 Hz\n"
     "  in  0: \"Input\", main, 2 channels (arrangement 0x3), pins 0-1\n"
     "  out 0: \"Output\", main, 2 channels (arrangement 0x3), pins 0-1\n"},
    {"QVX-1 SC", "565354356D61387176782D3100000000", "QVX1_SC", 2, true,
     "  4 audio inputs (2 side chain), 2 audio outputs, latency 0 frames at 44100 Hz\n"
     "  in  0: \"Input\", main, 2 channels (arrangement 0x3), pins 0-1\n"
     "  in  1: \"Side Chain\", auxiliary, 2 channels (arrangement 0x3), pins 2-3\n"
     "  out 0: \"Output\", main, 2 channels (arrangement 0x3), pins 0-1\n"},
    {"QVX-1 SC Mono", "56535477394D727176782D3100000000", "QVX1_SCM", 1, true,
     "  2 audio inputs (1 side chain), 1 audio outputs, latency 0 frames at 44100 Hz\n"
     "  in  0: \"Input\", main, 1 channel (arrangement 0x80000), pin 0\n"
     "  in  1: \"Side Chain\", auxiliary, 1 channel (arrangement 0x80000), pin 1\n"
     "  out 0: \"Output\", main, 1 channel (arrangement 0x80000), pin 0\n"},
};

// Everything after the first line.
std::string AfterFirstLine(const std::string& text) { return text.substr(std::min(text.find('\n'), text.size())); }

// What info lists of a plug-in's parameters and programs, format aside: for
// each parameter its index, name, value and text (the unit joined to the
// number: VST 2 shows "0.00dB" where VST 3 gives "0.00" and "dB"), then
// the programs.
struct Listing {
  std::vector<std::string> parameters, programs;

  explicit Listing(const std::string& info) {
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("   ", 0) != 0) continue;
      const auto properties = line.find(" [");
      if (properties == std::string::npos) {
        programs.push_back(line);
        continue;
      }
      std::string text = line.substr(32, properties - 32);
      text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
      parameters.push_back(line.substr(0, 32) + "| " + text);
    }
  }
};

TEST(QvxhostVst3Names, InfoListsTheClassesAndANameOrAnIdChoosesOne) {
  TempDir dir;
  RunResult run = Qvxhost(dir, {"info", kBundle});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string list = kBundle + "\n  VST 3 module of 3 classes, vendor \"Tolvane Audio\"; name one as " + kBundle +
                     "/NAME or " + kBundle + "/ID:\n";
  for (const Layout& layout : kLayouts)
    list += std::string("  ") + layout.id + " \"" + layout.name + "\", vendor \"Tolvane Audio\", version " +
            QVX_VERSION + ", subcategories Fx|Dynamics\n";
  EXPECT_EQ(run.out, list);

  for (const Layout& layout : kLayouts) {
    run = Qvxhost(dir, {"info", kBundle + "/" + layout.name});
    ASSERT_EQ(run.status, 0) << layout.name << ": " << run.err;
    EXPECT_NE(run.out.find(std::string("  VST 3 class \"") + layout.name + "\", id " + layout.id +
                           ", vendor \"Tolvane Audio\", version " + QVX_VERSION + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  edit controller: the component itself\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(layout.pins), std::string::npos) << run.out;
    // Reserved is listed, as hidden; Program is no parameter but the programs.
    EXPECT_NE(
        run.out.find("   19 Reserved         0        Off        [id 19; \"Resvd\"; 1 step; default 0; hidden]\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  25 programs (parameter id 20 \"Program\", current 0):\n"), std::string::npos) << run.out;
    const RunResult vst2 = Qvxhost(dir, {"info", Library(layout.vst2)});
    ASSERT_EQ(vst2.status, 0) << vst2.err;
    const Listing ours(run.out), theirs(vst2.out);
    EXPECT_EQ(ours.parameters.size(), 20u) << run.out;
    EXPECT_EQ(ours.parameters, theirs.parameters) << layout.name;
    EXPECT_EQ(ours.programs.size(), 25u) << run.out;
    EXPECT_EQ(ours.programs, theirs.programs) << layout.name;

    // The same class by its id, and through the module file.
    for (const std::string& other : {kBundle + "/" + layout.id, kModuleFile + "/" + layout.name}) {
      const RunResult same = Qvxhost(dir, {"info", other});
      ASSERT_EQ(same.status, 0) << other << ": " << same.err;
      EXPECT_EQ(AfterFirstLine(same.out), AfterFirstLine(run.out)) << other;
    }
  }
  // A bundle named from the folder it lies in.
  const std::filesystem::path bundle(kBundle);
  run = Qvxhost(dir, {"info", bundle.filename().string() + "/QVX-1 SC Mono"}, bundle.parent_path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  VST 3 class \"QVX-1 SC Mono\""), std::string::npos) << run.out;
}

TEST(QvxhostVst3Errors, WrongNamesAndModulesFailWithOneLine) {
  TempDir dir;
  Write(dir / "in.wav", Tone(1, 0.2, -6));
  std::ofstream(dir / "garbage.vst3") << "this is no library\n";
  std::filesystem::copy_file(QVX_NO_ENTRY_PATH, dir / "no-entry.vst3");
  std::filesystem::create_directories(dir / "empty.vst3/Contents");
  const std::vector<std::string> files = dir.Files();

  struct Case {
    std::string plugin;
    std::vector<std::string> args;  // after -i in.wav -o out.wav
    int status;
    std::string says;
  };
  const std::string names = "QVX-1, QVX-1 SC, QVX-1 SC Mono";
  const std::vector<Case> cases = {
      {dir / "missing.vst3", {}, 1, "missing.vst3: no such file"},
      {dir / "missing.vst3/QVX-1", {}, 1, "missing.vst3: no such file"},
      {dir / "empty.vst3", {}, 1, "empty.vst3: the bundle has no module for "},
      {dir / "garbage.vst3", {}, 1, "garbage.vst3: cannot load ("},
      {dir / "no-entry.vst3", {}, 1, "no-entry.vst3: not a VST 3 module (no GetPluginFactory)"},
      {kBundle + "/QVX-2", {}, 1, "QVX-1.vst3: the module has no class \"QVX-2\"; it has " + names},
      {kBundle + "/00000000000000000000000000000000", {}, 1, "the module has no class \"0000"},
      {kBundle,
       {},
       2,
       "QVX-1.vst3 holds 3 VST 3 classes; name one as " + kBundle + "/NAME (or /ID, as info shows it): " + names},
      {kModuleFile, {}, 2, "QVX-1.so holds 3 VST 3 classes"},
      {kBundle + "/QVX-1", {"--program", "Nothing"}, 2, "unknown program \"Nothing\""},
      {kBundle + "/QVX-1", {"--set", "Threshold=far"}, 2, "Threshold=far: not a value Threshold shows"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", c.plugin, "-i", dir / "in.wav", "-o", dir / "out.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = Qvxhost(dir, args);
    EXPECT_EQ(run.status, c.status) << c.plugin << ": " << run.err;
    ASSERT_FALSE(run.err.empty()) << c.plugin;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.plugin << ": not one line: " << run.err;
    EXPECT_EQ(run.err.rfind("qvxhost render: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.plugin << ": " << run.err;
    EXPECT_EQ(dir.Files(), files) << c.plugin;
  }

  const RunResult run = Qvxhost(dir, {"editor", kBundle + "/QVX-1", "--screenshot", dir / "shot.png"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("is a VST 3 plug-in; the editor command opens VST 2 editors only"), std::string::npos)
      << run.err;
  EXPECT_EQ(dir.Files(), files);
}

// An environment variable for the runs in a scope.
class Environment {
 public:
  Environment(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
  ~Environment() { unsetenv(name_); }

 private:
  const char* name_;
};

// A probe's log: each record's name with its numbers, and the faults.
struct ProbeLog {
  std::map<std::string, std::vector<double>> records;
  std::string faults;

  explicit ProbeLog(const std::string& path) {
    std::istringstream lines(Slurp(path));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("fault ", 0) == 0) {
        faults += line + "\n";
        continue;
      }
      std::istringstream fields(line);
      std::string name;
      fields >> name;
      auto& numbers = records[name];
      for (double v; fields >> v;) numbers.push_back(v);
    }
  }
  std::vector<double> operator[](const std::string& name) const {
    const auto found = records.find(name);
    return found == records.end() ? std::vector<double>{} : found->second;
  }
};

// The probe gives out = Level * in + side chain, and logs what its
// processor held at every block and what its controller was told.
TEST(QvxhostVst3Probe, AControllerOfItsOwnAndTheProcessorHearOfEveryValue) {
  TempDir dir;
  const double rate = 48000;
  Write(dir / "in.wav", Tone(1, 0.25, -6, rate, 0, 1000));
  Write(dir / "key.wav", Tone(1, 0.25, -12, rate, 0, 300));
  const Audio in = ReadAudioFile(dir / "in.wav"), key = ReadAudioFile(dir / "key.wav");
  struct Case {
    std::vector<std::string> settings;
    double level;                    // held at every block
    std::vector<double> controller;  // the Levels the controller was given
    std::string shown;               // in the report
  };
  const std::vector<Case> cases = {
      {{}, 0.3, {}, "(qvx-probe.vst3/Probe), program 0 \"Quiet\", "},
      {{"--set", "Level=0.25"}, 0.25, {0.25}, "Level=0.25 (0.25)"},
      {{"--set", "Level=0.5"}, 0.5, {0.5}, "Level=0.50 (0.5)"},
      // The processor sets the program's level and says so; the controller
      // hears of it from the host.
      {{"--program", "Half"}, 0.5, {0.5}, "program 2 \"Half\", "},
      // A value set with the program is set over it, and the controller
      // keeps it.
      {{"--program", "Loud", "--set", "Level=0.75"}, 0.75, {0.75}, "program 1 \"Loud\", Level=0.75 (0.75)"},
  };
  const std::string logPath = dir / "probe.log";
  const Environment log("QVX_PROBE_LOG", logPath);
  for (const Case& c : cases) {
    std::remove(logPath.c_str());
    std::vector<std::string> args = {
        "render", kProbe,          "-i",      dir / "in.wav", "--sidechain", dir / "key.wav",
        "-o",     dir / "out.wav", "--block", "100"};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    const std::string label = c.settings.empty() ? "defaults" : c.settings[1];
    const RunResult run = Qvxhost(dir, args);
    ASSERT_EQ(run.status, 0) << label << ": " << run.err;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << label << ": " << run.out;

    const ProbeLog held(logPath);
    EXPECT_EQ(held.faults, "") << label;
    EXPECT_EQ(held["state"], std::vector<double>{0.3}) << label;
    EXPECT_EQ(held["activate"], (std::vector<double>{rate, 100, 1})) << label;
    EXPECT_EQ(held["level"], std::vector<double>(120, c.level)) << label;  // 12000 frames in blocks of 100
    EXPECT_EQ(held["controller"], c.controller) << label;

    const Audio out = ReadAudioFile(dir / "out.wav");
    ASSERT_EQ(out.Channels(), 1);
    ASSERT_EQ(out.Frames(), in.Frames());
    double worst = 0;
    for (std::int64_t j = 0; j < out.Frames(); ++j)
      worst = std::max(worst, std::abs(out.channels[0][j] - (c.level * in.channels[0][j] + key.channels[0][j])));
    EXPECT_LT(worst, 1e-6) << label;
  }
}

// The VST 2 probe and the VST 3 probe side by side: each block of the VST 3
// probe must hold exactly the value the VST 2 probe is given before it.
TEST(QvxhostVst3Probe, BenchAutomationSendsTheSameNewValueAtTheStartOfEveryBlockAsOnVst2) {
  TempDir dir;
  const std::string logPath = dir / "probe.log";
  RunResult run;
  {
    const Environment log("QVX_PROBE_LOG", logPath);
    run = Qvxhost(dir, {"bench", QVX_AUTOMATION_PROBE_PATH, kProbe, "--automate", "Level", "--seconds", "0.05",
                        "--rounds", "3", "--block", "64", "--block", "1000"});
  }
  ASSERT_EQ(run.status, 0) << run.err;
  const ProbeLog held(logPath);
  EXPECT_EQ(held.faults, "");
  const std::vector<double> vst2 = held["Level"];
  ASSERT_GT(vst2.size(), 100u);
  EXPECT_EQ(held["level"], vst2);
  EXPECT_EQ(held["controller"], vst2);
  EXPECT_EQ(held["activate"], (std::vector<double>{48000, 64, 1, 48000, 1000, 1}));
}

// The largest difference between two renders, sample by sample.
double Difference(const Audio& a, const Audio& b) {
  double worst = 0;
  for (int c = 0; c < a.Channels(); ++c)
    for (std::int64_t j = 0; j < a.Frames(); ++j)
      worst = std::max(worst, std::abs(double(a.channels[c][j]) - double(b.channels[c][j])));
  return worst;
}

// Our three classes, each beside the VST 2 library of its layout with the
// same command line: the outputs agree but for the dither noise, far below
// 1e-6.
TEST(QvxhostVst3OurPlugins, RenderWhatTheVst2BuildsRender) {
  TempDir dir;
  // A steady tone, and a key that is silent for the first half second.
  for (int channels : {1, 2}) {
    const std::string n = std::to_string(channels);
    Write(dir / ("main" + n + ".wav"), Tone(channels, 1.0, -12, 44100, 0, 440));
    Write(dir / ("key" + n + ".wav"), Tone(channels, 1.0, -3, 44100, 0.5, 150));
  }
  struct Setting {
    const char* name;
    std::vector<std::string> args;
    bool keyed = false;  // with the key on the side chain
    // Texts are read by the VST 3 plug-in itself and by qvxhost for VST 2
    // (the middle of the values showing the text): values a few float steps
    // apart.
    double tolerance = 1e-6;
  };
  const std::vector<Setting> settings = {
      {"defaults", {}},
      {"normalized values in odd blocks",
       {"--set", "Threshold=0.35", "--set", "Ratio=0.8", "--set", "Attack=0.3", "--set", "Release=0.45", "--set",
        "Auto Gain=Off", "--set", "Output Gain=0.6", "--block", "100"}},
      {"texts",
       {"--set", "Threshold=-24dB", "--set", "Ratio=4:1", "--set", "Attack=5 ms", "--set", "Balance=L50%", "--set",
        "Mix=30:70"},
       false,
       1e-5},
      {"a program, then a value over it", {"--program", "Vocal", "--set", "Mix=0.7"}},
      {"keyed from the side chain",
       {"--program", "Full Reset", "--set", "Side Chain=On", "--set", "Threshold=0.4", "--set", "Ratio=0.75"},
       true},
  };
  for (const Layout& layout : kLayouts) {
    const std::string n = std::to_string(layout.channels);
    for (const Setting& setting : settings) {
      if (setting.keyed && !layout.sideChain) continue;
      const std::string what = std::string(layout.name) + ", " + setting.name;
      Audio outputs[2];
      std::string reports[2];
      for (int format = 0; format < 2; ++format) {
        const std::string plugin = format == 0 ? Library(layout.vst2) : kBundle + "/" + layout.name;
        std::vector<std::string> args = {"render", plugin, "-i", dir / ("main" + n + ".wav"), "-o", dir / "out.wav"};
        if (setting.keyed) args.insert(args.end(), {"--sidechain", dir / ("key" + n + ".wav")});
        args.insert(args.end(), setting.args.begin(), setting.args.end());
        const RunResult run = Qvxhost(dir, args);
        ASSERT_EQ(run.status, 0) << what << ": " << run.err;
        EXPECT_EQ(run.err, "") << what;
        outputs[format] = ReadAudioFile(dir / "out.wav");
        // The settings as the report's title shows them, blanks aside (the
        // units, as above).
        std::string& report = reports[format];
        report = run.out.substr(0, run.out.find('\n'));
        report = report.substr(std::min(report.find("), "), report.size()));
        report.erase(std::remove(report.begin(), report.end(), ' '), report.end());
      }
      EXPECT_EQ(reports[1], reports[0]) << what;
      ASSERT_EQ(outputs[1].Channels(), outputs[0].Channels()) << what;
      ASSERT_EQ(outputs[1].Frames(), outputs[0].Frames()) << what;
      const double difference = Difference(outputs[0], outputs[1]);
      EXPECT_LT(difference, setting.tolerance) << what;
      std::ostringstream shown;
      shown << difference;
      RecordProperty(what, shown.str());
    }
  }
}

// The static curve through a VST 3 class, and bench with it beside the VST
// 2 build, still and automated.
TEST(QvxhostVst3OurPlugins, PlotAndBenchTakeThemBesideTheVst2Builds) {
  TempDir dir;
  const std::string sc = kBundle + "/QVX-1 SC";
  RunResult run = Qvxhost(dir, {"plot", sc, "-o", dir / "curve.png", "--program", "Vocal", "--set", "Threshold=-30dB"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Slurp(dir / "curve.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_NE(run.out.find("QVX-1 SC (QVX-1.vst3/QVX-1 SC), program 3 \"Vocal\", Threshold=-30.0 dB (0.25)"),
            std::string::npos)
      << run.out;

  for (const bool automated : {false, true}) {
    std::vector<std::string> args = {"bench", Library("QVX1_SC"), sc,   "--seconds", "0.05", "--rounds",
                                     "3",     "--block",          "256"};
    if (automated) args.insert(args.end(), {"--automate", "Threshold"});
    run = Qvxhost(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("\n        QVX-1.vst3/QVX-1 SC          Threshold (0.950)\n") != std::string::npos,
              automated)
        << run.out;
    // The rows: block, name (with blanks), pins, ns per frame.
    std::istringstream lines(run.out);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
      int block;
      if (!(std::istringstream(line) >> block)) continue;
      const auto at = line.find(" 4>2 ");
      ASSERT_NE(at, std::string::npos) << line;
      double ns = 0;
      EXPECT_TRUE(std::istringstream(line.substr(at + 5)) >> ns) << line;
      EXPECT_GT(ns, 0) << line;
      std::string name = line.substr(8, at - 8);
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"QVX1_SC.so", "QVX-1.vst3/QVX-1 SC"})) << run.out;
  }
}

}  // namespace
