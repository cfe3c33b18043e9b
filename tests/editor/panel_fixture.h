// A plug-in instance and a host idle loop as the editor panel sees them,
// without a window system: the fake link stores values as the processor does
// (clamped, write-through not needed here) and raises the changed flag; it
// records every edit and its gesture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/editor_link.h"
#include "core/programs.h"
#include "editor/editor_panel.h"
#include "editor/help_links.h"

namespace qvx::test {

struct Sent {
  int index;
  float value;
  bool operator==(const Sent&) const = default;
};

inline void PrintTo(const Sent& s, std::ostream* os) { *os << "(" << s.index << ", " << s.value << ")"; }

class FakeLink : public EditorLink {
 public:
  FakeLink() {
    for (int i = 0; i < kNumParams; ++i) params[i] = kFactoryPrograms[0].values[i];
  }
  // From the host: clamps and stores, as the processor does.
  void SetParameter(int index, float value) {
    if (index < 0 || index >= kNumParams) return;
    params[index] = std::clamp(value, 0.0f, 1.0f);
    changed = true;
  }
  void SetProgram(int p) {
    program = p;
    for (int i = 0; i < kNumParams; ++i) SetParameter(i, kFactoryPrograms[p].values[i]);
  }

  float Value(int index) const override { return params[index]; }
  int Program() const override { return program; }
  float FactoryValue(int p, int index) const override { return kFactoryPrograms[p].values[index]; }
  const char* ProgramName(int p) const override { return kFactoryPrograms[p].name; }
  void ChooseProgram(int p) override {
    gestures.push_back("program " + std::to_string(p));
    SetProgram(p);
  }
  MeterLevels Meters() const override { return meters; }
  bool TakeValuesChanged() override { return std::exchange(changed, false); }
  void BeginEdit(int index) override { gestures.push_back("begin " + std::to_string(index)); }
  void Edit(int index, float value) override {
    sent.push_back({index, value});
    gestures.push_back("edit " + std::to_string(index));
    SetParameter(index, value);
  }
  void EndEdit(int index) override { gestures.push_back("end " + std::to_string(index)); }

  float params[kNumParams] = {};
  bool changed = false;
  int program = 0;
  MeterLevels meters{0, 0, 0, 0, 1};
  std::vector<Sent> sent;             // every edit
  std::vector<std::string> gestures;  // begins, edits and ends, in order
};

class FakeLinks : public editor::HelpLinks {
 public:
  bool ManualPath(std::string& path) override {
    path = manual;
    return !manual.empty();
  }
  void Open(const std::string& target) override { opened.push_back(target); }

  std::string manual;
  std::vector<std::string> opened;
};

}  // namespace qvx::test
