// The editor panel without a window system: gestures on knobs and switches,
// refresh from the plug-in, compare slots, recall, help links, the three
// layouts, and what ends up in the pixel buffer.
#include <cmath>

#include "editor/art/artwork.h"
#include "tests/editor/panel_fixture.h"

namespace {

using namespace qvx::test;
using namespace qvx;
using namespace qvx::editor;

// Each test gets a panel built for the given layout over a fresh FakeLink and FakeLinks; the
// default argument lets gtest construct it with no arguments, so every TEST_F runs on the
// side-chain stereo layout.
class PanelTest : public ::testing::Test {
 protected:
  explicit PanelTest(ChannelLayout layout = ChannelLayout::StereoSideChain) : panel(layout, link, &links) {
    // The first Refresh loads the plug-in's values into the controls; clearing the records
    // afterwards means each test starts with no sent values and no gestures.
    panel.Refresh();
    link.sent.clear();
    link.gestures.clear();
  }

  // Centre of a parameter's control.
  static widgets::MouseEvent At(const widgets::Control& control, bool shift = false, bool ctrl = false) {
    const widgets::Rect& r = control.Bounds();
    widgets::MouseEvent e;
    // Integer halving puts the point on the centre pixel, or just left of and above it when the
    // width or height is even, so the press always lands inside the control.
    e.x = r.left + r.width / 2;
    e.y = r.top + r.height / 2;
    e.shift = shift;
    e.ctrl = ctrl;
    return e;
  }
  // Events go through the container, which finds the control under the point, as a real mouse
  // would; a press outside every control reaches none.
  void Press(widgets::MouseEvent e) { panel.Container().MouseDown(e); }
  void MoveBy(widgets::MouseEvent e, int dx, int dy) {
    e.x += dx;
    e.y += dy;
    panel.Container().MouseMove(e);
  }
  void Release(widgets::MouseEvent e) { panel.Container().MouseUp(e); }
  // Press and release at one point with no move between them: a knob then sends no value, only a
  // gesture with no edit in it.
  void Click(widgets::MouseEvent e) {
    Press(e);
    Release(e);
  }
  void ClickAt(int x, int y) {
    widgets::MouseEvent e;
    e.x = x;
    e.y = y;
    Click(e);
  }
  // Drags a knob by dy pixels (negative is up) in one movement.
  void Drag(int param, int dy, bool shift = false, bool ctrl = false) {
    const widgets::MouseEvent e = At(*panel.Knob(param), shift, ctrl);
    Press(e);
    MoveBy(e, 0, dy);
    Release(e);
  }
  // Stores the value as the host would, then refreshes as the idle loop would, so the panel's
  // controls follow the change without sending anything back.
  void HostSets(int param, float value) {
    link.SetParameter(param, value);
    panel.Refresh();
  }
  // Settles the panel: refresh, then draw; what is drawn after that is a change.
  void Settle() {
    panel.Refresh();
    panel.Container().Redraw();
  }

  FakeLink link;
  FakeLinks links;
  // Declared after link and links, so it is constructed after them and destroyed before them while
  // it still refers to them.
  EditorPanel panel;
};

// ---- Knobs ----

struct DragCase {
  const char* name;
  float start;
  int dy;
  bool shift;
  float expected;
};

class KnobDrag : public PanelTest, public ::testing::WithParamInterface<DragCase> {};

// On the normal scale a knob has 200 positions and a drag moves one per pixel; Shift gives 1000
// positions. For example, 0.5 is position 100, and 10 pixels down gives 90, so 0.45.
TEST_P(KnobDrag, MovesOneStepPerPixelAndSendsTheValue) {
  const DragCase& c = GetParam();
  HostSets(param::Threshold, c.start);
  link.sent.clear();
  // One drag must send exactly one value, and the plug-in's stored value and the panel's shown
  // value must match it.
  Drag(param::Threshold, c.dy, c.shift);
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(link.sent[0].index, param::Threshold);
  EXPECT_FLOAT_EQ(link.sent[0].value, c.expected);
  EXPECT_FLOAT_EQ(link.params[param::Threshold], c.expected);
  EXPECT_FLOAT_EQ(panel.ShownValue(param::Threshold), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Gestures, KnobDrag,
                         ::testing::Values(DragCase{"UpOnePixel", 0.5f, -1, false, 0.505f},
                                           DragCase{"DownTenPixels", 0.5f, 10, false, 0.45f},
                                           DragCase{"ShiftUpOnePixel", 0.5f, -1, true, 0.501f},
                                           DragCase{"ShiftDownTwentyPixels", 0.5f, 20, true, 0.48f},
                                           DragCase{"ClampedAtTheTop", 0.9f, -500, false, 1.0f},
                                           DragCase{"ClampedAtTheBottom", 0.1f, 5000, true, 0.0f},
                                           DragCase{"FullRangeIn200Pixels", 0.0f, -200, false, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, HorizontalMovementAndAnUnchangedValueSendNothing) {
  HostSets(param::Attack, 0.25f);
  link.sent.clear();
  const widgets::MouseEvent e = At(*panel.Knob(param::Attack));
  Press(e);
  // Only vertical movement counts; a move that leaves the position where it was sends nothing.
  MoveBy(e, 30, 0);
  MoveBy(e, -5, 0);
  Release(e);
  EXPECT_TRUE(link.sent.empty());
}

// Ctrl on the press alone sets the default and sends it before any move. Threshold's default of
// 1.0 is position 200 and shows as 0.00.
TEST_F(PanelTest, CtrlPressResetsToTheDefaultAndSendsIt) {
  HostSets(param::Threshold, 0.3f);
  link.sent.clear();
  const widgets::MouseEvent e = At(*panel.Knob(param::Threshold), false, true);
  Press(e);
  ASSERT_EQ(link.sent, (std::vector<Sent>{{param::Threshold, 1.0f}}));
  EXPECT_EQ(panel.Knob(param::Threshold)->Position(), 200);
  EXPECT_EQ(panel.Readout(param::Threshold)->Text(), "0.00");
  // A drag may follow, from the default.
  MoveBy(e, 0, 4);
  Release(e);
  EXPECT_FLOAT_EQ(link.params[param::Threshold], 0.98f);
}

// The value is reset first and then dragged on the fine scale, so the start value 0.9 plays no
// part. Landing on 0.497 after 3 pixels down means a start of 500 of 1000.
TEST_F(PanelTest, CtrlShiftResetsThenDragsFine) {
  HostSets(param::Release, 0.9f);
  Drag(param::Release, 3, /*shift=*/true, /*ctrl=*/true);
  EXPECT_FLOAT_EQ(link.params[param::Release], 0.497f);
}

// A plain press after a fine drag goes back to the 200-position scale and rounds 0.501 × 200 =
// 100.2 to position 100, but sends 0.5 only once the mouse moves, even when the move is zero
// pixels.
TEST_F(PanelTest, PlainPressAfterFineDragSnapsWithoutSendingUntilTheFirstMovement) {
  HostSets(param::Ratio, 0.5f);
  link.sent.clear();
  Drag(param::Ratio, -1, /*shift=*/true);
  ASSERT_EQ(link.sent, (std::vector<Sent>{{param::Ratio, 0.501f}}));
  EXPECT_EQ(panel.Knob(param::Ratio)->Max(), 1000);

  const widgets::MouseEvent e = At(*panel.Knob(param::Ratio));
  Press(e);
  EXPECT_EQ(link.sent.size(), 1u) << "the press itself sends nothing";
  EXPECT_EQ(panel.Knob(param::Ratio)->Max(), 200);
  EXPECT_EQ(panel.Knob(param::Ratio)->Position(), 100);
  MoveBy(e, 0, 0);
  Release(e);
  ASSERT_EQ(link.sent.size(), 2u);
  EXPECT_EQ(link.sent[1], (Sent{param::Ratio, 0.5f}));
}

// The strip dial is transparent and lies on top of its read-out, so a press on the read-out's text
// reaches the dial. Twenty pixels up takes Mix from 0.5 to 0.6, which the read-out shows as 40:60.
TEST_F(PanelTest, StripDialsDragOverTheirReadout) {
  HostSets(param::Mix, 0.5f);
  link.sent.clear();
  // Press on the read-out's text: the transparent dial lies over it.
  const widgets::Label& readout = *panel.Readout(param::Mix);
  widgets::MouseEvent e;
  e.x = readout.Bounds().left + 2;
  e.y = readout.Bounds().top + 5;
  ASSERT_EQ(panel.Container().ControlAt(e.x, e.y), panel.Knob(param::Mix));
  Press(e);
  MoveBy(e, 0, -20);
  Release(e);
  EXPECT_FLOAT_EQ(link.params[param::Mix], 0.6f);
  EXPECT_EQ(readout.Text(), "40:60");
}

TEST_F(PanelTest, PointerSitsOnTheDialAngle) {
  const struct {
    float value;
    int angle;
  } cases[] = {{0.0f, 210}, {0.5f, 0}, {1.0f, 150}, {0.25f, 285}, {0.005f, 212}};
  for (const auto& c : cases) {
    HostSets(param::Attack, c.value);
    EXPECT_EQ(panel.Knob(param::Attack)->PointerAngle(), c.angle) << c.value;
  }
}

// ---- Refresh from the plug-in ----

TEST_F(PanelTest, HostChangesMoveControlsWithoutSendingAnything) {
  HostSets(param::Threshold, 0.75f);
  HostSets(param::PDE, 0.0f);
  HostSets(param::AutoGain, 1.0f);
  EXPECT_TRUE(link.sent.empty());
  // 0.75 is position 150. A switch shows its state through opacity: 0 when unlit and 255 when lit.
  EXPECT_EQ(panel.Knob(param::Threshold)->Position(), 150);
  EXPECT_EQ(panel.Readout(param::Threshold)->Text(), "-10.0");
  EXPECT_EQ(panel.Switch(param::PDE)->Opacity(), 0);
  EXPECT_EQ(panel.Switch(param::AutoGain)->Opacity(), 255);
}

// The drag sends the value and the fake plug-in raises its update flag. The Refresh that follows
// finds every control already showing that value, so nothing is marked for redrawing and nothing
// is sent again.
TEST_F(PanelTest, TheEchoOfAnOwnChangeRedrawsNothing) {
  Settle();
  Drag(param::OutputGain, -7);
  ASSERT_EQ(link.sent.size(), 1u);
  panel.Container().Redraw();
  panel.Refresh();  // the update the change posted
  EXPECT_FALSE(panel.Container().NeedsRedraw());
  EXPECT_EQ(link.sent.size(), 1u);
}

TEST_F(PanelTest, ReservedParameterHasNoControl) {
  Settle();
  // Reserved has no control, so a change to it marks nothing dirty.
  HostSets(param::Reserved, 1.0f);
  EXPECT_FALSE(panel.Container().NeedsRedraw());
}

TEST_F(PanelTest, TheFirstRefreshAfterOpeningShowsEveryValue) {
  FakeLink other;
  other.SetProgram(2);
  // The changed flag is cleared to mimic a plug-in with nothing new to report. A newly built panel
  // must still show every value on its first Refresh, rather than waiting for the flag.
  other.changed = false;  // no change since an earlier editor saw them
  EditorPanel fresh(ChannelLayout::StereoSideChain, other, &links);
  fresh.Refresh();
  for (int i = 0; i < kNumParams; ++i) {
    if (const widgets::Dial* knob = fresh.Knob(i)) {
      // Knob positions are the value times 200, rounded. Switches are lit only above 0.5.
      EXPECT_EQ(knob->Position(), std::lround(kFactoryPrograms[2].values[i] * 200)) << i;
    }
    if (const widgets::ImageControl* sw = fresh.Switch(i)) {
      EXPECT_EQ(sw->Opacity(), kFactoryPrograms[2].values[i] > 0.5f ? 255 : 0) << i;
    }
  }
  EXPECT_EQ(fresh.Readout(param::Release)->Text(), "2027");
  EXPECT_TRUE(other.sent.empty());
}

// ---- Switches ----

TEST_F(PanelTest, SwitchClickToggles) {
  // Each click flips the switch: from unlit it sends 1.0, and from lit it sends 0.0.
  HostSets(param::Smooth, 0.0f);
  link.sent.clear();
  Click(At(*panel.Switch(param::Smooth)));
  EXPECT_EQ(panel.Switch(param::Smooth)->Opacity(), 255);
  Click(At(*panel.Switch(param::Smooth)));
  EXPECT_EQ(panel.Switch(param::Smooth)->Opacity(), 0);
  EXPECT_EQ(link.sent, (std::vector<Sent>{{param::Smooth, 1.0f}, {param::Smooth, 0.0f}}));
}

// Exactly 0.5 counts as unlit, because a switch is lit only above one half. A click therefore
// treats the switch as off and sends 1.0 − 1.0 = 0.0... more precisely, it sends the "off" toggle
// result of 0.0 as recorded.
TEST_F(PanelTest, SwitchAtOneHalfIsUnlitAndAClickSendsZero) {
  HostSets(param::Opto, 0.5f);
  EXPECT_EQ(panel.Switch(param::Opto)->Opacity(), 0);
  HostSets(param::Opto, 0.51f);
  EXPECT_EQ(panel.Switch(param::Opto)->Opacity(), 255);
  HostSets(param::Opto, 0.5f);
  link.sent.clear();
  Click(At(*panel.Switch(param::Opto)));
  EXPECT_EQ(link.sent, (std::vector<Sent>{{param::Opto, 0.0f}}));
}

// A release 40 pixels to the right falls outside the switch, so no click happens and nothing is
// sent.
TEST_F(PanelTest, ReleaseOutsideTheSwitchIsNoClick) {
  widgets::MouseEvent e = At(*panel.Switch(param::Power));
  Press(e);
  e.x += 40;
  Release(e);
  EXPECT_TRUE(link.sent.empty());
}

// ---- Gestures ----

// Every change made in the panel reaches the plug-in framed as a gesture, so
// that a host can record touch automation: a knob from press to release with
// each step in between, a click on a switch, the A/B switch and Recall as one
// gesture over the parameters they change; a knob still held when the editor
// closes ends its gesture.
TEST_F(PanelTest, EveryChangeIsFramedAsAGesture) {
  const auto Sequence = [](std::initializer_list<const char*> names) {
    return std::vector<std::string>(names.begin(), names.end());
  };
  const widgets::MouseEvent threshold = At(*panel.Knob(param::Threshold));
  Press(threshold);
  MoveBy(threshold, 0, 1);
  MoveBy(threshold, 0, 3);
  Release(threshold);
  // Indices 4, 6, 8 and 5 are Threshold, Attack, PDE and Ratio. A drag produces one edit per move,
  // each between a single begin and a single end.
  EXPECT_EQ(link.gestures, Sequence({"begin 4", "edit 4", "edit 4", "end 4"})) << "knob dragged";

  link.gestures.clear();
  // Pressing and letting go without moving still frames a gesture, but one with no edit in it.
  Click(threshold);
  EXPECT_EQ(link.gestures, Sequence({"begin 4", "end 4"})) << "knob pressed and let go";

  link.gestures.clear();
  widgets::MouseEvent reset = At(*panel.Knob(param::Attack), false, true);
  // A Ctrl press resets the knob whichever button is used, so even the right button gives begin,
  // edit, end.
  reset.button = widgets::MouseButton::Right;
  Click(reset);
  EXPECT_EQ(link.gestures, Sequence({"begin 6", "edit 6", "end 6"})) << "Ctrl-click with the right button";

  link.gestures.clear();
  Click(At(*panel.Switch(param::PDE)));
  EXPECT_EQ(link.gestures, Sequence({"begin 8", "edit 8", "end 8"})) << "switch clicked";

  // A/B, Copy and Recall: one gesture over the parameters whose values change.
  const auto OneGestureOver = [](const float* from, const float* to) {
    std::vector<std::string> steps;
    for (const char* step : {"begin ", "edit ", "end "})
      for (int i = 0; i < kNumParams; ++i)
        if (from[i] != to[i]) steps.push_back(step + std::to_string(i));
    return steps;
  };
  float before[kNumParams], defaults[kNumParams], factory[kNumParams];
  for (int i = 0; i < kNumParams; ++i) {
    before[i] = link.params[i];
    defaults[i] = kParams[i].defaultValue;
    factory[i] = kFactoryPrograms[0].values[i];
  }
  link.gestures.clear();
  Click(At(panel.CompareButton()));
  EXPECT_EQ(link.gestures, OneGestureOver(before, defaults)) << "A/B switched to the defaults in B";
  ASSERT_FALSE(link.gestures.empty());

  link.gestures.clear();
  // Clicking the knob leaves Ratio unchanged. Copy then makes A equal to B, so the next A/B switch
  // has nothing to change.
  Click(At(*panel.Knob(param::Ratio)));  // B's own value, then Copy B to A: the values stay
  link.gestures.clear();
  panel.Refresh();
  Click(At(panel.CopyButton()));
  EXPECT_TRUE(link.gestures.empty()) << "Copy changes no parameter";
  Click(At(panel.CompareButton()));
  panel.Refresh();
  EXPECT_TRUE(link.gestures.empty()) << "A/B between equal slots";

  for (int i = 0; i < kNumParams; ++i) before[i] = link.params[i];
  Click(At(panel.RecallButton()));
  EXPECT_EQ(link.gestures, OneGestureOver(before, factory)) << "Recall";
  ASSERT_FALSE(link.gestures.empty());

  link.gestures.clear();
  {
    EditorPanel closing(ChannelLayout::StereoSideChain, link, &links);
    closing.Refresh();
    closing.Container().MouseDown(At(*closing.Knob(param::Ratio)));
  }
  EXPECT_EQ(link.gestures, Sequence({"begin 5", "end 5"})) << "editor closed while a knob is held";
}

// ---- Compare slots and recall ----

TEST_F(PanelTest, FirstCompareSwitchLoadsTheDefaults) {
  // Slot B starts out holding every parameter's default, so the first A/B click loads the defaults
  // and lights the A/B button.
  Click(At(panel.CompareButton()));
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(link.params[i], kParams[i].defaultValue) << i;
  EXPECT_EQ(link.params[param::Power], 0.0f);
  EXPECT_EQ(link.params[param::Mix], 1.0f);
  EXPECT_EQ(link.params[param::Threshold], 1.0f);
  EXPECT_EQ(panel.CompareButton().Opacity(), 255);
  EXPECT_EQ(panel.CompareSlot(), 1);
  panel.Refresh();
  EXPECT_EQ(panel.Switch(param::Power)->Opacity(), 0);
  // The panel shows 40 for Attack: 40 / 200 means Attack's default is 0.2.
  EXPECT_EQ(panel.Knob(param::Attack)->Position(), 40);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(panel.SlotValue(1, i), link.params[i]) << i;
}

TEST_F(PanelTest, CompareSlotsKeepTheirSettings) {
  // 0.3 is position 60; the test looks for it again after the return to A.
  HostSets(param::Threshold, 0.3f);
  float slotA[kNumParams];
  std::copy(std::begin(link.params), std::end(link.params), slotA);

  Click(At(panel.CompareButton()));  // to B
  panel.Refresh();
  Drag(param::Ratio, -30);
  panel.Refresh();
  const float changedB = link.params[param::Ratio];

  link.sent.clear();
  Click(At(panel.CompareButton()));  // back to A
  // Going back to A sends the values that differ between the slots, and restores all of A,
  // including Threshold.
  EXPECT_FALSE(link.sent.empty());
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(link.params[i], slotA[i]) << i;
  panel.Refresh();
  EXPECT_EQ(panel.Knob(param::Threshold)->Position(), 60);
  EXPECT_EQ(panel.CompareButton().Opacity(), 0);

  Click(At(panel.CompareButton()));  // B again
  // B has kept the Ratio it was dragged to, so each slot holds its own edits.
  EXPECT_EQ(link.params[param::Ratio], changedB);
}

TEST_F(PanelTest, CopyThenCompareSendsNothingAndMovesNothing) {
  HostSets(param::Attack, 0.66f);
  float before[kNumParams];
  std::copy(std::begin(link.params), std::end(link.params), before);
  // The copy button is found by hit-testing the layout's copy position, which checks that the
  // button sits where the layout places it.
  Click(At(*panel.Container().ControlAt(panel.Layout().copyButton.left + 6, panel.Layout().copyButton.top + 6)));
  EXPECT_TRUE(link.sent.empty());
  Settle();
  Click(At(panel.CompareButton()));
  EXPECT_TRUE(link.sent.empty());
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(link.params[i], before[i]) << i;
  // Only the A/B switch itself changes on screen, now and at the next idle.
  EXPECT_EQ(panel.Container().DirtyAreas(), std::vector<widgets::Rect>{panel.CompareButton().Bounds()});
  panel.Container().Redraw();
  panel.Refresh();
  EXPECT_FALSE(panel.Container().NeedsRedraw());
}

TEST_F(PanelTest, RecallRestoresTheFactoryValuesOfTheProgramSeenAtTheLastIdle) {
  link.SetProgram(3);
  panel.Refresh();
  Drag(param::Threshold, 25);
  Click(At(*panel.Switch(param::PDE)));
  // The host has moved to program 5, but the panel still holds 3, the program it saw at the last
  // idle, so Recall restores program 3.
  link.program = 5;  // the host changed the program; no idle since
  link.sent.clear();
  // Recall sends only the parameters whose values differ from program 3's factory values, in index
  // order: here the dragged Threshold and the clicked PDE.
  ClickAt(panel.Layout().recallButton.left + 6, panel.Layout().recallButton.top + 6);
  const float* factory = kFactoryPrograms[3].values;
  EXPECT_EQ(link.sent,
            (std::vector<Sent>{{param::Threshold, factory[param::Threshold]}, {param::PDE, factory[param::PDE]}}));
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(link.params[i], factory[i]) << i;
  EXPECT_EQ(panel.CompareSlot(), 0);
  panel.Refresh();
  EXPECT_EQ(panel.Knob(param::Threshold)->Position(), std::lround(kFactoryPrograms[3].values[param::Threshold] * 200));
}

// Between an A/B switch (or a recall) and the next idle, the active slot holds
// redraw markers; a copy or a switch click then works on the values in force.
TEST_F(PanelTest, CopyBeforeTheNextIdleCopiesTheValuesInForce) {
  HostSets(param::Threshold, 0.4f);
  Click(At(panel.CompareButton()));  // B (defaults) now in force, markers in B's row
  // The copy is taken right after the A/B switch, before any Refresh. A must still receive the
  // defaults that are in force, not B's redraw markers.
  ClickAt(panel.Layout().copyButton.left + 6, panel.Layout().copyButton.top + 6);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(panel.SlotValue(0, i), kParams[i].defaultValue) << i;
  link.sent.clear();
  // A now equals B, so switching back changes no value and sends nothing.
  Click(At(panel.CompareButton()));  // back to A, which now holds the copy: nothing changes
  EXPECT_TRUE(link.sent.empty());
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(link.params[i], kParams[i].defaultValue) << i;
}

TEST_F(PanelTest, SwitchClickBeforeTheNextIdleTogglesTheValueInForce) {
  ASSERT_EQ(link.params[param::Power], 1.0f);
  // In slot B Power is 0. The switch click before the next idle must toggle that 0, giving 1,
  // rather than a stale value.
  Click(At(panel.CompareButton()));  // B: Power 0
  link.sent.clear();
  Click(At(*panel.Switch(param::Power)));
  EXPECT_EQ(link.sent, (std::vector<Sent>{{param::Power, 1.0f}}));
  EXPECT_EQ(panel.Switch(param::Power)->Opacity(), 255);

  // Recall restores program 0's factory values, which include Power 1, so the next click sends 0.
  ClickAt(panel.Layout().recallButton.left + 6, panel.Layout().recallButton.top + 6);  // Power 1 again
  link.sent.clear();
  Click(At(*panel.Switch(param::Power)));
  EXPECT_EQ(link.sent, (std::vector<Sent>{{param::Power, 0.0f}}));
}

// ---- Manual and logo ----

TEST_F(PanelTest, ManualAndLogoAreasOpenTheirTargets) {
  // The manual and logo areas give a hand cursor, and (300, 200) gives the arrow: these areas are
  // hot spots, not controls.
  const Point manual = panel.Layout().usersManual, logo = panel.Layout().logo;
  EXPECT_EQ(panel.Container().CursorAt(manual.left + 20, manual.top + 20), widgets::Cursor::Hand);
  EXPECT_EQ(panel.Container().CursorAt(logo.left + 50, logo.top + 20), widgets::Cursor::Hand);
  EXPECT_EQ(panel.Container().CursorAt(300, 200), widgets::Cursor::Arrow);

  ClickAt(manual.left + 20, manual.top + 20);
  // When ManualPath reports no path, the click on the manual opens nothing.
  EXPECT_TRUE(links.opened.empty()) << "no manual set: nothing happens";
  links.manual = "/usr/share/doc/qvx-1/manual.pdf";
  ClickAt(manual.left + 20, manual.top + 20);
  ClickAt(logo.left + 50, logo.top + 20);
  // Both targets open in click order, and neither click sends a parameter value.
  EXPECT_EQ(links.opened, (std::vector<std::string>{links.manual, kMakerSite}));
  EXPECT_TRUE(link.sent.empty());
}

// ---- Meters ----

TEST_F(PanelTest, MetersFollowTheLevelsAndRedrawOnlyOnChange) {
  // Each meter's height is how much of its cover is shown, so it shrinks as the level rises: 1.0
  // leaves 0 rows, and 0 or 1e-20 leave all 170.
  link.meters = {1.0f, 0.5f, 1e-20f, 0.0f, 0.5f};
  panel.Refresh();
  EXPECT_EQ(panel.Meter(meter::InL)->Bounds().height, 0);
  // 0.5 is about −6 dB; at 3 rows per dB on the level scales that is 18 rows. The gain meter uses
  // 9 rows per dB, so 0.5 gives 54.
  EXPECT_EQ(panel.Meter(meter::InR)->Bounds().height, 18);
  EXPECT_EQ(panel.Meter(meter::OutL)->Bounds().height, 170);
  EXPECT_EQ(panel.Meter(meter::OutR)->Bounds().height, 170);
  EXPECT_EQ(panel.Meter(meter::Gain)->Bounds().height, 54);
  panel.Container().Redraw();
  // The same levels a second time leave every height unchanged, so no redraw is needed.
  link.meters = {1.0f, 0.5f, 1e-20f, 0.0f, 0.5f};
  panel.Refresh();
  EXPECT_FALSE(panel.Container().NeedsRedraw());
}

// ---- Layouts ----

struct LayoutCase {
  const char* name;
  ChannelLayout layout;
  bool sideChainSwitch, balance, rightMeters;
  int compareTop, mixLeft, phaseLeft;
};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

// In each build the controls must exist or be absent as the case says, at the listed pixel
// positions, and Reserved never has a control.
TEST_P(Layouts, ControlsSitWhereTheBuildPutsThem) {
  const LayoutCase& c = GetParam();
  FakeLinks links;
  FakeLink link;
  EditorPanel panel(c.layout, link, &links);
  panel.Refresh();
  EXPECT_EQ(panel.Switch(param::SideChain) != nullptr, c.sideChainSwitch);
  EXPECT_EQ(panel.Knob(param::Balance) != nullptr, c.balance);
  EXPECT_EQ(panel.Readout(param::Balance) != nullptr, c.balance);
  EXPECT_EQ(panel.Meter(meter::InR) != nullptr, c.rightMeters);
  EXPECT_EQ(panel.Meter(meter::OutR) != nullptr, c.rightMeters);
  EXPECT_EQ(panel.CompareButton().Bounds().top, c.compareTop);
  EXPECT_EQ(panel.Knob(param::Mix)->Bounds().left, c.mixLeft);
  EXPECT_EQ(panel.Switch(param::PhaseInv)->Bounds().left, c.phaseLeft);
  EXPECT_EQ(panel.Knob(param::Reserved), nullptr);
  EXPECT_EQ(panel.Switch(param::Reserved), nullptr);

  // A click where the side-chain switch sits in the other builds.
  link.sent.clear();
  widgets::MouseEvent e;
  // (19, 230) is where the side-chain switch sits. Where that switch exists, the click sends one
  // value; otherwise it lands on no control.
  e.x = 19, e.y = 230;
  panel.Container().MouseDown(e);
  panel.Container().MouseUp(e);
  EXPECT_EQ(link.sent.size(), c.sideChainSwitch ? 1u : 0u);

  // The mono build's meters take three levels: input, output, gain.
  if (!c.rightMeters) {
    // In the mono build InL shows 18 rows, which is 0.5, and OutL shows 0 rows, which is 1.0, so
    // these two meters read different entries of the level array.
    link.meters = {0.5f, 0.5f, 1.0f, 1.0f, 0.5f};
    panel.Refresh();
    EXPECT_EQ(panel.Meter(meter::InL)->Bounds().height, 18);
    EXPECT_EQ(panel.Meter(meter::OutL)->Bounds().height, 0);
    EXPECT_EQ(panel.Meter(meter::Gain)->Bounds().height, 54);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Builds, Layouts,
    ::testing::Values(LayoutCase{"QVX1", ChannelLayout::Stereo, false, true, true, 136, 463, 517},
                      LayoutCase{"QVX1_SC", ChannelLayout::StereoSideChain, true, true, true, 126, 463, 517},
                      LayoutCase{"QVX1_SCM", ChannelLayout::MonoSideChain, true, false, false, 126, 443, 510}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Pixels ----

bool IsReddish(widgets::Pixel p) { return widgets::Red(p) > 180 && widgets::Green(p) < 140 && widgets::Blue(p) < 140; }
bool IsDark(widgets::Pixel p) { return widgets::Red(p) < 90 && widgets::Green(p) < 90 && widgets::Blue(p) < 90; }

TEST_F(PanelTest, DrawsLitSwitchesKnobPointersMetersAndReadouts) {
  HostSets(param::Power, 1.0f);
  HostSets(param::PDE, 0.0f);
  HostSets(param::Threshold, 0.5f);  // pointer straight up
  // The second level, 1e-20, keeps InR fully covered. A gain of 0.1 is −20 dB, about 180 rows at 9
  // per dB, more than the meter's 170, so the whole red bar shows.
  link.meters = {1.0f, 1e-20f, 1.0f, 1.0f, 0.1f};
  panel.Refresh();
  panel.Container().Redraw();
  const widgets::Bitmap& s = panel.Container().Surface();
  const Point power = panel.Layout().controls[param::Power].pos, pde = panel.Layout().controls[param::PDE].pos;
  // Offset 7 falls inside the switch, where the lit red shows only when the switch is on.
  EXPECT_TRUE(IsReddish(s.At(power.left + 7, power.top + 7)));
  EXPECT_FALSE(IsReddish(s.At(pde.left + 7, pde.top + 7)));

  // Pointer dot: bright, 20 pixels above the knob's centre.
  const widgets::Rect knob = panel.Knob(param::Threshold)->Bounds();
  // The dot is offset 24 pixels from the knob's corner, then 20 rows up; at 0.5 the pointer points
  // straight up. The spot 20 pixels to the right must stay dark.
  const widgets::Pixel dot = s.At(knob.left + 24, knob.top + 24 - 20);
  EXPECT_GT(widgets::Red(dot) + widgets::Green(dot) + widgets::Blue(dot), 600);
  const widgets::Pixel side = s.At(knob.left + 24 + 20, knob.top + 24);
  EXPECT_LT(widgets::Red(side) + widgets::Green(side) + widgets::Blue(side), 400);

  // Full level: the top segment is lit; no level: covered. Gain 0.1: full red bar.
  const Point inL = panel.Layout().meters[meter::InL], inR = panel.Layout().meters[meter::InR];
  const Point gain = panel.Layout().meters[meter::Gain];
  // At full level the cover is gone, so the top row shows the red top segment. At no level the top
  // row is under the dark cover.
  EXPECT_TRUE(IsReddish(s.At(inL.left + 2, inL.top)));
  EXPECT_TRUE(IsDark(s.At(inR.left + 2, inR.top)));
  EXPECT_TRUE(IsReddish(s.At(gain.left + 2, gain.top + 165)));

  // Read-out: cream text on its near-black background.
  const widgets::Rect r = panel.Readout(param::Threshold)->Bounds();
  int bright = 0;
  // The test counts the pixels whose red channel is above 200, which picks out the cream text. The
  // read-out's top-left corner keeps its background colour.
  for (int y = r.top; y < r.Bottom(); ++y)
    for (int x = r.left; x < r.Right(); ++x) bright += widgets::Red(s.At(x, y)) > 200;
  EXPECT_GT(bright, 10);
  EXPECT_EQ(s.At(r.left, r.top), widgets::Rgb(17, 17, 17));
}

}  // namespace
