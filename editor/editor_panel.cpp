#include "editor/editor_panel.h"

#include "core/parameter_text.h"
#include "core/programs.h"
#include "core/rounding.h"
#include "editor/art/artwork.h"
#include "editor/meter_scale.h"

namespace qvx::editor {
namespace {

using widgets::Rect;

// Read-outs: 11 px text in the tooltip colour on near black.
constexpr widgets::Pixel kReadoutText = widgets::Rgb(255, 255, 225);
constexpr widgets::Pixel kReadoutBackground = widgets::Rgb(17, 17, 17);
constexpr int kReadoutBaseline = 11;

// In the active compare row: this control is redrawn at the next refresh,
// whatever the value it shows.
constexpr float kRedrawMarker = 2.0f;

int RoundToInt(double x) { return static_cast<int>(RoundHalfEven(x)); }

std::unique_ptr<widgets::ImageControl> ClickArea(Point at, int width, int height, widgets::Cursor cursor) {
  auto area = std::make_unique<widgets::ImageControl>(Rect{at.left, at.top, width, height});
  area->cursor = cursor;
  return area;
}

}  // namespace

EditorPanel::EditorPanel(ChannelLayout layout, EditorLink& link, HelpLinks* links)
    : layout_(PanelLayoutOf(layout)),
      link_(link),
      links_(links ? *links : SystemHelpLinks()),
      container_(kPanelWidth, kPanelHeight) {
  // Slot A waits for the first refresh, slot B holds the defaults.
  for (int i = 0; i < kNumParams; ++i) {
    slotValues_[0][i] = kRedrawMarker;
    slotValues_[1][i] = kParams[i].defaultValue;
  }

  // Drawing order: background, read-outs, meters, switches, knobs, strip dials
  // (over their read-outs), compare controls and click areas.
  background_ = std::make_unique<widgets::ImageControl>(Rect{0, 0, kPanelWidth, kPanelHeight}, &Chassis(layout));
  container_.Add(*background_);

  for (int i = 0; i < kNumParams; ++i) {
    if (!layout_.hasReadout[i]) continue;
    const Point at = layout_.readouts[i];
    readouts_[i] = std::make_unique<widgets::Label>(at.left, at.top, kReadoutHeight, ReadoutFont(), kReadoutText,
                                                    kReadoutBackground, kReadoutBaseline);
    readouts_[i]->SetText("-");
    container_.Add(*readouts_[i]);
  }

  for (int m = 0; m < kNumMeters; ++m) {
    if (!layout_.hasMeter[m]) continue;
    const Point at = layout_.meters[m];
    const bool gain = m == meter::Gain;
    meters_[m] = std::make_unique<widgets::ImageControl>(Rect{at.left, at.top, kMeterWidth, gain ? 0 : kMeterHeight});
    meters_[m]->SetPicture(&GetPicture(gain ? Picture::GainBar : Picture::MeterCover));
    container_.Add(*meters_[m]);
  }

  for (int i = 0; i < kNumParams; ++i) {
    const ParamControl& c = layout_.controls[i];
    if (c.kind != ControlKind::Switch) continue;
    switches_[i] = std::make_unique<widgets::ImageControl>(Rect{c.pos.left, c.pos.top, kSwitchSize, kSwitchSize});
    switches_[i]->SetPicture(&GetPicture(Picture::RedMicroswitch), true, kBlackTransparent);
    switches_[i]->SetOpacity(0);
    switches_[i]->onClick = [this, i](widgets::ImageControl&) { OnSwitchClick(i); };
    container_.Add(*switches_[i]);
  }

  for (ControlKind kind : {ControlKind::LargeKnob, ControlKind::StripDial}) {
    for (int i = 0; i < kNumParams; ++i) {
      const ParamControl& c = layout_.controls[i];
      if (c.kind != kind) continue;
      const Size size = ControlSize(kind);
      const Rect bounds{c.pos.left, c.pos.top, size.width, size.height};
      if (kind == ControlKind::LargeKnob) {
        knobs_[i] = std::make_unique<widgets::Dial>(bounds, &GetPicture(Picture::KnobBody),
                                                    &GetPicture(Picture::IndexPointer), kKnobPointerRadius);
        knobs_[i]->SetBodyTransparentColour(kBlackTransparent);
        knobs_[i]->SetPointerTransparentColour(kPointerTransparent);
      } else {
        knobs_[i] =
            std::make_unique<widgets::Dial>(bounds, &GetPicture(Picture::StripDial), nullptr, kStripPointerRadius);
        knobs_[i]->SetBodyTransparentColour(kBlackTransparent);
      }
      widgets::Dial& knob = *knobs_[i];
      knob.SetMax(kKnobMax);
      knob.onChange = [this, i](widgets::Dial& dial) { OnKnobChange(i, dial); };
      knob.onPress = [this, i](widgets::Dial& dial, const widgets::MouseEvent& e) { OnKnobPress(i, dial, e); };
      knob.onRelease = [this, i](widgets::Dial&, const widgets::MouseEvent& e) { OnKnobRelease(i, e); };
      container_.Add(knob);
    }
  }

  compareButton_ = ClickArea(layout_.abButton, kSwitchSize, kSwitchSize, widgets::Cursor::Arrow);
  compareButton_->SetPicture(&GetPicture(Picture::GreenMicroswitch), true, kBlackTransparent);
  compareButton_->SetOpacity(0);
  compareButton_->onClick = [this](widgets::ImageControl&) { ToggleCompareSlot(); };
  copyButton_ = ClickArea(layout_.copyButton, kSwitchSize, kSwitchSize, widgets::Cursor::Arrow);
  copyButton_->onClick = [this](widgets::ImageControl&) { CopyToOtherSlot(); };
  recallButton_ = ClickArea(layout_.recallButton, kSwitchSize, kSwitchSize, widgets::Cursor::Arrow);
  recallButton_->onClick = [this](widgets::ImageControl&) { RecallProgram(); };
  manualArea_ = ClickArea(layout_.usersManual, PanelLayout::kUsersManualWidth, PanelLayout::kUsersManualHeight,
                          widgets::Cursor::Hand);
  manualArea_->onClick = [this](widgets::ImageControl&) { OpenManual(); };
  logoArea_ = ClickArea(layout_.logo, PanelLayout::kLogoWidth, PanelLayout::kLogoHeight, widgets::Cursor::Hand);
  logoArea_->onClick = [this](widgets::ImageControl&) { OpenMakerSite(); };
  for (auto* c : {compareButton_.get(), copyButton_.get(), recallButton_.get(), manualArea_.get(), logoArea_.get()})
    container_.Add(*c);
}

// A knob still held when the editor closes ends its gesture.
EditorPanel::~EditorPanel() {
  for (int i = 0; i < kNumParams; ++i)
    if (grabbed_[i]) link_.EndEdit(i);
}

// ---- Refresh from the plug-in ----

void EditorPanel::Refresh() {
  program_ = link_.Program();
  // The flag is taken before the values are read, so a change arriving
  // meanwhile is shown now or at the next refresh, never lost.
  if (link_.TakeValuesChanged() || !refreshed_) {
    refreshed_ = true;
    for (int i = 0; i < kNumParams; ++i) values_[i] = link_.Value(i);
    UpdateControls();
  }
  UpdateMeters(link_.Meters());
}

// Moves every control whose value differs from what the active compare row
// last showed.
void EditorPanel::UpdateControls() {
  float* active = slotValues_[compareSlot_];
  for (int i = 0; i < kNumParams; ++i) {
    if (active[i] == values_[i]) continue;
    active[i] = values_[i];
    UpdateKnob(i);
    UpdateSwitch(i);
  }
}

void EditorPanel::UpdateKnob(int i) {
  updating_ = true;
  if (widgets::Dial* knob = knobs_[i].get()) {
    knob->SetPosition(RoundToInt(double(slotValues_[compareSlot_][i]) * knob->Max()));
    UpdateReadout(i);
  }
  updating_ = false;
}

void EditorPanel::UpdateSwitch(int i) {
  if (widgets::ImageControl* button = switches_[i].get())
    button->SetOpacity(255 * RoundToInt(slotValues_[compareSlot_][i]));
}

void EditorPanel::UpdateReadout(int i) {
  if (widgets::Label* label = readouts_[i].get()) {
    char text[kDisplayTextMax + 1];
    FormatParameterValue(i, values_[i], text);
    label->SetText(text);
  }
}

void EditorPanel::UpdateMeters(const MeterLevels& m) {
  float levels[kNumMeters] = {};
  levels[meter::InL] = m.inL;
  levels[meter::InR] = m.inR;
  levels[meter::Gain] = m.gain;
  levels[meter::OutL] = m.outL;
  levels[meter::OutR] = m.outR;
  for (int id = 0; id < kNumMeters; ++id) {
    widgets::ImageControl* bar = meters_[id].get();
    if (!bar) continue;
    const int h = MeterHeightFor(levels[id], id == meter::Gain ? kGainMeterPixelsPerDb : kLevelMeterPixelsPerDb);
    if (h != bar->Bounds().height) bar->SetHeight(h);
  }
}

// ---- Knobs and switches ----

void EditorPanel::OnKnobChange(int i, const widgets::Dial& knob) {
  if (updating_) return;
  const float value = static_cast<float>(double(knob.Position()) / knob.Max());
  slotValues_[compareSlot_][i] = value;
  if (value == values_[i]) return;
  values_[i] = value;
  UpdateReadout(i);
  link_.Edit(i, value);
}

// A press with the left button grabs the knob: a gesture runs until the
// button is released. Ctrl sets the default value (a drag may follow); for
// any other button that is a gesture of its own.
void EditorPanel::OnKnobPress(int i, widgets::Dial& knob, const widgets::MouseEvent& event) {
  if (event.button == widgets::MouseButton::Left && !grabbed_[i]) {
    grabbed_[i] = true;
    link_.BeginEdit(i);
  }
  if (event.ctrl) {
    const float v = kParams[i].defaultValue;
    slotValues_[compareSlot_][i] = v;
    values_[i] = v;
    UpdateKnob(i);
    if (!grabbed_[i]) link_.BeginEdit(i);
    link_.Edit(i, v);
    if (!grabbed_[i]) link_.EndEdit(i);
  }
  // The resolution chosen here holds until the next press on this knob.
  const float f = static_cast<float>(double(knob.Position()) / knob.Max());
  knob.SetEnabled(false);
  updating_ = true;
  if (event.shift) {
    knob.SetMax(kKnobFineMax);
    knob.SetPosition(RoundToInt(double(f) * kKnobFineMax));
  } else {
    knob.SetPosition(RoundToInt(double(f) * kKnobMax));
    knob.SetMax(kKnobMax);
  }
  knob.SetEnabled(true);
  updating_ = false;
}

void EditorPanel::OnKnobRelease(int i, const widgets::MouseEvent& event) {
  if (event.button != widgets::MouseButton::Left || !grabbed_[i]) return;
  grabbed_[i] = false;
  link_.EndEdit(i);
}

// Toggles from the value in force. The active compare row may still hold the
// redraw marker after an A/B switch or a recall, until the next refresh.
void EditorPanel::OnSwitchClick(int i) {
  const float v = static_cast<float>(RoundHalfEven(1.0 - double(values_[i])));
  slotValues_[compareSlot_][i] = v;
  values_[i] = v;
  switches_[i]->SetOpacity(RoundToInt(255.0 * v));
  link_.BeginEdit(i);
  link_.Edit(i, v);
  link_.EndEdit(i);
}

// ---- Compare slots and help links ----

void EditorPanel::EditChanged(const float (&values)[kNumParams]) {
  bool changes[kNumParams];
  for (int i = 0; i < kNumParams; ++i) changes[i] = link_.Value(i) != values[i];
  for (int i = 0; i < kNumParams; ++i)
    if (changes[i]) link_.BeginEdit(i);
  for (int i = 0; i < kNumParams; ++i)
    if (changes[i]) link_.Edit(i, values[i]);
  for (int i = 0; i < kNumParams; ++i)
    if (changes[i]) link_.EndEdit(i);
}

void EditorPanel::ToggleCompareSlot() {
  if (compareButton_->Opacity() == 255) {
    compareButton_->SetOpacity(0);
    compareSlot_ = 0;
  } else {
    compareButton_->SetOpacity(255);
    compareSlot_ = 1;
  }
  float next[kNumParams];
  for (int i = 0; i < kNumParams; ++i) {
    next[i] = values_[i] = slotValues_[compareSlot_][i];
    slotValues_[compareSlot_][i] = kRedrawMarker;
  }
  EditChanged(next);
}

// Copies the settings in force: the active row may hold redraw markers
// between an A/B switch or a recall and the next refresh.
void EditorPanel::CopyToOtherSlot() {
  for (int i = 0; i < kNumParams; ++i) slotValues_[1 - compareSlot_][i] = values_[i];
}

// The factory values of the program in force at the last refresh.
void EditorPanel::RecallProgram() {
  const int program = ProgramBank::Valid(program_) ? program_ : 0;
  float factory[kNumParams];
  for (int i = 0; i < kNumParams; ++i) {
    factory[i] = values_[i] = link_.FactoryValue(program, i);
    slotValues_[compareSlot_][i] = kRedrawMarker;
  }
  EditChanged(factory);
}

void EditorPanel::OpenManual() {
  std::string path;
  links_.ManualPath(path);
  if (!path.empty()) links_.Open(path);
}

void EditorPanel::OpenMakerSite() { links_.Open(kMakerSite); }

}  // namespace qvx::editor
