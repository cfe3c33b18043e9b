// The plug-in: identity, parameters, programs, the editor adaptor, and the
// dynamics engine behind processReplacing and process.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "editor/editor_plugin.h"
#include "engine/engine.h"
#include "fpu.h"
#include "layout.h"
#include "params.h"
#include "vst2/audioeffect.h"

namespace qvx {

class APlugin;
namespace editor {
class EditorFrame;
}

// One program: 20 normalized values and a name.
class APluginProgram {
 public:
  // Room for the interface's 24 characters and the terminator.
  static constexpr int kNameCapacity = vst2::kVstMaxProgNameLen + 1;

  explicit APluginProgram(int number) noexcept;
  void SetName(const char* text) noexcept;  // cut to kNameCapacity - 1 characters
  const char* Name() const noexcept { return FProgName; }

  // Written by setParameter of whatever thread; read by program changes.
  std::atomic<float> FProgValues[kNumParams] = {};

 private:
  char FProgName[kNameCapacity] = {};
};

// What the host reaches of the editor: its size, open/close/idle, and the
// update flag that parameter changes raise for the next idle. The editor
// window reaches the plug-in through it (editor::EditorPlugin).
class APluginEditor : public vst2::AEffEditor, private editor::EditorPlugin {
 public:
  static constexpr std::int16_t kWidth = 560;
  static constexpr std::int16_t kHeight = 330;

  explicit APluginEditor(APlugin* plugin) noexcept;
  ~APluginEditor() override;

  bool getRect(vst2::ERect** rect) override;
  bool open(void* parent) override;
  void close() override;
  void idle() override;
  void update() override;

  bool IsOpen() const noexcept { return FIsOpen; }
  bool UpdatePending() const noexcept { return updateFlag.load(std::memory_order_acquire) != 0; }

 private:
  void setParameterAutomated(int index, float value) override;  // from the editor window

  APlugin* FPlugin;
  vst2::ERect FRect{};
  bool FIsOpen = false;
  std::unique_ptr<editor::EditorFrame> FWindow;  // while open: the window and its model
};

class APlugin : public vst2::AudioEffectX {
 public:
  static constexpr ChannelLayout kLayout = kBuildLayout;
  static constexpr LayoutTraits kTraits = TraitsOf(kLayout);

  explicit APlugin(vst2::audioMasterCallback audioMaster);
  ~APlugin() override;

  void setSampleRate(float rate) override;
  void setParameter(vst2::VstInt32 index, float value) override;
  float getParameter(vst2::VstInt32 index) override;
  void process(float** inputs, float** outputs, vst2::VstInt32 sampleFrames) override;
  void processReplacing(float** inputs, float** outputs, vst2::VstInt32 sampleFrames) override;
  void setProgram(vst2::VstInt32 program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(vst2::VstInt32 index, char* label) override;
  void getParameterDisplay(vst2::VstInt32 index, char* text) override;
  void getParameterName(vst2::VstInt32 index, char* text) override;
  float getVu() override;
  void suspend() override;
  void resume() override;
  bool getProgramNameIndexed(vst2::VstInt32 category, vst2::VstInt32 index, char* text) override;
  bool getInputProperties(vst2::VstInt32 index, vst2::VstPinProperties* properties) override;
  bool getOutputProperties(vst2::VstInt32 index, vst2::VstPinProperties* properties) override;
  vst2::VstPlugCategory getPlugCategory() override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  vst2::VstInt32 canDo(char* text) override;

  const char* HostVendor() const noexcept { return FHostVendor; }
  const char* HostProduct() const noexcept { return FHostProduct; }
  MeterLevels Meters() const noexcept { return FEngine.Meters(); }
  float ParamValue(int index) const noexcept { return FExchange.Load(index); }

 private:
  friend class APluginEditor;

  char FHostVendor[vst2::kVstMaxVendorStrLen + 1] = {};
  char FHostProduct[vst2::kVstMaxProductStrLen + 1] = {};
  ParamExchange FExchange;  // FParams and FChanged
  // The engine computes its default coefficients as it is built: the
  // floating-point exceptions are masked before, so that a host that left
  // them unmasked does not get a trap while it creates the plug-in.
  struct FloatingPointMask {
    FloatingPointMask() noexcept { MaskFloatingPointExceptions(); }
  } FMaskBeforeEngine;
  Engine<kLayout> FEngine{FExchange};
  std::atomic<bool> FEditorClosed{false};
  APluginProgram* FPrograms[kNumPrograms] = {};
};

}  // namespace qvx
