// A plug-in and a host idle loop as the editor window sees them, without a
// window system: the fake plug-in stores values as setParameter does and
// raises the update flag; Idle() does what the editor adaptor's idle does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/uEditor.h"
#include "plugin/config.h"

namespace qvxtest {

using qvx::editor::TPluginEditorWindow;

struct Sent {
  int index;
  float value;
  bool operator==(const Sent&) const = default;
};

inline void PrintTo(const Sent& s, std::ostream* os) { *os << "(" << s.index << ", " << s.value << ")"; }

class FakePlugin : public qvx::editor::EditorPlugin {
 public:
  FakePlugin() {
    for (int i = 0; i < qvx::kNumParams; ++i) params[i] = qvx::ProgramValues[0][i];
  }
  // From the host: clamps and stores, as setParameter does.
  void SetParameter(int index, float value) {
    if (index < 0 || index >= qvx::kNumParams) return;
    params[index] = std::clamp(value, 0.0f, 1.0f);
    updateFlag = true;
  }
  void SetProgram(int p) {
    program = p;
    for (int i = 0; i < qvx::kNumParams; ++i) SetParameter(i, qvx::ProgramValues[p][i]);
  }
  void setParameterAutomated(int index, float value) override {
    sent.push_back({index, value});
    SetParameter(index, value);
  }

  float params[qvx::kNumParams] = {};
  bool updateFlag = true;  // the adaptor posts an update when it opens the editor
  int program = 0;
  std::vector<Sent> sent;
};

class FakeLinks : public qvx::editor::HelpLinks {
 public:
  bool ManualPath(std::string& path) override {
    path = manual;
    return !manual.empty();
  }
  void Open(const std::string& target) override { opened.push_back(target); }

  std::string manual;
  std::vector<std::string> opened;
};

// The editor adaptor's idle: program number, refresh after a change, meters.
inline void Idle(TPluginEditorWindow& window, FakePlugin& plugin) {
  window.FCurProgram = plugin.program;
  if (plugin.updateFlag) {
    plugin.updateFlag = false;
    for (int i = 0; i < qvx::kNumParams; ++i) window.FValues[i] = plugin.params[i];
    window.UpdateControls();
  }
}

}  // namespace qvxtest
