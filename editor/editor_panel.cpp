#include "editor/editor_panel.h"

#include <optional>
#include <string>
#include <vector>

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

}  // namespace

EditorPanel::EditorPanel(ChannelLayout layout, EditorLink& link, HelpLinks* links, int scale)
    : layout_(PanelLayoutOf(layout)),
      link_(link),
      links_(links ? *links : SystemHelpLinks()),
      scale_(EditorScaleIndex(scale) >= 0 ? scale : 100) {
  // Slot A waits for the first refresh, slot B holds the defaults.
  for (int i = 0; i < kNumParams; ++i) {
    slotValues_[0][i] = kRedrawMarker;
    slotValues_[1][i] = kParams[i].defaultValue;
  }
  BuildControls();
}

// Every control at the panel's size: positions and sizes of the layout
// tables become ScaledPx of them, as in the artwork drawn for that size.
void EditorPanel::BuildControls() {
  const auto S = [this](int units) { return ScaledPx(units, scale_); };
  const ChannelLayout layout = layout_.layout;
  typedParam_ = -1;
  field_.reset();
  menu_.reset();
  container_ = std::make_unique<widgets::Container>(Width(), Height());

  // Drawing order: background, read-outs, meters, switches, knobs, strip dials
  // (over their read-outs), compare controls and click areas.
  background_ = std::make_unique<widgets::ImageControl>(Rect{0, 0, Width(), Height()}, &Chassis(layout, scale_));
  background_->onPress = [this](widgets::ImageControl&, const widgets::MouseEvent& e) {
    if (e.button == widgets::MouseButton::Right) {
      OpenMenu(e.x, e.y);
    } else if (e.button == widgets::MouseButton::Left && e.clicks == 2) {
      for (int i = 0; i < kNumParams; ++i)
        if (ReadoutArea(i).Contains(e.x, e.y)) OpenField(i);
    }
  };
  container_->Add(*background_);

  for (int i = 0; i < kNumParams; ++i) {
    readouts_[i].reset();
    if (!layout_.hasReadout[i]) continue;
    const Point at = layout_.readouts[i];
    readouts_[i] = std::make_unique<widgets::Label>(S(at.left), S(at.top), S(kReadoutHeight), ReadoutFont(scale_),
                                                    kReadoutText, kReadoutBackground, S(kReadoutBaseline));
    readouts_[i]->SetText("-");
    readouts_[i]->onPress = [this, i](widgets::Label&, const widgets::MouseEvent& e) {
      if (e.button == widgets::MouseButton::Left && e.clicks == 2) OpenField(i);
    };
    container_->Add(*readouts_[i]);
  }

  for (int m = 0; m < kNumMeters; ++m) {
    meters_[m].reset();
    if (!layout_.hasMeter[m]) continue;
    const Point at = layout_.meters[m];
    const bool gain = m == meter::Gain;
    meters_[m] = std::make_unique<widgets::ImageControl>(
        Rect{S(at.left), S(at.top), S(kMeterWidth), gain ? 0 : S(kMeterHeight)});
    meters_[m]->SetPicture(&GetPicture(gain ? Picture::GainBar : Picture::MeterCover, scale_));
    container_->Add(*meters_[m]);
  }

  for (int i = 0; i < kNumParams; ++i) {
    switches_[i].reset();
    const ParamControl& c = layout_.controls[i];
    if (c.kind != ControlKind::Switch) continue;
    switches_[i] =
        std::make_unique<widgets::ImageControl>(Rect{S(c.pos.left), S(c.pos.top), S(kSwitchSize), S(kSwitchSize)});
    switches_[i]->SetPicture(&GetPicture(Picture::RedMicroswitch, scale_), true, kBlackTransparent);
    switches_[i]->SetOpacity(0);
    switches_[i]->onClick = [this, i](widgets::ImageControl&) { OnSwitchClick(i); };
    container_->Add(*switches_[i]);
  }

  for (auto& knob : knobs_) knob.reset();
  for (ControlKind kind : {ControlKind::LargeKnob, ControlKind::StripDial}) {
    for (int i = 0; i < kNumParams; ++i) {
      const ParamControl& c = layout_.controls[i];
      if (c.kind != kind) continue;
      const Size size = ControlSize(kind);
      const Rect bounds{S(c.pos.left), S(c.pos.top), S(size.width), S(size.height)};
      if (kind == ControlKind::LargeKnob) {
        knobs_[i] = std::make_unique<widgets::Dial>(bounds, &GetPicture(Picture::KnobBody, scale_),
                                                    &GetPicture(Picture::IndexPointer, scale_),
                                                    kKnobPointerRadius * scale_ / 100);
        knobs_[i]->SetBodyTransparentColour(kBlackTransparent);
        knobs_[i]->SetPointerTransparentColour(kPointerTransparent);
      } else {
        knobs_[i] = std::make_unique<widgets::Dial>(bounds, &GetPicture(Picture::StripDial, scale_), nullptr,
                                                    kStripPointerRadius * scale_ / 100);
        knobs_[i]->SetBodyTransparentColour(kBlackTransparent);
      }
      widgets::Dial& knob = *knobs_[i];
      knob.SetMax(kKnobMax);
      knob.SetDragScale(scale_);
      knob.onChange = [this, i](widgets::Dial& dial) { OnKnobChange(i, dial); };
      knob.onPress = [this, i](widgets::Dial& dial, const widgets::MouseEvent& e) { OnKnobPress(i, dial, e); };
      knob.onRelease = [this, i](widgets::Dial&, const widgets::MouseEvent& e) { OnKnobRelease(i, e); };
      container_->Add(knob);
    }
  }

  const auto ClickArea = [&S](Point at, int width, int height, widgets::Cursor cursor) {
    auto area = std::make_unique<widgets::ImageControl>(Rect{S(at.left), S(at.top), S(width), S(height)});
    area->cursor = cursor;
    return area;
  };
  compareButton_ = ClickArea(layout_.abButton, kSwitchSize, kSwitchSize, widgets::Cursor::Arrow);
  compareButton_->SetPicture(&GetPicture(Picture::GreenMicroswitch, scale_), true, kBlackTransparent);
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
    container_->Add(*c);
}

// A knob still held when the editor closes ends its gesture.
EditorPanel::~EditorPanel() { EndGestures(); }

void EditorPanel::EndGestures() {
  for (int i = 0; i < kNumParams; ++i)
    if (grabbed_[i]) {
      grabbed_[i] = false;
      link_.EndEdit(i);
    }
}

void EditorPanel::SetScale(int scale) {
  if (EditorScaleIndex(scale) < 0 || scale == scale_) return;
  EndGestures();
  scale_ = scale;
  BuildControls();
  if (refreshed_) ShowAll();
}

// Every control shows the values in force, the compare switch its slot.
void EditorPanel::ShowAll() {
  updating_ = true;
  for (int i = 0; i < kNumParams; ++i) {
    if (widgets::Dial* knob = knobs_[i].get()) {
      knob->SetPosition(RoundToInt(double(values_[i]) * knob->Max()));
      UpdateReadout(i);
    }
    if (widgets::ImageControl* button = switches_[i].get()) button->SetOpacity(255 * RoundToInt(values_[i]));
  }
  updating_ = false;
  compareButton_->SetOpacity(compareSlot_ == 1 ? 255 : 0);
  UpdateMeters(link_.Meters());
}

// ---- The panel's menu: sizes and programs ----

namespace {
constexpr int kProgramItem = 1000;  // menu ids from here are programs
}

void EditorPanel::OpenMenu(int x, int y) {
  const auto S = [this](int units) { return ScaledPx(units, scale_); };
  std::vector<std::vector<widgets::MenuItem>> columns(3);
  columns[0].push_back({"Size", 0, false, true});
  for (int scale : kEditorScales) columns[0].push_back({std::to_string(scale) + " %", scale, scale == scale_});
  const int current = link_.Program();
  columns[1].push_back({"Program", 0, false, true});
  columns[2].push_back({"", 0, false, true});
  for (int p = 0; p < kNumPrograms; ++p) {
    std::string name = link_.ProgramName(p);
    if (name.empty()) name = "Program " + std::to_string(p + 1);
    columns[p < (kNumPrograms + 1) / 2 ? 1 : 2].push_back({name, kProgramItem + p, p == current});
  }
  widgets::MenuStyle style;
  style.rowHeight = S(15);
  style.padding = S(6);
  style.markWidth = S(12);
  style.markSize = S(4);
  style.baseline = S(11);
  menu_ = std::make_unique<widgets::Menu>(ReadoutFont(scale_), style, std::move(columns));
  menu_->PlaceAt(x, y, container_->Bounds());
  menu_->onClose = [this] { container_->ClosePopup(); };
  menu_->onChoose = [this](int id) {
    if (id >= kProgramItem)
      link_.ChooseProgram(id - kProgramItem);
    else
      chosenScale_ = id;
  };
  container_->OpenPopup(*menu_);
}

// ---- Typing a value ----

widgets::Rect EditorPanel::ReadoutArea(int param) const {
  if (param < 0 || param >= kNumParams || !layout_.hasReadout[param]) return {};
  const auto S = [this](int units) { return ScaledPx(units, scale_); };
  const ParamControl& c = layout_.controls[param];
  // The windows the artwork draws: offsets from a control's rounded place.
  if (c.kind == ControlKind::StripDial)
    return {S(c.pos.left), S(c.pos.top) - S(2), S(kStripDialWidth - 4), S(16) + S(2)};
  const Point r = layout_.readouts[param];
  return {S(r.left) - S(5), S(r.top) - S(2), S(41), S(18)};
}

void EditorPanel::OpenField(int param) {
  if (ReadoutArea(param).Empty()) return;
  const auto S = [this](int units) { return ScaledPx(units, scale_); };
  char text[kDisplayTextMax + 1];
  FormatParameterValue(param, values_[param], text);
  widgets::TextFieldStyle style;
  style.baseline = S(kReadoutBaseline + 2);
  style.padding = S(5);
  style.text = kReadoutText;
  style.background = kReadoutBackground;
  container_->ClosePopup();
  field_ = std::make_unique<widgets::TextField>(ReadoutArea(param), ReadoutFont(scale_), style, text, 16);
  field_->onEnter = [this](const std::string& typed) { EnterField(typed); };
  field_->onCancel = [this] { CloseField(); };
  typedParam_ = param;
  container_->OpenPopup(*field_);
}

// The field stays alive until the next one opens: it may be closing from
// inside its own handler.
void EditorPanel::CloseField() {
  if (typedParam_ < 0) return;
  typedParam_ = -1;
  container_->ClosePopup();
}

// A text that names a value sets it in one gesture and closes the field; any
// other leaves the field open as it is, to be corrected or left with Escape.
void EditorPanel::EnterField(const std::string& typed) {
  const int i = typedParam_;
  const std::optional<float> value = ParseParameterText(i, typed);
  if (!value) return;
  CloseField();
  slotValues_[compareSlot_][i] = *value;
  values_[i] = *value;
  updating_ = true;
  if (widgets::Dial* knob = knobs_[i].get()) knob->SetPosition(RoundToInt(double(*value) * knob->Max()));
  updating_ = false;
  UpdateReadout(i);
  link_.BeginEdit(i);
  link_.Edit(i, *value);
  link_.EndEdit(i);
}

bool EditorPanel::KeyDown(const widgets::KeyEvent& key) {
  if (typedParam_ >= 0) return field_->Key(key);
  if (container_->Popup() && container_->Popup() == menu_.get() && key.special == widgets::KeyEvent::Special::Escape) {
    container_->ClosePopup();
    return true;
  }
  return false;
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
    const int h = ScaledPx(
        MeterHeightFor(levels[id], id == meter::Gain ? kGainMeterPixelsPerDb : kLevelMeterPixelsPerDb), scale_);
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
  // A strip dial lies over its read-out: a double click types its value. The
  // dial stays disabled, so that no drag starts, until its next press.
  if (event.button == widgets::MouseButton::Left && event.clicks == 2 && layout_.hasReadout[i] &&
      layout_.controls[i].kind == ControlKind::StripDial && !grabbed_[i]) {
    knob.SetEnabled(false);
    OpenField(i);
    return;
  }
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
