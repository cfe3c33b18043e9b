// Parameter names, texts, clamping and indexes as a host reaches them.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>

#include "tests/vst2/plugin_fixture.h"

namespace {

using namespace qvx::test;

const char* const kNames[20] = {"Power",     "Input Gain",  "Balance",     "Input Filter", "Threshold",
                                "Ratio",     "Attack",      "Release",     "PDE",          "Smooth",
                                "Opto",      "Side Chain",  "S.C. Listen", "S.C. Low-cut", "S.C. Hi-Cut",
                                "Auto Gain", "Output Gain", "Mix",         "Phase Inv.",   "Reserved"};

class ParamTest : public ::testing::TestWithParam<Build> {
 protected:
  std::unique_ptr<qvxhost::PluginInstance> plugin_ = Instantiate(GetParam().name);
};

TEST_P(ParamTest, NamesAndEmptyLabels) {
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(plugin_->ParamName(i), kNames[i]);
    char label[16];
    std::memset(label, 'x', sizeof(label));
    plugin_->Dispatch(vst2::effGetParamLabel, i, 0, label);
    EXPECT_STREQ(label, "") << i;
  }
  EXPECT_EQ(plugin_->ParamName(20), "Reserved");
  EXPECT_EQ(plugin_->ParamName(1000), "Reserved");
  EXPECT_EQ(plugin_->ParamName(-1), "Power");
}

TEST_P(ParamTest, DisplayFollowsTheValue) {
  struct Case {
    int index;
    float value;
    const char* text;
  };
  const Case cases[] = {{4, 0, "-40.0 dB"}, {5, 0.75f, "4"},    {17, 0.3f, "70:30 %"}, {2, 0.25f, "L50 %"},
                        {18, 0.5f, "On"},   {7, 1, "10000 ms"}, {16, 0, "-40.0dB"}};
  for (const Case& c : cases) {
    plugin_->SetParameter(c.index, c.value);
    EXPECT_EQ(plugin_->ParamDisplay(c.index), c.text) << kNames[c.index];
  }
  // Outside the parameters nothing is written.
  for (int index : {20, -1, 100}) {
    char text[16];
    std::memset(text, 'x', sizeof(text));
    plugin_->Dispatch(vst2::effGetParamDisplay, index, 0, text);
    EXPECT_EQ(text[0], 'x') << index;
  }
}

// A host running under a decimal-comma locale reads the same texts.
TEST_P(ParamTest, DisplayIgnoresTheHostLocale) {
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    if (std::getenv("CI")) FAIL() << "the de_DE.UTF-8 locale is not installed";
    GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  }
  std::locale::global(std::locale("de_DE.UTF-8"));
  const std::pair<int, const char*> cases[] = {{1, "0.00 dB"}, {6, "0.63 ms"}, {13, "20.0 Hz"}, {5, "1"}};
  for (auto [index, text] : cases) EXPECT_EQ(plugin_->ParamDisplay(index), text) << kNames[index];
  plugin_->SetParameter(5, 0.25f);
  EXPECT_EQ(plugin_->ParamDisplay(5), "1.33");
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
}

TEST_P(ParamTest, ValuesAreClamped) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {
      {1.5f, 1}, {-0.2f, 0}, {std::nanf(""), 0}, {inf, 1}, {-inf, 0}, {0.25f, 0.25f}, {1, 1}, {0, 0}, {-0.0f, 0}};
  for (auto [value, stored] : cases) {
    plugin_->SetParameter(4, 0.5f);
    plugin_->SetParameter(4, value);
    EXPECT_EQ(plugin_->GetParameter(4), stored) << value;
  }
}

TEST_P(ParamTest, IndexesOutsideTheTable) {
  plugin_->SetParameter(19, 0.75f);
  EXPECT_EQ(plugin_->GetParameter(25), 0.75f);  // above the table reads the last parameter
  float before[20];
  for (int i = 0; i < 20; ++i) before[i] = plugin_->GetParameter(i);
  plugin_->SetParameter(20, 0.5f);
  plugin_->SetParameter(-1, 0.5f);
  plugin_->SetParameter(std::numeric_limits<int>::min(), 0.5f);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(plugin_->GetParameter(i), before[i]) << i;
  // Nor did the current program take anything: reselecting it restores the same values.
  plugin_->SetProgram(0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(plugin_->GetParameter(i), before[i]) << i;
}

TEST_P(ParamTest, AutomationFromTheHostIsNotEchoed) {
  for (int i = 0; i < 20; ++i) plugin_->SetParameter(i, 0.5f);
  EXPECT_TRUE(plugin_->Host().automations.empty());
  EXPECT_EQ(plugin_->Dispatch(vst2::effCanBeAutomated, 19), 1);
}

INSTANTIATE_TEST_SUITE_P(Builds, ParamTest, ::testing::ValuesIn(Builds()), BuildName);

}  // namespace
