// The shared pieces of qvxhost, linked directly: command-line options, the
// built-in signal, audio files and atomic output, level measurement and the
// laying of channels onto pins.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <vector>

#include "core/parameters.h"
#include "host/atomic_file.h"
#include "host/audio_file.h"
#include "host/errors.h"
#include "host/levels.h"
#include "host/options.h"
#include "host/plain_range.h"
#include "host/processor.h"
#include "host/settings.h"
#include "host/signal.h"
#include "host/vst2_plugin.h"
#include "tests/host/temp_dir.h"

namespace {

using namespace qvxhost;
using qvx::test::TempDir;

// Puts a command word in front so the list reads like a real argv. The char pointers point into
// `args`, which lives for the whole call. The specs give `output` the short letter `o`, and the
// tests below rely on `set` being repeatable and on `quiet` taking no value.
Options Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "render");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return Options(static_cast<int>(argv.size()), argv.data(),
                 {{"output", 'o'}, {"set", 0, true, true}, {"block"}, {"quiet", 0, false}});
}

// This covers a short option with its value as the next word, both the spaced and the `=` form of
// a repeated option, and a bare negative number staying positional. After `--`, even option-like
// words are positional.
TEST(Options, ReadsEveryForm) {
  const Options o = Parse({"plug.so", "-o", "a.wav", "--set", "A=1", "--set=B=-2dB", "--block=64", "--quiet", "-20",
                           "--", "--not-an-option"});
  EXPECT_EQ(o.Get("output"), "a.wav");
  EXPECT_EQ(o.All("set"), (std::vector<std::string>{"A=1", "B=-2dB"}));
  EXPECT_EQ(o.Get("block"), "64");
  EXPECT_TRUE(o.Has("quiet"));
  EXPECT_FALSE(o.Get("missing"));
  EXPECT_EQ(o.Positional(), (std::vector<std::string>{"plug.so", "-20", "--not-an-option"}));
}

TEST(Options, RejectsBadCommandLines) {
  const std::vector<std::vector<std::string>> bad = {
      {"--colour", "red"},        // unknown
      {"-x"},                     // unknown letter
      {"-o"},                     // value missing
      {"-o", "a", "--output=b"},  // given twice
      {"--quiet=yes"},            // a flag takes no value
  };
  for (const auto& args : bad) EXPECT_THROW(Parse(args), UsageError) << args[0];
}

// If the German locale is not installed, setlocale returns null and nothing changes, so the locale
// is reset only when it was actually switched.
TEST(Options, NumbersAreWholeAndInRangeWhateverTheLocale) {
  // A decimal-comma locale must not change how numbers are read.
  const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_DOUBLE_EQ(ParseReal("0.5", "x", 0, 1), 0.5);
  EXPECT_THROW(ParseReal("0,5", "x", 0, 1), UsageError);
  if (previous) std::setlocale(LC_NUMERIC, "C");
  // The range is 1 to 65536, so "0" and "70000" fail on range. The other rejected texts fail on
  // form: empty, trailing letters, a fraction or a sign.
  EXPECT_EQ(ParseInteger("256", "--block", 1, 65536), 256);
  for (const char* text : {"", "12x", "0", "70000", "1.5", "-3"})
    EXPECT_THROW(ParseInteger(text, "--block", 1, 65536), UsageError) << text;
  EXPECT_THROW(ParseReal("inf", "--rate", 1, 1e6), UsageError);
  // The length counts the sign and the digit of "+6", so the unit "dB" starts at offset 2.
  const auto number = ParseLeadingNumber("+6dB");
  ASSERT_TRUE(number);
  EXPECT_EQ(number->value, 6);
  EXPECT_EQ(number->length, 2u);
}

TEST(Settings, SplitAtTheFirstEqualsSign) {
  // Blanks around the name and the value are trimmed, and only the first '=' splits. An empty name
  // or an empty or blank value is refused.
  const ParameterSetting s = ParseSetting(" S.C. Low-cut = 1kHz ");
  EXPECT_EQ(s.name, "S.C. Low-cut");
  EXPECT_EQ(s.value, "1kHz");
  EXPECT_EQ(ParseSetting("Mix=a=b").value, "a=b");
  for (const char* bad : {"Threshold", "=0.5", "Threshold=", "Threshold= "})
    EXPECT_THROW(ParseSetting(bad), UsageError) << bad;
}

TEST(DefaultSignal, EightSecondsWithLoudAndQuietPassages) {
  for (double rate : {44100.0, 48000.0}) {
    const Audio a = MakeDefaultSignal(rate);
    ASSERT_EQ(a.Channels(), 2);
    EXPECT_EQ(a.Frames(), static_cast<std::int64_t>(8 * rate));
    EXPECT_NEAR(MeasureLevels(a).peakDb, -1.0, 0.01);
    // Slices frames from*rate up to to*rate of every channel; at 48000 Hz, passage(2, 4) is frames
    // 96000 to 191999.
    auto passage = [&](double from, double to) {
      Audio part;
      part.rate = rate;
      for (const auto& c : a.channels)
        part.channels.emplace_back(c.begin() + static_cast<long>(from * rate),
                                   c.begin() + static_cast<long>(to * rate));
      return MeasureLevels(part);
    };
    // The quiet passage sits well below the loud ones; the drums passage has
    // sharp transients (a high peak-to-RMS ratio).
    EXPECT_GT(passage(0, 2).rmsDb - passage(2, 4).rmsDb, 18);
    EXPECT_GT(passage(4, 6).rmsDb - passage(2, 4).rmsDb, 18);
    EXPECT_GT(passage(4, 6).peakDb - passage(4, 6).rmsDb, 12);
  }
  // Two calls give identical samples, so the signal depends on nothing but the rate.
  EXPECT_EQ(MakeDefaultSignal(44100).channels, MakeDefaultSignal(44100).channels);
}

Audio Ramp(int channels, int frames, double rate) {
  Audio a;
  a.rate = rate;
  for (int c = 0; c < channels; ++c) {
    a.channels.emplace_back(frames);
    for (int j = 0; j < frames; ++j) a.channels[c][j] = static_cast<float>((j % 200 - 100) / 101.0 * (c ? -0.5 : 1.0));
  }
  return a;
}

TEST(AudioFiles, WriteAndReadBack) {
  TempDir dir;
  struct Case {
    const char* name;
    double tolerance;  // float formats keep every value
  };
  // WAV and AIFF must return every sample exactly, FLAC within 2^-23. The upper-case AIFF
  // extension checks that case does not matter.
  for (const Case& c : {Case{"a.wav", 0.0}, Case{"b.AIFF", 0.0}, Case{"c.flac", 1.0 / (1 << 23)}}) {
    const Audio written = Ramp(3, 1000, 48000);
    {
      AtomicFile out(dir / c.name);
      WriteAudioFile(out, written);
      out.Commit();
    }
    const Audio read = ReadAudioFile(dir / c.name);
    EXPECT_EQ(read.rate, 48000);
    ASSERT_EQ(read.Channels(), 3) << c.name;
    ASSERT_EQ(read.Frames(), 1000) << c.name;
    for (int ch = 0; ch < 3; ++ch)
      for (int j = 0; j < 1000; ++j) ASSERT_NEAR(read.channels[ch][j], written.channels[ch][j], c.tolerance) << c.name;
  }
  // An unknown extension and a name with no extension are both refused.
  EXPECT_THROW(FormatForPath(dir / "x.mp3"), UsageError);
  EXPECT_THROW(FormatForPath(dir / "wav"), UsageError);
}

TEST(AudioFiles, ReadingFailsWithTheFileAndTheReason) {
  TempDir dir;
  std::ofstream(dir / "text.wav") << "this is not audio\n";
  {
    AtomicFile empty(dir / "empty.wav");
    Audio none;
    none.rate = 44100;
    // Two channels of zero frames: the file is written but holds no audio, which reading must
    // refuse.
    none.channels.assign(2, {});
    WriteAudioFile(empty, none);
    empty.Commit();
  }
  // A missing file, a text file and an empty one must each throw with the full path in the
  // message.
  for (const char* name : {"missing.wav", "text.wav", "empty.wav"}) {
    try {
      ReadAudioFile(dir / name);
      ADD_FAILURE() << name << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(dir / name), std::string::npos) << e.what();
    }
  }
}

TEST(AtomicFile, TheNameAppearsOnlyOnCommit) {
  TempDir dir;
  std::ofstream(dir / "keep.wav") << "old";
  {
    AtomicFile out(dir / "keep.wav");
    ASSERT_EQ(write(out.Fd(), "new", 3), 3);
    EXPECT_EQ(dir.Files().size(), 2u);  // the old file and the temporary one
  }                                     // dropped without commit
  // Dropped without Commit, the temporary file is gone and the old contents remain.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"keep.wav"});
  std::string text;
  std::getline(std::ifstream(dir / "keep.wav"), text);
  EXPECT_EQ(text, "old");
  {
    AtomicFile out(dir / "keep.wav");
    ASSERT_EQ(write(out.Fd(), "new", 3), 3);
    out.Commit();
  }
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"keep.wav"});
  std::getline(std::ifstream(dir / "keep.wav"), text);
  EXPECT_EQ(text, "new");
  // The constructor already fails when the folder does not exist.
  EXPECT_THROW(AtomicFile(dir / "no-such-folder/out.wav"), std::runtime_error);
  // A folder in the way: the rename fails and nothing is left behind.
  std::filesystem::create_directory(dir / "taken");
  std::filesystem::create_directory(dir / "taken/x");
  // The target is a folder that is not empty, so renaming onto it fails. The listing afterwards
  // shows that no temporary file was left.
  AtomicFile blocked(dir / "taken");
  EXPECT_THROW(blocked.Commit(), std::runtime_error);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"keep.wav", "taken"}));
}

TEST(Levels, PeakRmsAndSilence) {
  Audio sine;
  sine.rate = 48000;
  sine.channels.assign(2, std::vector<float>(48000));
  // A 1 kHz sine over one second peaks at 0 dB, and its RMS is 1/√2, that is 20·log10(0.7071) =
  // -3.0103 dB.
  for (int j = 0; j < 48000; ++j) sine.channels[0][j] = sine.channels[1][j] = std::sin(2 * M_PI * 1000 * j / 48000.0);
  const Levels full = MeasureLevels(sine);
  EXPECT_NEAR(full.peakDb, 0, 0.001);
  EXPECT_NEAR(full.rmsDb, -3.0103, 0.001);
  Audio silent = sine;
  for (auto& c : silent.channels) std::fill(c.begin(), c.end(), 0.0f);
  // All-zero audio reports kSilenceDb rather than minus infinity.
  EXPECT_EQ(MeasureLevels(silent).peakDb, kSilenceDb);
  EXPECT_EQ(MeasureLevels(silent).rmsDb, kSilenceDb);
  // Samples that are not numbers are counted, not measured.
  silent.channels[1][7] = NAN;
  silent.channels[0][9] = INFINITY;
  silent.channels[0][10] = 0.5f;
  const Levels broken = MeasureLevels(silent);
  EXPECT_EQ(broken.nonFinite, 2);
  EXPECT_NEAR(broken.peakDb, -6.0206, 1e-3);
}

TEST(Levels, EnvelopesLineUpAndCompareAboveTheFloor) {
  // 1 s of silence then 1 s at half scale (-6.02 dB), on one channel.
  Audio a;
  a.rate = 1000;
  a.channels.assign(1, std::vector<float>(2000, 0.0f));
  std::fill(a.channels[0].begin() + 1000, a.channels[0].end(), 0.5f);
  // Windows of 100 frames start every 50 frames: (2000 - 100) / 50 + 1 = 39 windows.
  const auto env = LevelEnvelope(a, 100, 50);
  ASSERT_EQ(env.size(), 39u);  // windows starting at 0, 50, ..., 1900
  // Window 18 covers frames 900 to 999, all silent.
  EXPECT_EQ(env[18], kSilenceDb);
  EXPECT_NEAR(env[19], 10 * std::log10(0.125), 1e-9);  // half the window at 0.5
  // Window 20 starts at frame 1000 and lies wholly at 0.5.
  EXPECT_NEAR(env[20], -6.0206, 1e-3);
  // The same signal 30 frames late, lined up again by skipping them.
  Audio late = a;
  late.channels[0].insert(late.channels[0].begin(), 30, 0.0f);
  // The last argument skips 30 leading frames, leaving the same 2000 frames and so the same 39
  // windows.
  EXPECT_EQ(LevelEnvelope(late, 100, 50, 30), env);

  const std::vector<double> in = {-80, -20, -20, -10}, out = {-70, -26, -20, -4};
  // Each entry is out minus in where the input is above the -60 dB floor: -80 gives NaN, then -6,
  // 0 and +6.
  const auto gain = GainChange(in, out, -60);
  EXPECT_TRUE(std::isnan(gain[0]));
  EXPECT_EQ(gain[1], -6);
  // At 0.01 s per entry, the lowest change (index 1) is at 0.01 s and the highest (index 3) at
  // 0.03 s.
  const GainSummary s = SummarizeGain(gain, 0.01);
  EXPECT_TRUE(s.measured);
  EXPECT_EQ(s.lowestDb, -6);
  EXPECT_DOUBLE_EQ(s.lowestAtSeconds, 0.01);
  EXPECT_EQ(s.highestDb, 6);
  EXPECT_DOUBLE_EQ(s.highestAtSeconds, 0.03);
  // With every entry below the floor, nothing counts as measured.
  EXPECT_FALSE(SummarizeGain(GainChange({-90}, {-90}, -60), 0.01).measured);
}

TEST(Pins, SideChainPinsAreTheInputsBeyondTheOutputs) {
  struct Case {
    int inputs, outputs, main, sideChain;
  };
  for (const Case& c :
       {Case{2, 2, 2, 0}, Case{4, 2, 2, 2}, Case{2, 1, 1, 1}, Case{3, 2, 2, 1}, Case{1, 2, 1, 0}, Case{0, 2, 0, 0}}) {
    // Value-initialised, so only the two pin counts differ from zero.
    vst2::AEffect e{};
    e.numInputs = c.inputs;
    e.numOutputs = c.outputs;
    const PinLayout pins = PinLayoutOf(e);
    EXPECT_EQ(pins.main, c.main) << c.inputs << ">" << c.outputs;
    EXPECT_EQ(pins.sideChain, c.sideChain) << c.inputs << ">" << c.outputs;
  }
}

TEST(Pins, ChannelsAreCopiedAveragedOrRefused) {
  const Audio stereo = Ramp(2, 10, 44100);
  const Audio mono = Ramp(1, 10, 44100);
  // An equal count is copied and mono is duplicated. Stereo into one channel is averaged, and
  // three channels into two is refused.
  EXPECT_EQ(FitChannels(stereo, 2, "x"), stereo.channels);
  EXPECT_EQ(FitChannels(mono, 2, "x"), (std::vector<std::vector<float>>{mono.channels[0], mono.channels[0]}));
  const auto down = FitChannels(stereo, 1, "x");
  ASSERT_EQ(down.size(), 1u);
  for (int j = 0; j < 10; ++j) EXPECT_FLOAT_EQ(down[0][j], 0.5f * (stereo.channels[0][j] + stereo.channels[1][j]));
  EXPECT_THROW(FitChannels(Ramp(3, 10, 44100), 2, "x"), std::runtime_error);
}

// A parameter carried as a plain number (an LV2 control port): where a
// normalized value lands, and that a number comes back from its normalized
// value.
TEST(PlainRange, NormalizedValuesLandOnThePortsRangeAndNumbersComeBack) {
  // Only the bounds and the logarithmic flag are set; every other field keeps its default.
  auto range = [](float min, float max, bool logarithmic = false) {
    PlainRange r;
    r.min = min;
    r.max = max;
    r.logarithmic = logarithmic;
    return r;
  };
  PlainRange whole = range(0, 10), toggled = range(0, 1), named = range(0, 4), ratio = range(1, 100, true);
  whole.integer = true;
  toggled.toggled = true;
  named.enumeration = true;
  named.labels = {{0, "a"}, {1, "b"}, {4, "c"}};
  // The "ours" case below depends on this index to get its 1 / (1 - v) mapping.
  ratio.coreIndex = qvx::param::Ratio;
  struct Case {
    const char* what;
    PlainRange range;
    float normalized, plain;
  };
  // Worked values: -40 + 40·0.25 = -30 and 1000^0.5 = 31.62, mirrored below zero. Across zero the
  // mapping stays straight: -10 + 20·0.75 = 5. Whole numbers: 3.3 becomes 3. Named: 0.6·4 = 2.4,
  // whose nearest label among 0, 1 and 4 is 1. Ratio: 1/(1 - 0.75) = 4. NaN gives the minimum.
  const Case cases[] = {
      {"straight", range(-40, 0), 0.25f, -30},
      {"geometric", range(1, 1000, true), 0.5f, 31.6227766f},
      {"geometric below zero", range(-1000, -1, true), 0.5f, -31.6227766f},
      {"logarithmic across zero: straight", range(-10, 10, true), 0.75f, 5},
      {"whole numbers", whole, 0.33f, 3},
      {"a switch", toggled, 0.6f, 1},
      {"the nearest named value", named, 0.6f, 1},
      {"ours: the ratio 1 / (1 - v)", ratio, 0.75f, 4},
      {"not a number: the bottom", range(2, 8), NAN, 2},
  };
  for (const Case& c : cases) {
    // The tolerance scales with the value's size but never drops below 1e-5. The second check
    // requires that normalizing a plain value and mapping it back returns the same number.
    EXPECT_NEAR(PlainOf(c.range, c.normalized), c.plain, 1e-5 * std::max(1.0f, std::abs(c.plain))) << c.what;
    EXPECT_NEAR(PlainOf(c.range, NormalizedOf(c.range, c.plain)), c.plain, 1e-5 * std::max(1.0f, std::abs(c.plain)))
        << c.what;
  }
}

}  // namespace
