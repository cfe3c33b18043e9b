// Display texts of parameter values, byte for byte.
#include "plugin/paramtext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <string>

#include "plugin/config.h"

namespace {

using namespace qvx;

// Fills the buffer with '#' first, so any byte the formatter leaves unwritten reads as '#' and not
// as a stray terminator; a text that runs long or lacks its terminator then fails the length
// check. The buffer has 8 bytes of slack beyond kDisplayTextMax.
std::string Display(int index, float v) {
  char text[kDisplayTextMax + 8];
  std::memset(text, '#', sizeof(text));
  FormatParameterDisplay(index, v, text);
  EXPECT_LE(std::strlen(text), kDisplayTextMax);
  return text;
}

struct DisplayCase {
  int index;
  float v;
  const char* text;
};

const DisplayCase kDisplayCases[] = {
    {parPower, 0, "Off"},
    {parPower, 1, "On"},
    {parPhaseInv, 0.5f, "On"},  // the switch threshold is inclusive
    {parPhaseInv, 0.49999997f, "Off"},
    {parReserved, 0, "Off"},
    {parInputGain, 0.5f, "0.00 dB"},
    {parInputGain, 0, "-20.0 dB"},
    {parInputGain, 1, "20.0 dB"},
    {parInputGain, 0.2501f, "-10.0 dB"},  // -9.996: six characters at two decimals, cut to five
    {parBalance, 0.5f, "0 %"},
    {parBalance, 0, "L100 %"},
    {parBalance, 0.25f, "L50 %"},
    {parBalance, 1, "R100 %"},
    {parBalance, 0.498f, "0 %"},   // -0.4 rounds to 0
    {parBalance, 0.4975f, "0 %"},  // just above -0.5
    {parBalance, 0.51f, "R2 %"},
    {parThreshold, 1, "0.00 dB"},
    {parThreshold, 0, "-40.0 dB"},
    {parRatio, 0, "1"},
    {parRatio, 0.25f, "1.33"},
    {parRatio, 0.5f, "2"},
    {parRatio, 0.75f, "4"},
    {parRatio, 0.985f, "66.7"},
    {parRatio, 0.9899f, "99"},
    {parRatio, 0.99f, "oo"},  // 1/0.0099999905 is just above 100
    {parRatio, 1, "oo"},
    {parAttack, 0.2f, "0.63 ms"},
    {parAttack, 0, "0.10 ms"},
    {parAttack, 1, "1000 ms"},
    {parRelease, 0.5f, "224 ms"},
    {parRelease, 0, "5.00 ms"},
    {parRelease, 1, "10000 ms"},
    {parSCLowCut, 0, "20.0 Hz"},
    {parSCLowCut, 1, "20000 Hz"},
    {parSCHiCut, 1, "20000 Hz"},
    {parOutputGain, 0.5f, "0.00dB"},
    {parOutputGain, 0, "-40.0dB"},
    {parOutputGain, 1, "40.0dB"},
    {parMix, 1, "Comp. %"},
    {parMix, 0, "Dry %"},
    {parMix, 0.3f, "70:30 %"},
    {parMix, 0.999f, "0:100 %"},
    {parMix, 0.001f, "100:0 %"},
};

// Compares whole strings, so a changed space, unit or digit count fails; the parameter name and
// value are streamed to identify the failing row.
TEST(ParameterDisplay, ExactTexts) {
  for (const DisplayCase& c : kDisplayCases)
    EXPECT_EQ(Display(c.index, c.v), c.text) << ParamNames[c.index] << " at " << c.v;
}

// Hosts may run with a decimal comma; the texts must not change.
TEST(ParameterDisplay, IndependentOfTheProcessLocale) {
  // setlocale returns null when the locale is not installed. With CI set, that becomes a failure
  // instead of a skip, so a build machine without the locale cannot pass unnoticed.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (!german) {
    if (std::getenv("CI")) FAIL() << "the de_DE.UTF-8 locale is not installed";
    GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  }
  // Switches the C++ global locale as well as the C one, so the formatter cannot pass by relying
  // on streams or on printf alone.
  std::locale::global(std::locale("de_DE.UTF-8"));
  char probe[16];
  std::snprintf(probe, sizeof(probe), "%.2f", 0.5);
  // Without this probe, a locale that still printed a dot would let the loop below pass without
  // testing anything.
  ASSERT_STREQ(probe, "0,50") << "the locale did not switch to a decimal comma";
  for (const DisplayCase& c : kDisplayCases)
    EXPECT_EQ(Display(c.index, c.v), c.text) << ParamNames[c.index] << " at " << c.v;
  // Puts both locales back to "C" so later tests in the same process format with a dot again.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
}

// Ties go to the even neighbour (2.5 → 2, -1.5 → -2, 99.5 → 100); values that are not ties round
// to the nearest, e.g. 0.49 → 0.
TEST(ParameterDisplay, RoundHalfEven) {
  const std::pair<double, double> cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},  {-0.5, 0},
                                             {-1.5, -2}, {-2.5, -2}, {0.49, 0}, {99.5, 100}};
  for (auto [x, expected] : cases) EXPECT_EQ(RoundHalfEven(x), expected) << x;
}

// Checks the internal value each normalized value maps to; a tolerance of 0 demands an exact
// result. For example, input gain 0.5 gives a factor of 1.0, threshold 0 gives 0.01, and phase
// inversion gives 1 below 0.5 and -1 from 0.5 up.
TEST(ParameterMapping, InternalValues) {
  struct Case {
    int index;
    float v, expected, tolerance;
  };
  const Case cases[] = {
      {parInputGain, 0.5f, 1.0f, 0},      {parThreshold, 1, 1.0f, 0},
      {parThreshold, 0, 0.01f, 0},        {parAttack, 0.2f, 0.000631f, 1e-6f},
      {parRelease, 0.5f, 0.2236f, 1e-4f}, {parOutputGain, 0.5f, 1.0f, 0},
      {parRatio, 0.3f, 0.7f, 1e-7f},      {parPhaseInv, 0.49f, 1, 0},
      {parPhaseInv, 0.5f, -1, 0},         {parMix, 1, 1, 0},
      {parSCHiCut, 1, 20000, 0},
  };
  // EXPECT_NEAR takes the tolerance from each row, so the exact rows and the rounded ones share
  // one loop.
  for (const Case& c : cases) EXPECT_NEAR(MapInternal(c.index, c.v), c.expected, c.tolerance) << ParamNames[c.index];
  // A value that does not compare takes the minimum of a switch.
  EXPECT_EQ(MapParameter(ctSwitch, 1, -1, std::nanf("")), 1);
}

}  // namespace
