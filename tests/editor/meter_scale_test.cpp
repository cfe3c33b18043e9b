// The meters' law: from a level to the pixels of a meter.
#include "editor/meter_scale.h"

#include <gtest/gtest.h>

#include <limits>

#include "editor/panel_layout.h"

namespace {

using namespace qvx::editor;

// Checks MeterHeightFor, which turns a linear level into a meter height that grows as the level
// falls. The cases fit this rule: decibels below full scale, times pixels per dB, rounded, and
// held between 0 and 170. For example, 0.5 is about 6.02 dB down, which gives 18 at 3 px/dB, and
// 0.0016 gives 167.76, which rounds to 168.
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

TEST(Meter, OddLevelsStayInRange) {
  EXPECT_EQ(MeterHeightFor(std::numeric_limits<float>::infinity(), 3), 0);
  EXPECT_EQ(MeterHeightFor(std::numeric_limits<float>::quiet_NaN(), 9), kMeterHeight);
  EXPECT_EQ(MeterHeightFor(-1.0f, 3), kMeterHeight);
}

}  // namespace
