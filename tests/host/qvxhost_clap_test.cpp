// qvxhost on CLAP, run as a program: modules named with and without a
// plug-in's id, names and modules that are wrong, what a probe module
// (clap_probe.cpp) saw of the host, and our CLAP plug-ins rendering what our
// VST 2 plug-ins render, in plot and bench beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/programs.h"
#include "host/audio_file.h"
#include "tests/host/run_qvxhost.h"
#include "tests/host/temp_dir.h"

namespace {

using namespace qvxhost;
using namespace qvx::test;

const std::string kModule = QVX_CLAP_MODULE;
const std::string kProbe = QVX_CLAP_PROBE;
const std::string kProbeLabel = "qvx-probe.clap/qvx-test.probe";

std::string Library(const std::string& name) { return std::string(QVX_PLUGIN_DIR) + "/" + name + ".so"; }

// Our three plug-ins: the CLAP id, the VST 2 library of the same layout.
struct Layout {
  const char* id;
  const char* name;
  const char* vst2;
  int channels;
  bool sideChain;
};
constexpr Layout kLayouts[] = {{"audio.tolvane.qvx-1", "QVX-1", "QVX1", 2, false},
                               {"audio.tolvane.qvx-1-sc", "QVX-1 SC", "QVX1_SC", 2, true},
                               {"audio.tolvane.qvx-1-sc-mono", "QVX-1 SC Mono", "QVX1_SCM", 1, true}};

// An environment variable for the runs in a scope.
class Environment {
 public:
  Environment(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
  ~Environment() { unsetenv(name_); }

 private:
  const char* name_;
};

// The probe's log: each record's name with its numbers (the lines of
// several instances joined), the paths the entry was initialised with, and
// the faults.
struct ProbeLog {
  std::map<std::string, std::vector<double>> records;
  std::vector<std::string> inits;
  std::string faults;

  explicit ProbeLog(const std::string& path) {
    std::istringstream lines(Slurp(path));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("init ", 0) == 0) {
        inits.push_back(line.substr(5));
        continue;
      }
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
};

// Everything after the first line.
std::string AfterFirstLine(const std::string& text) { return text.substr(std::min(text.find('\n'), text.size())); }

// The lines of `text` that start with `start`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(start, 0) == 0) found.push_back(line);
  return found;
}

TEST(QvxhostClapNames, InfoListsTheModulesPluginsAndAnIdChoosesOne) {
  TempDir dir;
  RunResult run = Qvxhost(dir, {"info", kModule});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string list = kModule + "\n  CLAP module of 3 plug-ins (CLAP 1.2.2); name one as " + kModule + "/ID:\n";
  for (const Layout& layout : kLayouts)
    list += std::string("  ") + layout.id + " \"" + layout.name + "\", vendor \"Tolvane Audio\", version " +
            QVX_VERSION + ", features audio-effect, compressor, " + (layout.channels == 2 ? "stereo" : "mono") + "\n";
  EXPECT_EQ(run.out, list);

  // Each id: its plug-in, its ports by role, and the parameters with the
  // texts the VST 2 build shows (the columns up to the properties).
  const std::map<std::string, std::string> pins = {
      {"QVX1", "  2 audio inputs (0 side chain), 2 audio outputs, latency 0 frames at 44100 Hz\n"},
      {"QVX1_SC",
       "  4 audio inputs (2 side chain), 2 audio outputs, latency 0 frames at 44100 Hz\n"
       "  in  0: id 0 \"Input\", 2 channels stereo, main, pins 0-1\n"
       "  in  1: id 1 \"Side Chain\", 2 channels stereo, pins 2-3\n"},
      {"QVX1_SCM",
       "  2 audio inputs (1 side chain), 1 audio outputs, latency 0 frames at 44100 Hz\n"
       "  in  0: id 0 \"Input\", 1 channel mono, main, pin 0\n"
       "  in  1: id 1 \"Side Chain\", 1 channel mono, pin 1\n"}};
  for (const Layout& layout : kLayouts) {
    run = Qvxhost(dir, {"info", kModule + "/" + layout.id});
    ASSERT_EQ(run.status, 0) << layout.id << ": " << run.err;
    EXPECT_NE(run.out.find(std::string("  CLAP plug-in \"") + layout.name + "\", id " + layout.id +
                           ", vendor \"Tolvane Audio\", version " + QVX_VERSION + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(pins.at(layout.vst2)), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    0 Power            1        On         [id 0; \"Input\"; 0 to 1; default 1; stepped, "
                           "automatable]\n"),
              std::string::npos)
        << run.out;
    const RunResult vst2 = Qvxhost(dir, {"info", Library(layout.vst2)});
    ASSERT_EQ(vst2.status, 0) << vst2.err;
    std::vector<std::string> clapLines, vst2Lines;
    for (const std::string& line : LinesStartingWith(run.out, "   ")) clapLines.push_back(line.substr(0, 43));
    for (const std::string& line : LinesStartingWith(vst2.out, "   ")) vst2Lines.push_back(line.substr(0, 43));
    vst2Lines.resize(std::min<std::size_t>(vst2Lines.size(), 20));  // the programs follow
    // The 20 parameters as in VST 2, then the programs as one more.
    ASSERT_EQ(clapLines.size(), 21u) << run.out;
    EXPECT_EQ(clapLines.back(), "   20 Program          0        Full Reset ") << run.out;
    clapLines.pop_back();
    EXPECT_EQ(clapLines, vst2Lines) << layout.id;
  }

  // A bare module name is the file in the current folder.
  const std::filesystem::path module(kModule);
  run = Qvxhost(dir, {"info", module.filename().string() + "/audio.tolvane.qvx-1-sc"}, module.parent_path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  CLAP plug-in \"QVX-1 SC\""), std::string::npos) << run.out;

  // A module of one plug-in needs no id; its main input is found by its
  // flag, wherever it is among the ports.
  run = Qvxhost(dir, {"info", kProbe});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* line : {
           "  CLAP plug-in \"CLAP Probe\", id qvx-test.probe, vendor \"QVX Tests\", version 0.1\n",
           "  extensions: clap.audio-ports, clap.params, clap.latency\n",
           "  2 audio inputs (1 side chain), 1 audio outputs, latency 16 frames at 44100 Hz\n",
           "  in  0: id 10 \"Side Chain\", 1 channel mono, pin 1\n",
           "  in  1: id 11 \"In\", 1 channel mono, main, pin 0\n",
           "    1 Delay Time       0.00900901 10 ms      [id 7; \"Probe\"; 1 to 1000; default 10; automatable]\n",
           "    2 Mode             0.5      Warm       [id 42; \"Probe\"; 0 to 2; default 1; stepped, automatable]\n",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in:\n" << run.out;
  const RunResult withId = Qvxhost(dir, {"info", kProbe + "/qvx-test.probe"});
  ASSERT_EQ(withId.status, 0) << withId.err;
  EXPECT_EQ(AfterFirstLine(withId.out), AfterFirstLine(run.out));
}

TEST(QvxhostClapErrors, WrongNamesModulesAndPluginsFailWithOneLine) {
  TempDir dir;
  Write(dir / "in.wav", Tone(1, 0.2, -6));
  std::ofstream(dir / "garbage.clap") << "this is no library\n";
  std::filesystem::copy_file(QVX_NO_ENTRY_PATH, dir / "no-entry.clap");
  const std::vector<std::string> files = dir.Files();

  struct Case {
    std::string plugin;
    std::string fail;               // QVX_PROBE_FAIL
    std::vector<std::string> args;  // after -i in.wav -o out.wav
    int status;
    std::string says;
  };
  const std::string ids = "audio.tolvane.qvx-1, audio.tolvane.qvx-1-sc, audio.tolvane.qvx-1-sc-mono";
  const std::vector<Case> cases = {
      {dir / "missing.clap", "", {}, 1, "missing.clap: no such file"},
      {dir / "missing.clap/qvx-test.probe", "", {}, 1, "missing.clap: no such file"},
      {dir / "garbage.clap", "", {}, 1, "garbage.clap: cannot load ("},
      {dir / "no-entry.clap", "", {}, 1, "no-entry.clap: not a CLAP module (no clap_entry)"},
      {kModule + "/audio.tolvane.nothing",
       "",
       {},
       1,
       "QVX-1.clap: the module has no plug-in of the id \"audio.tolvane.nothing\"; it has " + ids},
      {kModule, "", {}, 2, "QVX-1.clap holds 3 CLAP plug-ins; name one as " + kModule + "/ID: " + ids},
      {kProbe, "entry", {}, 1, "qvx-probe.clap: the module's init failed"},
      {kProbe, "plugin", {}, 1, kProbeLabel + ": the plug-in's init failed"},
      {kProbe, "activate", {}, 1, kProbeLabel + ": the plug-in would not start at 48000 Hz"},
      {kProbe, "process", {}, 1, kProbeLabel + ": the plug-in failed to process a block"},
      {kProbe, "", {"--set", "Mode=Loud"}, 2, "Mode=Loud: not a value Mode shows"},
      {kProbe, "", {"--set", "Level=1.5"}, 2, "out of range: a bare number is a normalized value"},
      {kModule + "/audio.tolvane.qvx-1-sc",
       "",
       {"--program", "Vocal"},
       2,
       "the plug-in has no programs; qvxhost reads no presets of CLAP plug-ins: give a program's values with --set"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", c.plugin, "-i", dir / "in.wav", "-o", dir / "out.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string what = c.plugin + (c.fail.empty() ? "" : " failing at " + c.fail);
    RunResult run;
    {
      const Environment fail("QVX_PROBE_FAIL", c.fail);
      run = Qvxhost(dir, args);
    }
    EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
    ASSERT_FALSE(run.err.empty()) << what;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << what << ": not one line: " << run.err;
    EXPECT_EQ(run.err.rfind("qvxhost render: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << what << ": " << run.err;
    EXPECT_EQ(dir.Files(), files) << what;
  }

  const RunResult run = Qvxhost(dir, {"editor", kProbe, "--screenshot", dir / "shot.png"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("is a CLAP plug-in; the editor command opens VST 2 editors only"), std::string::npos)
      << run.err;
  EXPECT_EQ(dir.Files(), files);
}

// The probe gives out = Level * in + side chain, 16 frames late, and logs
// what it held at every block and any rule the host broke.
TEST(QvxhostClapProbe, TheHostDrivesThePluginAsTheInterfaceSays) {
  TempDir dir;
  const double rate = 48000;
  Write(dir / "in.wav", Tone(1, 0.25, -6, rate, 0, 1000));
  Write(dir / "key.wav", Tone(1, 0.25, -12, rate, 0, 300));
  const Audio in = ReadAudioFile(dir / "in.wav"), key = ReadAudioFile(dir / "key.wav");
  struct Case {
    std::vector<std::string> settings;
    double level, time, mode;  // as the probe held them
  };
  const std::vector<Case> cases = {
      {{}, 0.3, 10, 1},                                                   // the defaults
      {{"--set", "Level=0.25", "--set", "Mode=0.2"}, 0.25, 10, 0},        // normalized: stepped values rounded
      {{"--set", "Delay Time=0.5", "--set", "Mode=0.3"}, 0.3, 500.5, 1},  // 1 + 0.5 * (1000 - 1)
      {{"--set", "Delay Time=250 ms"}, 0.3, 250, 1},                      // read by the plug-in's text_to_value
      {{"--set", "Mode=hot"}, 0.3, 10, 2},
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
    EXPECT_NE(run.out.find("CLAP Probe (" + kProbeLabel + ")"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("blocks of 100 frames, latency 16 frames"), std::string::npos) << run.out;
    // Warnings through the host's log reach standard error, notes do not.
    EXPECT_NE(run.err.find("qvxhost: " + kProbeLabel + " says (warning): the probe warns\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("the probe notes"), std::string::npos) << run.err;

    const ProbeLog held(logPath);
    EXPECT_EQ(held.faults, "") << label;
    EXPECT_EQ(held.inits, std::vector<std::string>{kProbe}) << label;
    EXPECT_EQ(held.records.at("activate"), (std::vector<double>{rate, 1, 100})) << label;
    // The settings reach the plug-in through one flush before it starts.
    const std::size_t settings = c.settings.size() / 2;
    EXPECT_EQ(held.records.at("flush"), settings ? std::vector<double>{double(settings)} : std::vector<double>{})
        << label;
    EXPECT_EQ(held.records.at("callbacks"), std::vector<double>{1}) << label;
    ASSERT_EQ(held.records.at("level").size(), 120u) << label;  // 12000 frames in blocks of 100
    const std::map<std::string, double> expected = {{"level", c.level}, {"time", c.time}, {"mode", c.mode}};
    for (const auto& [symbol, value] : expected) {
      const std::vector<double>& values = held.records.at(symbol);
      EXPECT_FLOAT_EQ(values.front(), value) << label << ": " << symbol;
      EXPECT_EQ(std::count(values.begin(), values.end(), values.front()), long(values.size()))
          << label << ": " << symbol;
    }

    const Audio out = ReadAudioFile(dir / "out.wav");
    ASSERT_EQ(out.Channels(), 1);
    ASSERT_EQ(out.Frames(), in.Frames());
    double worst = 0;
    for (std::int64_t j = 0; j < out.Frames(); ++j) {
      const double want = j < 16 ? 0 : c.level * in.channels[0][j - 16] + key.channels[0][j - 16];
      worst = std::max(worst, std::abs(out.channels[0][j] - want));
    }
    EXPECT_LT(worst, 1e-6) << label;
  }
}

// Whether every block held a value other than the block before it.
testing::AssertionResult MovesEveryBlock(const std::vector<double>& held) {
  for (std::size_t k = 1; k < held.size(); ++k)
    if (held[k] == held[k - 1]) return testing::AssertionFailure() << "block " << k << " holds " << held[k] << " again";
  return testing::AssertionSuccess();
}

// The VST 2 probe and two instances of the CLAP probe side by side: Level
// ranges over 0..1 in both, so each CLAP probe must hold in every block
// exactly the value the VST 2 probe is given before it, as an event at the
// block's first frame; the module is initialised once for both.
TEST(QvxhostClapProbe, BenchAutomationSendsTheSameNewValueAtTheStartOfEveryBlockAsOnVst2) {
  TempDir dir;
  const std::string logPath = dir / "probe.log";
  RunResult run;
  {
    const Environment log("QVX_PROBE_LOG", logPath);
    run = Qvxhost(dir, {"bench", QVX_AUTOMATION_PROBE_PATH, kProbe, kProbe, "--automate", "Level", "--seconds", "0.05",
                        "--rounds", "3", "--block", "64", "--block", "1000"});
  }
  ASSERT_EQ(run.status, 0) << run.err;
  // Both instances headed by what they have automated.
  const auto header = LinesStartingWith(run.out, "        " + kProbeLabel + " ");
  ASSERT_EQ(header.size(), 2u) << run.out;
  EXPECT_TRUE(header[0].ends_with(" Level (0.300)")) << run.out;
  const ProbeLog held(logPath);
  EXPECT_EQ(held.faults, "");
  EXPECT_EQ(held.inits.size(), 1u);
  std::vector<double> vst2Twice = held.records.at("Level");
  ASSERT_GT(vst2Twice.size(), 100u);
  vst2Twice.insert(vst2Twice.end(), vst2Twice.begin(), vst2Twice.end());
  const std::vector<double>& level = held.records.at("level");
  EXPECT_EQ(level, vst2Twice);
  EXPECT_TRUE(MovesEveryBlock(std::vector<double>(level.begin(), level.begin() + long(level.size() / 2))));
  EXPECT_EQ(held.records.at("time"), std::vector<double>(level.size(), 10.0)) << "not automated";
  // Activated anew for each block size; nothing needed a flush.
  const std::vector<double> activations = {48000, 1, 64, 48000, 1, 1000};
  std::vector<double> twice = activations;
  twice.insert(twice.end(), activations.begin(), activations.end());
  EXPECT_EQ(held.records.at("activate"), twice);
  EXPECT_EQ(held.records.at("flush"), std::vector<double>{});
}

// The largest difference between two renders, sample by sample.
double Difference(const Audio& a, const Audio& b) {
  double worst = 0;
  for (int c = 0; c < a.Channels(); ++c)
    for (std::int64_t j = 0; j < a.Frames(); ++j)
      worst = std::max(worst, std::abs(double(a.channels[c][j]) - double(b.channels[c][j])));
  return worst;
}

// The factory program's values, by parameter index, as --set arguments.
std::vector<std::string> ProgramValues(const char* name) {
  for (const qvx::FactoryProgram& program : qvx::kFactoryPrograms) {
    if (std::string(program.name) != name) continue;
    std::vector<std::string> args;
    for (int i = 0; i < qvx::kNumParams; ++i) {
      char value[32];
      std::snprintf(value, sizeof(value), "%d=%.9g", i, program.values[i]);
      args.insert(args.end(), {"--set", value});
    }
    return args;
  }
  ADD_FAILURE() << "no factory program " << name;
  return {};
}

// Our three plug-ins, each as VST 2 and as CLAP, with the same settings:
// the outputs agree but for the dither noise, far below 1e-6.
TEST(QvxhostClapOurPlugins, RenderWhatTheVst2BuildsRender) {
  TempDir dir;
  // A steady tone, and a key that is silent for the first half second.
  for (int channels : {1, 2}) {
    const std::string n = std::to_string(channels);
    Write(dir / ("main" + n + ".wav"), Tone(channels, 1.0, -12, 44100, 0, 440));
    Write(dir / ("key" + n + ".wav"), Tone(channels, 1.0, -3, 44100, 0.5, 150));
  }
  struct Setting {
    const char* name;
    std::vector<std::string> vst2, clap;  // the same values for each
    bool keyed;                           // with the key on the side chain
  };
  const std::vector<std::string> normalized = {"--set", "Threshold=0.35", "--set", "Ratio=0.8",
                                               "--set", "Attack=0.3",     "--set", "Release=0.45",
                                               "--set", "Auto Gain=Off",  "--set", "Output Gain=0.6"};
  std::vector<std::string> vocal = ProgramValues("Vocal");
  vocal.insert(vocal.end(), {"--set", "Mix=0.7"});
  const std::vector<std::string> keyed = {"--set",      "Side Chain=On", "--set",       "Threshold=0.4", "--set",
                                          "Ratio=0.75", "--set",         "Attack=0.25", "--set",         "Release=0.3"};
  std::vector<std::string> keyedVst2 = {"--program", "Full Reset"};
  keyedVst2.insert(keyedVst2.end(), keyed.begin(), keyed.end());
  const std::vector<Setting> settings = {
      {"defaults", {}, {}, false},
      {"normalized values", normalized, normalized, false},
      {"a program, given by its values", {"--program", "Vocal", "--set", "Mix=0.7"}, vocal, false},
      {"keyed from the side chain", keyedVst2, keyed, true},
  };
  for (const Layout& layout : kLayouts) {
    const std::string n = std::to_string(layout.channels);
    for (const Setting& setting : settings) {
      if (setting.keyed && !layout.sideChain) continue;
      const std::string what = std::string(layout.id) + ", " + setting.name;
      Audio outputs[2];
      for (int format = 0; format < 2; ++format) {
        const std::string plugin = format == 0 ? Library(layout.vst2) : kModule + "/" + layout.id;
        std::vector<std::string> args = {"render", plugin, "-i", dir / ("main" + n + ".wav"), "-o", dir / "out.wav"};
        if (setting.keyed) args.insert(args.end(), {"--sidechain", dir / ("key" + n + ".wav")});
        const auto& values = format == 0 ? setting.vst2 : setting.clap;
        args.insert(args.end(), values.begin(), values.end());
        const RunResult run = Qvxhost(dir, args);
        ASSERT_EQ(run.status, 0) << what << ": " << run.err;
        EXPECT_EQ(run.err, "") << what;
        outputs[format] = ReadAudioFile(dir / "out.wav");
      }
      ASSERT_EQ(outputs[1].Channels(), outputs[0].Channels()) << what;
      ASSERT_EQ(outputs[1].Frames(), outputs[0].Frames()) << what;
      const double difference = Difference(outputs[0], outputs[1]);
      EXPECT_LT(difference, 1e-6) << what;
      std::ostringstream shown;
      shown << difference;
      RecordProperty(what, shown.str());
    }
  }
}

// The static curve through our CLAP plug-in, and bench with it beside the
// VST 2 build, still and automated.
TEST(QvxhostClapOurPlugins, PlotAndBenchTakeThemBesideTheVst2Builds) {
  TempDir dir;
  const std::string sc = kModule + "/audio.tolvane.qvx-1-sc";
  RunResult run = Qvxhost(dir, {"plot", sc, "-o", dir / "curve.png", "--set", "Threshold=-30dB"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Slurp(dir / "curve.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_NE(run.out.find("QVX-1 SC (QVX-1.clap/audio.tolvane.qvx-1-sc), Threshold=-30.0 dB (0.25)"), std::string::npos)
      << run.out;

  for (const bool automated : {false, true}) {
    std::vector<std::string> args = {"bench", Library("QVX1_SC"), sc,   "--seconds", "0.05", "--rounds",
                                     "3",     "--block",          "256"};
    if (automated) args.insert(args.end(), {"--automate", "Threshold"});
    run = Qvxhost(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("QVX-1.clap/audio.tolvane.qvx-1-sc Threshold (0.950)") != std::string::npos, automated)
        << run.out;
    std::istringstream lines(run.out);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      int block;
      std::string name, pins;
      double ns;
      if (!(fields >> block >> name >> pins >> ns)) continue;
      names.push_back(name);
      EXPECT_EQ(pins, "4>2") << line;
      EXPECT_GT(ns, 0) << line;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"QVX1_SC.so", "QVX-1.clap/audio.tolvane.qvx-1-sc"})) << run.out;
  }
}

}  // namespace
