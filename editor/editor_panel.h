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

#include "core/editor_link.h"
#include "core/parameters.h"
#include "editor/help_links.h"
#include "editor/panel_layout.h"
#include "editor/widgets/controls.h"

namespace qvx::editor {

class EditorPanel {
 public:
  // Creates the controls for the channel layout. links defaults to the
  // system's manual lookup and opener.
  EditorPanel(ChannelLayout layout, EditorLink& link, HelpLinks* links = nullptr);
  ~EditorPanel();
  EditorPanel(const EditorPanel&) = delete;
  EditorPanel& operator=(const EditorPanel&) = delete;

  // The host's idle: takes the program in force, moves every control whose
  // value changed since the last refresh (all of them on the first), and
  // sets the meters.
  void Refresh();
  // The window has been exposed: redraw all of it.
  void InvalidateAll() { container_.InvalidateAll(); }

  widgets::Container& Container() { return container_; }
  const widgets::Container& Container() const { return container_; }

  // What the tests look at.
  const PanelLayout& Layout() const { return layout_; }
  int CompareSlot() const { return compareSlot_; }
  float SlotValue(int slot, int i) const { return slotValues_[slot][i]; }
  float ShownValue(int i) const { return values_[i]; }
  const widgets::Dial* Knob(int param) const { return knobs_[param].get(); }
  const widgets::ImageControl* Switch(int param) const { return switches_[param].get(); }
  const widgets::Label* Readout(int param) const { return readouts_[param].get(); }
  const widgets::ImageControl* Meter(int id) const { return meters_[id].get(); }
  const widgets::ImageControl& CompareButton() const { return *compareButton_; }
  const widgets::ImageControl& CopyButton() const { return *copyButton_; }
  const widgets::ImageControl& RecallButton() const { return *recallButton_; }

 private:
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

  widgets::Container container_;
  std::unique_ptr<widgets::ImageControl> background_;
  std::array<std::unique_ptr<widgets::Label>, kNumParams> readouts_;
  std::array<std::unique_ptr<widgets::ImageControl>, kNumMeters> meters_;
  std::array<std::unique_ptr<widgets::ImageControl>, kNumParams> switches_;
  std::array<std::unique_ptr<widgets::Dial>, kNumParams> knobs_;
  std::unique_ptr<widgets::ImageControl> compareButton_, copyButton_, recallButton_, manualArea_, logoArea_;
};

}  // namespace qvx::editor
