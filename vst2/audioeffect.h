// Base classes of a VST 2 effect: AudioEffect keeps the record the host holds
// and turns dispatcher opcodes into virtual calls; AudioEffectX adds the
// identity, pin and capability queries of interface version 2.x; AEffEditor
// is the base of an editor adaptor.
#pragma once

#include <atomic>

#include "aeffect.h"

namespace vst2 {

class AudioEffect;

class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect) noexcept : effect(effect) {}
  virtual ~AEffEditor() = default;
  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  // Hands the host a pointer to the editor's rectangle; false if there is none.
  virtual bool getRect(ERect** rect) {
    *rect = nullptr;
    return false;
  }
  // ptr is the host's parent window. True when the editor window was created.
  virtual bool open(void* ptr) {
    systemWindow = ptr;
    return false;
  }
  virtual void close() { systemWindow = nullptr; }
  virtual void idle() {}
  // Refreshes the editor from the plug-in's values.
  virtual void update() {}
  // Asks for an update at the next idle; callable from any thread.
  virtual void postUpdate() { updateFlag.store(1, std::memory_order_release); }
  virtual VstInt32 onKeyDown(VstKeyCode& key) { return -1; }
  virtual VstInt32 onKeyUp(VstKeyCode& key) { return -1; }
  virtual VstInt32 setKnobMode(VstInt32 mode) { return 0; }
  virtual bool onWheel(float distance) { return false; }

 protected:
  AudioEffect* effect = nullptr;
  void* systemWindow = nullptr;
  std::atomic<int> updateFlag{0};
};

class AudioEffect {
 public:
  AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams) noexcept;
  virtual ~AudioEffect();
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  AEffect* getAeffect() noexcept { return &cEffect; }
  static AudioEffect* FromRecord(AEffect* effect) noexcept {
    return effect ? static_cast<AudioEffect*>(effect->object) : nullptr;
  }

  virtual void setSampleRate(float rate) { sampleRate = rate; }
  virtual void setBlockSize(VstInt32 size) { blockSize = size; }
  virtual void setParameter(VstInt32 index, float value) {}
  virtual float getParameter(VstInt32 index) { return 0; }
  // Sets the parameter, then reports the change to the host for automation.
  virtual void setParameterAutomated(VstInt32 index, float value);
  virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames) {}
  virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {}
  virtual void setProgram(VstInt32 program) { curProgram = program; }
  virtual VstInt32 getProgram() { return curProgram; }
  virtual void setProgramName(char* name) {}
  virtual void getProgramName(char* name) { name[0] = 0; }
  virtual void getParameterLabel(VstInt32 index, char* text) { text[0] = 0; }
  virtual void getParameterDisplay(VstInt32 index, char* text) { text[0] = 0; }
  virtual void getParameterName(VstInt32 index, char* text) { text[0] = 0; }
  virtual float getVu() { return 0; }
  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}

  virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

  // Registers the editor adaptor (owned from now on) and announces it.
  void setEditor(AEffEditor* newEditor) noexcept;
  AEffEditor* getEditor() const noexcept { return editor; }

  float getSampleRate() const noexcept { return sampleRate; }
  VstInt32 getBlockSize() const noexcept { return blockSize; }
  audioMasterCallback getAudioMaster() const noexcept { return audioMaster; }

 protected:
  void setUniqueID(VstInt32 id) noexcept { cEffect.uniqueID = id; }
  void setNumInputs(VstInt32 n) noexcept { cEffect.numInputs = n; }
  void setNumOutputs(VstInt32 n) noexcept { cEffect.numOutputs = n; }
  void setInitialDelay(VstInt32 delay) noexcept { cEffect.initialDelay = delay; }
  void canProcessReplacing(bool state) noexcept { SetFlag(effFlagsCanReplacing, state); }
  void canMono(bool state) noexcept { SetFlag(effFlagsCanMono, state); }
  void hasVu(bool state) noexcept { SetFlag(effFlagsHasVu, state); }
  void isSynth(bool state) noexcept { SetFlag(effFlagsIsSynth, state); }
  void programsAreChunks(bool state) noexcept { SetFlag(effFlagsProgramChunks, state); }
  void SetFlag(VstInt32 flag, bool state) noexcept {
    cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
  }
  VstIntPtr CallHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) noexcept;

  audioMasterCallback audioMaster = nullptr;
  AEffEditor* editor = nullptr;
  float sampleRate = 44100;
  VstInt32 blockSize = 1024;
  VstInt32 numPrograms = 0;
  VstInt32 numParams = 0;
  std::atomic<VstInt32> curProgram{0};  // read by setParameter on any thread
  AEffect cEffect{};
};

class AudioEffectX : public AudioEffect {
 public:
  using AudioEffect::AudioEffect;

  virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) { return false; }
  virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
  virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
  virtual VstPlugCategory getPlugCategory() { return kPlugCategUnknown; }
  virtual bool getEffectName(char* name) { return false; }
  virtual bool getVendorString(char* text) { return false; }
  virtual bool getProductString(char* text) { return false; }
  virtual VstInt32 getVendorVersion() { return 0; }
  virtual VstInt32 canDo(char* text) { return 0; }
  virtual bool canParameterBeAutomated(VstInt32 index) { return index >= 0 && index < numParams; }
  virtual VstInt32 getVstVersion() { return 2300; }

  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

  // Asks the host for its vendor or product name; an empty text if it does
  // not answer. size is the capacity of text, terminator included.
  bool getHostVendorString(char* text, int size) noexcept;
  bool getHostProductString(char* text, int size) noexcept;
};

}  // namespace vst2
