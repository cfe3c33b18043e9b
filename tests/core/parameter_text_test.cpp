// The texts of parameter values, byte for byte, and back from a text to the
// value; the mapping to engine units.
#include "core/parameter_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <string>

#include "core/parameters.h"
#include "core/rounding.h"

namespace {

using namespace qvx;

// The buffer is filled with '#' first, so no zero byte is there unless the formatter writes one,
// and the length check measures only what it wrote; eight spare bytes sit past the kDisplayTextMax
// limit.
std::string Display(int index, float v) {
  char text[kDisplayTextMax + 8];
  std::memset(text, '#', sizeof(text));
  FormatParameterDisplay(index, v, text);
  EXPECT_LE(std::strlen(text), kDisplayTextMax);
  return text;
}

// A parameter index, a normalized value from 0 to 1, and the exact text expected for it.
struct DisplayCase {
  int index;
  float v;
  const char* text;
};

// Shared by the exact-text test and the locale test, so both check the same bytes; the cases sit
// at the edges 0 and 1, at the switch threshold 0.5, and where rounding picks between two texts.
const DisplayCase kDisplayCases[] = {
    {param::Power, 0, "Off"},
    {param::Power, 1, "On"},
    {param::PhaseInv, 0.5f, "On"},  // the switch threshold is inclusive
    {param::PhaseInv, 0.49999997f, "Off"},
    {param::Reserved, 0, "Off"},
    {param::InputGain, 0.5f, "0.00 dB"},
    {param::InputGain, 0, "-20.0 dB"},
    {param::InputGain, 1, "20.0 dB"},
    {param::InputGain, 0.2501f, "-10.0 dB"},  // -9.996: six characters at two decimals, cut to five
    {param::Balance, 0.5f, "0 %"},
    {param::Balance, 0, "L100 %"},
    {param::Balance, 0.25f, "L50 %"},
    {param::Balance, 1, "R100 %"},
    {param::Balance, 0.498f, "0 %"},   // -0.4 rounds to 0
    {param::Balance, 0.4975f, "0 %"},  // just above -0.5
    {param::Balance, 0.51f, "R2 %"},
    {param::Threshold, 1, "0.00 dB"},
    {param::Threshold, 0, "-40.0 dB"},
    {param::Ratio, 0, "1"},
    {param::Ratio, 0.25f, "1.33"},
    {param::Ratio, 0.5f, "2"},
    {param::Ratio, 0.75f, "4"},
    {param::Ratio, 0.985f, "66.7"},
    {param::Ratio, 0.9899f, "99"},
    {param::Ratio, 0.99f, "oo"},  // 1/0.0099999905 is just above 100
    {param::Ratio, 1, "oo"},
    {param::Attack, 0.2f, "0.63 ms"},
    {param::Attack, 0, "0.10 ms"},
    {param::Attack, 1, "1000 ms"},
    {param::Release, 0.5f, "224 ms"},
    {param::Release, 0, "5.00 ms"},
    {param::Release, 1, "10000 ms"},
    {param::SCLowCut, 0, "20.0 Hz"},
    {param::SCLowCut, 1, "20000 Hz"},
    {param::SCHiCut, 1, "20000 Hz"},
    {param::OutputGain, 0.5f, "0.00dB"},
    {param::OutputGain, 0, "-40.0dB"},
    {param::OutputGain, 1, "40.0dB"},
    {param::Mix, 1, "Comp. %"},
    {param::Mix, 0, "Dry %"},
    {param::Mix, 0.3f, "70:30 %"},
    {param::Mix, 0.999f, "0:100 %"},
    {param::Mix, 0.001f, "100:0 %"},
};

TEST(ParameterDisplay, ExactTexts) {
  for (const DisplayCase& c : kDisplayCases)
    EXPECT_EQ(Display(c.index, c.v), c.text) << kParams[c.index].name << " at " << c.v;
}

// Hosts may run with a decimal comma; the texts must not change.
TEST(ParameterDisplay, IndependentOfTheProcessLocale) {
  // setlocale returns null when the locale is not installed; under CI that is a failure rather
  // than a skip, so a run without the locale does not pass unnoticed.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (!german) {
    if (std::getenv("CI")) FAIL() << "the de_DE.UTF-8 locale is not installed";
    GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  }
  // Both the C locale and the C++ global locale are switched, so formatting through either would
  // pick up the decimal comma.
  std::locale::global(std::locale("de_DE.UTF-8"));
  char probe[16];
  // The probe proves the switch took effect: under de_DE "%.2f" of 0.5 is "0,50", and without it
  // the loop below would pass trivially.
  std::snprintf(probe, sizeof(probe), "%.2f", 0.5);
  ASSERT_STREQ(probe, "0,50") << "the locale did not switch to a decimal comma";
  for (const DisplayCase& c : kDisplayCases)
    EXPECT_EQ(Display(c.index, c.v), c.text) << kParams[c.index].name << " at " << c.v;
  // Both locales go back to "C" so later tests in the same process do not run with a decimal
  // comma.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
}

// Ties go to the even neighbour (2.5 to 2, -1.5 to -2, 99.5 to 100); values that are not ties,
// such as 0.49, round to the nearest.
TEST(Rounding, HalfToEven) {
  const std::pair<double, double> cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},  {-0.5, 0},
                                             {-1.5, -2}, {-2.5, -2}, {0.49, 0}, {99.5, 100}};
  for (auto [x, expected] : cases) EXPECT_EQ(RoundHalfEven(x), expected) << x;
}

// Engine units: input gain 0.5 is 0 dB, a factor of 1.0; threshold 0 is -40 dB, a factor of 0.01;
// attack 0.2 is 0.000631 s, the "0.63 ms" shown; ratio 0.3 gives 0.7, the reciprocal of the ratio
// 1.43 that 0.3 shows; phase inversion gives a sign, -1 from 0.5 upward.
TEST(ParameterMapping, InternalValues) {
  struct Case {
    int index;
    float v, expected, tolerance;
  };
  const Case cases[] = {
      {param::InputGain, 0.5f, 1.0f, 0},      {param::Threshold, 1, 1.0f, 0},
      {param::Threshold, 0, 0.01f, 0},        {param::Attack, 0.2f, 0.000631f, 1e-6f},
      {param::Release, 0.5f, 0.2236f, 1e-4f}, {param::OutputGain, 0.5f, 1.0f, 0},
      {param::Ratio, 0.3f, 0.7f, 1e-7f},      {param::PhaseInv, 0.49f, 1, 0},
      {param::PhaseInv, 0.5f, -1, 0},         {param::Mix, 1, 1, 0},
      {param::SCHiCut, 1, 20000, 0},
  };
  // A tolerance of 0 makes EXPECT_NEAR demand exact equality.
  for (const Case& c : cases) EXPECT_NEAR(MapInternal(c.index, c.v), c.expected, c.tolerance) << kParams[c.index].name;
  // A value that does not compare takes the minimum of a switch.
  EXPECT_EQ(MapValue(Range{1, -1, Scale::Switch}, std::nanf("")), 1);
}

// The value part alone, as the editor's read-outs show it.
TEST(ParameterDisplay, ValueTextsWithoutTheUnit) {
  // The value part without its unit, as the read-outs show it: balance 0.497 is -0.6 %, which
  // rounds to L1 while 0.498 rounds to 0, and only a mix of exactly 1 reads "Comp.", with 0.9996
  // still showing "0:100".
  const DisplayCase cases[] = {
      {param::Threshold, 1.0f, "0.00"},  {param::Threshold, 0.0f, "-40.0"}, {param::Threshold, 0.75f, "-10.0"},
      {param::InputGain, 0.0f, "-20.0"}, {param::InputGain, 0.6f, "4.00"},  {param::Release, 0.5f, "224"},
      {param::Release, 1.0f, "10000"},   {param::Attack, 0.0f, "0.10"},     {param::Attack, 1.0f, "1000"},
      {param::SCLowCut, 1.0f, "20000"},  {param::SCHiCut, 0.0f, "20.0"},    {param::OutputGain, 0.0f, "-40.0"},
      {param::Ratio, 0.5f, "2"},         {param::Ratio, 0.995f, "oo"},      {param::Ratio, 0.9f, "10"},
      {param::Balance, 0.75f, "R50"},    {param::Balance, 0.497f, "L1"},    {param::Balance, 0.0f, "L100"},
      {param::Mix, 1.0f, "Comp."},       {param::Mix, 0.3f, "70:30"},       {param::Mix, 0.9996f, "0:100"},
      {param::Power, 1.0f, "On"},        {param::Reserved, 0.2f, "Off"},
  };
  for (const DisplayCase& c : cases) {
    char text[kDisplayTextMax + 1];
    FormatParameterValue(c.index, c.v, text);
    EXPECT_STREQ(text, c.text) << kParams[c.index].name << " at " << c.v;
  }
}

// ---- From a text to the value ----

std::string ValueText(int index, float v) {
  // The unit-less text of a value, read back in the next test alongside the full display text.
  char text[kDisplayTextMax + 1];
  FormatParameterValue(index, v, text);
  return text;
}

// Every display text, with its unit and without, reads back as a value that
// shows that very text: over the steps of the knobs, the fine steps, and
// values a host may send.
TEST(ParameterText, EveryDisplayTextReadsBackToAValueThatShowsIt) {
  // Exact thousandths, 201 steps computed in double and then rounded to float, and 3000 values
  // from a fixed seed, so every run checks the same values.
  std::vector<float> values;
  for (int k = 0; k <= 1000; ++k) values.push_back(k / 1000.0f);
  for (int k = 0; k <= 200; ++k) values.push_back(float(double(k) / 200));
  std::mt19937 random(7);
  for (int k = 0; k < 3000; ++k) values.push_back(std::uniform_real_distribution<float>(0, 1)(random));
  for (int index = 0; index < kNumParams; ++index) {
    // Only the first five failures of each parameter are reported, which keeps the output readable
    // when one mapping is broken for many values.
    int failures = 0;
    for (float v : values) {
      const std::string display = Display(index, v), value = ValueText(index, v);
      for (const std::string& text : {display, value}) {
        const std::optional<float> read = ParseParameterText(index, text);
        // The test holds when the value read back shows the same full display text, not when it
        // equals v; a unit-less text must also lead back to the full display text.
        if (!read || Display(index, *read) != display) {
          if (++failures <= 5)
            ADD_FAILURE() << kParams[index].name << " at " << v << ": \"" << text << "\" read as "
                          << (read ? Display(index, *read) : std::string("nothing"));
        }
      }
    }
  }
}

// Texts as users type them: units or none, a comma or a point, other units of
// the same quantity, values beyond the range.
TEST(ParameterText, TypedTexts) {
  // Each case checks the text the parsed value shows: values beyond the range clamp to its edge
  // (-100 to -40.0 dB, 50000 to 20000 Hz), and a ratio below 1 reads as 1.
  const struct {
    int index;
    const char* typed;
    const char* shows;
  } cases[] = {
      {param::Threshold, "-18", "-18.0 dB"},
      {param::Threshold, "-18 dB", "-18.0 dB"},
      {param::Threshold, "-18dB", "-18.0 dB"},
      {param::Threshold, " -18,5 db ", "-18.5 dB"},
      {param::Threshold, "-100", "-40.0 dB"},
      {param::Threshold, "+6 dB", "0.00 dB"},
      {param::Ratio, "4:1", "4"},
      {param::Ratio, "4", "4"},
      {param::Ratio, "oo", "oo"},
      {param::Ratio, "0.5", "1"},
      {param::Attack, "250 ms", "250 ms"},
      {param::Attack, "0.25s", "250 ms"},
      {param::Release, "1.5 s", "1500 ms"},
      {param::Release, "1,5s", "1500 ms"},
      {param::SCLowCut, "1k", "1000 Hz"},
      {param::SCLowCut, "1 kHz", "1000 Hz"},
      {param::SCHiCut, "50000", "20000 Hz"},
      {param::Balance, "L50%", "L50 %"},
      {param::Balance, "r 25", "R25 %"},
      {param::Balance, "-50", "L50 %"},
      {param::Balance, "0", "0 %"},
      {param::Mix, "70:30", "70:30 %"},
      {param::Mix, "Dry", "Dry %"},
      {param::Mix, "comp", "Comp. %"},
      {param::Mix, "100:0 %", "100:0 %"},
      {param::Mix, "40", "60:40 %"},
      {param::PDE, "On", "On"},
      {param::Power, "off", "Off"},
      {param::OutputGain, "-6", "-6.00dB"},
      {param::InputGain, "10.00", "10.00 dB"},
  };
  for (const auto& c : cases) {
    const std::optional<float> v = ParseParameterText(c.index, c.typed);
    ASSERT_TRUE(v) << kParams[c.index].name << ": \"" << c.typed << "\"";
    // Every accepted text yields a normalized value within 0 to 1.
    EXPECT_GE(*v, 0.0f);
    EXPECT_LE(*v, 1.0f);
    EXPECT_EQ(Display(c.index, *v), c.shows) << kParams[c.index].name << ": \"" << c.typed << "\"";
  }
}

TEST(ParameterText, TextsThatNameNoValue) {
  // Spaces ending in "-18", one byte over kTypedTextMax; the same text without its first byte is
  // exactly at the limit and must still parse, so the refusal is about length alone.
  std::string longText(kTypedTextMax + 1, ' ');  // one byte over the limit
  longText.replace(longText.size() - 3, 3, "-18");
  const struct {
    int index;
    std::string_view typed;
  } cases[] = {
      // What hosts and users may pass beyond plain mistakes: a terminator
      // inside the text, bytes that are not UTF-8, a character beyond ASCII,
      // a control character, a text over the length limit.
      {param::Threshold, std::string_view("-18\0 dB", 7)},
      {param::Threshold, "-18 dB\xC3"},
      {param::Threshold, "\xFF-18"},
      {param::Threshold,
       "\xE2\x88\x92"
       "18"},  // U+2212 MINUS SIGN
      {param::Threshold, "-18\x01"},
      {param::Threshold, longText},

      {param::Threshold, ""},
      {param::Threshold, "   "},
      {param::Threshold, "abc"},
      {param::Threshold, "NaN"},
      {param::Threshold, "1e999"},
      {param::Threshold, "inf"},
      {param::Threshold, "-18 ms"},
      {param::Threshold, "On"},
      {param::Attack, "5 Hz"},
      {param::Ratio, "4:2"},
      {param::Mix, "70:"},
      {param::Mix, "-10:110"},
      {param::Balance, "L-5"},
      {param::Balance, "X50"},
      {param::Power, "1"},
      {param::Power, "yes"},
      {param::SCLowCut, "1 kms"},
      {param::Release, "."},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(ParseParameterText(c.index, c.typed)) << kParams[c.index].name << ": \"" << c.typed << "\"";
  EXPECT_TRUE(ParseParameterText(param::Threshold, longText.substr(1))) << "a text of the longest length is read";
  // Indices outside 0 to kNumParams - 1 name no parameter, and any text for them is refused.
  EXPECT_FALSE(ParseParameterText(kNumParams, "1"));
  EXPECT_FALSE(ParseParameterText(-1, "1"));
}

// A host may run with a decimal comma: reading does not consult the locale.
TEST(ParameterText, IndependentOfTheProcessLocale) {
  // Under CI a missing locale is a failure, elsewhere a skip.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    if (std::getenv("CI")) FAIL() << "the de_DE.UTF-8 locale is not installed";
    GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  }
  std::locale::global(std::locale("de_DE.UTF-8"));
  // Both spellings are read while the comma locale is active.
  const auto point = ParseParameterText(param::Attack, "0.63 ms");
  const auto comma = ParseParameterText(param::Attack, "0,63 ms");
  // The locales are restored before any assertion, so a failing ASSERT cannot leave the decimal
  // comma in place for later tests.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
  ASSERT_TRUE(point && comma);
  EXPECT_EQ(*point, *comma);
  // The value read from the point spelling shows the typed text again exactly.
  EXPECT_EQ(Display(param::Attack, *point), "0.63 ms");
}

}  // namespace
