// A small VST 2 host: loads a plug-in library, calls its entry point with our
// host callback and wraps the effect record. Used by the command-line host
// and by the tests, which drive the built plug-ins exactly as a host does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/vst2/abi.h"

namespace qvxhost {

// What the host callback answers and what it has been told.
struct HostState {
  vst2::VstIntPtr version = 2400;  // the answer to audioMasterVersion
  std::string vendor = "qvxhost";
  std::string product = "qvxhost";
  struct Automation {
    int index;
    float value;
  };
  std::vector<Automation> automations;
  // The editor's gestures with the automation inside them, in the order sent.
  struct Edit {
    enum Kind { Begin, Automate, End } kind;
    int index;
    float value;  // for Automate
  };
  std::vector<Edit> edits;
  std::vector<vst2::VstInt32> opcodes;  // every request, in order
  // Answers to audioMasterGetSampleRate and audioMasterGetBlockSize; 0 leaves
  // them unanswered.
  float sampleRate = 0;
  vst2::VstInt32 blockSize = 0;
  // Off for long renders, where the list would only grow.
  bool recordOpcodes = true;
  // audioMasterSizeWindow (width, height): true if the host resized the
  // editor's window. Unset, the request is refused.
  std::function<bool(int width, int height)> sizeWindow;
  int displayUpdates = 0;  // audioMasterUpdateDisplay calls (a program chosen in the editor)
};

// Opcodes a host uses beyond those of vst2/aeffect.h, which holds what the
// plug-in side needs.
inline constexpr vst2::VstInt32 kEffStartProcess = 71;
inline constexpr vst2::VstInt32 kEffStopProcess = 72;
inline constexpr vst2::VstInt32 kAudioMasterGetSampleRate = 16;
inline constexpr vst2::VstInt32 kAudioMasterGetBlockSize = 17;

class PluginLibrary {
 public:
  enum class Entry { Any, VSTPluginMain, Main };

  // Loads the library; throws std::runtime_error with the loader's message.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  using EntryProc = vst2::AEffect*(VST_CALL*)(vst2::audioMasterCallback);
  // The entry point, or null if the library has none of that name.
  EntryProc FindEntry(Entry entry = Entry::Any) const;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  void* handle_ = nullptr;
};

class PluginInstance {
 public:
  // Calls the entry point with this host's callback. Throws std::runtime_error
  // if the library has no such entry or the entry returns null.
  explicit PluginInstance(const PluginLibrary& library, PluginLibrary::Entry entry = PluginLibrary::Entry::Any,
                          HostState state = {});
  ~PluginInstance();  // sends effClose
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  // Calls the entry point and returns what it returned, without keeping it.
  static vst2::AEffect* CallEntry(const PluginLibrary& library, PluginLibrary::Entry entry, HostState& state);

  vst2::AEffect* Effect() const { return effect_; }
  HostState& Host() { return *state_; }

  vst2::VstIntPtr Dispatch(vst2::VstInt32 opcode, vst2::VstInt32 index = 0, vst2::VstIntPtr value = 0,
                           void* ptr = nullptr, float opt = 0) const;
  // A text query into a buffer much larger than any answer.
  std::string Text(vst2::VstInt32 opcode, vst2::VstInt32 index = 0, vst2::VstIntPtr value = 0) const;

  std::string EffectName() const { return Text(vst2::effGetEffectName); }
  std::string VendorString() const { return Text(vst2::effGetVendorString); }
  std::string ProductString() const { return Text(vst2::effGetProductString); }
  std::string ParamName(int index) const { return Text(vst2::effGetParamName, index); }
  std::string ParamLabel(int index) const { return Text(vst2::effGetParamLabel, index); }
  std::string ParamDisplay(int index) const { return Text(vst2::effGetParamDisplay, index); }
  std::string ProgramName() const { return Text(vst2::effGetProgramName); }
  bool ProgramNameIndexed(int index, std::string& name) const;

  void SetParameter(int index, float value) const { effect_->setParameter(effect_, index, value); }
  float GetParameter(int index) const { return effect_->getParameter(effect_, index); }
  void SetProgram(int program) const { Dispatch(vst2::effSetProgram, 0, program); }
  int Program() const { return static_cast<int>(Dispatch(vst2::effGetProgram)); }
  void SetSampleRate(float rate) const { Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate); }
  void SetBlockSize(int frames) const { Dispatch(vst2::effSetBlockSize, 0, frames); }
  void Open() const { Dispatch(vst2::effOpen); }
  void Resume() const { Dispatch(vst2::effMainsChanged, 0, 1); }
  void Suspend() const { Dispatch(vst2::effMainsChanged, 0, 0); }
  bool Pin(bool input, int index, vst2::VstPinProperties& properties) const;
  bool ParameterProperties(int index, vst2::VstParameterProperties& properties) const {
    properties = {};
    return Dispatch(vst2::effGetParameterProperties, index, 0, &properties) == 1;
  }
  // effString2Parameter: true if the plug-in took the text.
  bool SetParameterText(int index, const char* text) const {
    return Dispatch(vst2::effString2Parameter, index, 0, const_cast<char*>(text)) == 1;
  }

  void ProcessReplacing(float** inputs, float** outputs, int frames) const {
    effect_->processReplacing(effect_, inputs, outputs, frames);
  }
  void Process(float** inputs, float** outputs, int frames) const {
    effect_->process(effect_, inputs, outputs, frames);
  }

 private:
  std::unique_ptr<HostState> state_;
  vst2::AEffect* effect_ = nullptr;
};

}  // namespace qvxhost
