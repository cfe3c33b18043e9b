// The panel at every size, its own menu (sizes and programs), and typing a
// value into a read-out; without a window system.
#include <cmath>
#include <string>
#include <vector>

#include "core/parameter_text.h"
#include "editor/art/artwork.h"
#include "editor/meter_scale.h"
#include "tests/editor/panel_fixture.h"

namespace {

using namespace qvx::test;
using namespace qvx;
using namespace qvx::editor;
using widgets::KeyEvent;
using widgets::MouseButton;
using widgets::MouseEvent;

MouseEvent Point(int x, int y, MouseButton button = MouseButton::Left, int clicks = 1) {
  MouseEvent e;
  e.x = x;
  e.y = y;
  e.button = button;
  e.clicks = clicks;
  return e;
}
MouseEvent Centre(const widgets::Rect& r, int clicks = 1) {
  return Point(r.left + r.width / 2, r.top + r.height / 2, MouseButton::Left, clicks);
}

class SizedPanel : public ::testing::TestWithParam<int> {
 protected:
  SizedPanel() : panel(ChannelLayout::StereoSideChain, link, &links, GetParam()) {
    panel.Refresh();
    link.gestures.clear();
    link.sent.clear();
  }
  int S(int units) const { return ScaledPx(units, GetParam()); }
  void Click(const MouseEvent& e) {
    panel.Container().MouseDown(e);
    panel.Container().MouseUp(e);
  }

  FakeLink link;
  FakeLinks links;
  EditorPanel panel;
};

// The controls' pictures fill the controls at every size: the artwork and
// the window place them by the same rule.
TEST_P(SizedPanel, PicturesFitTheirControls) {
  EXPECT_EQ(panel.Container().Bounds(), (widgets::Rect{0, 0, S(kPanelWidth), S(kPanelHeight)}));
  EXPECT_EQ(Chassis(ChannelLayout::StereoSideChain, GetParam()).Width(), S(kPanelWidth));
  for (int i = 0; i < kNumParams; ++i) {
    const widgets::Control* control = panel.Knob(i) ? static_cast<const widgets::Control*>(panel.Knob(i))
                                                    : static_cast<const widgets::Control*>(panel.Switch(i));
    if (!control) continue;
    const ParamControl& c = panel.Layout().controls[i];
    const Picture picture = c.kind == ControlKind::LargeKnob   ? Picture::KnobBody
                            : c.kind == ControlKind::StripDial ? Picture::StripDial
                                                               : Picture::RedMicroswitch;
    const widgets::Bitmap& bitmap = GetPicture(picture, GetParam());
    EXPECT_EQ(control->Bounds(), (widgets::Rect{S(c.pos.left), S(c.pos.top), bitmap.Width(), bitmap.Height()}))
        << kParams[i].name;
  }
}

// The same movement of the hand moves a knob by the same amount at every
// size: 20 panel units are 20 steps of 200.
TEST_P(SizedPanel, ADragMovesTheSameAtEverySize) {
  const MouseEvent press = Centre(panel.Knob(param::Threshold)->Bounds());
  MouseEvent moved = press;
  moved.y += S(20);
  panel.Container().MouseDown(press);
  panel.Container().MouseMove(moved);
  panel.Container().MouseUp(moved);
  EXPECT_FLOAT_EQ(link.params[param::Threshold], 0.9f);
}

TEST_P(SizedPanel, MetersScaleWithThePanel) {
  link.meters = {0.1f, 0.1f, 0.1f, 0.1f, 0.5f};  // -20 dB levels, 6 dB of gain reduction
  panel.Refresh();
  EXPECT_EQ(panel.Meter(meter::InL)->Bounds().height, S(60));
  EXPECT_EQ(panel.Meter(meter::Gain)->Bounds().height, S(MeterHeightFor(0.5f, kGainMeterPixelsPerDb)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizedPanel, ::testing::ValuesIn(kEditorScales),
                         [](const auto& info) { return std::to_string(info.param); });

class PanelSizes : public ::testing::Test {
 protected:
  PanelSizes() : panel(ChannelLayout::StereoSideChain, link, &links) {
    panel.Refresh();
    link.gestures.clear();
    link.sent.clear();
  }
  void Click(const MouseEvent& e) {
    panel.Container().MouseDown(e);
    panel.Container().MouseUp(e);
  }
  void DoubleClick(const widgets::Rect& r) {
    Click(Centre(r, 1));
    Click(Centre(r, 2));
  }
  void Type(const std::string& keys) {
    for (char c : keys) {
      KeyEvent key;
      key.character = c;
      EXPECT_TRUE(panel.KeyDown(key)) << c;
    }
  }
  bool Special(KeyEvent::Special special) {
    KeyEvent key;
    key.special = special;
    return panel.KeyDown(key);
  }
  std::string Shown(int param) const { return panel.Readout(param)->Text(); }

  FakeLink link;
  FakeLinks links;
  EditorPanel panel;
};

// A new size makes every control anew and keeps what the user set: values,
// the compare slot and its settings; a knob held meanwhile ends its gesture.
TEST_F(PanelSizes, ANewSizeKeepsTheSettings) {
  link.SetParameter(param::Attack, 0.66f);
  panel.Refresh();
  Click(Centre(panel.CompareButton().Bounds()));  // to B, the defaults
  link.SetParameter(param::Ratio, 0.3f);
  panel.Refresh();
  panel.Container().MouseDown(Centre(panel.Knob(param::Release)->Bounds()));
  link.gestures.clear();

  panel.SetScale(150);
  EXPECT_EQ(link.gestures, std::vector<std::string>{"end 7"});
  EXPECT_EQ(panel.Width(), 840);
  EXPECT_EQ(panel.CompareSlot(), 1);
  EXPECT_EQ(panel.CompareButton().Opacity(), 255);
  EXPECT_EQ(panel.Knob(param::Ratio)->Position(), 60);
  EXPECT_EQ(Shown(param::Ratio), [] {
    char text[kDisplayTextMax + 1];
    FormatParameterValue(param::Ratio, 0.3f, text);
    return std::string(text);
  }());
  Click(Centre(panel.CompareButton().Bounds()));  // back to A
  EXPECT_EQ(link.params[param::Attack], 0.66f);
  panel.SetScale(130);  // not a size: nothing changes
  EXPECT_EQ(panel.Scale(), 150);
}

// A right click on the background opens the panel's menu: the sizes and the
// 25 programs, the ones in force marked. The release of the opening click
// chooses nothing; a click on an item chooses it; a press elsewhere closes
// the menu without a choice.
TEST_F(PanelSizes, TheMenuChoosesASizeOrAProgram) {
  const auto OpenMenu = [this] { Click(Point(300, 20, MouseButton::Right)); };
  OpenMenu();
  const widgets::Menu* menu = panel.Menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(panel.Container().Popup(), menu);
  for (int scale : kEditorScales) {
    const widgets::Rect r = menu->ItemBounds(scale);
    ASSERT_FALSE(r.Empty()) << scale;
    const auto* item = menu->ItemAt(r.left + 1, r.top + 1);
    EXPECT_EQ(item->text, std::to_string(scale) + " %");
    EXPECT_EQ(item->marked, scale == 100);
  }
  for (int p = 0; p < kNumPrograms; ++p) {
    const widgets::Rect r = menu->ItemBounds(1000 + p);
    ASSERT_FALSE(r.Empty()) << p;
    EXPECT_EQ(menu->ItemAt(r.left + 1, r.top + 1)->text, kFactoryPrograms[p].name);
    EXPECT_EQ(menu->ItemAt(r.left + 1, r.top + 1)->marked, p == 0);
  }
  EXPECT_EQ(panel.TakeChosenScale(), 0);

  Click(Centre(menu->ItemBounds(1000 + 6)));
  EXPECT_EQ(link.gestures, std::vector<std::string>{"program 6"});
  EXPECT_EQ(panel.Container().Popup(), nullptr);

  OpenMenu();
  Click(Centre(panel.Menu()->ItemBounds(175)));
  EXPECT_EQ(panel.TakeChosenScale(), 175);
  EXPECT_EQ(panel.TakeChosenScale(), 0);
  EXPECT_EQ(panel.Scale(), 100) << "the panel waits for its frame to take the size";

  OpenMenu();
  link.gestures.clear();
  const widgets::Rect far = panel.Switch(param::Power)->Bounds();
  ASSERT_TRUE(panel.Menu()->Bounds().Intersect(far).Empty());
  Click(Centre(far));
  EXPECT_EQ(panel.Container().Popup(), nullptr);
  EXPECT_EQ(panel.TakeChosenScale(), 0);
  EXPECT_TRUE(link.gestures.empty()) << "the press that closes the menu goes nowhere else";
}

// A double click on a read-out types a value: the field opens with the text
// selected, so that typing replaces it; Enter sets the value in one gesture.
TEST_F(PanelSizes, TypingAValueIntoAReadout) {
  struct Case {
    int param;
    const char* typed;
    const char* shows;
  };
  const Case cases[] = {
      {param::Threshold, "-18", "-18.0"},  // a large knob's read-out
      {param::Release, "1,5 s", "1500"},   // with a unit, decimal comma
      {param::Mix, "70:30", "70:30"},      // a strip dial over its read-out
      {param::InputGain, "99", "20.0"},    // beyond the range: clamped
  };
  for (const Case& c : cases) {
    link.gestures.clear();
    DoubleClick(panel.ReadoutArea(c.param));
    ASSERT_TRUE(panel.Typing()) << c.typed;
    EXPECT_EQ(panel.TypedParameter(), c.param);
    EXPECT_TRUE(panel.Field()->AllSelected());
    EXPECT_EQ(panel.Field()->Text(), Shown(c.param));
    Type(c.typed);
    EXPECT_TRUE(Special(KeyEvent::Special::Enter));
    EXPECT_FALSE(panel.Typing());
    EXPECT_EQ(Shown(c.param), c.shows) << c.typed;
    const std::string i = std::to_string(c.param);
    // The first click of the double click on a strip dial grabbed it: an empty gesture.
    std::vector<std::string> expected;
    if (panel.Layout().controls[c.param].kind == ControlKind::StripDial) expected = {"begin " + i, "end " + i};
    for (const char* step : {"begin ", "edit ", "end "}) expected.push_back(step + i);
    EXPECT_EQ(link.gestures, expected) << c.typed;
  }
  EXPECT_EQ(link.params[param::Threshold], *ParseParameterText(param::Threshold, "-18"));
}

TEST_F(PanelSizes, TypingEndsWithoutAChange) {
  const float before = link.params[param::Threshold];
  const widgets::Rect area = panel.ReadoutArea(param::Threshold);

  DoubleClick(area);
  Type("-3");
  EXPECT_TRUE(Special(KeyEvent::Special::Escape));
  EXPECT_FALSE(panel.Typing()) << "Escape";

  DoubleClick(area);
  Type("abc");
  EXPECT_TRUE(Special(KeyEvent::Special::Enter));
  EXPECT_TRUE(panel.Typing()) << "text that names no value stays to be corrected";
  Click(Centre(panel.Knob(param::Attack)->Bounds()));
  EXPECT_FALSE(panel.Typing()) << "a press elsewhere";
  EXPECT_TRUE(link.sent.empty()) << "the press that closed the field is not a click on the knob";

  EXPECT_EQ(link.params[param::Threshold], before);
  EXPECT_FALSE(Special(KeyEvent::Special::Enter)) << "no field: the key is not ours";
  Click(Centre(area, 1));
  EXPECT_FALSE(panel.Typing()) << "a single click";
}

// The field's editing keys.
TEST(TextField, EditingKeys) {
  using S = KeyEvent::Special;
  struct Step {
    S special;
    char character;
  };
  struct Case {
    const char* name;
    std::vector<Step> keys;
    const char* text;
  };
  const Case cases[] = {
      {"typing replaces the selection", {{S::None, '4'}, {S::None, '2'}}, "42"},
      {"Backspace clears the selection", {{S::Backspace, 0}}, ""},
      {"Left goes to the start", {{S::Left, 0}, {S::None, '+'}}, "+-10.0"},
      {"End, Backspace", {{S::End, 0}, {S::Backspace, 0}}, "-10."},
      {"Home, Delete", {{S::Home, 0}, {S::Delete, 0}}, "10.0"},
      {"Right keeps the text", {{S::Right, 0}, {S::None, '5'}}, "-10.05"},
      {"control characters are not taken", {{S::None, '\t'}}, "-10.0"},
  };
  const widgets::Font& font = ReadoutFont();
  for (const Case& c : cases) {
    widgets::TextField field({0, 0, 50, 18}, font, {}, "-10.0", 8);
    for (const Step& step : c.keys) {
      KeyEvent key;
      key.special = step.special;
      key.character = step.character;
      field.Key(key);
    }
    EXPECT_EQ(field.Text(), c.text) << c.name;
  }
  widgets::TextField full({0, 0, 50, 18}, font, {}, "", 3);
  for (char ch : std::string("12345")) {
    KeyEvent key;
    key.character = ch;
    full.Key(key);
  }
  EXPECT_EQ(full.Text(), "123") << "no longer than its limit";
}

}  // namespace
