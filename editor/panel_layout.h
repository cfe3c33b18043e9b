// Where every control of the editor panel sits, per channel layout. The same
// tables place the controls in the window and the legends in the artwork.
#pragma once

#include <array>
#include <cstdint>

#include "core/channel_layout.h"
#include "core/parameters.h"

namespace qvx::editor {

inline constexpr int kPanelWidth = 560;
inline constexpr int kPanelHeight = 330;

// The editor's sizes, in percent of the 560 x 330 panel. Everything in this
// file is in panel units (the 100 % size); at another size a position or a
// size of the tables below becomes ScaledPx of it, the same in the artwork
// and in the window, so that controls sit exactly on what the artwork draws
// for them. Offsets drawn relative to such a point scale by the factor.
inline constexpr int kEditorScales[] = {100, 125, 150, 175, 200};
inline constexpr int kNumEditorScales = 5;

constexpr int ScaledPx(int units, int scalePercent) {
  const int product = units * scalePercent;
  return product >= 0 ? (product + 50) / 100 : -((-product + 50) / 100);
}

// The index of a size in kEditorScales, or -1.
constexpr int EditorScaleIndex(int scalePercent) {
  for (int i = 0; i < kNumEditorScales; ++i)
    if (kEditorScales[i] == scalePercent) return i;
  return -1;
}

struct Point {
  int left = 0, top = 0;
};

struct Size {
  int width = 0, height = 0;
};

enum class ControlKind : std::uint8_t { NoControl, Switch, LargeKnob, StripDial };

// Sizes of the pictures, which size the controls.
inline constexpr int kSwitchSize = 13;
inline constexpr int kKnobSize = 49;
inline constexpr int kPointerSize = 10;
inline constexpr int kStripDialWidth = 50;
inline constexpr int kStripDialHeight = 15;
inline constexpr int kMeterWidth = 6;
inline constexpr int kMeterHeight = 170;
inline constexpr int kReadoutHeight = 14;

inline constexpr int kKnobPointerRadius = 20;
inline constexpr int kStripPointerRadius = 16;
inline constexpr int kKnobMax = 200;
inline constexpr int kKnobFineMax = 1000;

// The meters, in the order the panel updates them.
namespace meter {
enum Id : int { InL, InR, Gain, OutL, OutR };
}  // namespace meter
inline constexpr int kNumMeters = 5;

struct ParamControl {
  ControlKind kind = ControlKind::NoControl;
  Point pos;
};

struct PanelLayout {
  ChannelLayout layout{};
  std::array<ParamControl, kNumParams> controls{};  // by parameter index
  std::array<bool, kNumParams> hasReadout{};
  std::array<Point, kNumParams> readouts{};
  std::array<bool, kNumMeters> hasMeter{};
  std::array<Point, kNumMeters> meters{};
  Point abButton, copyButton, recallButton;
  Point usersManual{450, 10}, logo{12, 6};
  static constexpr int kUsersManualWidth = 40, kUsersManualHeight = 40;
  static constexpr int kLogoWidth = 105, kLogoHeight = 48;
};

// The stereo build with side chain has the full panel; the other two differ
// in a few places.
constexpr PanelLayout MakePanelLayout(ChannelLayout layout) {
  PanelLayout p;
  p.layout = layout;
  auto control = [&p](int param, ControlKind kind, int left, int top) { p.controls[param] = {kind, {left, top}}; };
  auto readout = [&p](int param, int left, int top) {
    p.hasReadout[param] = true;
    p.readouts[param] = {left, top};
  };
  auto addMeter = [&p](meter::Id id, int left, int top) {
    p.hasMeter[id] = true;
    p.meters[id] = {left, top};
  };
  using enum ControlKind;
  control(param::Power, Switch, 13, 69);
  control(param::InputFilter, Switch, 139, 69);
  control(param::PDE, Switch, 293, 69);
  control(param::AutoGain, Switch, 417, 69);
  control(param::Smooth, Switch, 417, 224);
  control(param::Opto, Switch, 417, 245);
  control(param::SideChain, Switch, 13, 224);
  control(param::SCListen, Switch, 13, 245);
  control(param::PhaseInv, Switch, 517, 306);
  control(param::Threshold, LargeKnob, 157, 99);
  control(param::Ratio, LargeKnob, 157, 199);
  control(param::Attack, LargeKnob, 311, 99);
  control(param::Release, LargeKnob, 311, 199);
  control(param::OutputGain, LargeKnob, 435, 99);
  control(param::InputGain, StripDial, 43, 307);
  control(param::Balance, StripDial, 166, 307);
  control(param::SCLowCut, StripDial, 255, 307);
  control(param::SCHiCut, StripDial, 357, 307);
  control(param::Mix, StripDial, 463, 307);
  readout(param::InputGain, 47, 307);
  readout(param::Balance, 170, 307);
  readout(param::Threshold, 166, 162);
  readout(param::Ratio, 166, 262);
  readout(param::Attack, 320, 162);
  readout(param::Release, 320, 262);
  readout(param::SCLowCut, 259, 307);
  readout(param::SCHiCut, 361, 307);
  readout(param::OutputGain, 444, 162);
  readout(param::Mix, 467, 307);
  addMeter(meter::InL, 94, 91);
  addMeter(meter::InR, 101, 91);
  addMeter(meter::Gain, 243, 91);
  addMeter(meter::OutL, 519, 91);
  addMeter(meter::OutR, 526, 91);
  p.abButton = {13, 126};
  p.copyButton = {13, 147};
  p.recallButton = {13, 168};

  if (layout == ChannelLayout::Stereo) {
    p.controls[param::SideChain] = {};
    p.abButton.top += 10;
    p.copyButton.top += 10;
    p.recallButton.top += 10;
  } else if (layout == ChannelLayout::MonoSideChain) {
    p.controls[param::Balance] = {};
    p.hasReadout[param::Balance] = false;
    p.readouts[param::Balance] = {};
    control(param::PhaseInv, Switch, 510, 306);
    control(param::InputGain, StripDial, 66, 307);
    control(param::SCLowCut, StripDial, 206, 307);
    control(param::SCHiCut, StripDial, 316, 307);
    control(param::Mix, StripDial, 443, 307);
    readout(param::InputGain, 70, 307);
    readout(param::SCLowCut, 210, 307);
    readout(param::SCHiCut, 320, 307);
    readout(param::Mix, 447, 307);
    p.hasMeter[meter::InR] = p.hasMeter[meter::OutR] = false;
    p.meters[meter::InR] = p.meters[meter::OutR] = {};
    addMeter(meter::InL, 101, 91);
    addMeter(meter::OutL, 526, 91);
  }
  return p;
}

inline constexpr PanelLayout kPanelLayouts[3] = {
    MakePanelLayout(ChannelLayout::Stereo),
    MakePanelLayout(ChannelLayout::StereoSideChain),
    MakePanelLayout(ChannelLayout::MonoSideChain),
};

constexpr const PanelLayout& PanelLayoutOf(ChannelLayout layout) { return kPanelLayouts[static_cast<int>(layout)]; }

// Size of a parameter control's picture.
constexpr Size ControlSize(ControlKind kind) {
  switch (kind) {
    case ControlKind::Switch: return {kSwitchSize, kSwitchSize};
    case ControlKind::LargeKnob: return {kKnobSize, kKnobSize};
    case ControlKind::StripDial: return {kStripDialWidth, kStripDialHeight};
    case ControlKind::NoControl: break;
  }
  return {0, 0};
}

}  // namespace qvx::editor
