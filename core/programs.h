// The programs: the factory table, and the bank of 25 programs an instance
// keeps. The program that is current always holds the live values: every
// parameter change is written through into it, so a program keeps the edits
// made while it was current, for the life of the instance.
#pragma once

#include <atomic>
#include <cstddef>

#include "core/parameters.h"

namespace qvx {

inline constexpr int kNumPrograms = 25;

struct FactoryProgram {
  const char* name;
  float values[kNumParams];  // normalized, in parameter order
};

// Columns: Power, Input Gain, Balance, Input Filter, Threshold, Ratio, Attack,
// Release, PDE, Smooth, Opto, Side Chain, S.C. Listen, S.C. Low-cut,
// S.C. Hi-Cut, Auto Gain, Output Gain, Mix, Phase Inv., Reserved.
#define QVX_RESET_VALUES \
  { 1, 0.5f, 0.5f, 1, 1, 0, 0.2f, 0.5f, 1, 1, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0 }
inline constexpr FactoryProgram kFactoryPrograms[kNumPrograms] = {
    {"Full Reset", QVX_RESET_VALUES},
    {"Upward Compression", {1, 0.5f, 0.5f, 1, 0, 1, 0, 0.61f, 1, 1, 0, 0, 0, 0, 1, 0, 0.65f, 0.75f, 0, 0}},
    {"Opto Leveler", {1, 0.5f, 0.5f, 1, 0.7f, 0.76f, 0.75f, 0.79f, 1, 0, 1, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Vocal", {1, 0.5f, 0.5f, 1, 0.7f, 0.6f, 0.17f, 0.31f, 1, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Vocal Warmer", {1, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0.5f, 0.1f, 0, 0}},
    {"Acoustic Guitar", {1, 0.5f, 0.5f, 1, 0.7f, 0.92f, 0.82f, 0.91f, 1, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Electric Guitar", {1, 0.5f, 0.5f, 1, 0.7f, 0.72f, 0.57f, 0.24f, 1, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Bass Guitar", {1, 0.5f, 0.5f, 1, 0.7f, 0.76f, 0.68f, 0.3f, 1, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Bass Guitar Warmer", {1, 0.5f, 0.5f, 1, 0.7f, 0.9f, 0.43f, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Drums Submix", {1, 0.5f, 0.5f, 1, 0.7f, 1, 0, 0.18f, 0, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Kick Drum", {1, 0.5f, 0.5f, 1, 0.7f, 1, 0.41f, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Snare Drum", {1, 0.5f, 0.5f, 1, 0.7f, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Mix Down", {1, 0.5f, 0.5f, 1, 0.7f, 0.67f, 0, 0.46f, 1, 1, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Mix It Hot", {1, 0.5f, 0.5f, 1, 0.7f, 0.96f, 0, 0.3f, 1, 0, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Stop Right There", {1, 0.5f, 0.5f, 1, 0.7f, 1, 0, 0.7f, 1, 1, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Save The Drums", {1, 0.5f, 0.5f, 1, 0.7f, 1, 0.75f, 0.4f, 1, 1, 0, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Opto Limiting", {1, 0.5f, 0.5f, 1, 0.7f, 0.5f, 0.81f, 0.49f, 1, 1, 1, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Your Sound Here", {1, 0.5f, 0.5f, 1, 0.7f, 1, 0.75f, 0.7f, 1, 1, 1, 0, 0, 0, 1, 1, 0.5f, 1, 0, 0}},
    {"Your Sound Here", QVX_RESET_VALUES},  // the free slots
    {"Your Sound Here", QVX_RESET_VALUES},
    {"Your Sound Here", QVX_RESET_VALUES},
    {"Your Sound Here", QVX_RESET_VALUES},
    {"Your Sound Here", QVX_RESET_VALUES},
    {"Your Sound Here", QVX_RESET_VALUES},
    {"Your Sound Here", QVX_RESET_VALUES},
};
#undef QVX_RESET_VALUES

// The 25 programs of one instance, starting as copies of the factory table.
// Values are written from whatever thread sets a parameter; names, the
// selection and the reads of a whole program come from the host's control
// thread.
class ProgramBank {
 public:
  // Room for the 24 characters hosts give a program name, and the terminator.
  static constexpr std::size_t kNameCapacity = 25;

  ProgramBank() noexcept;

  int Current() const noexcept { return current_.load(std::memory_order_relaxed); }
  // Makes program n current; false (and nothing changes) outside 0..24.
  bool Select(int n) noexcept;
  // Writes value i of the current program.
  void Store(int index, float value) noexcept;
  float Value(int program, int index) const noexcept;

  const char* Name(int program) const noexcept { return programs_[program].name; }
  // Renames the current program, or program n (0..24; another is ignored); a
  // longer text is cut to kNameCapacity - 1 characters.
  void SetName(const char* text) noexcept;
  void SetName(int n, const char* text) noexcept;

  static bool Valid(int program) noexcept { return program >= 0 && program < kNumPrograms; }

 private:
  struct Program {
    std::atomic<float> values[kNumParams];
    char name[kNameCapacity];
  };
  Program programs_[kNumPrograms];
  std::atomic<int> current_{0};  // read by Store on any thread
};

}  // namespace qvx
