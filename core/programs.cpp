/*
 * Fills the bank from the factory table and keeps each program's values and name. Store writes
 * into whichever program is current when it runs, so a program must be selected before its values
 * are written through.
 */
#include "core/programs.h"

#include "core/text.h"

namespace qvx {

ProgramBank::ProgramBank() noexcept {
  for (int n = 0; n < kNumPrograms; ++n) {
    for (int i = 0; i < kNumParams; ++i)
      programs_[n].values[i].store(kFactoryPrograms[n].values[i], std::memory_order_relaxed);
    CopyText(programs_[n].name, kFactoryPrograms[n].name, kNameCapacity);
  }
}

bool ProgramBank::Select(int n) noexcept {
  if (!Valid(n)) return false;
  current_.store(n, std::memory_order_relaxed);
  return true;
}

void ProgramBank::Store(int index, float value) noexcept {
  // Precondition: index is in 0..kNumParams - 1; the current program is always valid, because
  // Select refuses any number outside 0..24.
  programs_[Current()].values[index].store(value, std::memory_order_relaxed);
}

// Neither program nor index is checked here; callers pass valid ones.
float ProgramBank::Value(int program, int index) const noexcept {
  return programs_[program].values[index].load(std::memory_order_relaxed);
}

void ProgramBank::SetName(const char* text) noexcept { CopyText(programs_[Current()].name, text, kNameCapacity); }

void ProgramBank::SetName(int n, const char* text) noexcept {
  if (Valid(n)) CopyText(programs_[n].name, text, kNameCapacity);
}

}  // namespace qvx
