// Parameter names, texts, clamping and indexes as a host reaches them.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <set>
#include <string>
#include <vector>

#include "tests/vst2/plugin_fixture.h"

namespace {

using namespace qvx::test;

// Names in index order; index 19 is "Reserved".
const char* const kNames[20] = {"Power",     "Input Gain",  "Balance",     "Input Filter", "Threshold",
                                "Ratio",     "Attack",      "Release",     "PDE",          "Smooth",
                                "Opto",      "Side Chain",  "S.C. Listen", "S.C. Low-cut", "S.C. Hi-Cut",
                                "Auto Gain", "Output Gain", "Mix",         "Phase Inv.",   "Reserved"};

class ParamTest : public ::testing::TestWithParam<Build> {
 protected:
  // Each test gets a fresh instance of the build it is instantiated for.
  std::unique_ptr<qvxhost::PluginInstance> plugin_ = Instantiate(GetParam().name);
};

TEST_P(ParamTest, NamesAndEmptyLabels) {
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(plugin_->ParamName(i), kNames[i]);
    char label[16];
    // Prefilled with 'x', so an empty result proves the plug-in wrote a terminator.
    std::memset(label, 'x', sizeof(label));
    plugin_->Dispatch(vst2::effGetParamLabel, i, 0, label);
    EXPECT_STREQ(label, "") << i;
  }
  // Indexes outside the table read the nearest end: 20 and 1000 give the last name, -1 the first.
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
  // Indexes 4, 5, 17, 2, 18, 7 and 16 are Threshold, Ratio, Mix, Balance, Phase Inv., Release and
  // Output Gain.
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
    // An untouched first byte shows nothing, not even a terminator, was written.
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
  // Instances start on Full Reset, whose values give these texts, e.g. Input Gain at 0.5 shows
  // "0.00 dB".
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
    // Resets to 0.5 before each case, so a write that is ignored cannot pass by leaving an earlier
    // value in place.
    plugin_->SetParameter(4, 0.5f);
    plugin_->SetParameter(4, value);
    // NaN is stored as 0. EXPECT_EQ treats -0.0 as equal to 0, so the sign of a stored zero is not
    // checked.
    EXPECT_EQ(plugin_->GetParameter(4), stored) << value;
  }
}

TEST_P(ParamTest, IndexesOutsideTheTable) {
  plugin_->SetParameter(19, 0.75f);
  EXPECT_EQ(plugin_->GetParameter(25), 0.75f);  // above the table reads the last parameter
  float before[20];
  for (int i = 0; i < 20; ++i) before[i] = plugin_->GetParameter(i);
  // Writes to indexes outside the table are ignored at both ends, including INT_MIN.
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
  // automations records the plug-in's automation calls to the host; a host's own writes must not
  // come back through it.
  EXPECT_TRUE(plugin_->Host().automations.empty());
  EXPECT_EQ(plugin_->Dispatch(vst2::effCanBeAutomated, 19), 1);
}

// A host's parameter list: every text the plug-in shows can be typed back,
// and so can the usual ways of writing a value.
TEST_P(ParamTest, TextFromTheHostSetsTheValue) {
  for (int i = 0; i < 20; ++i) {
    for (int k = 0; k <= 40; ++k) {
      // Steps through 41 values, 0, 0.025, … 1.
      plugin_->SetParameter(i, k / 40.0f);
      const std::string shown = plugin_->ParamDisplay(i);
      // Moves the parameter to the far end (1 for the lower half, 0 for the upper), so a parse
      // that changed nothing would fail the comparison below.
      plugin_->SetParameter(i, k < 20 ? 1.0f : 0.0f);
      ASSERT_TRUE(plugin_->SetParameterText(i, shown.c_str())) << kNames[i] << ": \"" << shown << "\"";
      EXPECT_EQ(plugin_->ParamDisplay(i), shown) << kNames[i];
    }
  }
  const struct {
    int index;
    const char* typed;
    const char* shows;
  } typed[] = {
      {4, "-18", "-18.0 dB"},  {4, "-18,5dB", "-18.5 dB"}, {4, "-100", "-40.0 dB"}, {5, "4:1", "4"},
      {5, "oo", "oo"},         {8, "off", "Off"},          {2, "L50%", "L50 %"},    {7, "1.5 s", "1500 ms"},
      {7, "250 ms", "250 ms"}, {13, "1 kHz", "1000 Hz"},   {14, "1k", "1000 Hz"},   {17, "70:30", "70:30 %"},
  };
  for (const auto& c : typed) {
    ASSERT_TRUE(plugin_->SetParameterText(c.index, c.typed)) << kNames[c.index] << ": \"" << c.typed << "\"";
    EXPECT_EQ(plugin_->ParamDisplay(c.index), c.shows) << kNames[c.index] << ": \"" << c.typed << "\"";
  }
}

// Text that names no value answers 0 and changes nothing; a null text asks
// whether the parameter takes text.
TEST_P(ParamTest, TextThatNamesNoValueChangesNothing) {
  // 100 spaces before "-18" must be refused although "-18" alone is accepted.
  std::string tooLong(100, ' ');
  tooLong += "-18";
  // Refused: empty text, words, NaN, an overflowing exponent, a unit that does not belong to the
  // parameter, a non-ASCII byte and overlong text.
  const char* refused[] = {"", "abc", "NaN", "1e999", "-18 ms", "-18\xFF", tooLong.c_str()};
  plugin_->SetParameter(4, 0.3f);
  for (const char* text : refused) {
    EXPECT_EQ(plugin_->Dispatch(vst2::effString2Parameter, 4, 0, const_cast<char*>(text)), 0) << text;
    EXPECT_EQ(plugin_->GetParameter(4), 0.3f) << text;
  }
  // A null text is a query; it answers 1 for a real parameter and 0 for index 20.
  EXPECT_EQ(plugin_->Dispatch(vst2::effString2Parameter, 4, 0, nullptr), 1);
  EXPECT_EQ(plugin_->Dispatch(vst2::effString2Parameter, 20, 0, nullptr), 0);
  EXPECT_EQ(plugin_->Dispatch(vst2::effString2Parameter, -1, 0, const_cast<char*>("0")), 0);
  EXPECT_TRUE(plugin_->Host().automations.empty()) << "the host's own change is not echoed";
}

// What hosts use to show switches as switches and to group the parameters.
TEST_P(ParamTest, PropertiesShowSwitchesAndGroups) {
  // Indexes expected to carry the switch flag.
  const std::set<int> switches = {0, 3, 8, 9, 10, 11, 12, 15, 18, 19};
  // In the order of their numbers, from 1.
  const struct {
    const char* name;
    std::vector<int> members;
  } groups[] = {
      {"Input", {0, 1, 2, 3}},
      {"Detector", {4, 5, 6, 7, 8, 9, 10}},
      {"Side chain", {11, 12, 13, 14}},
      {"Output", {15, 16, 17, 18}},
  };
  // Collects short labels so a duplicate fails the insert below.
  std::set<std::string> shortLabels;
  for (int i = 0; i < 20; ++i) {
    // Room beyond the record: nothing is written there.
    unsigned char buffer[sizeof(vst2::VstParameterProperties) + 16];
    // A recognizable fill byte, so any write past the record shows up in the check that follows.
    std::memset(buffer, 0xA5, sizeof(buffer));
    auto* p = reinterpret_cast<vst2::VstParameterProperties*>(buffer);
    ASSERT_EQ(plugin_->Dispatch(vst2::effGetParameterProperties, i, 0, p), 1) << i;
    for (std::size_t b = sizeof(*p); b < sizeof(buffer); ++b) ASSERT_EQ(buffer[b], 0xA5) << i;
    EXPECT_STREQ(p->label, kNames[i]);
    // strnlen is bounded by the field, so an unterminated label cannot be read past its end. The
    // length must be above 0 and below the field size, which leaves room for a terminator.
    const std::size_t shortLength = strnlen(p->shortLabel, sizeof(p->shortLabel));
    EXPECT_TRUE(shortLength > 0 && shortLength < sizeof(p->shortLabel)) << i;
    EXPECT_TRUE(shortLabels.insert(std::string(p->shortLabel, shortLength)).second) << "twice: " << p->shortLabel;
    EXPECT_EQ((p->flags & vst2::kVstParameterIsSwitch) != 0, switches.count(i) == 1) << kNames[i];
    // Groups cover indexes 0 to 18, so only index 19 keeps category 0.
    int number = 0;
    for (int g = 0; g < 4; ++g)
      if (std::count(groups[g].members.begin(), groups[g].members.end(), i)) number = g + 1;
    EXPECT_EQ(p->category, number) << kNames[i];
    // The display-category flag must be set exactly when the parameter belongs to a group.
    EXPECT_EQ((p->flags & vst2::kVstParameterSupportsDisplayCategory) != 0, number != 0) << kNames[i];
    if (number == 0) continue;
    EXPECT_STREQ(p->categoryLabel, groups[number - 1].name) << kNames[i];
    EXPECT_EQ(p->numParametersInCategory, static_cast<int>(groups[number - 1].members.size())) << kNames[i];
  }
  vst2::VstParameterProperties p{};
  // Out-of-range indexes and a null record return 0.
  EXPECT_EQ(plugin_->Dispatch(vst2::effGetParameterProperties, 20, 0, &p), 0);
  EXPECT_EQ(plugin_->Dispatch(vst2::effGetParameterProperties, -1, 0, &p), 0);
  EXPECT_EQ(plugin_->Dispatch(vst2::effGetParameterProperties, 4, 0, nullptr), 0);
}

// BuildName puts the build's name into each generated test name.
INSTANTIATE_TEST_SUITE_P(Builds, ParamTest, ::testing::ValuesIn(Builds()), BuildName);

}  // namespace
