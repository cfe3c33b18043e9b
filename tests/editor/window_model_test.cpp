// The editor window without a window system: gestures on knobs and switches,
// refresh from the plug-in, compare slots, recall, help links, the three
// layouts, and what ends up in the pixel buffer.
#include <cmath>

#include "editor/art/artwork.h"
#include "editor_fixture.h"

namespace {

using namespace qvxtest;
using namespace qvx;
using namespace qvx::editor;

// Drives a TPluginEditorWindow through its panel with synthetic mouse events and checks three
// things: what it sends to a FakePlugin, how its knobs, switches, read-outs, meters and compare
// slots change, and what lands in its surface. The fixture builds the window for a layout,
// attaches the plug-in, runs one Idle so the controls show the plug-in's values, and then clears
// the record of sends. Values travel two ways. A gesture sends at once through the plug-in, while
// a host change reaches the window only at an Idle, which HostSets runs right after setting the
// value.
class WindowModel : public ::testing::Test {
 protected:
  explicit WindowModel(ChannelLayout layout = ChannelLayout::StereoSideChain) : window(layout, &links) {
    window.SetPlugin(&plugin);
    Idle(window, plugin);
    // The record is cleared after the first Idle so each test counts only its own sends; that
    // first refresh is itself checked below to send nothing.
    plugin.sent.clear();
  }

  // Centre of a parameter's control.
  static dib::MouseEvent At(const dib::Control& control, bool shift = false, bool ctrl = false) {
    // Presses at the integer centre of the control's bounds. Shift and Ctrl select fine steps and
    // the reset to default, as the drag tests show.
    const dib::Rect& r = control.Bounds();
    dib::MouseEvent e;
    e.x = r.left + r.width / 2;
    e.y = r.top + r.height / 2;
    e.shift = shift;
    e.ctrl = ctrl;
    return e;
  }
  void Press(dib::MouseEvent e) { window.Panel().MouseDown(e); }
  // The offset is taken from the event passed in, not from the last move, so calls with +30 and
  // then -5 leave the pointer 5 pixels left of the press.
  void MoveBy(dib::MouseEvent e, int dx, int dy) {
    e.x += dx;
    e.y += dy;
    window.Panel().MouseMove(e);
  }
  void Release(dib::MouseEvent e) { window.Panel().MouseUp(e); }
  void Click(dib::MouseEvent e) {
    Press(e);
    Release(e);
  }
  void ClickAt(int x, int y) {
    dib::MouseEvent e;
    e.x = x;
    e.y = y;
    Click(e);
  }
  // Drags a knob by dy pixels (negative is up) in one movement.
  void Drag(int param, int dy, bool shift = false, bool ctrl = false) {
    const dib::MouseEvent e = At(*window.Knob(param), shift, ctrl);
    Press(e);
    // The release reuses the press point; the move has already set the value, so where the button
    // comes up does not change it.
    MoveBy(e, 0, dy);
    Release(e);
  }
  void HostSets(int param, float value) {
    plugin.SetParameter(param, value);
    Idle(window, plugin);
  }
  // Settles the window: idle, then draw; what is drawn after that is a change.
  void Settle() {
    // Redraw clears what Idle marked, so NeedsRedraw and DirtyAreas afterwards report only what
    // the test does next.
    Idle(window, plugin);
    window.Panel().Redraw();
  }

  // These members are declared before the window, so they are built first and destroyed after it;
  // the window keeps the address of links and is given the plug-in.
  FakePlugin plugin;
  FakeLinks links;
  TPluginEditorWindow window;
};

// ---- Knobs ----

struct DragCase {
  const char* name;
  float start;
  int dy;
  bool shift;
  float expected;
};

// Joins the window fixture with a parameter, so each DragCase runs on a fresh window.
class KnobDrag : public WindowModel, public ::testing::WithParamInterface<DragCase> {};

// A plain pixel moves 1/200 of the range and a Shift pixel 1/1000, with upward movement raising
// the value. So DownTenPixels gives 0.5 − 10/200 = 0.45, and ShiftDownTwentyPixels gives 0.5 −
// 20/1000 = 0.48.
TEST_P(KnobDrag, MovesOneStepPerPixelAndSendsTheValue) {
  const DragCase& c = GetParam();
  HostSets(parThreshold, c.start);
  plugin.sent.clear();
  Drag(parThreshold, c.dy, c.shift);
  // One movement gives exactly one send, and the plug-in and the window's FValues end on the same
  // value.
  ASSERT_EQ(plugin.sent.size(), 1u);
  EXPECT_EQ(plugin.sent[0].index, parThreshold);
  EXPECT_FLOAT_EQ(plugin.sent[0].value, c.expected);
  EXPECT_FLOAT_EQ(plugin.params[parThreshold], c.expected);
  EXPECT_FLOAT_EQ(window.FValues[parThreshold], c.expected);
}

// The clamp cases overshoot: 0.1 − 5000/1000 = −4.9 ends at 0, and 0.9 + 500/200 ends at 1.
INSTANTIATE_TEST_SUITE_P(Gestures, KnobDrag,
                         ::testing::Values(DragCase{"UpOnePixel", 0.5f, -1, false, 0.505f},
                                           DragCase{"DownTenPixels", 0.5f, 10, false, 0.45f},
                                           DragCase{"ShiftUpOnePixel", 0.5f, -1, true, 0.501f},
                                           DragCase{"ShiftDownTwentyPixels", 0.5f, 20, true, 0.48f},
                                           DragCase{"ClampedAtTheTop", 0.9f, -500, false, 1.0f},
                                           DragCase{"ClampedAtTheBottom", 0.1f, 5000, true, 0.0f},
                                           DragCase{"FullRangeIn200Pixels", 0.0f, -200, false, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowModel, HorizontalMovementAndAnUnchangedValueSendNothing) {
  HostSets(parAttack, 0.25f);
  plugin.sent.clear();
  const dib::MouseEvent e = At(*window.Knob(parAttack));
  Press(e);
  // Only vertical movement counts, so the value stays at 0.25 and an unchanged value sends
  // nothing.
  MoveBy(e, 30, 0);
  MoveBy(e, -5, 0);
  Release(e);
  EXPECT_TRUE(plugin.sent.empty());
}

TEST_F(WindowModel, CtrlPressResetsToTheDefaultAndSendsIt) {
  HostSets(parThreshold, 0.3f);
  plugin.sent.clear();
  // Ctrl on the press alone sends Threshold's default of 1.0, shown as position 200 and read-out
  // 0.00. The later 4-pixel move down then gives 1.0 − 4/200 = 0.98.
  const dib::MouseEvent e = At(*window.Knob(parThreshold), false, true);
  Press(e);
  ASSERT_EQ(plugin.sent, (std::vector<Sent>{{parThreshold, 1.0f}}));
  EXPECT_EQ(window.Knob(parThreshold)->Position(), 200);
  EXPECT_EQ(window.Readout(parThreshold)->Text(), "0.00");
  // A drag may follow, from the default.
  MoveBy(e, 0, 4);
  Release(e);
  EXPECT_FLOAT_EQ(plugin.params[parThreshold], 0.98f);
}

TEST_F(WindowModel, CtrlShiftResetsThenDragsFine) {
  HostSets(parRelease, 0.9f);
  // The reset lands on Release's default, and the 3-pixel fine move down takes 0.003 from it;
  // ending at 0.497 puts that default at 0.5.
  Drag(parRelease, 3, /*shift=*/true, /*ctrl=*/true);
  EXPECT_FLOAT_EQ(plugin.params[parRelease], 0.497f);
}

// A fine drag leaves the knob on a 1000-step scale. A plain press goes back to 200 steps and snaps
// the position to round(0.501 × 200) = 100 without sending. The first movement, even one of zero
// pixels, then sends the snapped 0.5.
TEST_F(WindowModel, PlainPressAfterFineDragSnapsWithoutSendingUntilTheFirstMovement) {
  HostSets(parRatio, 0.5f);
  plugin.sent.clear();
  Drag(parRatio, -1, /*shift=*/true);
  ASSERT_EQ(plugin.sent, (std::vector<Sent>{{parRatio, 0.501f}}));
  EXPECT_EQ(window.Knob(parRatio)->Max(), 1000);

  const dib::MouseEvent e = At(*window.Knob(parRatio));
  Press(e);
  EXPECT_EQ(plugin.sent.size(), 1u) << "the press itself sends nothing";
  EXPECT_EQ(window.Knob(parRatio)->Max(), 200);
  EXPECT_EQ(window.Knob(parRatio)->Position(), 100);
  MoveBy(e, 0, 0);
  Release(e);
  ASSERT_EQ(plugin.sent.size(), 2u);
  EXPECT_EQ(plugin.sent[1], (Sent{parRatio, 0.5f}));
}

TEST_F(WindowModel, StripDialsDragOverTheirReadout) {
  HostSets(parMix, 0.5f);
  plugin.sent.clear();
  // Press on the read-out's text: the transparent dial lies over it.
  const dib::Label& readout = *window.Readout(parMix);
  dib::MouseEvent e;
  e.x = readout.Bounds().left + 2;
  e.y = readout.Bounds().top + 5;
  // The strip dial is transparent and lies over the read-out, so ControlAt on the text finds the
  // dial. Moving 20 pixels up adds 0.1, taking 0.5 to 0.6, which reads 40:60.
  ASSERT_EQ(window.Panel().ControlAt(e.x, e.y), window.Knob(parMix));
  Press(e);
  MoveBy(e, 0, -20);
  Release(e);
  EXPECT_FLOAT_EQ(plugin.params[parMix], 0.6f);
  EXPECT_EQ(readout.Text(), "40:60");
}

// The pointer sweeps 300 degrees clockwise: 210 at 0, 0 at the middle, 150 at 1. So 0.25 gives 210
// + 75 = 285, and 0.005 gives 211.5, shown as 212.
TEST_F(WindowModel, PointerSitsOnTheDialAngle) {
  const struct {
    float value;
    int angle;
  } cases[] = {{0.0f, 210}, {0.5f, 0}, {1.0f, 150}, {0.25f, 285}, {0.005f, 212}};
  for (const auto& c : cases) {
    HostSets(parAttack, c.value);
    EXPECT_EQ(window.Knob(parAttack)->PointerAngle(), c.angle) << c.value;
  }
}

// ---- Refresh from the plug-in ----

TEST_F(WindowModel, HostChangesMoveControlsWithoutSendingAnything) {
  // Host values show at Idle without echoes: Threshold 0.75 puts the knob at 0.75 × 200 = 150, and
  // each switch is either fully clear or fully opaque.
  HostSets(parThreshold, 0.75f);
  HostSets(parPDE, 0.0f);
  HostSets(parAutoGain, 1.0f);
  EXPECT_TRUE(plugin.sent.empty());
  EXPECT_EQ(window.Knob(parThreshold)->Position(), 150);
  EXPECT_EQ(window.Readout(parThreshold)->Text(), "-10.0");
  EXPECT_EQ(window.Switch(parPDE)->Opacity(), 0);
  EXPECT_EQ(window.Switch(parAutoGain)->Opacity(), 255);
}

TEST_F(WindowModel, TheEchoOfAnOwnChangeRedrawsNothing) {
  // The window is settled first, so the only pending redraw is the drag's. Once that is drawn, the
  // Idle echo of the sent value finds every control already in place and sends nothing back.
  Settle();
  Drag(parOutputGain, -7);
  ASSERT_EQ(plugin.sent.size(), 1u);
  window.Panel().Redraw();
  Idle(window, plugin);  // the update the change posted
  EXPECT_FALSE(window.Panel().NeedsRedraw());
  EXPECT_EQ(plugin.sent.size(), 1u);
}

TEST_F(WindowModel, ReservedParameterHasNoControl) {
  Settle();
  // Reserved has no control, so a host change to it marks nothing for redraw.
  HostSets(parReserved, 1.0f);
  EXPECT_FALSE(window.Panel().NeedsRedraw());
}

TEST_F(WindowModel, TheFirstRefreshAfterOpeningShowsEveryValue) {
  // A second plug-in on program 2 and a new window: the first Idle must show every value, with
  // knobs at round(value × 200) and switches lit above 0.5, and must send nothing.
  FakePlugin other;
  other.SetProgram(2);
  TPluginEditorWindow fresh(ChannelLayout::StereoSideChain, &links);
  fresh.SetPlugin(&other);
  Idle(fresh, other);
  for (int i = 0; i < kNumParams; ++i) {
    if (const dib::Dial* knob = fresh.Knob(i)) {
      EXPECT_EQ(knob->Position(), std::lround(ProgramValues[2][i] * 200)) << i;
    }
    if (const dib::ImageControl* sw = fresh.Switch(i)) {
      EXPECT_EQ(sw->Opacity(), ProgramValues[2][i] > 0.5f ? 255 : 0) << i;
    }
  }
  EXPECT_EQ(fresh.Readout(parRelease)->Text(), "2027");
  EXPECT_TRUE(other.sent.empty());
}

// ---- Switches ----

TEST_F(WindowModel, SwitchClickToggles) {
  HostSets(parSmooth, 0.0f);
  plugin.sent.clear();
  // Each click flips the switch, sends 1 or 0 and lights or clears it at once.
  Click(At(*window.Switch(parSmooth)));
  EXPECT_EQ(window.Switch(parSmooth)->Opacity(), 255);
  Click(At(*window.Switch(parSmooth)));
  EXPECT_EQ(window.Switch(parSmooth)->Opacity(), 0);
  EXPECT_EQ(plugin.sent, (std::vector<Sent>{{parSmooth, 1.0f}, {parSmooth, 0.0f}}));
}

TEST_F(WindowModel, SwitchAtOneHalfIsUnlitAndAClickSendsZero) {
  // A switch lights only above one half, so 0.5 shows unlit and 0.51 lit; a click at exactly 0.5
  // then sends 0.
  HostSets(parOpto, 0.5f);
  EXPECT_EQ(window.Switch(parOpto)->Opacity(), 0);
  HostSets(parOpto, 0.51f);
  EXPECT_EQ(window.Switch(parOpto)->Opacity(), 255);
  HostSets(parOpto, 0.5f);
  plugin.sent.clear();
  Click(At(*window.Switch(parOpto)));
  EXPECT_EQ(plugin.sent, (std::vector<Sent>{{parOpto, 0.0f}}));
}

TEST_F(WindowModel, ReleaseOutsideTheSwitchIsNoClick) {
  dib::MouseEvent e = At(*window.Switch(parPower));
  Press(e);
  // The button comes up 40 pixels to the right, off the switch, so no click happens and nothing is
  // sent.
  e.x += 40;
  Release(e);
  EXPECT_TRUE(plugin.sent.empty());
}

// ---- Compare slots and recall ----

TEST_F(WindowModel, FirstCompareSwitchLoadsTheDefaults) {
  // The first switch to B loads the defaults with one send per parameter, in index order, 20 in
  // all. Power is 0, Mix and Threshold are 1, and Attack shows at position 40. After the next
  // Idle, slot 1 holds what the plug-in has.
  Click(At(window.ABbutton()));
  ASSERT_EQ(plugin.sent.size(), 20u);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(plugin.sent[i], (Sent{i, ParamInfo[i][Default]})) << i;
  EXPECT_EQ(plugin.params[parPower], 0.0f);
  EXPECT_EQ(plugin.params[parMix], 1.0f);
  EXPECT_EQ(plugin.params[parThreshold], 1.0f);
  EXPECT_EQ(window.ABbutton().Opacity(), 255);
  EXPECT_EQ(window.CompareSlot(), 1);
  Idle(window, plugin);
  EXPECT_EQ(window.Switch(parPower)->Opacity(), 0);
  EXPECT_EQ(window.Knob(parAttack)->Position(), 40);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(window.SlotValue(1, i), plugin.params[i]) << i;
}

TEST_F(WindowModel, CompareSlotsKeepTheirSettings) {
  HostSets(parThreshold, 0.3f);
  // Slot A is copied from the plug-in, and B is then changed by a drag. Going back to A must send
  // all 20 values unchanged, with Threshold 0.3 at position 60 again, and B keeps its edited
  // Ratio.
  float slotA[kNumParams];
  std::copy(std::begin(plugin.params), std::end(plugin.params), slotA);

  Click(At(window.ABbutton()));  // to B
  Idle(window, plugin);
  Drag(parRatio, -30);
  Idle(window, plugin);
  const float changedB = plugin.params[parRatio];

  plugin.sent.clear();
  Click(At(window.ABbutton()));  // back to A
  ASSERT_EQ(plugin.sent.size(), 20u);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(plugin.params[i], slotA[i]) << i;
  Idle(window, plugin);
  EXPECT_EQ(window.Knob(parThreshold)->Position(), 60);
  EXPECT_EQ(window.ABbutton().Opacity(), 0);

  Click(At(window.ABbutton()));  // B again
  EXPECT_EQ(plugin.params[parRatio], changedB);
}

TEST_F(WindowModel, CopyThenCompareSendsTheSameValuesAndMovesNothing) {
  HostSets(parAttack, 0.66f);
  float before[kNumParams];
  std::copy(std::begin(plugin.params), std::end(plugin.params), before);
  // The copy button is hit 6 pixels inside its layout corner; copying alone sends nothing.
  Click(At(*window.Panel().ControlAt(window.Layout().copyButton.left + 6, window.Layout().copyButton.top + 6)));
  EXPECT_TRUE(plugin.sent.empty());
  Settle();
  Click(At(window.ABbutton()));
  ASSERT_EQ(plugin.sent.size(), 20u);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(plugin.sent[i], (Sent{i, before[i]})) << i;
  // Only the A/B switch itself changes on screen, now and at the next idle.
  EXPECT_EQ(window.Panel().DirtyAreas(), std::vector<dib::Rect>{window.ABbutton().Bounds()});
  window.Panel().Redraw();
  Idle(window, plugin);
  EXPECT_FALSE(window.Panel().NeedsRedraw());
}

// Recall takes the factory values of program 3, seen at the last Idle, not the host's later
// program 5. It also returns the compare state to slot A.
TEST_F(WindowModel, RecallRestoresTheFactoryValuesOfTheProgramSeenAtTheLastIdle) {
  plugin.SetProgram(3);
  Idle(window, plugin);
  Drag(parThreshold, 25);
  Click(At(*window.Switch(parPDE)));
  plugin.program = 5;  // the host changed the program; no idle since
  plugin.sent.clear();
  ClickAt(window.Layout().recallButton.left + 6, window.Layout().recallButton.top + 6);
  ASSERT_EQ(plugin.sent.size(), 20u);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(plugin.sent[i], (Sent{i, ProgramValues[3][i]})) << i;
  EXPECT_EQ(window.CompareSlot(), 0);
  Idle(window, plugin);
  EXPECT_EQ(window.Knob(parThreshold)->Position(), std::lround(ProgramValues[3][parThreshold] * 200));
}

// Between an A/B switch (or a recall) and the next idle, the active slot holds
// redraw markers; a copy or a switch click then works on the values in force.
TEST_F(WindowModel, CopyBeforeTheNextIdleCopiesTheValuesInForce) {
  HostSets(parThreshold, 0.4f);
  Click(At(window.ABbutton()));  // B (defaults) now in force, markers in B's row
  // Before any Idle, copying takes the defaults in force in B and writes them into slot A, so
  // switching back sends those defaults.
  ClickAt(window.Layout().copyButton.left + 6, window.Layout().copyButton.top + 6);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(window.SlotValue(0, i), ParamInfo[i][Default]) << i;
  plugin.sent.clear();
  Click(At(window.ABbutton()));  // back to A, which now holds the copy
  ASSERT_EQ(plugin.sent.size(), 20u);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(plugin.sent[i].value, ParamInfo[i][Default]) << i;
}

TEST_F(WindowModel, SwitchClickBeforeTheNextIdleTogglesTheValueInForce) {
  // Program 0 starts with Power on and slot B turns it off. The toggle works from the value in
  // force, sending 1 with no Idle between. After the recall Power is 1 again, so the next click
  // sends 0.
  ASSERT_EQ(plugin.params[parPower], 1.0f);
  Click(At(window.ABbutton()));  // B: Power 0
  plugin.sent.clear();
  Click(At(*window.Switch(parPower)));
  EXPECT_EQ(plugin.sent, (std::vector<Sent>{{parPower, 1.0f}}));
  EXPECT_EQ(window.Switch(parPower)->Opacity(), 255);

  ClickAt(window.Layout().recallButton.left + 6, window.Layout().recallButton.top + 6);  // Power 1 again
  plugin.sent.clear();
  Click(At(*window.Switch(parPower)));
  EXPECT_EQ(plugin.sent, (std::vector<Sent>{{parPower, 0.0f}}));
}

TEST_F(WindowModel, WithoutAPluginHandlersOnlyChangeTheWindow) {
  // Without SetPlugin the A/B click still moves to slot 1 and loads the defaults into FValues,
  // with Mix at 1.
  TPluginEditorWindow alone(ChannelLayout::StereoSideChain, &links);
  dib::MouseEvent e = At(alone.ABbutton());
  alone.Panel().MouseDown(e);
  alone.Panel().MouseUp(e);
  EXPECT_EQ(alone.CompareSlot(), 1);
  EXPECT_EQ(alone.FValues[parMix], 1.0f);
  EXPECT_EQ(alone.ABbutton().Opacity(), 255);
}

// ---- Manual and logo ----

TEST_F(WindowModel, ManualAndLogoAreasOpenTheirTargets) {
  const Point manual = window.Layout().usersManual, logo = window.Layout().logo;
  // Both link areas show a hand cursor; the point (300, 200) lies on neither.
  EXPECT_EQ(window.Panel().CursorAt(manual.left + 20, manual.top + 20), dib::Cursor::Hand);
  EXPECT_EQ(window.Panel().CursorAt(logo.left + 50, logo.top + 20), dib::Cursor::Hand);
  EXPECT_EQ(window.Panel().CursorAt(300, 200), dib::Cursor::Arrow);

  ClickAt(manual.left + 20, manual.top + 20);
  // FakeLinks reports no manual while its path is empty, so the click opens nothing.
  EXPECT_TRUE(links.opened.empty()) << "no manual set: nothing happens";
  links.manual = "/usr/share/doc/qvx-1/manual.pdf";
  ClickAt(manual.left + 20, manual.top + 20);
  ClickAt(logo.left + 50, logo.top + 20);
  // The targets open in click order, and no click on them sends a parameter.
  EXPECT_EQ(links.opened, (std::vector<std::string>{links.manual, kMakerSite}));
  EXPECT_TRUE(plugin.sent.empty());
}

// ---- Meters ----

TEST_F(WindowModel, MetersFollowTheLevelsAndRedrawOnlyOnChange) {
  // The five levels are input left and right, output left and right, and gain. The level meters
  // use 3 px/dB and the gain meter 9, so 0.5 gives 18 and 54, full scale gives 0, and silence
  // gives the clamp of 170.
  window.UpdateMeter(1.0f, 0.5f, 1e-20f, 0.0f, 0.5f);
  EXPECT_EQ(window.Meter(mInL)->Bounds().height, 0);
  EXPECT_EQ(window.Meter(mInR)->Bounds().height, 18);
  EXPECT_EQ(window.Meter(mOutL)->Bounds().height, 170);
  EXPECT_EQ(window.Meter(mOutR)->Bounds().height, 170);
  EXPECT_EQ(window.Meter(mGain)->Bounds().height, 54);
  window.Panel().Redraw();
  // The same levels again change no height, so nothing is marked for redraw.
  window.UpdateMeter(1.0f, 0.5f, 1e-20f, 0.0f, 0.5f);
  EXPECT_FALSE(window.Panel().NeedsRedraw());
}

// ---- Layouts ----

struct LayoutCase {
  const char* name;
  ChannelLayout layout;
  bool sideChainSwitch, balance, rightMeters;
  int compareTop, mixLeft, phaseLeft;
};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, ControlsSitWhereTheBuildPutsThem) {
  const LayoutCase& c = GetParam();
  FakeLinks links;
  FakePlugin plugin;
  TPluginEditorWindow window(c.layout, &links);
  window.SetPlugin(&plugin);
  Idle(window, plugin);
  // Only the side-chain builds have that switch, and only the stereo builds have Balance and the
  // right meters. The compare button, Mix and phase positions differ per build.
  EXPECT_EQ(window.Switch(parSideChain) != nullptr, c.sideChainSwitch);
  EXPECT_EQ(window.Knob(parBalance) != nullptr, c.balance);
  EXPECT_EQ(window.Readout(parBalance) != nullptr, c.balance);
  EXPECT_EQ(window.Meter(mInR) != nullptr, c.rightMeters);
  EXPECT_EQ(window.Meter(mOutR) != nullptr, c.rightMeters);
  EXPECT_EQ(window.ABbutton().Bounds().top, c.compareTop);
  EXPECT_EQ(window.Knob(parMix)->Bounds().left, c.mixLeft);
  EXPECT_EQ(window.Switch(parPhaseInv)->Bounds().left, c.phaseLeft);
  EXPECT_EQ(window.Knob(parReserved), nullptr);
  EXPECT_EQ(window.Switch(parReserved), nullptr);

  // A click where the side-chain switch sits in the other builds.
  plugin.sent.clear();
  dib::MouseEvent e;
  e.x = 19, e.y = 230;
  window.Panel().MouseDown(e);
  window.Panel().MouseUp(e);
  EXPECT_EQ(plugin.sent.size(), c.sideChainSwitch ? 1u : 0u);

  // The mono build's meters take three levels: input, output, gain.
  if (!c.rightMeters) {
    // The mono build takes three levels: input 0.5 gives 18 at 3 px/dB, output 1.0 gives 0, and
    // gain 0.5 gives 54 at 9 px/dB.
    window.UpdateMeter(0.5f, 1.0f, 0.5f);
    EXPECT_EQ(window.Meter(mInL)->Bounds().height, 18);
    EXPECT_EQ(window.Meter(mOutL)->Bounds().height, 0);
    EXPECT_EQ(window.Meter(mGain)->Bounds().height, 54);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Builds, Layouts,
    ::testing::Values(LayoutCase{"QVX1", ChannelLayout::Stereo, false, true, true, 136, 463, 517},
                      LayoutCase{"QVX1_SC", ChannelLayout::StereoSideChain, true, true, true, 126, 463, 517},
                      LayoutCase{"QVX1_SCM", ChannelLayout::MonoSideChain, true, false, false, 126, 443, 510}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Pixels ----

bool IsReddish(dib::Pixel p) { return dib::Red(p) > 180 && dib::Green(p) < 140 && dib::Blue(p) < 140; }
bool IsDark(dib::Pixel p) { return dib::Red(p) < 90 && dib::Green(p) < 90 && dib::Blue(p) < 90; }

TEST_F(WindowModel, DrawsLitSwitchesKnobPointersMetersAndReadouts) {
  HostSets(parPower, 1.0f);
  HostSets(parPDE, 0.0f);
  HostSets(parThreshold, 0.5f);  // pointer straight up
  window.UpdateMeter(1.0f, 1e-20f, 1.0f, 1.0f, 0.1f);
  window.Panel().Redraw();
  const dib::Bitmap& s = window.Panel().Surface();
  const Point power = window.Layout().controls[parPower].pos, pde = window.Layout().controls[parPDE].pos;
  // The lit Power switch shows red 7 pixels inside its corner; the unlit PDE switch does not.
  EXPECT_TRUE(IsReddish(s.At(power.left + 7, power.top + 7)));
  EXPECT_FALSE(IsReddish(s.At(pde.left + 7, pde.top + 7)));

  // Pointer dot: bright, 20 pixels above the knob's centre.
  const dib::Rect knob = window.Knob(parThreshold)->Bounds();
  const dib::Pixel dot = s.At(knob.left + 24, knob.top + 24 - 20);
  EXPECT_GT(dib::Red(dot) + dib::Green(dot) + dib::Blue(dot), 600);
  // At 0.5 the pointer points straight up, so a point the same 20 pixels to the right of the
  // centre must stay dark.
  const dib::Pixel side = s.At(knob.left + 24 + 20, knob.top + 24);
  EXPECT_LT(dib::Red(side) + dib::Green(side) + dib::Blue(side), 400);

  // Full level: the top segment is lit; no level: covered. Gain 0.1: full red bar.
  const Point inL = window.Layout().meters[mInL], inR = window.Layout().meters[mInR];
  const Point gain = window.Layout().meters[mGain];
  EXPECT_TRUE(IsReddish(s.At(inL.left + 2, inL.top)));
  EXPECT_TRUE(IsDark(s.At(inR.left + 2, inR.top)));
  // Gain 0.1 at 9 px/dB is 20 × 9 = 180, clamped to 170 pixels, so row 165 lies inside the red
  // bar.
  EXPECT_TRUE(IsReddish(s.At(gain.left + 2, gain.top + 165)));

  // Read-out: cream text on its near-black background.
  const dib::Rect r = window.Readout(parThreshold)->Bounds();
  // More than 10 pixels with red above 200 count as text, and the corner must be exactly the
  // background colour.
  int bright = 0;
  for (int y = r.top; y < r.Bottom(); ++y)
    for (int x = r.left; x < r.Right(); ++x) bright += dib::Red(s.At(x, y)) > 200;
  EXPECT_GT(bright, 10);
  EXPECT_EQ(s.At(r.left, r.top), dib::Rgb(17, 17, 17));
}

}  // namespace
