// The LV2 plug-ins' identity and ports, shared by the plug-in, its user
// interface and the generator of the bundle's Turtle files. URIs, port
// indexes and symbols are what saved sessions and presets refer to: they are
// chosen once and never change.
#pragma once

#include <cmath>

#include "core/channel_layout.h"
#include "core/meters.h"
#include "core/parameters.h"

namespace qvx::lv2 {

inline constexpr const char* kBundleName = "qvx-1.lv2";
inline constexpr const char* kBinaryName = "qvx-1.so";
inline constexpr const char* kUiBinaryName = "qvx-1_ui.so";

struct Identity {
  const char* uri;
  const char* uiUri;
  const char* name;        // as hosts list it
  const char* presetStem;  // preset URIs: presetStem + a number
};

constexpr Identity IdentityOf(ChannelLayout layout) {
  switch (layout) {
    case ChannelLayout::Stereo:
      return {"urn:tolvane-audio:qvx-1", "urn:tolvane-audio:qvx-1:ui", "QVX-1", "urn:tolvane-audio:qvx-1:preset:"};
    case ChannelLayout::StereoSideChain:
      return {"urn:tolvane-audio:qvx-1-sc", "urn:tolvane-audio:qvx-1-sc:ui", "QVX-1 SC",
              "urn:tolvane-audio:qvx-1-sc:preset:"};
    case ChannelLayout::MonoSideChain:
      return {"urn:tolvane-audio:qvx-1-sc-mono", "urn:tolvane-audio:qvx-1-sc-mono:ui", "QVX-1 SC Mono",
              "urn:tolvane-audio:qvx-1-sc-mono:preset:"};
  }
  return {};
}

// Ports 0..19 are the parameters, in the parameter table's order, as numbers
// in the units the panel shows (core/display_value.h).
inline constexpr const char* kParamSymbols[kNumParams] = {
    "power",     "input_gain", "balance",     "input_filter", "threshold",  "ratio",     "attack",
    "release",   "pde",        "smooth",      "opto",         "side_chain", "sc_listen", "sc_low_cut",
    "sc_hi_cut", "auto_gain",  "output_gain", "mix",          "phase_inv",  "reserved"};

// Then the audio inputs (main, then the side chain), the audio outputs, and
// the meters: the input and output levels per channel in dBFS, and the gain
// reduction in dB (negative while quiet passages are raised).
struct Port {
  const char* symbol;
  const char* name;
};

struct PortLayout {
  int firstAudioIn, numAudioIn;  // the last numSideChain of them are the side chain
  int numSideChain;
  int firstAudioOut, numAudioOut;
  int firstMeter, numMeters;  // levels in, levels out, gain reduction
  int numPorts;
  Port audioIn[4];
  Port audioOut[2];
  Port meters[5];
};

constexpr PortLayout PortLayoutOf(ChannelLayout layout) {
  const LayoutTraits t = TraitsOf(layout);
  const int sideChain = t.hasSideChain ? (t.stereo ? 2 : 1) : 0;
  PortLayout p{};
  p.firstAudioIn = kNumParams;
  p.numAudioIn = t.numInputs;
  p.numSideChain = sideChain;
  p.firstAudioOut = p.firstAudioIn + p.numAudioIn;
  p.numAudioOut = t.numOutputs;
  p.firstMeter = p.firstAudioOut + p.numAudioOut;
  p.numMeters = t.stereo ? 5 : 3;
  p.numPorts = p.firstMeter + p.numMeters;
  if (t.stereo) {
    p.audioIn[0] = {"in_l", "Left In"};
    p.audioIn[1] = {"in_r", "Right In"};
    p.audioIn[2] = {"sc_l", "Left Side Chain"};
    p.audioIn[3] = {"sc_r", "Right Side Chain"};
    p.audioOut[0] = {"out_l", "Left Out"};
    p.audioOut[1] = {"out_r", "Right Out"};
    p.meters[0] = {"level_in_l", "Input Level Left"};
    p.meters[1] = {"level_in_r", "Input Level Right"};
    p.meters[2] = {"level_out_l", "Output Level Left"};
    p.meters[3] = {"level_out_r", "Output Level Right"};
    p.meters[4] = {"gain_reduction", "Gain Reduction"};
  } else {
    p.audioIn[0] = {"in", "Input"};
    p.audioIn[1] = {"sc", "Side Chain"};
    p.audioOut[0] = {"out", "Left Out"};
    p.meters[0] = {"level_in", "Input Level"};
    p.meters[1] = {"level_out", "Output Level"};
    p.meters[2] = {"gain_reduction", "Gain Reduction"};
  }
  return p;
}

// The meters' ranges: levels from kFloorDb (silence) to kLevelTopDb, the
// gain reduction within +-kReductionTopDb.
inline constexpr float kFloorDb = -90;
inline constexpr float kLevelTopDb = 24;
inline constexpr float kReductionTopDb = 40;

inline float LevelToDb(float level) noexcept {
  const double db = level > 0 ? 20 * std::log10(double(level)) : kFloorDb;
  return static_cast<float>(db < kFloorDb ? kFloorDb : (db > kLevelTopDb ? kLevelTopDb : db));
}
inline float DbToLevel(float db) noexcept {
  return db <= kFloorDb ? 0.0f : static_cast<float>(std::pow(10.0, double(db) / 20));
}
inline float GainToReductionDb(float gain) noexcept {
  const double db = gain > 0 ? 0.0 - 20 * std::log10(double(gain)) : kReductionTopDb;  // no -0 at unity
  return static_cast<float>(db < -kReductionTopDb ? -kReductionTopDb : (db > kReductionTopDb ? kReductionTopDb : db));
}
inline float ReductionDbToGain(float db) noexcept { return static_cast<float>(std::pow(10.0, -double(db) / 20)); }

// The meter ports' values in port order, and the levels they stand for.
inline int MeterPortValues(ChannelLayout layout, const MeterLevels& m, float* out) noexcept {
  if (TraitsOf(layout).stereo) {
    out[0] = LevelToDb(m.inL);
    out[1] = LevelToDb(m.inR);
    out[2] = LevelToDb(m.outL);
    out[3] = LevelToDb(m.outR);
    out[4] = GainToReductionDb(m.gain);
    return 5;
  }
  out[0] = LevelToDb(m.inL);
  out[1] = LevelToDb(m.outL);
  out[2] = GainToReductionDb(m.gain);
  return 3;
}
inline MeterLevels MeterLevelsOf(ChannelLayout layout, const float* values) noexcept {
  if (TraitsOf(layout).stereo)
    return {DbToLevel(values[0]), DbToLevel(values[1]), DbToLevel(values[2]), DbToLevel(values[3]),
            ReductionDbToGain(values[4])};
  const float in = DbToLevel(values[0]), out = DbToLevel(values[1]);
  return {in, in, out, out, ReductionDbToGain(values[2])};
}

}  // namespace qvx::lv2
