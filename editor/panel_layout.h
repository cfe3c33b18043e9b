// Where every control of the editor panel sits, per channel layout. The same
// tables place the controls in the window and the legends in the artwork.
#pragma once

#include <array>
#include <cstdint>

#include "plugin/layout.h"
#include "plugin/params.h"

namespace qvx::editor {

inline constexpr int kPanelWidth = 560;
inline constexpr int kPanelHeight = 330;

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

// The meters, in the order the window updates them.
enum MeterId : int { mInL, mInR, mGain, mOutL, mOutR, kNumMeters };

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
  auto meter = [&p](MeterId id, int left, int top) {
    p.hasMeter[id] = true;
    p.meters[id] = {left, top};
  };
  using enum ControlKind;
  control(parPower, Switch, 13, 69);
  control(parInputFilter, Switch, 139, 69);
  control(parPDE, Switch, 293, 69);
  control(parAutoGain, Switch, 417, 69);
  control(parSmooth, Switch, 417, 224);
  control(parOpto, Switch, 417, 245);
  control(parSideChain, Switch, 13, 224);
  control(parSCListen, Switch, 13, 245);
  control(parPhaseInv, Switch, 517, 306);
  control(parThreshold, LargeKnob, 157, 99);
  control(parRatio, LargeKnob, 157, 199);
  control(parAttack, LargeKnob, 311, 99);
  control(parRelease, LargeKnob, 311, 199);
  control(parOutputGain, LargeKnob, 435, 99);
  control(parInputGain, StripDial, 43, 307);
  control(parBalance, StripDial, 166, 307);
  control(parSCLowCut, StripDial, 255, 307);
  control(parSCHiCut, StripDial, 357, 307);
  control(parMix, StripDial, 463, 307);
  readout(parInputGain, 47, 307);
  readout(parBalance, 170, 307);
  readout(parThreshold, 166, 162);
  readout(parRatio, 166, 262);
  readout(parAttack, 320, 162);
  readout(parRelease, 320, 262);
  readout(parSCLowCut, 259, 307);
  readout(parSCHiCut, 361, 307);
  readout(parOutputGain, 444, 162);
  readout(parMix, 467, 307);
  meter(mInL, 94, 91);
  meter(mInR, 101, 91);
  meter(mGain, 243, 91);
  meter(mOutL, 519, 91);
  meter(mOutR, 526, 91);
  p.abButton = {13, 126};
  p.copyButton = {13, 147};
  p.recallButton = {13, 168};

  if (layout == ChannelLayout::Stereo) {
    p.controls[parSideChain] = {};
    p.abButton.top += 10;
    p.copyButton.top += 10;
    p.recallButton.top += 10;
  } else if (layout == ChannelLayout::MonoSideChain) {
    p.controls[parBalance] = {};
    p.hasReadout[parBalance] = false;
    p.readouts[parBalance] = {};
    control(parPhaseInv, Switch, 510, 306);
    control(parInputGain, StripDial, 66, 307);
    control(parSCLowCut, StripDial, 206, 307);
    control(parSCHiCut, StripDial, 316, 307);
    control(parMix, StripDial, 443, 307);
    readout(parInputGain, 70, 307);
    readout(parSCLowCut, 210, 307);
    readout(parSCHiCut, 320, 307);
    readout(parMix, 447, 307);
    p.hasMeter[mInR] = p.hasMeter[mOutR] = false;
    p.meters[mInR] = p.meters[mOutR] = {};
    meter(mInL, 101, 91);
    meter(mOutL, 526, 91);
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
