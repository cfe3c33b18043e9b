// The processor as a format adaptor and the editor use it: the parameter
// hand-over with its write-through into the current program, the editor's
// changed flag, and the edits that reach the host.
#include "core/processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qvx;

class Listener : public EditListener {
 public:
  void EditBegun(int index) override { heard.push_back("begin " + std::to_string(index)); }
  void Edited(int index, float value) override {
    heard.push_back("edit " + std::to_string(index) + " " + std::to_string(value));
  }
  void EditEnded(int index) override { heard.push_back("end " + std::to_string(index)); }
  void ProgramChosen(int program) override { heard.push_back("program " + std::to_string(program)); }
  std::vector<std::string> heard;
};

using P = Processor<ChannelLayout::StereoSideChain>;

TEST(Processor, StartsOnTheFirstProgram) {
  P p;
  EXPECT_EQ(p.CurrentProgram(), 0);
  EXPECT_STREQ(p.ProgramName(0), "Full Reset");
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(p.Parameter(i), kFactoryPrograms[0].values[i]) << i;
}

// The editor learns of every accepted change once, whatever its source; an
// index outside the table changes nothing and raises nothing.
TEST(Processor, ChangesReachTheEditorOnce) {
  P p;
  EditorLink& link = p;
  EXPECT_TRUE(link.TakeValuesChanged()) << "the start-up set every value";
  EXPECT_FALSE(link.TakeValuesChanged());
  p.SetParameter(kNumParams, 0.5f);
  p.SetParameter(-1, 0.5f);
  EXPECT_FALSE(link.TakeValuesChanged());
  p.SetParameter(param::Threshold, 0.5f);
  EXPECT_TRUE(link.TakeValuesChanged());
  EXPECT_FALSE(link.TakeValuesChanged());
  p.SelectProgram(3);
  EXPECT_TRUE(link.TakeValuesChanged());
  EXPECT_EQ(link.Program(), 3);
  EXPECT_EQ(link.Value(param::Threshold), kFactoryPrograms[3].values[param::Threshold]);
}

// Values are clamped as they arrive and written through into the program in
// force, which keeps them when another program is chosen and back.
TEST(Processor, ValuesAreClampedAndWrittenThrough) {
  P p;
  p.SelectProgram(2);
  p.SetParameter(param::Ratio, 1.5f);
  p.SetParameter(param::Attack, std::numeric_limits<float>::quiet_NaN());
  p.SelectProgram(4);
  EXPECT_EQ(p.Parameter(param::Ratio), kFactoryPrograms[4].values[param::Ratio]);
  p.SelectProgram(2);
  EXPECT_EQ(p.Parameter(param::Ratio), 1.0f);
  EXPECT_EQ(p.Parameter(param::Attack), 0.0f);
  EXPECT_EQ(p.FactoryValue(2, param::Ratio), kFactoryPrograms[2].values[param::Ratio]) << "the factory table stays";
  p.SelectProgram(25);
  EXPECT_EQ(p.CurrentProgram(), 2);
}

// An edit in the editor sets the value and tells the host, framed by its
// gesture; a change from the host is not echoed back.
TEST(Processor, EditsFromTheEditorReachTheHost) {
  Listener listener;
  P p(&listener);
  EditorLink& link = p;
  link.BeginEdit(param::Mix);
  link.Edit(param::Mix, 0.25f);
  link.EndEdit(param::Mix);
  p.SetParameter(param::Mix, 0.75f);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"begin 17", "edit 17 0.250000", "end 17"}));
  EXPECT_EQ(p.Parameter(param::Mix), 0.75f);
}

// A program chosen in the editor is in force when the host hears of it; a
// number outside the bank changes nothing and is not told.
TEST(Processor, ProgramsChosenInTheEditorReachTheHost) {
  Listener listener;
  P p(&listener);
  EditorLink& link = p;
  link.ChooseProgram(7);
  link.ChooseProgram(25);
  link.ChooseProgram(-1);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"program 7"}));
  EXPECT_EQ(p.CurrentProgram(), 7);
  EXPECT_EQ(p.Parameter(param::Threshold), kFactoryPrograms[7].values[param::Threshold]);
  EXPECT_STREQ(link.ProgramName(7), kFactoryPrograms[7].name);
}

}  // namespace
