/*
 * Builds the panel's controls for a channel layout and keeps them in step with the plug-in's
 * values. FValues mirrors the plug-in; FSlotValues holds two compare rows, and row FCompareSlot is
 * the one in force. UpdateControls copies FValues into that row wherever they differ and moves
 * those controls; user actions write the row and FValues and send the value to the plug-in.
 * kRedrawMarker, never a normalized value, put into the row makes the next UpdateControls redraw
 * that control, and FUpdating keeps knob moves made by code from being sent back.
 */
#include "editor/uEditor.h"

#include "editor/art/artwork.h"
#include "editor/readout.h"
#include "plugin/config.h"
#include "plugin/paramtext.h"  // RoundHalfEven

namespace qvx::editor {
namespace {

using dib::Rect;

// Read-outs: Arial 11 px in the tooltip colour on near black.
constexpr dib::Pixel kReadoutText = dib::Rgb(255, 255, 225);
constexpr dib::Pixel kReadoutBackground = dib::Rgb(17, 17, 17);
constexpr int kReadoutBaseline = 11;

float DefaultOf(int i) { return ParamInfo[i][Default]; }

int RoundToInt(double x) { return static_cast<int>(RoundHalfEven(x)); }

// A control with no picture of its own, used as a clickable area with the given cursor.
std::unique_ptr<dib::ImageControl> ClickArea(Point at, int width, int height, dib::Cursor cursor) {
  auto area = std::make_unique<dib::ImageControl>(Rect{at.left, at.top, width, height});
  area->cursor = cursor;
  return area;
}

}  // namespace

TPluginEditorWindow::TPluginEditorWindow(ChannelLayout layout, HelpLinks* links)
    : FLayout(PanelLayoutOf(layout)), FLinks(links ? *links : SystemHelpLinks()), FPanel(kPanelWidth, kPanelHeight) {
  // State: slot A waits for the first refresh, slot B holds the defaults.
  FCompareSlot = 0;
  for (int i = 0; i < kNumParams; ++i) {
    FSlotValues[0][i] = kRedrawMarker;
    FSlotValues[1][i] = DefaultOf(i);
    FValues[i] = 0;
  }
  FUpdating = false;

  // Drawing order: background, read-outs, meters, switches, knobs, strip dials
  // (over their read-outs), compare controls and click areas.
  FBaggrund = std::make_unique<dib::ImageControl>(Rect{0, 0, kPanelWidth, kPanelHeight}, &Chassis(layout));
  FPanel.Add(*FBaggrund);

  for (int i = 0; i < kNumParams; ++i) {
    // Only parameters the layout marks get a label; the others keep a null entry, which the Update
    // methods skip.
    if (!FLayout.hasReadout[i]) continue;
    const Point at = FLayout.readouts[i];
    FReadouts[i] = std::make_unique<dib::Label>(at.left, at.top, kReadoutHeight, ReadoutFont(), kReadoutText,
                                                kReadoutBackground, kReadoutBaseline);
    // A dash shows until the first refresh writes a value.
    FReadouts[i]->SetText("-");
    FPanel.Add(*FReadouts[i]);
  }

  for (int m = 0; m < kNumMeters; ++m) {
    if (!FLayout.hasMeter[m]) continue;
    const Point at = FLayout.meters[m];
    const bool gain = m == mGain;
    // The gain bar starts at height 0 and the level cover at full height; UpdateMeter changes only
    // the height.
    FMeters[m] = std::make_unique<dib::ImageControl>(Rect{at.left, at.top, kMeterWidth, gain ? 0 : kMeterHeight});
    FMeters[m]->SetPicture(&GetPicture(gain ? Picture::GainBar : Picture::MeterCover));
    FPanel.Add(*FMeters[m]);
  }

  for (int i = 0; i < kNumParams; ++i) {
    const ParamControl& c = FLayout.controls[i];
    if (c.kind != ControlKind::Switch) continue;
    FSwitches[i] = std::make_unique<dib::ImageControl>(Rect{c.pos.left, c.pos.top, kSwitchSize, kSwitchSize});
    FSwitches[i]->SetPicture(&GetPicture(Picture::RedMicroswitch), true, kBlackTransparent);
    // Opacity 0 hides the lit picture, so the switch shows off; UpdateButton sets 0 or 255.
    FSwitches[i]->SetOpacity(0);
    FSwitches[i]->tag = i;
    FSwitches[i]->onClick = [this](dib::ImageControl& sender) { ButtonClick(sender); };
    FPanel.Add(*FSwitches[i]);
  }

  // Two passes, so every strip dial is added after every large knob and drawn above it.
  for (ControlKind kind : {ControlKind::LargeKnob, ControlKind::StripDial}) {
    for (int i = 0; i < kNumParams; ++i) {
      const ParamControl& c = FLayout.controls[i];
      if (c.kind != kind) continue;
      const Size size = ControlSize(kind);
      const Rect bounds{c.pos.left, c.pos.top, size.width, size.height};
      if (kind == ControlKind::LargeKnob) {
        FKnobs[i] = std::make_unique<dib::Dial>(bounds, &GetPicture(Picture::Drejeknap),
                                                &GetPicture(Picture::IndexPointer), kKnobPointerRadius);
        FKnobs[i]->SetBodyTransparentColour(kBlackTransparent);
        FKnobs[i]->SetPointerTransparentColour(kPointerTransparent);
      } else {
        FKnobs[i] = std::make_unique<dib::Dial>(bounds, &GetPicture(Picture::StripDial), nullptr, kStripPointerRadius);
        FKnobs[i]->SetBodyTransparentColour(kBlackTransparent);
      }
      dib::Dial& knob = *FKnobs[i];
      knob.tag = i;
      knob.SetMax(kKnobMax);
      knob.onChange = [this](dib::Dial& sender) { KnobControlChange(sender); };
      knob.onMouseDown = [this](dib::Dial& sender, const dib::MouseEvent& e) { ControlMouseDown(sender, e); };
      FPanel.Add(knob);
    }
  }

  FABbutton = ClickArea(FLayout.abButton, kSwitchSize, kSwitchSize, dib::Cursor::Arrow);
  FABbutton->SetPicture(&GetPicture(Picture::GreenMicroswitch), true, kBlackTransparent);
  FABbutton->SetOpacity(0);
  FABbutton->onClick = [this](dib::ImageControl&) { ABbuttonClick(); };
  FCopyButton = ClickArea(FLayout.copyButton, kSwitchSize, kSwitchSize, dib::Cursor::Arrow);
  FCopyButton->onClick = [this](dib::ImageControl&) { CopyButtonClick(); };
  FRecallButton = ClickArea(FLayout.recallButton, kSwitchSize, kSwitchSize, dib::Cursor::Arrow);
  FRecallButton->onClick = [this](dib::ImageControl&) { RecallButtonClick(); };
  FUsersManual = ClickArea(FLayout.usersManual, PanelLayout::kUsersManualWidth, PanelLayout::kUsersManualHeight,
                           dib::Cursor::Hand);
  FUsersManual->onClick = [this](dib::ImageControl&) { UsersManualClick(); };
  FLogo = ClickArea(FLayout.logo, PanelLayout::kLogoWidth, PanelLayout::kLogoHeight, dib::Cursor::Hand);
  FLogo->onClick = [this](dib::ImageControl&) { LogoClick(); };
  for (auto* c : {FABbutton.get(), FCopyButton.get(), FRecallButton.get(), FUsersManual.get(), FLogo.get()})
    FPanel.Add(*c);
}

TPluginEditorWindow::~TPluginEditorWindow() = default;

void TPluginEditorWindow::Send(int i, float v) {
  if (FPlugin) FPlugin->setParameterAutomated(i, v);
}

// ---- Refresh from the plug-in ----

void TPluginEditorWindow::UpdateControls() {
  // A marker in the row never equals a value, so its control is redrawn too.
  float* active = FSlotValues[FCompareSlot];
  for (int i = 0; i < kNumParams; ++i) {
    if (active[i] == FValues[i]) continue;
    active[i] = FValues[i];
    UpdateKnob(i);
    UpdateButton(i);
  }
}

void TPluginEditorWindow::UpdateKnob(int i) {
  // Set around the move so the onChange it may cause returns at once instead of sending the value
  // back.
  FUpdating = true;
  if (dib::Dial* knob = FKnobs[i].get()) {
    // Uses the knob's own Max, since a shift press may have left it at the fine range; a value of
    // 0.25 gives a quarter of Max.
    knob->SetPosition(RoundToInt(double(FSlotValues[FCompareSlot][i]) * knob->Max()));
    UpdateValueField(i);
  }
  FUpdating = false;
}

void TPluginEditorWindow::UpdateButton(int i) {
  if (dib::ImageControl* button = FSwitches[i].get())
    button->SetOpacity(255 * RoundToInt(FSlotValues[FCompareSlot][i]));
}

void TPluginEditorWindow::UpdateValueField(int i) {
  // Reads FValues, not the compare row, so a marker in the row is never shown as text.
  if (dib::Label* label = FReadouts[i].get()) label->SetText(ReadoutText(i, FValues[i]));
}

void TPluginEditorWindow::UpdateMeter(float inL, float inR, float outL, float outR, float gain) {
  // Each level goes to the meter of the same index; meters the layout lacks are skipped.
  const float levels[kNumMeters] = {inL, inR, gain, outL, outR};  // in update order
  for (int m = 0; m < kNumMeters; ++m) {
    dib::ImageControl* meter = FMeters[m].get();
    if (!meter) continue;
    const int h = MeterHeightFor(levels[m], m == mGain ? kGainMeterPixelsPerDb : kLevelMeterPixelsPerDb);
    // Only a changed height is set, so steady levels cause no redraw.
    if (h != meter->Bounds().height) meter->SetHeight(h);
  }
}

// Both channels get the same level.
void TPluginEditorWindow::UpdateMeter(float in, float out, float gain) { UpdateMeter(in, in, out, out, gain); }

// ---- Knobs and switches ----

void TPluginEditorWindow::KnobControlChange(dib::Dial& sender) {
  // Moves made by UpdateKnob or ControlMouseDown are not user input and are ignored.
  if (FUpdating) return;
  const int i = sender.tag;
  const float value = static_cast<float>(double(sender.Position()) / sender.Max());
  // The row always takes the knob's value, but the plug-in hears only a change.
  FSlotValues[FCompareSlot][i] = value;
  if (value == FValues[i]) return;
  FValues[i] = value;
  UpdateValueField(i);
  Send(i, value);
}

void TPluginEditorWindow::ControlMouseDown(dib::Dial& sender, const dib::MouseEvent& event) {
  const int tag = sender.tag;
  // Ctrl-click first resets the parameter to its default and sends it; the range switch below then
  // works on the reset position.
  if (event.ctrl) {
    const float v = DefaultOf(tag);
    FSlotValues[FCompareSlot][tag] = v;
    FValues[tag] = v;
    UpdateKnob(tag);
    Send(tag, v);
  }
  // The fraction of the range before the switch, so a knob at half of one range stays at half of
  // the other.
  const float f = static_cast<float>(double(sender.Position()) / sender.Max());
  // Disabled and flagged while its range and position change, so neither move counts as user
  // input.
  sender.SetEnabled(false);
  FUpdating = true;
  // The resolution chosen here holds until the next press on this knob.
  if (event.shift) {
    sender.SetMax(kKnobFineMax);
    sender.SetPosition(RoundToInt(double(f) * kKnobFineMax));
  } else {
    sender.SetPosition(RoundToInt(double(f) * kKnobMax));
    sender.SetMax(kKnobMax);
  }
  sender.SetEnabled(true);
  FUpdating = false;
}

// Toggles from the value in force. The active compare row may still hold the
// redraw marker after an A/B switch or a recall, until the next idle.
void TPluginEditorWindow::ButtonClick(dib::ImageControl& sender) {
  const int i = sender.tag;
  if (i < 0 || i >= kNumParams) return;
  // Rounding folds any value to 0 or 1: 0.3 becomes 1, 1 becomes 0.
  const float v = static_cast<float>(RoundHalfEven(1.0 - double(FValues[i])));
  FSlotValues[FCompareSlot][i] = v;
  FValues[i] = v;
  sender.SetOpacity(RoundToInt(255.0 * v));
  Send(i, v);
}

// ---- Compare slots and help links ----

void TPluginEditorWindow::ABbuttonClick() {
  // Full opacity means slot B is in force; the click switches to the other slot.
  if (FABbutton->Opacity() == 255) {
    FABbutton->SetOpacity(0);
    FCompareSlot = 0;
  } else {
    FABbutton->SetOpacity(255);
    FCompareSlot = 1;
  }
  // The new slot's values go to FValues and the plug-in, and its row is marked, so the next
  // UpdateControls redraws every control and writes the values back into the row.
  for (int i = 0; i < kNumParams; ++i) {
    const float v = FSlotValues[FCompareSlot][i];
    FValues[i] = v;
    FSlotValues[FCompareSlot][i] = kRedrawMarker;
    Send(i, v);
  }
}

// Copies the settings in force: the active row may hold redraw markers
// between an A/B switch or a recall and the next idle.
void TPluginEditorWindow::CopyButtonClick() {
  // Writes into the row not in force.
  for (int i = 0; i < kNumParams; ++i) FSlotValues[1 - FCompareSlot][i] = FValues[i];
}

void TPluginEditorWindow::RecallButtonClick() {
  // A program number out of range falls back to program 0.
  const int program = FCurProgram >= 0 && FCurProgram < kNumPrograms ? FCurProgram : 0;
  for (int i = 0; i < kNumParams; ++i) {
    const float v = ProgramValues[program][i];
    FValues[i] = v;
    // Marked as after an A/B switch, so the controls follow at the next UpdateControls.
    FSlotValues[FCompareSlot][i] = kRedrawMarker;
    Send(i, v);
  }
}

void TPluginEditorWindow::UsersManualClick() {
  std::string path;
  // An empty path means no manual was found, and nothing is opened.
  FLinks.ManualPath(path);
  if (!path.empty()) FLinks.Open(path);
}

void TPluginEditorWindow::LogoClick() { FLinks.Open(kMakerSite); }

}  // namespace qvx::editor
