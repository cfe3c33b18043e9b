// Constant tables: parameter names, labels, mapping ranges and factory programs.
#pragma once

#include <cmath>

#include "params.h"

namespace qvx {

enum CurveType : int { ctLinear = 0, ctLogarithmic = 1, ctSwitch = 3 };

// Columns of ParamInfo.
enum ParamInfoColumn : int { DispMin, DispMax, DispCurve, IntMin, IntMax, IntCurve, Default, kParamInfoColumns };

inline constexpr const char* ParamNames[kNumParams] = {
    "Power",       "Input Gain", "Balance",     "Input Filter", "Threshold",  "Ratio",       "Attack",
    "Release",     "PDE",        "Smooth",      "Opto",         "Side Chain", "S.C. Listen", "S.C. Low-cut",
    "S.C. Hi-Cut", "Auto Gain",  "Output Gain", "Mix",          "Phase Inv.", "Reserved",
};

inline constexpr const char* ParamLabels[kNumParams] = {
    "", " dB", " %", "", " dB", "", " ms", " ms", "", "", "", "", "", " Hz", " Hz", "", "dB", " %", "", "",
};

// DispMin, DispMax, DispCurve, IntMin, IntMax, IntCurve, Default
inline constexpr float ParamInfo[kNumParams][kParamInfoColumns] = {
    {0, 1, 3, 0, 1, 3, 0},                 // Power
    {-20, 20, 0, 0.1f, 10, 1, 0.5f},       // Input Gain
    {-100, 100, 0, 0, 1, 0, 0.5f},         // Balance
    {0, 1, 3, 0, 1, 3, 0},                 // Input Filter
    {-40, 0, 0, 0.01f, 1, 1, 1},           // Threshold
    {1, 0, 0, 1, 0, 0, 0},                 // Ratio
    {0.1f, 1000, 1, 0.0001f, 1, 1, 0.2f},  // Attack
    {5, 10000, 1, 0.005f, 10, 1, 0.5f},    // Release
    {0, 1, 3, 0, 1, 3, 0},                 // PDE
    {0, 1, 3, 0, 1, 3, 0},                 // Smooth
    {0, 1, 3, 0, 1, 3, 0},                 // Opto
    {0, 1, 3, 0, 1, 3, 0},                 // Side Chain
    {0, 1, 3, 0, 1, 3, 0},                 // S.C. Listen
    {20, 20000, 1, 20, 20000, 1, 0},       // S.C. Low-cut
    {20, 20000, 1, 20, 20000, 1, 1},       // S.C. Hi-Cut
    {0, 1, 3, 0, 1, 3, 0},                 // Auto Gain
    {-40, 40, 0, 0.01f, 100, 1, 0.5f},     // Output Gain
    {0, 100, 0, 0, 1, 0, 1},               // Mix
    {0, 1, 3, 1, -1, 3, 0},                // Phase Inv.
    {0, 1, 3, 0, 1, 3, 0},                 // Reserved
};

inline constexpr const char* ProgramNames[kNumPrograms] = {
    "Full Reset",         "Upward Compression", "Opto Leveler",     "Vocal",
    "Vocal Warmer",       "Acoustic Guitar",    "Electric Guitar",  "Bass Guitar",
    "Bass Guitar Warmer", "Drums Submix",       "Kick Drum",        "Snare Drum",
    "Mix Down",           "Mix It Hot",         "Stop Right There", "Save The Drums",
    "Opto Limiting",      "Your Sound Here",    "Your Sound Here",  "Your Sound Here",
    "Your Sound Here",    "Your Sound Here",    "Your Sound Here",  "Your Sound Here",
    "Your Sound Here",
};

// Columns in parameter order: Power, Input Gain, Balance, Input Filter, Threshold, Ratio, Attack,
// Release, PDE, Smooth, Opto, Side Chain, S.C. Listen, S.C. Low-cut, S.C. Hi-Cut, Auto Gain,
// Output Gain, Mix, Phase Inv., Reserved.
#define QVX_RESET_ROW \
  { 1, 0.5f, 0.5f, 1, 1, 0, 0.2f, 0.5f, 1, 1, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0 }
inline constexpr float ProgramValues[kNumPrograms][kNumParams] = {
    QVX_RESET_ROW,                                                                         // Full Reset
    {1, 0.5f, 0.5f, 1, 0, 1, 0, 0.61f, 1, 1, 0, 0, 0, 0, 1, 0, 0.65f, 0.75f, 0, 0},        // Upward Compression
    {1, 0.5f, 0.5f, 1, 0.7f, 0.76f, 0.75f, 0.79f, 1, 0, 1, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},  // Opto Leveler
    {1, 0.5f, 0.5f, 1, 0.7f, 0.6f, 0.17f, 0.31f, 1, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},   // Vocal
    {1, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0.5f, 0.1f, 0, 0},              // Vocal Warmer
    {1, 0.5f, 0.5f, 1, 0.7f, 0.92f, 0.82f, 0.91f, 1, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},  // Acoustic Guitar
    {1, 0.5f, 0.5f, 1, 0.7f, 0.72f, 0.57f, 0.24f, 1, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},  // Electric Guitar
    {1, 0.5f, 0.5f, 1, 0.7f, 0.76f, 0.68f, 0.3f, 1, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},   // Bass Guitar
    {1, 0.5f, 0.5f, 1, 0.7f, 0.9f, 0.43f, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},       // Bass Guitar Warmer
    {1, 0.5f, 0.5f, 1, 0.7f, 1, 0, 0.18f, 0, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},          // Drums Submix
    {1, 0.5f, 0.5f, 1, 0.7f, 1, 0.41f, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},          // Kick Drum
    {1, 0.5f, 0.5f, 1, 0.7f, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},              // Snare Drum
    {1, 0.5f, 0.5f, 1, 0.7f, 0.67f, 0, 0.46f, 1, 1, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},      // Mix Down
    {1, 0.5f, 0.5f, 1, 0.7f, 0.96f, 0, 0.3f, 1, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},       // Mix It Hot
    {1, 0.5f, 0.5f, 1, 0.7f, 1, 0, 0.7f, 1, 1, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},           // Stop Right There
    {1, 0.5f, 0.5f, 1, 0.7f, 1, 0.75f, 0.4f, 1, 1, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},       // Save The Drums
    {1, 0.5f, 0.5f, 1, 0.7f, 0.5f, 0.81f, 0.49f, 1, 1, 1, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},   // Opto Limiting
    {1, 0.5f, 0.5f, 1, 0.7f, 1, 0.75f, 0.7f, 1, 1, 1, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0},       // Your Sound Here
    QVX_RESET_ROW,
    QVX_RESET_ROW,
    QVX_RESET_ROW,
    QVX_RESET_ROW,
    QVX_RESET_ROW,
    QVX_RESET_ROW,
    QVX_RESET_ROW,  // free slots
};
#undef QVX_RESET_ROW

// Maps a normalized value 0..1 onto [min, max] along the given curve, computed
// in double and stored as a float.
inline float MapParameter(int curve, float min, float max, float v) noexcept {
  switch (curve) {
    case ctLinear: return static_cast<float>(double(min) + (double(max) - double(min)) * double(v));
    case ctLogarithmic:
      return static_cast<float>(double(min) * std::exp(double(v) * std::log(double(max) / double(min))));
    case ctSwitch: return v >= 0.5f ? max : min;
    default: return min;
  }
}

// Curve codes are stored as floats in ParamInfo.
inline int CurveCode(float stored) noexcept { return static_cast<int>(std::lrint(stored)); }

inline float MapInternal(int index, float v) noexcept {
  const float* row = ParamInfo[index];
  return MapParameter(CurveCode(row[IntCurve]), row[IntMin], row[IntMax], v);
}

inline float MapDisplay(int index, float v) noexcept {
  const float* row = ParamInfo[index];
  return MapParameter(CurveCode(row[DispCurve]), row[DispMin], row[DispMax], v);
}

}  // namespace qvx
