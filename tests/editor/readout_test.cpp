// The editor's read-out texts and meter heights.
#include "editor/readout.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>

#include "editor/panel_layout.h"
#include "plugin/params.h"

namespace {

using namespace qvx;
using namespace qvx::editor;

// Pins ReadoutText, the text a read-out shows for a parameter's 0..1 value, against a table, and
// repeats the meter-height cases. The table fixes several mappings. Threshold runs linearly from
// -40.0 at 0 to 0.00 at 1, so 0.75 reads -10.0. Input Gain runs from -20.0 to +20, so 0.6 reads
// 4.00. The Ratio cases fit 1/(1−v): 0.25 reads 1.33, 0.9 reads 10, and 0.995 already reads oo.
struct TextCase {
  int param;
  float value;
  const char* text;
};

class ReadoutTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadoutTexts, MatchesTheEditorsFormat) {
  const TextCase& c = GetParam();
  EXPECT_EQ(ReadoutText(c.param, c.value), c.text) << "parameter " << c.param << " at " << c.value;
}

// Balance reads its distance from the middle in percent, rounded. So 0.497 is 0.6 % left and reads
// L1, while 0.498 is 0.4 % and reads 0. Mix reads its two percentages, rounded, so 0.003 still
// reads 100:0, and only the exact ends read Dry and Comp.
INSTANTIATE_TEST_SUITE_P(Table, ReadoutTexts,
                         ::testing::Values(TextCase{parThreshold, 1.0f, "0.00"}, TextCase{parThreshold, 0.0f, "-40.0"},
                                           TextCase{parThreshold, 0.75f, "-10.0"},
                                           TextCase{parInputGain, 0.0f, "-20.0"}, TextCase{parInputGain, 0.5f, "0.00"},
                                           TextCase{parInputGain, 0.6f, "4.00"}, TextCase{parRelease, 0.5f, "224"},
                                           TextCase{parRelease, 1.0f, "10000"}, TextCase{parAttack, 0.0f, "0.10"},
                                           TextCase{parAttack, 1.0f, "1000"}, TextCase{parAttack, 0.2f, "0.63"},
                                           TextCase{parSCLowCut, 1.0f, "20000"}, TextCase{parSCHiCut, 0.0f, "20.0"},
                                           TextCase{parOutputGain, 0.0f, "-40.0"}, TextCase{parRatio, 0.5f, "2"},
                                           TextCase{parRatio, 1.0f, "oo"}, TextCase{parRatio, 0.995f, "oo"},
                                           TextCase{parRatio, 0.0f, "1"}, TextCase{parRatio, 0.25f, "1.33"},
                                           TextCase{parRatio, 0.9f, "10"}, TextCase{parBalance, 0.25f, "L50"},
                                           TextCase{parBalance, 0.75f, "R50"}, TextCase{parBalance, 0.5f, "0"},
                                           TextCase{parBalance, 0.498f, "0"}, TextCase{parBalance, 0.497f, "L1"},
                                           TextCase{parBalance, 0.0f, "L100"}, TextCase{parMix, 1.0f, "Comp."},
                                           TextCase{parMix, 0.0f, "Dry"}, TextCase{parMix, 0.3f, "70:30"},
                                           TextCase{parMix, 0.003f, "100:0"}, TextCase{parMix, 0.9996f, "0:100"},
                                           TextCase{parPower, 1.0f, ""}, TextCase{parReserved, 0.5f, ""}));

// Every other parameter with a read-out is stepped through 1001 values, 0 to 1 in thousandths, and
// must give one to five characters.
TEST(Readout, OnlyBalanceAndMixEverExceedFiveCharacters) {
  for (int param = 0; param < kNumParams; ++param) {
    if (!HasReadout(param) || param == parBalance || param == parMix) continue;
    for (int k = 0; k <= 1000; ++k) {
      const std::string text = ReadoutText(param, k / 1000.0f);
      EXPECT_LE(text.size(), 5u) << "parameter " << param << " at " << k / 1000.0f << ": " << text;
      EXPECT_FALSE(text.empty());
    }
  }
}

TEST(Readout, IgnoresTheProcessLocale) {
  // The formatting never consults the C locale; a decimal-comma locale, where
  // installed, leaves the point in place.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The name is copied at once, because a later setlocale call may overwrite the string this one
  // returned.
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    // With CI set in the environment, a missing locale fails the test instead of skipping it.
    if (std::getenv("CI")) FAIL() << "de_DE.UTF-8 is not installed";
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  EXPECT_EQ(ReadoutText(parThreshold, 0.75f), "-10.0");
  EXPECT_EQ(ReadoutText(parRatio, 0.25f), "1.33");
  // EXPECT failures do not stop the test, so this restore always runs once the locale was changed.
  std::setlocale(LC_ALL, saved.c_str());
}

struct MeterCase {
  float level;
  int pixelsPerDb;
  int height;
};

TEST(Meter, HeightFollowsTheLevelInDecibels) {
  const MeterCase cases[] = {
      {1.0f, 3, 0},  {0.5f, 3, 18},    {1e-20f, 3, 170},  {0.0f, 3, 170},    {2.0f, 3, 0},
      {0.1f, 3, 60}, {0.001f, 3, 170}, {0.0015f, 3, 169}, {0.0016f, 3, 168}, {0.5f, 9, 54},
      {1.0f, 9, 0},  {1.5f, 9, 0},     {0.1f, 9, 170},    {0.9f, 9, 8},
  };
  for (const MeterCase& c : cases)
    EXPECT_EQ(MeterHeightFor(c.level, c.pixelsPerDb), c.height) << c.level << " at " << c.pixelsPerDb << " px/dB";
}

// Infinity counts as above full scale and gives 0, while NaN and negative levels give the full
// kMeterHeight.
TEST(Meter, OddLevelsStayInRange) {
  EXPECT_EQ(MeterHeightFor(std::numeric_limits<float>::infinity(), 3), 0);
  EXPECT_EQ(MeterHeightFor(std::numeric_limits<float>::quiet_NaN(), 9), kMeterHeight);
  EXPECT_EQ(MeterHeightFor(-1.0f, 3), kMeterHeight);
}

}  // namespace
