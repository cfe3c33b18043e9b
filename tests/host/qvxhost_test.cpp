// qvxhost run as a program, on small generated files against the built
// plug-ins: renders change the level as the settings say, the side chain
// drives the gain, and bad input fails with one line, a non-zero status and
// no output file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "host/audio_file.h"
#include "host/levels.h"
#include "tests/host/run_qvxhost.h"
#include "tests/host/temp_dir.h"

namespace {

using namespace qvxhost;
using namespace qvx::test;

// Builds the path of a built VST 2 library from the QVX_PLUGIN_DIR folder, e.g. "QVX1" gives
// QVX_PLUGIN_DIR + "/QVX1.so".
std::string Plugin(const std::string& name) { return std::string(QVX_PLUGIN_DIR) + "/" + name + ".so"; }

// Peak level (RMS + 3.01 dB, as for a sine) over a stretch of a file.
double SineLevelDb(const Audio& a, double from, double to) {
  // Copies only frames from*rate up to to*rate of each channel, e.g. 0.5 to 1.0 s at 48000 Hz
  // keeps frames 24000 to 47999, and measures that copy alone.
  Audio part;
  part.rate = a.rate;
  for (const auto& c : a.channels)
    part.channels.emplace_back(c.begin() + static_cast<long>(from * a.rate),
                               c.begin() + static_cast<long>(to * a.rate));
  // 3.0103 dB is 10 log10(2): a sine's peak is its RMS times the square root of two, so a -6 dBFS
  // tone measures about -9.03 dB RMS and comes back as -6.
  return MeasureLevels(part).rmsDb + 3.0103;
}

// Gain of a 4:1 ratio with the plug-in's soft knee at threshold T for a
// sine at x dBFS: -(1 - 1/4) * 10 log10(1 + (x/T)^2).
double KneeGainDb(double x, double t) { return -0.75 * 10 * std::log10(1 + std::pow(10.0, (x - t) / 10)); }

TEST(QvxhostRender, ChangesTheLevelAsTheSettingsSay) {
  TempDir dir;
  // A stereo tone of one second peaking at -6 dBFS; each case's expected gain is measured against
  // this level.
  Write(dir / "in.wav", Tone(2, 1.0, -6));
  // Every case starts from the same program with Auto Gain off, so only the listed settings move
  // the level.
  const std::vector<std::string> base = {"--program", "Full Reset", "--set", "Auto Gain=Off"};
  struct Case {
    std::vector<std::string> settings;
    double gainDb;
  };
  // Mix=Dry, Power=Off and no settings expect no change; Input Gain alone moves the level by its
  // own amount.
  const std::vector<Case> cases = {
      {{}, 0.0},
      {{"--set", "Threshold=-30dB", "--set", "Ratio=4:1"}, KneeGainDb(-6, -30)},
      {{"--set", "Threshold=-30dB", "--set", "Ratio=4:1", "--set", "Output Gain=+6dB"}, KneeGainDb(-6, -30) + 6},
      {{"--set", "Threshold=-30dB", "--set", "Ratio=4:1", "--set", "Mix=Dry"}, 0.0},
      {{"--set", "Threshold=-30dB", "--set", "Ratio=4:1", "--set", "Power=Off"}, 0.0},
      {{"--set", "Input Gain=-10dB"}, -10.0},
  };
  for (const Case& c : cases) {
    // Each run writes over the same out.wav, so every case reads back only its own render.
    std::vector<std::string> args = {"render", Plugin("QVX1"), "-i", dir / "in.wav", "-o", dir / "out.wav"};
    args.insert(args.end(), base.begin(), base.end());
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    const RunResult run = Qvxhost(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio out = ReadAudioFile(dir / "out.wav");
    EXPECT_EQ(out.rate, 48000);
    EXPECT_EQ(out.Channels(), 2);
    EXPECT_EQ(out.Frames(), 48000);
    // The last argument, e.g. "Mix=Dry", names the failing case.
    const std::string label = c.settings.empty() ? "no settings" : c.settings.back();
    // Only 0.5 to 1.0 s is measured; adding 6 turns the output level into a gain, e.g. an output
    // at -24 dBFS gives -18 dB, within 0.3 dB.
    EXPECT_NEAR(SineLevelDb(out, 0.5, 1.0) + 6, c.gainDb, 0.3) << label;
    EXPECT_NE(run.out.find("input   peak   -6.0 dBFS"), std::string::npos) << run.out;
  }
}

TEST(QvxhostRender, TheSideChainDrivesTheGain) {
  TempDir dir;
  // The main input is steady at -20 dBFS; the side chain is silent for a
  // second, then loud at -3 dBFS.
  for (int channels : {1, 2}) {
    const std::string n = std::to_string(channels);
    Write(dir / ("main" + n + ".wav"), Tone(channels, 2.0, -20));
    // The fifth argument delays the tone by one second, so the key is silent up to 1.0 s.
    Write(dir / ("key" + n + ".wav"), Tone(channels, 2.0, -3, 48000, 1.0));
  }
  struct Case {
    const char* plugin;
    const char* sideChain;  // the Side Chain switch
    double firstDb, secondDb;
  };
  const Case cases[] = {
      // Keyed: no gain change while the key is silent, a deep one when it is loud.
      {"QVX1_SC", "On", 0.0, KneeGainDb(-3, -30)},
      {"QVX1_SCM", "On", 0.0, KneeGainDb(-3, -30)},
      // Not keyed: the main input sets the gain throughout.
      {"QVX1_SC", "Off", KneeGainDb(-20, -30), KneeGainDb(-20, -30)},
  };
  for (const Case& c : cases) {
    // The mono QVX1_SCM takes the one-channel files; QVX1_SC takes the stereo ones.
    const std::string n = std::string(c.plugin) == "QVX1_SCM" ? "1" : "2";
    const RunResult run = Qvxhost(
        dir, {"render", Plugin(c.plugin), "-i", dir / ("main" + n + ".wav"), "--sidechain", dir / ("key" + n + ".wav"),
              "-o", dir / "out.wav", "--program", "Full Reset", "--set", "Auto Gain=Off", "--set", "Threshold=-30dB",
              "--set", "Ratio=4:1", "--set", std::string("Side Chain=") + c.sideChain});
    ASSERT_EQ(run.status, 0) << run.err;
    // A clean run writes nothing at all to standard error.
    EXPECT_EQ(run.err, "");
    const Audio out = ReadAudioFile(dir / "out.wav");
    // 0.5 to 0.95 s lies wholly before the key starts at 1.0 s, and 1.5 to 2.0 s wholly after;
    // adding 20 turns the level into gain since the main input is at -20 dBFS.
    EXPECT_NEAR(SineLevelDb(out, 0.5, 0.95) + 20, c.firstDb, 0.3) << c.plugin << " side chain " << c.sideChain;
    EXPECT_NEAR(SineLevelDb(out, 1.5, 2.0) + 20, c.secondDb, 0.3) << c.plugin << " side chain " << c.sideChain;
  }
}

TEST(QvxhostRender, ASideChainOfAnotherLengthIsPaddedOrCut) {
  TempDir dir;
  Write(dir / "main.wav", Tone(2, 1.0, -20));
  // Keys of half and one and a half seconds against a one-second main input.
  Write(dir / "short.wav", Tone(2, 0.5, -3));
  Write(dir / "long.wav", Tone(2, 1.5, -3));
  for (const char* key : {"short.wav", "long.wav"}) {
    const RunResult run = Qvxhost(dir, {"render", Plugin("QVX1_SC"), "-i", dir / "main.wav", "--sidechain", dir / key,
                                        "-o", dir / "out.wav", "--set", "Side Chain=On"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A short key is padded and a long one cut, each with a message on standard error, yet the run
    // still succeeds.
    EXPECT_NE(run.err.find(key == std::string("short.wav") ? "padded with silence" : "cut to the input's length"),
              std::string::npos)
        << run.err;
    // Either way the output has the main input's 48000 frames.
    EXPECT_EQ(ReadAudioFile(dir / "out.wav").Frames(), 48000);
  }
}

TEST(QvxhostRender, TheBuiltInSignalWhenNoInputIsGiven) {
  TempDir dir;
  // With no -i the built-in signal is rendered, at the rate --rate asks for.
  const RunResult run = Qvxhost(dir, {"render", Plugin("QVX1_SCM"), "-o", dir / "out.flac", "--rate", "22050"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Audio out = ReadAudioFile(dir / "out.flac");
  EXPECT_EQ(out.rate, 22050);
  // One channel, as the mono QVX1_SCM has one main input.
  EXPECT_EQ(out.Channels(), 1);
  // Eight seconds: 8 * 22050 = 176400 frames.
  EXPECT_EQ(out.Frames(), 8 * 22050);
  EXPECT_NE(run.out.find("the built-in signal"), std::string::npos);
}

TEST(QvxhostErrors, BadInputFailsWithOneLineAndLeavesNoOutput) {
  TempDir dir;
  Write(dir / "in.wav", Tone(2, 0.2, -6));
  Write(dir / "in3.wav", Tone(3, 0.2, -6));
  Write(dir / "in44.wav", Tone(2, 0.2, -6, 44100));
  // A file named .wav that starts with "RIFF" but holds only text, for the unreadable-audio and
  // unloadable-plug-in cases.
  std::ofstream(dir / "text.wav") << "RIFF but not really\n";
  struct Case {
    std::vector<std::string> args;  // after "render PLUGIN"; -o out.wav is added unless the case has -o
    const char* plugin;
    int status;
    const char* says;
  };
  const std::string in = dir / "in.wav";
  // In these cases status 2 goes with wrong options, names or values, and status 1 with files that
  // cannot be read, loaded or created.
  const std::vector<Case> cases = {
      {{"-i", dir / "missing.wav"}, "QVX1", 1, "missing.wav: cannot read audio"},
      {{"-i", dir / "text.wav"}, "QVX1", 1, "text.wav: cannot read audio"},
      {{"-i", dir / "in3.wav"}, "QVX1", 1, "has 3 channels"},
      {{"-i", in}, "missing", 1, "no such file"},
      {{"-i", in}, "text", 1, "text.wav"},
      {{"-i", in}, "no-entry", 1, "no VST 2 entry point"},
      {{"-i", in}, "null-entry", 1, "returned no effect"},
      {{"-i", in, "--set", "Knee=2"}, "QVX1", 2, "unknown parameter \"Knee\""},
      {{"-i", in, "--program", "Loud"}, "QVX1", 2, "unknown program \"Loud\""},
      {{"-i", in, "--program", "25"}, "QVX1", 2, "program number"},
      {{"-i", in, "--set", "Threshold=-60dB"}, "QVX1", 2, "out of range"},
      {{"-i", in, "--set", "Threshold=2"}, "QVX1", 2, "out of range"},
      {{"-i", in, "--set", "Threshold"}, "QVX1", 2, "NAME=VALUE"},
      {{"-i", in, "--sidechain", in}, "QVX1", 1, "no side-chain input"},
      {{"-i", in, "--sidechain", dir / "in44.wav"}, "QVX1_SC", 1, "must have the input's rate"},
      {{"-i", in, "--block", "0"}, "QVX1", 2, "--block"},
      {{"-i", in, "--rate", "48000"}, "QVX1", 2, "--rate is for the built-in signal"},
      {{"-i", in, "-o", dir / "out.mp3"}, "QVX1", 2, "unknown output type"},
      {{"-i", in, "-o", dir / "nowhere/out.wav"}, "QVX1", 1, "cannot create the output file"},
      {{"-i", in, "--volume", "11"}, "QVX1", 2, "unknown option --volume"},
  };
  for (const Case& c : cases) {
    std::string plugin = Plugin(c.plugin);
    // The names "missing", "text", "no-entry" and "null-entry" stand for paths that are not
    // working plug-ins, swapped in below.
    if (std::string(c.plugin) == "missing") plugin = dir / "missing.so";
    if (std::string(c.plugin) == "text") plugin = dir / "text.wav";
    if (std::string(c.plugin) == "no-entry") plugin = QVX_NO_ENTRY_PATH;
    if (std::string(c.plugin) == "null-entry") plugin = QVX_NULL_ENTRY_PATH;
    std::vector<std::string> args = {"render", plugin};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The "-o" cases give their own output path; all others get out.wav added.
    if (std::find(c.args.begin(), c.args.end(), "-o") == c.args.end()) {
      args.push_back("-o");
      args.push_back(dir / "out.wav");
    }
    // The case's last argument labels its failures.
    const std::string what = c.args.back();
    const RunResult run = Qvxhost(dir, args);
    EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
    EXPECT_EQ(run.out, "") << what;
    ASSERT_FALSE(run.err.empty()) << what;
    // The only newline must be the last character, so the message is exactly one line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << what << ": not one line: " << run.err;
    // Every message starts with the command it came from.
    EXPECT_EQ(run.err.rfind("qvxhost render: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << what << ": " << run.err;
    // After each failing case the folder holds just the four inputs: no output file, whole or
    // partial, was left behind.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"in.wav", "in3.wav", "in44.wav", "text.wav"})) << what;
  }
}

TEST(QvxhostPlot, DrawsAPictureOrFailsCleanly) {
  TempDir dir;
  Write(dir / "in.wav", Tone(2, 1.0, -10));
  RunResult run =
      Qvxhost(dir, {"plot", Plugin("QVX1_SC"), "-i", dir / "in.wav", "-o", dir / "curve.png", "--program", "Vocal"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string png = Slurp(dir / "curve.png");
  // The first eight bytes must be the PNG file signature.
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_GT(png.size(), 20000u);
  // Plotting writes the picture and nothing else into the folder.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"curve.png", "in.wav"}));

  run = Qvxhost(dir, {"plot", Plugin("QVX1_SC"), "-i", dir / "in.wav", "-o", dir / "curve.jpg"});
  // A name other than .png is a usage error, status 2, and no file is written; the earlier
  // curve.png stays.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("name it .png"), std::string::npos) << run.err;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"curve.png", "in.wav"}));
}

TEST(QvxhostBench, TimesPluginsOfDifferentShapesSideBySide) {
  TempDir dir;
  // Two plug-ins at two block sizes, so four rows of results.
  const RunResult run = Qvxhost(dir, {"bench", Plugin("QVX1_SC"), Plugin("QVX1_SCM"), "--seconds", "0.05", "--rounds",
                                      "3", "--block", "64", "--block", "1000"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int block;
    std::string name, pins;
    double ns, realTime, ratio;
    // Lines that do not parse as block, name, pins and three numbers, such as headings, are
    // skipped.
    if (!(fields >> block >> name >> pins >> ns >> realTime >> ratio)) continue;
    ++rows;
    EXPECT_TRUE(block == 64 || block == 1000) << line;
    EXPECT_GT(ns, 0) << line;
    // realTime is times faster than real time at 48000 Hz: e.g. 20 ns per frame gives 1e9 / 48000
    // / 20 ≈ 1041.7, within 1% plus one.
    EXPECT_NEAR(realTime, 1e9 / 48000 / ns, 0.01 * realTime + 1) << line;
    if (name == "QVX1_SC.so") {
      EXPECT_EQ(ratio, 1.0) << line;
    }
    // QVX1_SC has four inputs (two main, two side chain) and two outputs; the mono QVX1_SCM has
    // two and one.
    EXPECT_EQ(pins, name == "QVX1_SC.so" ? "4>2" : "2>1") << line;
  }
  EXPECT_EQ(rows, 4) << run.out;
}

TEST(QvxhostBench, SetsParametersWherePluginsHaveThemAndRejectsNamesNoneHas) {
  TempDir dir;
  const std::vector<std::string> quick = {"--seconds", "0.02", "--rounds", "1", "--block", "256"};
  auto args = [&](std::vector<std::string> first) {
    first.insert(first.end(), quick.begin(), quick.end());
    return first;
  };
  RunResult run = Qvxhost(dir, args({"bench", Plugin("QVX1_SC"), "--set", "PDE=Off", "--set", "Input Filter=Off"}));
  ASSERT_EQ(run.status, 0) << run.err;
  // When the one plug-in has both parameters, no note is printed.
  EXPECT_EQ(run.err.find("note:"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("QVX1_SC.so"), std::string::npos) << run.out;

  run = Qvxhost(dir, args({"bench", Plugin("QVX1_SC"), "--set", "Warmth=0.5"}));
  EXPECT_EQ(run.status, 2);
  // A parameter no plug-in has is a usage error, status 2.
  EXPECT_NE(run.err.find("none of the plug-ins has this parameter"), std::string::npos) << run.err;

  run = Qvxhost(dir, args({"bench", Plugin("QVX1_SC"), "--set", "Threshold=+40dB"}));
  // A value out of range fails in bench as it does in render.
  EXPECT_EQ(run.status, 2) << run.out;
}

// Whether every block held a value other than the block before it (the
// first block: other than `start`), inside [low, high].
testing::AssertionResult MovesEveryBlockWithin(const std::vector<float>& held, float start, double low, double high) {
  // Fails at the first block holding the same value as the one before, or a value outside the
  // bounds, e.g. start 0.3 and held {0.31, 0.31} fails at block 1; an empty list passes.
  float last = start;
  for (std::size_t k = 0; k < held.size(); ++k) {
    if (held[k] == last) return testing::AssertionFailure() << "block " << k << " holds " << last << " again";
    if (held[k] < low || held[k] > high)
      return testing::AssertionFailure() << "block " << k << " holds " << held[k] << ", outside " << low << " to "
                                         << high;
    last = held[k];
  }
  return testing::AssertionSuccess();
}

// Two probes, which log the values they held at every block, beside one of
// ours, which has neither of their parameters (and they not its Threshold).
TEST(QvxhostBench, AutomationSendsEveryPluginTheSameNewValueBeforeEveryBlock) {
  TempDir dir;
  const std::string log = dir / "probe.log";
  // The probes take their log path from this variable; it is removed after the run so later tests
  // write no log.
  setenv("QVX_PROBE_LOG", log.c_str(), 1);
  const RunResult run = Qvxhost(dir, {"bench", QVX_AUTOMATION_PROBE_PATH, QVX_AUTOMATION_PROBE_PATH, Plugin("QVX1_SC"),
                                      "--automate", "Level", "--automate", "edge", "--automate", "Threshold",
                                      "--seconds", "0.05", "--rounds", "3", "--block", "64", "--block", "1000"});
  unsetenv("QVX_PROBE_LOG");
  ASSERT_EQ(run.status, 0) << run.err;
  // A plug-in lacking an automated parameter gets a note and keeps running, rather than failing
  // the run.
  EXPECT_NE(run.err.find("note: QVX1_SC.so keeps it still: unknown parameter \"Level\""), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("QVX1_SC.so                      Threshold"), std::string::npos) << run.out;

  // Level starts at 0.3, Edge at the end of its range.
  struct Lane {
    const char* name;
    float start;
    double low, high;
  };
  // The bounds allow automation to stray 0.05 from Level's start and 0.1 below Edge's.
  const Lane lanes[] = {{"Level", 0.3f, 0.25, 0.35}, {"Edge", 1.0f, 0.9, 1.0}};
  std::istringstream lines(Slurp(log));
  std::vector<std::vector<float>> held;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    const Lane& lane = lanes[held.size() % 2];
    EXPECT_EQ(name, lane.name);
    held.emplace_back();
    for (float v; fields >> v;) held.back().push_back(v);
    // Over 100 blocks per parameter across the rounds and both block sizes.
    EXPECT_GT(held.back().size(), 100u);
    EXPECT_TRUE(MovesEveryBlockWithin(held.back(), lane.start, lane.low, lane.high)) << lane.name;
  }
  ASSERT_EQ(held.size(), 4u);  // two parameters of each probe
  // Both probes were sent exactly the same sequence for each parameter.
  EXPECT_EQ(held[0], held[2]);
  EXPECT_EQ(held[1], held[3]);
}

TEST(QvxhostBench, AutomateRejectsANameNoneHasAndAParameterNamedTwice) {
  TempDir dir;
  RunResult run = Qvxhost(dir, {"bench", Plugin("QVX1_SC"), "--automate", "Warmth", "--rounds", "1"});
  EXPECT_EQ(run.status, 2);
  // The message names the option and its value.
  EXPECT_NE(run.err.find("--automate Warmth: none of the plug-ins has this parameter"), std::string::npos) << run.err;

  // "4" names the parameter Threshold already took, which the run rejects as automated twice.
  run = Qvxhost(dir, {"bench", Plugin("QVX1_SC"), "--automate", "Threshold", "--automate", "4", "--rounds", "1"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("automated already"), std::string::npos) << run.err;
}

// The version is the project's (CMake's project()), the one every artifact carries.
TEST(QvxhostVersion, PrintsTheProjectVersion) {
  TempDir dir;
  const RunResult run = Qvxhost(dir, {"--version"});
  EXPECT_EQ(run.status, 0);
  // The printed version must match the build's QVX_VERSION exactly, with a single newline.
  EXPECT_EQ(run.out, std::string("qvxhost ") + QVX_VERSION + "\n");
  EXPECT_EQ(run.err, "");
}

TEST(QvxhostInfo, ABareFileNameIsTheFileInTheCurrentFolder) {
  TempDir dir;
  // The last argument runs qvxhost from the plug-in folder, so a bare file name resolves there.
  const RunResult run = Qvxhost(dir, {"info", "QVX1_SCM.so"}, QVX_PLUGIN_DIR);
  ASSERT_EQ(run.status, 0) << run.err;
  // The info output shows the plug-in's four-character unique ID and its Side Chain parameter.
  EXPECT_NE(run.out.find("unique ID \"w9Mr\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Side Chain"), std::string::npos);
}

}  // namespace
