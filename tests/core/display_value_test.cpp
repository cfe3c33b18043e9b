#include "core/display_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/parameters.h"
#include "core/programs.h"

namespace qvx {
namespace {

// Every value of every factory program comes back as itself from the number
// that stands for it: a preset written as numbers is the program.
TEST(DisplayValue, FactoryValuesComeBackExactly) {
  for (const FactoryProgram& program : kFactoryPrograms)
    for (int i = 0; i < kNumParams; ++i) {
      const float v = program.values[i];
      EXPECT_EQ(FromDisplay(i, ToDisplay(i, v)), v) << program.name << ", " << kParams[i].name;
    }
}

// Any value: the number found again shows the same number, and the engine
// gets the same value within the few floats that share one number (a number
// in dB near -20 is coarser than the normalized value near 0).
TEST(DisplayValue, AnyValueLandsOnTheSameNumberAndEngineValue) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> any(0, 1);
  for (int i = 0; i < kNumParams; ++i) {
    for (int k = 0; k <= 3000; ++k) {
      const float v = k < 1001 ? k / 1000.0f : any(random);
      const float number = ToDisplay(i, v);
      const float back = FromDisplay(i, number);
      ASSERT_EQ(ToDisplay(i, back), number) << kParams[i].name << " at " << v;
      if (i == param::Ratio && number == DisplayRangeOf(i).max) continue;  // "oo": the top stands for all of it
      const float engine = MapInternal(i, v);
      ASSERT_NEAR(MapInternal(i, back), engine, 5e-7 * std::fabs(engine) + 1e-7) << kParams[i].name << " at " << v;
    }
  }
}

TEST(DisplayValue, RangesHoldTheirDefaults) {
  for (int i = 0; i < kNumParams; ++i) {
    const DisplayRange range = DisplayRangeOf(i);
    EXPECT_LT(range.min, range.max) << kParams[i].name;
    EXPECT_GE(range.defaultValue, range.min) << kParams[i].name;
    EXPECT_LE(range.defaultValue, range.max) << kParams[i].name;
    EXPECT_EQ(range.toggled, IsSwitch(i)) << kParams[i].name;
  }
}

TEST(DisplayValue, NumbersAtAndBeyondTheEdges) {
  struct Case {
    int index;
    float number;
    float normalized;
  };
  const Case cases[] = {
      {param::Threshold, -40, 0},  {param::Threshold, -1000, 0},  // below the range: its bottom
      {param::Threshold, 0, 1},    {param::Threshold, 6, 1},      // above: its top
      {param::InputGain, 0, 0.5f}, {param::Balance, -100, 0},    {param::Mix, 100, 1},
      {param::Attack, 0.1f, 0},    {param::Attack, 1000, 1},     {param::Release, 1e9f, 1},
      {param::SCLowCut, 20, 0},    {param::SCHiCut, 20000, 1},   {param::SCHiCut, -5, 0},
      {param::Ratio, 1, 0},        {param::Ratio, 0.5f, 0},      {param::Ratio, 2, 0.5f},
      {param::Ratio, 4, 0.75f},    {param::Ratio, 100, 1},       {param::Ratio, INFINITY, 1},
      {param::Power, 0, 0},        {param::Power, 0.49f, 0},     {param::Power, 0.5f, 1},
      {param::Power, 1, 1},        {param::PhaseInv, 7, 1},      {param::PhaseInv, -INFINITY, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FromDisplay(c.index, c.number), c.normalized) << kParams[c.index].name << " " << c.number;
  for (int i = 0; i < kNumParams; ++i) EXPECT_TRUE(std::isnan(FromDisplay(i, NAN))) << kParams[i].name;
}

TEST(DisplayValue, TheRatioIsTheReadOutsNumber) {
  EXPECT_EQ(ToDisplay(param::Ratio, 0), 1);
  EXPECT_EQ(ToDisplay(param::Ratio, 0.5f), 2);
  EXPECT_EQ(ToDisplay(param::Ratio, 0.75f), 4);
  EXPECT_EQ(ToDisplay(param::Ratio, 0.995f), 100);  // shown "oo"
  EXPECT_EQ(ToDisplay(param::Ratio, 1), 100);
}

}  // namespace
}  // namespace qvx
