// qvxhost on LV2, run as a program: plug-ins named by URI or by bundle, names
// that are wrong and plug-ins it cannot run, what a probe plug-in
// (lv2_probe.cpp) saw of the host, a peer's ports, and our LV2 plug-ins
// rendering what our VST 2 plug-ins render.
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

// A bundle path followed by a plug-in URI names one plug-in of a bundle. This bundle holds three
// plug-ins, so the bundle alone is not enough to render.
const std::string kProbeBundle = QVX_LV2_PROBE_DIR "/qvx-probe.lv2";
const std::string kProbe = kProbeBundle + "/urn:qvx-test:probe";
// The bundle that holds the LV2 builds of our layouts, named below as kOurBundle + "/" + URI.
const std::string kOurBundle = QVX_LV2_BUNDLE_DIR;

// Gives the VST 2 build of a layout, for example "QVX1" becomes QVX_PLUGIN_DIR + "/QVX1.so".
std::string Library(const std::string& name) { return std::string(QVX_PLUGIN_DIR) + "/" + name + ".so"; }

// LV2_PATH for the runs in a scope.
class Lv2Path {
 public:
  // Overwrites any LV2_PATH already set. The destructor removes the variable instead of restoring
  // an earlier value, so runs after the scope see no LV2_PATH at all.
  explicit Lv2Path(const std::string& path) { setenv("LV2_PATH", path.c_str(), 1); }
  ~Lv2Path() { unsetenv("LV2_PATH"); }
};

// The probe's log for the runs in a scope: each parameter's symbol with the
// values it held, run by run (the lines of several instances joined), and
// what went wrong, if anything.
class ProbeLog {
 public:
  // QVX_PROBE_LOG tells the probe where to write its log. Like Lv2Path, the destructor unsets the
  // variable rather than restoring it.
  explicit ProbeLog(const TempDir& dir) : path_(dir / "probe.log") { setenv("QVX_PROBE_LOG", path_.c_str(), 1); }
  ~ProbeLog() { unsetenv("QVX_PROBE_LOG"); }

  // Each line is a symbol followed by numbers, which are appended under that symbol in file order.
  // A symbol that appears on several lines collects all of them: "level 0.3" twice gives {0.3,
  // 0.3}. Lines whose first word is "fault" are kept whole in faults_. Reading stops at a missing
  // file or at the end of the log.
  std::map<std::string, std::vector<float>> Read() const {
    std::map<std::string, std::vector<float>> held;
    std::istringstream lines(Slurp(path_));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string name;
      fields >> name;
      if (name == "fault") {
        faults_ += line + "\n";
        continue;
      }
      // Extraction stops at the first token that is not a number, so any trailing text on a line
      // is dropped.
      for (float v; fields >> v;) held[name].push_back(v);
    }
    return held;
  }
  // Read is const but appends to the mutable faults_, and Clear does not empty it. Faults
  // therefore reports every fault read since construction.
  const std::string& Faults() const { return faults_; }
  // Removes the file so the next Read sees only later runs. The result of std::remove is ignored,
  // so clearing a log that does not exist yet is harmless.
  void Clear() const { std::remove(path_.c_str()); }

 private:
  std::string path_;
  mutable std::string faults_;
};

// Everything after the first line.
std::string AfterFirstLine(const std::string& text) { return text.substr(std::min(text.find('\n'), text.size())); }

// The bundle run takes no LV2_PATH, and the URI run needs it. Only the text after the first line
// is compared, so the two outputs may differ only there. The normalized values in the listing
// follow from the ranges: Delay Time default 10 ms on a logarithmic 1 to 1000 range is
// log(10)/log(1000) = 0.333333, and Mode default 1 on 0 to 2 is 0.5.
TEST(QvxhostLv2Names, AUriOnLv2PathAndABundleWithTheUriNameTheSamePlugin) {
  TempDir dir;
  const RunResult byBundle = Qvxhost(dir, {"info", kProbe});
  // A successful info run writes nothing to standard error.
  ASSERT_EQ(byBundle.status, 0) << byBundle.err;
  EXPECT_EQ(byBundle.err, "");
  RunResult byUri;
  {
    const Lv2Path path(QVX_LV2_PROBE_DIR);
    // byUri is declared outside the block so it outlives the Lv2Path scope. The variable is set
    // only for this one run.
    byUri = Qvxhost(dir, {"info", "urn:qvx-test:probe"});
  }
  ASSERT_EQ(byUri.status, 0) << byUri.err;
  EXPECT_EQ(AfterFirstLine(byUri.out), AfterFirstLine(byBundle.out));

  // The pins by role, whatever their place among the ports; every other
  // port as what it is; the parameters with their ranges and units.
  for (const char* line : {
           "  2 audio inputs (1 side chain), 1 audio outputs, latency on port 7\n",
           "  in  0: port 1 \"in\" \"In\"\n",
           "  in  1: port 0 \"sc\" \"Side Chain\" side chain\n",
           "  out 0: port 2 \"out\" \"Out\"\n",
           "  port 8 \"events\" \"Events\": atom input (no events)\n",
           "  port 10 \"cv\" \"Modulation\": CV input (silence)\n",
           "    2 Delay Time       0.333333 10 ms      [port 5 \"time\"; 1 to 1000 ms; default 10; logarithmic]\n",
           "    3 Mode             0.5      Warm       [port 6 \"mode\"; 0 to 2; default 1; integer; enumeration; "
           "Clean = 0, Warm = 1, Hot = 2]\n",
       })
    EXPECT_NE(byBundle.out.find(line), std::string::npos) << line << "in:\n" << byBundle.out;
}

// Info on a bundle holding several plug-ins lists their URIs in sorted order and exits 0. Render
// on the same bundle refuses.
TEST(QvxhostLv2Names, ABundleOfSeveralPluginsIsListedByInfoAndNeedsAChoiceElsewhere) {
  TempDir dir;
  RunResult run = Qvxhost(dir, {"info", kProbeBundle});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("LV2 bundle of 3 plug-ins; name one as " + kProbeBundle +
                         "/URI:\n"
                         "  urn:qvx-test:needs-worker \"LV2 Probe That Needs A Worker\"\n"
                         "  urn:qvx-test:odd-port \"LV2 Probe With An Odd Port\"\n"
                         "  urn:qvx-test:probe \"LV2 Probe\"\n"),
            std::string::npos)
      << run.out;

  run = Qvxhost(dir, {"render", kProbeBundle, "-o", dir / "out.wav"});
  // Status 2, the same as the bad --set and --program values below, while plug-ins that cannot be
  // found or run give 1.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("holds 3 LV2 plug-ins; name one as " + kProbeBundle +
                         "/URI: urn:qvx-test:needs-worker, urn:qvx-test:odd-port, urn:qvx-test:probe"),
            std::string::npos)
      << run.err;
  // No in.wav was written in this test, so an empty listing also proves that the refused render
  // created no out.wav.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{});
}

// Every case must fail with exactly one line on standard error, starting with "qvxhost render: ",
// and must leave the directory as it was.
TEST(QvxhostLv2Errors, WrongNamesValuesAndPluginsItCannotRunFailWithOneLine) {
  TempDir dir;
  Write(dir / "in.wav", Tone(1, 0.2, -6));
  // A bundle whose manifest is no Turtle, a folder without a manifest, and a
  // copy of the probe's bundle whose plug-in description is no Turtle.
  std::filesystem::create_directories(dir / "garbage.lv2");
  // The temporary stream writes and closes at the end of the statement, so the file is complete
  // before any run.
  std::ofstream(dir / "garbage.lv2/manifest.ttl") << "this is < not Turtle\n";
  std::filesystem::create_directories(dir / "plain.lv2");
  std::filesystem::copy(kProbeBundle, dir / "broken.lv2");
  // Overwrites the copied plug-in description, while the copied manifest still names the probe.
  std::ofstream(dir / "broken.lv2/probe.ttl") << "<urn:qvx-test:probe> a ;;\n";
  // The snapshot is taken after all fixtures exist, so any output file a failing run leaves behind
  // shows up as a difference.
  const std::vector<std::string> files = dir.Files();

  // In the table, status 1 marks a plug-in that cannot be found or run, and status 2 marks a bad
  // --set or --program value.
  struct Case {
    std::string plugin;
    std::vector<std::string> args;  // after -i in.wav -o out.wav
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {dir / "missing.lv2", {}, 1, "missing.lv2: no such LV2 bundle"},
      {dir / "missing.lv2/urn:qvx-test:probe", {}, 1, "missing.lv2: no such LV2 bundle"},
      {dir / "garbage.lv2", {}, 1, "garbage.lv2: no LV2 plug-in in this bundle (error: "},
      {dir / "plain.lv2", {}, 1, "plain.lv2: not an LV2 bundle (it has no manifest.ttl)"},
      {dir / "broken.lv2/urn:qvx-test:probe", {}, 1, "urn:qvx-test:probe: the plug-in's description is broken"},
      {"urn:qvx-test:nothing", {}, 1, "urn:qvx-test:nothing: no LV2 plug-in of this URI on LV2_PATH ("},
      {kProbeBundle + "/urn:qvx-test:nothing",
       {},
       1,
       "the bundle has no plug-in of this URI; it has urn:qvx-test:needs-worker, urn:qvx-test:odd-port, "
       "urn:qvx-test:probe"},
      {kProbeBundle + "/urn:qvx-test:needs-worker",
       {},
       1,
       "urn:qvx-test:needs-worker: qvxhost cannot run this plug-in: it needs the feature "
       "http://lv2plug.in/ns/ext/worker#schedule, which qvxhost does not provide"},
      {kProbeBundle + "/urn:qvx-test:odd-port",
       {},
       1,
       "urn:qvx-test:odd-port: qvxhost cannot run this plug-in: port 2 (\"odd\") is of a kind it cannot connect"},
      {kProbe, {"--set", "Delay Time=5Hz"}, 2, "Delay Time=5Hz: the parameter is in \"ms\", not \"hz\""},
      {kProbe, {"--set", "time=2s"}, 2, "Delay Time=2s is out of range (1 to 1000 ms)"},
      {kProbe,
       {"--set", "Mode=Loud"},
       2,
       "Mode=Loud: not a number with a unit nor one of the parameter's names "
       "(\"Clean\", \"Warm\", \"Hot\")"},
      {kProbe, {"--set", "Level=1.5"}, 2, "out of range: a bare number is a normalized value"},
      {kProbe, {"--set", "Knee=1"}, 2, "unknown parameter \"Knee\"; the plug-in has: Level, Edge, Delay Time, Mode"},
      {kProbe, {"--program", "1"}, 2, "the plug-in has no programs"},
  };
  // Set for the whole loop, so the bare URI "urn:qvx-test:nothing" is looked up in the probe's
  // directory and is not found there.
  const Lv2Path path(QVX_LV2_PROBE_DIR);
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", c.plugin, "-i", dir / "in.wav", "-o", dir / "out.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = Qvxhost(dir, args);
    EXPECT_EQ(run.status, c.status) << c.plugin << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.plugin;
    ASSERT_FALSE(run.err.empty()) << c.plugin;
    // The only newline must be the last character. An error without a newline fails too, because
    // find then returns npos.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.plugin << ": not one line: " << run.err;
    // rfind with position 0 matches only at the start, so this is a starts-with test.
    EXPECT_EQ(run.err.rfind("qvxhost render: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.plugin << ": " << run.err;
    EXPECT_EQ(dir.Files(), files) << c.plugin;
  }

  // The probe will not start above 192 kHz.
  RunResult run = Qvxhost(dir, {"render", kProbe, "--rate", "384000", "-o", dir / "out.wav"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("urn:qvx-test:probe: the plug-in would not start at 384000 Hz"), std::string::npos) << run.err;
  // LV2 plug-ins have no editor command, and this is treated as a usage error with status 2.
  run = Qvxhost(dir, {"editor", kProbe, "--screenshot", dir / "shot.png"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("is an LV2 plug-in; the editor command opens VST 2 editors only"), std::string::npos)
      << run.err;
  EXPECT_EQ(dir.Files(), files);
}

// The probe gives out = Level * in + side chain, 16 frames late; it logs the
// numbers its ports held at every run and any port left unconnected, a run
// outside activate and deactivate, or a block longer than promised.
TEST(QvxhostLv2Render, ThePortsHoldTheSettingsAsNumbersAndTheAudioTakesItsRoles) {
  TempDir dir;
  const double rate = 48000;
  // 0.25 s at 48 kHz gives the 12000 frames counted below. The key is a quieter 300 Hz tone, so
  // the two signals can be told apart in the sum.
  Write(dir / "in.wav", Tone(1, 0.25, -6, rate, 0, 1000));
  Write(dir / "key.wav", Tone(1, 0.25, -12, rate, 0, 300));
  const Audio in = ReadAudioFile(dir / "in.wav"), key = ReadAudioFile(dir / "key.wav");
  struct Case {
    std::vector<std::string> settings;
    float level, edge, time, mode;  // as the probe's ports held them
  };
  // A bare number is a normalized value. On the logarithmic 1 to 1000 ms range, 0.5 gives 1 *
  // 1000^0.5 = 31.62 ms. Mode spans 0 to 2, so 0.2 scales to 0.4 and rounds to Clean (0), and 0.3
  // scales to 0.6 and rounds to Warm (1).
  const std::vector<Case> cases = {
      {{}, 0.3f, 1, 10, 1},                                           // the defaults
      {{"--set", "Level=0.25", "--set", "Edge=0"}, 0.25f, 0, 10, 1},  // straight
      {{"--set", "Delay Time=0.5"}, 0.3f, 1, 31.6227766f, 1},         // geometric: 1 ms * 1000^0.5
      {{"--set", "Delay Time=0.1s"}, 0.3f, 1, 100, 1},                // a number in another form of the unit
      {{"--set", "time=250 ms"}, 0.3f, 1, 250, 1},                    // by symbol
      {{"--set", "Mode=hot"}, 0.3f, 1, 10, 2},                        // a named value
      {{"--set", "Mode=0.2"}, 0.3f, 1, 10, 0},                        // the nearest named value
      {{"--set", "Mode=0.3"}, 0.3f, 1, 10, 1},
  };
  // A single log serves every case, and it is cleared before each run so Read sees only that run.
  const ProbeLog log(dir);
  for (const Case& c : cases) {
    log.Clear();
    std::vector<std::string> args = {
        "render", kProbe,          "-i",      dir / "in.wav", "--sidechain", dir / "key.wav",
        "-o",     dir / "out.wav", "--block", "100"};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    // Cases are labelled by their last argument, or by "defaults" when there are none.
    const std::string label = c.settings.empty() ? "defaults" : c.settings.back();
    const RunResult run = Qvxhost(dir, args);
    ASSERT_EQ(run.status, 0) << label << ": " << run.err;
    EXPECT_NE(run.out.find("LV2 Probe (urn:qvx-test:probe)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("blocks of 100 frames, latency 16 frames"), std::string::npos) << run.out;

    const auto held = log.Read();
    EXPECT_EQ(log.Faults(), "") << label;
    ASSERT_EQ(held.at("level").size(), 120u) << label;  // 12000 frames in blocks of 100
    const std::map<std::string, float> expected = {
        {"level", c.level}, {"edge", c.edge}, {"time", c.time}, {"mode", c.mode}};
    for (const auto& [symbol, value] : expected) {
      EXPECT_FLOAT_EQ(held.at(symbol).front(), value) << label << ": " << symbol;
      // Nothing is automated, so the first and the last block must have held the same value.
      EXPECT_EQ(held.at(symbol).front(), held.at(symbol).back()) << label << ": " << symbol;
    }

    const Audio out = ReadAudioFile(dir / "out.wav");
    ASSERT_EQ(out.Channels(), 1);
    // The output is as long as the input and still carries the delay. Frame j holds input frame j
    // - 16, so the last 16 input frames never reach the file.
    ASSERT_EQ(out.Frames(), in.Frames());
    double worst = 0;
    for (std::int64_t j = 0; j < out.Frames(); ++j) {
      // With the defaults, frame 20 should hold 0.3 * in[4] + key[4]. The first 16 frames are
      // expected to be silent.
      const double want = j < 16 ? 0 : c.level * in.channels[0][j - 16] + key.channels[0][j - 16];
      worst = std::max(worst, std::abs(out.channels[0][j] - want));
    }
    EXPECT_LT(worst, 1e-6) << label;
  }
}

// Whether every block held a value other than the block before it.
testing::AssertionResult MovesEveryBlock(const std::vector<float>& held) {
  // Compares each block with the one before it. A vector with zero or one entries passes.
  for (std::size_t k = 1; k < held.size(); ++k)
    if (held[k] == held[k - 1]) return testing::AssertionFailure() << "block " << k << " holds " << held[k] << " again";
  return testing::AssertionSuccess();
}

// The VST 2 probe and the LV2 probe side by side: both parameters of each
// range over 0..1, so the LV2 ports must hold exactly the normalized values
// the VST 2 probe is sent, block for block.
TEST(QvxhostLv2Bench, AutomationWritesTheSameNewValueBeforeEveryRunAsOnVst2) {
  // Both probes write to the same log: the VST 2 probe under its parameter names "Level" and
  // "Edge", and the LV2 probe under its port symbols.
  TempDir dir;
  const ProbeLog log(dir);
  const RunResult run =
      Qvxhost(dir, {"bench", QVX_AUTOMATION_PROBE_PATH, kProbe, "--automate", "Level", "--automate", "edge",
                    "--seconds", "0.05", "--rounds", "3", "--block", "64", "--block", "1000"});
  ASSERT_EQ(run.status, 0) << run.err;
  // These are the probe's defaults, 0.3 for Level and 0.95 for Edge, shown normalized.
  EXPECT_NE(run.out.find("urn:qvx-test:probe              Level (0.300), Edge (0.950)"), std::string::npos) << run.out;
  // 2>1 means two inputs (in and side chain) and one output, matching the pins that info lists in
  // the first test.
  EXPECT_NE(run.out.find("urn:qvx-test:probe                  2>1"), std::string::npos) << run.out;
  const auto held = log.Read();
  EXPECT_EQ(log.Faults(), "");
  for (const auto& [vst2, lv2] : {std::pair<const char*, const char*>{"Level", "level"}, {"Edge", "edge"}}) {
    ASSERT_GT(held.at(lv2).size(), 100u) << lv2;
    // Exact equality: both probes must see the same values in the same order, over every round and
    // both block sizes.
    EXPECT_EQ(held.at(lv2), held.at(vst2)) << lv2;
    EXPECT_TRUE(MovesEveryBlock(held.at(lv2))) << lv2;
  }
  // The unautomated Delay Time must stay at its 10 ms default in every block logged for Level.
  EXPECT_EQ(held.at("time"), std::vector<float>(held.at("level").size(), 10.0f)) << "not automated";
}

TEST(QvxhostLv2Info, APeerShowsItsPortsRangesUnitsAndPresets) {
  const std::string peer = "/usr/lib/lv2/ZamCompX2.lv2";
  if (!std::filesystem::exists(peer)) GTEST_SKIP() << peer << " is not installed (Debian's zam-plugins)";
  TempDir dir;
  RunResult run = Qvxhost(dir, {"info", peer});
  ASSERT_EQ(run.status, 0) << run.err;
  // Worked values: Attack 10 ms on a linear 0.1 to 100 range is (10 - 0.1) / 99.9 = 0.0990991, and
  // Ratio 4 on a logarithmic 1 to 20 range is ln 4 / ln 20 = 0.462756.
  for (const char* line : {
           "  LV2 plug-in \"ZamCompX2\", URI urn:zamaudio:ZamCompX2, maker \"Damien Zammit\", class Compressor\n",
           "  features required: http://lv2plug.in/ns/ext/options#options, http://lv2plug.in/ns/ext/urid#map;",
           "  3 audio inputs (1 side chain), 2 audio outputs, no latency\n",
           "  in  2: port 2 \"lv2_sidechain_in\" \"Sidechain Input\" side chain\n",
           "  9 parameters:\n",
           "    0 Attack           0.0990991 10 ms      [port 5 \"att\"; 0.1 to 100 ms; default 10]\n",
           "    3 Ratio            0.462756 4          [port 8 \"rat\"; 1 to 20; default 4; logarithmic]\n",
           "    8 Sidechain        0        Off        [port 13 \"sidechain\"; 0 to 1; default 0; toggled]\n",
           "   14 Gain Reduction   0 to 20 dB\n",
           "  3 programs (presets):\n    0 Zero\n    1 PoppySnare\n    2 VocalLeveller\n",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in:\n" << run.out;

  // And it runs, keyed from its side chain.
  Write(dir / "in.wav", Tone(2, 0.5, -20));
  Write(dir / "key.wav", Tone(1, 0.5, -3));
  // The plug-in is named by URI alone, and this test sets no LV2_PATH.
  run = Qvxhost(dir, {"render", "urn:zamaudio:ZamCompX2", "-i", dir / "in.wav", "--sidechain", dir / "key.wav", "-o",
                      dir / "out.wav", "--set", "Sidechain=On", "--set", "Threshold=-30dB", "--program", "Zero"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Each setting is echoed with its normalized value in brackets, after the program that was
  // loaded first.
  EXPECT_NE(run.out.find("ZamCompX2 (urn:zamaudio:ZamCompX2), program 0 \"Zero\", Sidechain=On (1), "
                         "Threshold=-30 dB (0.625)"),
            std::string::npos)
      << run.out;
}

// The largest difference between two renders, sample by sample.
double Difference(const Audio& a, const Audio& b) {
  // Walks only a's channels and frames, so b must be at least as large. The caller checks channel
  // and frame counts first.
  double worst = 0;
  for (int c = 0; c < a.Channels(); ++c)
    for (std::int64_t j = 0; j < a.Frames(); ++j)
      worst = std::max(worst, std::abs(double(a.channels[c][j]) - double(b.channels[c][j])));
  return worst;
}

// Our three layouts, each as VST 2 and as LV2, with the same command line:
// the outputs agree but for the dither noise, far below 1e-6.
TEST(QvxhostLv2OurPlugins, RenderWhatTheVst2BuildsRender) {
  TempDir dir;
  // A steady tone, and a key that is silent for the first half second.
  for (int channels : {1, 2}) {
    const std::string n = std::to_string(channels);
    // One input pair per channel count. The mono side-chain layout uses the one-channel files, and
    // the other layouts use the two-channel files.
    Write(dir / ("main" + n + ".wav"), Tone(channels, 1.0, -12, 44100, 0, 440));
    Write(dir / ("key" + n + ".wav"), Tone(channels, 1.0, -3, 44100, 0.5, 150));
  }
  struct Layout {
    const char* vst2;
    const char* uri;
    int channels;
    bool sideChain;
  };
  const Layout layouts[] = {{"QVX1", "urn:tolvane-audio:qvx-1", 2, false},
                            {"QVX1_SC", "urn:tolvane-audio:qvx-1-sc", 2, true},
                            {"QVX1_SCM", "urn:tolvane-audio:qvx-1-sc-mono", 1, true}};
  struct Setting {
    const char* name;
    std::vector<std::string> args;
    bool keyed;  // with the key on the side chain
  };
  const std::vector<Setting> settings = {
      {"defaults", {}, false},
      {"normalized values",
       {"--set", "Threshold=0.35", "--set", "Ratio=0.8", "--set", "Attack=0.3", "--set", "Release=0.45", "--set",
        "Auto Gain=Off", "--set", "Output Gain=0.6"},
       false},
      {"a program", {"--program", "Vocal", "--set", "Mix=0.7"}, false},
      {"keyed from the side chain",
       {"--program", "Full Reset", "--set", "Side Chain=On", "--set", "Threshold=0.4", "--set", "Ratio=0.75", "--set",
        "Attack=0.25", "--set", "Release=0.3"},
       true},
  };
  for (const Layout& layout : layouts) {
    const std::string n = std::to_string(layout.channels);
    for (const Setting& setting : settings) {
      // Keyed settings run only on layouts that have a side chain input.
      if (setting.keyed && !layout.sideChain) continue;
      const std::string what = std::string(layout.uri) + ", " + setting.name;
      // outputs[0] is the VST 2 render and outputs[1] is the LV2 render. Both runs write the same
      // out.wav, so each is read back before the next run overwrites it.
      Audio outputs[2];
      for (int format = 0; format < 2; ++format) {
        const std::string plugin = format == 0 ? Library(layout.vst2) : kOurBundle + "/" + layout.uri;
        std::vector<std::string> args = {"render", plugin, "-i", dir / ("main" + n + ".wav"), "-o", dir / "out.wav"};
        if (setting.keyed) args.insert(args.end(), {"--sidechain", dir / ("key" + n + ".wav")});
        args.insert(args.end(), setting.args.begin(), setting.args.end());
        const RunResult run = Qvxhost(dir, args);
        ASSERT_EQ(run.status, 0) << what << ": " << run.err;
        EXPECT_EQ(run.err, "") << what;
        outputs[format] = ReadAudioFile(dir / "out.wav");
      }
      ASSERT_EQ(outputs[1].Channels(), outputs[0].Channels()) << what;
      ASSERT_EQ(outputs[1].Frames(), outputs[0].Frames()) << what;
      const double difference = Difference(outputs[0], outputs[1]);
      // The two renders of a layout share one command line and differ only in the plug-in path.
      EXPECT_LT(difference, 1e-6) << what;
      std::ostringstream shown;
      shown << difference;
      // Records the measured difference in the test report, one property per layout and setting.
      RecordProperty(what, shown.str());
    }
  }
}

// The static curve and a bench run through our LV2 plug-in as through the
// VST 2 one.
TEST(QvxhostLv2OurPlugins, PlotAndBenchTakeThemBesideTheVst2Builds) {
  TempDir dir;
  const std::string sc = kOurBundle + "/urn:tolvane-audio:qvx-1-sc";
  RunResult run = Qvxhost(dir, {"plot", sc, "-o", dir / "curve.png", "--program", "Vocal"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The first eight bytes must be the PNG file signature, so the plot was written as a PNG image.
  EXPECT_EQ(Slurp(dir / "curve.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_NE(run.out.find("QVX-1 SC (urn:tolvane-audio:qvx-1-sc), program 3 \"Vocal\""), std::string::npos) << run.out;

  // One block size, so the table below should have one row for each of the two plug-ins.
  run = Qvxhost(dir, {"bench", Library("QVX1_SC"), sc, "--seconds", "0.05", "--rounds", "3", "--block", "256",
                      "--automate", "Threshold"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("urn:tolvane-audio:qvx-1-sc   Threshold (0.950)"), std::string::npos) << run.out;
  // Table rows are lines that parse as block size, name, pins and time. Headers and other lines
  // fail extraction and are skipped.
  std::istringstream lines(run.out);
  int rows = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int block;
    std::string name, pins;
    double ns;
    if (!(fields >> block >> name >> pins >> ns)) continue;
    ++rows;
    // 4>2 means four inputs (stereo main and stereo side chain) and two outputs, for both builds.
    EXPECT_EQ(pins, "4>2") << line;
    EXPECT_GT(ns, 0) << line;
  }
  EXPECT_EQ(rows, 2) << run.out;
}

}  // namespace
