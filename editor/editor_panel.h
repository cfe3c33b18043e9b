// The editor: a 560 x 330 bitmap panel with a knob or a switch for every
// parameter but the reserved one, value read-outs, level and gain meters, the
// A/B compare with copy and recall, and links to the manual and the maker's
// site. It draws into the pixel buffer of its container and takes mouse
// events from whatever window system shows it (editor/platform). It sees the
// plug-in only through its EditorLink: it reads values, the program and the
// meters, and sends every change as an edit gesture.
//
// Threads: everything here runs on the user-interface thread.
#pragma once

#include <array>
#include <memory>
#include <utility>

#include "core/editor_link.h"
#include "core/parameters.h"
#include "editor/help_links.h"
#include "editor/panel_layout.h"
#include "editor/widgets/controls.h"
#include "editor/widgets/menu.h"
#include "editor/widgets/text_field.h"

namespace qvx::editor {

class EditorPanel {
 public:
  // Creates the controls for the channel layout at a size of kEditorScales
  // (another size means 100 %). links defaults to the system's manual lookup
  // and opener.
  EditorPanel(ChannelLayout layout, EditorLink& link, HelpLinks* links = nullptr, int scale = 100);
  ~EditorPanel();
  EditorPanel(const EditorPanel&) = delete;
  EditorPanel& operator=(const EditorPanel&) = delete;

  // The host's idle: takes the program in force, moves every control whose
  // value changed since the last refresh (all of them on the first), and
  // sets the meters.
  void Refresh();
  // The window has been exposed: redraw all of it.
  void InvalidateAll() { container_->InvalidateAll(); }

  // The size in percent, and the panel's pixels at it.
  int Scale() const { return scale_; }
  int Width() const { return ScaledPx(kPanelWidth, scale_); }
  int Height() const { return ScaledPx(kPanelHeight, scale_); }
  // Redraws the panel at another size of kEditorScales: every control and
  // the container are made anew (a gesture still open ends first); values,
  // compare slots and the program stay.
  void SetScale(int scale);
  // Typing a value: a double click on a read-out opens a text field over it
  // with its text selected; Enter sets the value (as a gesture), Escape or a
  // press elsewhere closes it. Keys reach it through KeyDown, which is false
  // for a key the panel does not use.
  bool KeyDown(const widgets::KeyEvent& key);
  bool Typing() const { return typedParam_ >= 0; }
  int TypedParameter() const { return typedParam_; }
  const widgets::TextField* Field() const { return field_.get(); }
  // The area of a parameter's read-out window (empty for none), where a
  // double click opens the text field.
  widgets::Rect ReadoutArea(int param) const;

  // The size the user chose in the panel's menu since the last call, or 0.
  // Whoever shows the panel decides whether it takes that size (after the
  // event that chose it has been handled: SetScale makes the controls anew).
  int TakeChosenScale() { return std::exchange(chosenScale_, 0); }

  widgets::Container& Container() { return *container_; }
  const widgets::Container& Container() const { return *container_; }

  // What the tests look at.
  const PanelLayout& Layout() const { return layout_; }
  int CompareSlot() const { return compareSlot_; }
  float SlotValue(int slot, int i) const { return slotValues_[slot][i]; }
  float ShownValue(int i) const { return values_[i]; }
  const widgets::Dial* Knob(int param) const { return knobs_[param].get(); }
  const widgets::ImageControl* Switch(int param) const { return switches_[param].get(); }
  const widgets::Label* Readout(int param) const { return readouts_[param].get(); }
  const widgets::ImageControl* Meter(int id) const { return meters_[id].get(); }
  const widgets::Menu* Menu() const { return menu_.get(); }
  const widgets::ImageControl& CompareButton() const { return *compareButton_; }
  const widgets::ImageControl& CopyButton() const { return *copyButton_; }
  const widgets::ImageControl& RecallButton() const { return *recallButton_; }

 private:
  void BuildControls();
  void ShowAll();
  void EndGestures();
  void OpenMenu(int x, int y);
  void OpenField(int param);
  void CloseField();
  void EnterField(const std::string& text);
  void UpdateControls();
  void UpdateKnob(int i);
  void UpdateSwitch(int i);
  void UpdateReadout(int i);
  void UpdateMeters(const MeterLevels& levels);

  // What the controls do.
  void OnKnobChange(int i, const widgets::Dial& knob);
  void OnKnobPress(int i, widgets::Dial& knob, const widgets::MouseEvent& event);
  void OnKnobRelease(int i, const widgets::MouseEvent& event);
  void OnSwitchClick(int i);
  void ToggleCompareSlot();
  void CopyToOtherSlot();
  void RecallProgram();
  void OpenManual();
  void OpenMakerSite();
  // Sets the parameters whose values differ from the plug-in's in one
  // gesture: all of them begin, all are set, all end.
  void EditChanged(const float (&values)[kNumParams]);

  const PanelLayout& layout_;
  EditorLink& link_;
  HelpLinks& links_;
  int program_ = 0;                // the program in force at the last refresh
  float values_[kNumParams] = {};  // the plug-in's values as the panel knows them
  bool refreshed_ = false;         // the first refresh shows every value
  bool updating_ = false;          // a control moves to a value from the plug-in: no edit
  bool grabbed_[kNumParams] = {};  // a knob held with the left button: a gesture runs
  int compareSlot_ = 0;
  float slotValues_[2][kNumParams] = {};
  int scale_ = 100;
  int chosenScale_ = 0;

  std::unique_ptr<widgets::Container> container_;
  std::unique_ptr<widgets::Menu> menu_;        // kept after it closes, until the next one
  std::unique_ptr<widgets::TextField> field_;  // the same
  int typedParam_ = -1;                        // the parameter the open field types
  std::unique_ptr<widgets::ImageControl> background_;
  std::array<std::unique_ptr<widgets::Label>, kNumParams> readouts_;
  std::array<std::unique_ptr<widgets::ImageControl>, kNumMeters> meters_;
  std::array<std::unique_ptr<widgets::ImageControl>, kNumParams> switches_;
  std::array<std::unique_ptr<widgets::Dial>, kNumParams> knobs_;
  std::unique_ptr<widgets::ImageControl> compareButton_, copyButton_, recallButton_, manualArea_, logoArea_;
};

}  // namespace qvx::editor
