// The editor window: a 560 x 330 bitmap panel with a knob or a switch for
// every parameter but the reserved one, value read-outs, level and gain
// meters, the A/B compare with copy and recall, and links to the manual and
// the maker's site. It draws into the pixel buffer of its container and takes
// mouse events from whatever window system shows it (editor/platform).
#pragma once

#include <array>
#include <memory>

#include "editor/dib/controls.h"
#include "editor/editor_plugin.h"
#include "editor/panel_layout.h"
#include "plugin/params.h"

namespace qvx::editor {

inline constexpr float kRedrawMarker = 2.0f;  // in the active compare row: redraw this control

class TPluginEditorWindow {
 public:
  // Creates the controls for the given channel layout (FormCreate). links
  // defaults to the system's manual lookup and opener.
  explicit TPluginEditorWindow(ChannelLayout layout, HelpLinks* links = nullptr);
  ~TPluginEditorWindow();
  TPluginEditorWindow(const TPluginEditorWindow&) = delete;
  TPluginEditorWindow& operator=(const TPluginEditorWindow&) = delete;

  // The plug-in that changes go to; while none is set, handlers change only the window.
  void SetPlugin(EditorPlugin* plugin) { FPlugin = plugin; }

  // Written by the editor adaptor at every idle and update.
  int FCurProgram = 0;
  float FValues[kNumParams] = {};  // the plug-in's values as the editor knows them

  // Moves every control whose value differs from FValues (after the adaptor
  // has copied the plug-in's values in).
  void UpdateControls();
  void UpdateKnob(int i);
  void UpdateButton(int i);
  void UpdateValueField(int i);
  // Meter heights from linear levels; the mono build has one input and one output meter.
  void UpdateMeter(float inL, float inR, float outL, float outR, float gain);
  void UpdateMeter(float in, float out, float gain);
  // The window has been exposed: redraw all of it.
  void FormPaint() { FPanel.InvalidateAll(); }

  // Event handlers of the controls.
  void KnobControlChange(dib::Dial& sender);
  void ControlMouseDown(dib::Dial& sender, const dib::MouseEvent& event);
  void ButtonClick(dib::ImageControl& sender);
  void ABbuttonClick();
  void CopyButtonClick();
  void RecallButtonClick();
  void UsersManualClick();
  void LogoClick();

  dib::Container& Panel() { return FPanel; }
  const dib::Container& Panel() const { return FPanel; }
  const PanelLayout& Layout() const { return FLayout; }
  int CompareSlot() const { return FCompareSlot; }
  float SlotValue(int slot, int i) const { return FSlotValues[slot][i]; }
  const dib::Dial* Knob(int param) const { return FKnobs[param].get(); }
  const dib::ImageControl* Switch(int param) const { return FSwitches[param].get(); }
  const dib::Label* Readout(int param) const { return FReadouts[param].get(); }
  const dib::ImageControl* Meter(MeterId id) const { return FMeters[id].get(); }
  const dib::ImageControl& ABbutton() const { return *FABbutton; }

 private:
  void Send(int i, float v);

  const PanelLayout& FLayout;
  HelpLinks& FLinks;
  EditorPlugin* FPlugin = nullptr;
  int FCompareSlot = 0;
  bool FUpdating = false;
  float FSlotValues[2][kNumParams] = {};

  dib::Container FPanel;
  std::unique_ptr<dib::ImageControl> FBaggrund;
  std::array<std::unique_ptr<dib::Label>, kNumParams> FReadouts;
  std::array<std::unique_ptr<dib::ImageControl>, kNumMeters> FMeters;
  std::array<std::unique_ptr<dib::ImageControl>, kNumParams> FSwitches;
  std::array<std::unique_ptr<dib::Dial>, kNumParams> FKnobs;
  std::unique_ptr<dib::ImageControl> FABbutton, FCopyButton, FRecallButton, FUsersManual, FLogo;
};

}  // namespace qvx::editor
