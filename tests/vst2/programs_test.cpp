// The 25 programs: factory contents, selection, write-through and names.
#include <cstring>

#include "tests/vst2/plugin_fixture.h"

namespace {

using namespace qvx::test;

// Names of programs 0 to 16; programs 17 to 24 are all named "Your Sound Here".
const char* const kFactoryNames[17] = {
    "Full Reset",      "Upward Compression", "Opto Leveler",       "Vocal",          "Vocal Warmer", "Acoustic Guitar",
    "Electric Guitar", "Bass Guitar",        "Bass Guitar Warmer", "Drums Submix",   "Kick Drum",    "Snare Drum",
    "Mix Down",        "Mix It Hot",         "Stop Right There",   "Save The Drums", "Opto Limiting"};

// The values of program 0 for all 20 parameters, in index order.
const float kFullReset[20] = {1, 0.5f, 0.5f, 1, 1, 0, 0.2f, 0.5f, 1, 1, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0};

class ProgramTest : public ::testing::TestWithParam<Build> {
 protected:
  std::unique_ptr<qvxhost::PluginInstance> plugin_ = Instantiate(GetParam().name);
};

TEST_P(ProgramTest, StartsOnFullReset) {
  EXPECT_EQ(plugin_->Program(), 0);
  EXPECT_EQ(plugin_->ProgramName(), "Full Reset");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(plugin_->GetParameter(i), kFullReset[i]) << i;
}

TEST_P(ProgramTest, FactoryNames) {
  for (int n = 0; n < 25; ++n) {
    std::string name;
    ASSERT_TRUE(plugin_->ProgramNameIndexed(n, name)) << n;
    EXPECT_EQ(name, n < 17 ? kFactoryNames[n] : "Your Sound Here") << n;
  }
  // Numbers outside 0 to 24 return 0 and leave the buffer untouched.
  for (int n : {25, -1, 1000}) {
    char text[32];
    std::memset(text, 'x', sizeof(text));
    EXPECT_EQ(plugin_->Dispatch(vst2::effGetProgramNameIndexed, n, 0, text), 0) << n;
    EXPECT_EQ(text[0], 'x') << n;
  }
}

TEST_P(ProgramTest, SelectingAProgramAppliesItsValues) {
  struct Case {
    int program;
    std::vector<std::pair<int, float>> values;
  };
  // Programs 17 and 24 share a name but not their values: 24 matches Full Reset at the listed
  // indexes, while 17 holds settings of its own.
  const Case cases[] = {
      {1, {{4, 0}, {5, 1}, {15, 0}, {16, 0.65f}, {17, 0.75f}, {7, 0.61f}}},   // Upward Compression
      {2, {{4, 0.7f}, {5, 0.76f}, {6, 0.75f}, {7, 0.79f}, {9, 0}, {10, 1}}},  // Opto Leveler
      {4, {{3, 0}, {4, 0}, {5, 1}, {8, 0}, {17, 0.1f}}},                      // Vocal Warmer
      {17, {{4, 0.7f}, {5, 1}, {6, 0.75f}, {10, 1}}},                         // Your Sound Here (first)
      {24, {{4, 1}, {5, 0}, {6, 0.2f}, {10, 0}}},                             // free slot, like Full Reset
  };
  for (const Case& c : cases) {
    plugin_->SetProgram(c.program);
    EXPECT_EQ(plugin_->Program(), c.program);
    for (auto [index, value] : c.values) EXPECT_EQ(plugin_->GetParameter(index), value) << c.program << "/" << index;
  }
  // Changes made by selecting a program are not reported to the host as automation.
  EXPECT_TRUE(plugin_->Host().automations.empty()) << "program changes are not automation";
}

TEST_P(ProgramTest, ProgramsKeepTheirEdits) {
  plugin_->SetProgram(3);
  // Parameter edits write through into the current program.
  plugin_->SetParameter(4, 0.123f);
  plugin_->SetProgram(5);
  // 0.7 is program 5's own threshold, so the edit did not leak into it.
  EXPECT_EQ(plugin_->GetParameter(4), 0.7f);
  plugin_->SetProgram(3);
  EXPECT_EQ(plugin_->GetParameter(4), 0.123f);
  // Reselecting the current program re-applies what it holds.
  plugin_->SetParameter(6, 0.9f);
  // Reselecting the current program keeps the edit rather than restoring the factory value.
  plugin_->SetProgram(3);
  EXPECT_EQ(plugin_->GetParameter(6), 0.9f);
  // A clamped value is what the program keeps.
  plugin_->SetParameter(7, 7.0f);
  plugin_->SetProgram(0);
  plugin_->SetProgram(3);
  EXPECT_EQ(plugin_->GetParameter(7), 1.0f);
}

TEST_P(ProgramTest, InvalidNumbersChangeNothing) {
  plugin_->SetProgram(2);
  plugin_->SetParameter(5, 0.33f);
  // effSetProgram takes the number in its value argument; 25 and above, and negative numbers, are
  // ignored.
  for (vst2::VstIntPtr n : {25, 26, -1, 1 << 20}) {
    plugin_->Dispatch(vst2::effSetProgram, 0, n);
    EXPECT_EQ(plugin_->Program(), 2) << n;
    EXPECT_EQ(plugin_->GetParameter(5), 0.33f) << n;
  }
}

TEST_P(ProgramTest, Renaming) {
  // Renaming changes only the current program's name, as the check on program 6 below shows.
  plugin_->SetProgram(7);
  std::string name = "Bass DI";
  plugin_->Dispatch(vst2::effSetProgramName, 0, 0, name.data());
  EXPECT_EQ(plugin_->ProgramName(), "Bass DI");
  std::string indexed;
  ASSERT_TRUE(plugin_->ProgramNameIndexed(7, indexed));
  EXPECT_EQ(indexed, "Bass DI");
  ASSERT_TRUE(plugin_->ProgramNameIndexed(6, indexed));
  EXPECT_EQ(indexed, "Electric Guitar");
  plugin_->SetProgram(0);
  EXPECT_EQ(plugin_->ProgramName(), "Full Reset");
}

TEST_P(ProgramTest, LongNamesAreCutToWhatAHostBufferHolds) {
  std::string name(100, 'n');
  // Index 23 is the 24th character, so it must be the last one kept after the cut.
  name[23] = 'E';  // the 24th character is the last kept
  plugin_->Dispatch(vst2::effSetProgramName, 0, 0, name.data());
  // A host's buffer of 24 characters and the terminator is never overrun.
  char text[40];
  std::memset(text, 'x', sizeof(text));
  plugin_->Dispatch(vst2::effGetProgramName, 0, 0, text);
  // Exactly 24 characters come back, so text[24] holds the terminator and text[25] keeps its 'x'.
  EXPECT_EQ(std::strlen(text), 24u);
  EXPECT_EQ(text[23], 'E');
  EXPECT_EQ(text[25], 'x');
  std::memset(text, 'x', sizeof(text));
  plugin_->Dispatch(vst2::effGetProgramNameIndexed, 0, 0, text);
  EXPECT_EQ(std::strlen(text), 24u);
  EXPECT_EQ(text[25], 'x');
  // An empty name is a name too.
  std::string empty;
  // An empty name is stored as it is and not replaced by a default.
  plugin_->Dispatch(vst2::effSetProgramName, 0, 0, empty.data());
  EXPECT_EQ(plugin_->ProgramName(), "");
}

INSTANTIATE_TEST_SUITE_P(Builds, ProgramTest, ::testing::ValuesIn(Builds()), BuildName);

}  // namespace
