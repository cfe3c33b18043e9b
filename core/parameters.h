// The 20 parameters: their indexes, one table row each, and the mapping of a
// normalized value (0..1, the form in which values cross every boundary) to
// the units the user reads and to the units the engine computes with.
#pragma once

#include <cmath>

namespace qvx {

inline constexpr int kNumParams = 20;

namespace param {
enum Index : int {
  Power,
  InputGain,
  Balance,
  InputFilter,
  Threshold,
  Ratio,
  Attack,
  Release,
  PDE,
  Smooth,
  Opto,
  SideChain,
  SCListen,
  SCLowCut,
  SCHiCut,
  AutoGain,
  OutputGain,
  Mix,
  PhaseInv,
  Reserved,
};
}  // namespace param

// How a normalized value v maps onto [min, max]: a straight line, a geometric
// curve, or a switch (min below 0.5, max from 0.5 on). A minimum may be larger
// than its maximum: the curve then runs downwards.
enum class Scale : unsigned char { Linear, Logarithmic, Switch };

struct Range {
  float min, max;
  Scale scale;
};

// How the display value is written (parameter_text.h): a number; or one of
// the three texts of their own: Balance ("L50"), the compression ratio 1/d
// ("4", "oo") and the dry:compressed shares of Mix ("70:30").
enum class TextForm : unsigned char { Number, Balance, Ratio, Mix, OnOff };

// Where a parameter belongs, for hosts that group parameters.
enum class Group : unsigned char { None, Input, Detector, SideChain, Output };
inline constexpr int kNumGroups = 5;
inline constexpr const char* kGroupNames[kNumGroups] = {"", "Input", "Detector", "Side chain", "Output"};

struct ParamInfo {
  const char* name;
  const char* unit;  // appended to the display text as it stands, blank included
  TextForm form;
  Range display;  // in the units the user reads
  Range engine;   // in the units the engine computes with
  float defaultValue;
  int steps;              // 2 for a switch, 0 for a continuous parameter
  const char* shortName;  // at most 7 characters, for hosts' narrow displays
  Group group;
};

// The minima, maxima and defaults are 32-bit floats: the mapping below starts
// from exactly these values.
// clang-format off
inline constexpr ParamInfo kParams[kNumParams] = {
    {"Power", "", TextForm::OnOff, {0, 1, Scale::Switch}, {0, 1, Scale::Switch}, 0, 2,
     "Power", Group::Input},
    {"Input Gain", " dB", TextForm::Number, {-20, 20, Scale::Linear}, {0.1f, 10, Scale::Logarithmic}, 0.5f, 0,
     "In Gain", Group::Input},
    {"Balance", " %", TextForm::Balance, {-100, 100, Scale::Linear}, {0, 1, Scale::Linear}, 0.5f, 0,
     "Balance", Group::Input},
    {"Input Filter", "", TextForm::OnOff, {0, 1, Scale::Switch}, {0, 1, Scale::Switch}, 0, 2,
     "In Filt", Group::Input},
    {"Threshold", " dB", TextForm::Number, {-40, 0, Scale::Linear}, {0.01f, 1, Scale::Logarithmic}, 1, 0,
     "Thresh", Group::Detector},
    {"Ratio", "", TextForm::Ratio, {1, 0, Scale::Linear}, {1, 0, Scale::Linear}, 0, 0,
     "Ratio", Group::Detector},
    {"Attack", " ms", TextForm::Number, {0.1f, 1000, Scale::Logarithmic}, {0.0001f, 1, Scale::Logarithmic}, 0.2f, 0,
     "Attack", Group::Detector},
    {"Release", " ms", TextForm::Number, {5, 10000, Scale::Logarithmic}, {0.005f, 10, Scale::Logarithmic}, 0.5f, 0,
     "Release", Group::Detector},
    {"PDE", "", TextForm::OnOff, {0, 1, Scale::Switch}, {0, 1, Scale::Switch}, 0, 2,
     "PDE", Group::Detector},
    {"Smooth", "", TextForm::OnOff, {0, 1, Scale::Switch}, {0, 1, Scale::Switch}, 0, 2,
     "Smooth", Group::Detector},
    {"Opto", "", TextForm::OnOff, {0, 1, Scale::Switch}, {0, 1, Scale::Switch}, 0, 2,
     "Opto", Group::Detector},
    {"Side Chain", "", TextForm::OnOff, {0, 1, Scale::Switch}, {0, 1, Scale::Switch}, 0, 2,
     "S.Chain", Group::SideChain},
    {"S.C. Listen", "", TextForm::OnOff, {0, 1, Scale::Switch}, {0, 1, Scale::Switch}, 0, 2,
     "SC List", Group::SideChain},
    {"S.C. Low-cut", " Hz", TextForm::Number, {20, 20000, Scale::Logarithmic}, {20, 20000, Scale::Logarithmic}, 0, 0,
     "SC Low", Group::SideChain},
    {"S.C. Hi-Cut", " Hz", TextForm::Number, {20, 20000, Scale::Logarithmic}, {20, 20000, Scale::Logarithmic}, 1, 0,
     "SC High", Group::SideChain},
    {"Auto Gain", "", TextForm::OnOff, {0, 1, Scale::Switch}, {0, 1, Scale::Switch}, 0, 2,
     "Auto Gn", Group::Output},
    {"Output Gain", "dB", TextForm::Number, {-40, 40, Scale::Linear}, {0.01f, 100, Scale::Logarithmic}, 0.5f, 0,
     "OutGain", Group::Output},
    {"Mix", " %", TextForm::Mix, {0, 100, Scale::Linear}, {0, 1, Scale::Linear}, 1, 0,
     "Mix", Group::Output},
    {"Phase Inv.", "", TextForm::OnOff, {0, 1, Scale::Switch}, {1, -1, Scale::Switch}, 0, 2,
     "Phase", Group::Output},
    {"Reserved", "", TextForm::OnOff, {0, 1, Scale::Switch}, {0, 1, Scale::Switch}, 0, 2,
     "Resvd", Group::None},
};
// clang-format on

// Maps a normalized value onto the range, computed in double and stored as a
// float. A switch takes its minimum for a value that does not compare (NaN).
inline float MapValue(const Range& range, float v) noexcept {
  const double min = range.min, max = range.max;
  switch (range.scale) {
    case Scale::Linear: return static_cast<float>(min + (max - min) * double(v));
    case Scale::Logarithmic: return static_cast<float>(min * std::exp(double(v) * std::log(max / min)));
    case Scale::Switch: return v >= 0.5f ? range.max : range.min;
  }
  return range.min;
}

// The value in engine units, and in the units the user reads.
inline float MapInternal(int index, float v) noexcept { return MapValue(kParams[index].engine, v); }
inline float MapDisplay(int index, float v) noexcept { return MapValue(kParams[index].display, v); }

inline bool IsSwitch(int index) noexcept { return kParams[index].steps == 2; }

// A value from outside (a host, a preset, the editor) brought into 0..1; a
// value that does not compare (NaN) becomes 0.
inline float ClampNormalized(float value) noexcept {
  if (value > 1.0f) return 1.0f;
  if (!(value >= 0.0f)) return 0.0f;
  return value;
}

}  // namespace qvx
