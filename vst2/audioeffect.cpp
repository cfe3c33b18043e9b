/*
 * Connects the C record the host holds to the AudioEffect object behind it. The constructor fills
 * that record with the entry functions below and stores this in its object field. Each entry
 * function gets the object back through FromRecord, forwards the call to a virtual method, and
 * turns any exception into a zero result or a no-op. AudioEffectX::dispatcher answers the 2.x
 * queries and passes every other opcode to AudioEffect::dispatcher. The host's vendor and product
 * strings are fetched through AskHost.
 */
#include "audioeffect.h"

#include <cmath>
#include <cstring>

namespace vst2 {
namespace {

// The record's entries. Nothing crosses the host boundary as an exception.
VstIntPtr VST_CALL DispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  // A null record, or one whose object field is null, gives 0 without calling into the effect.
  AudioEffect* effect = AudioEffect::FromRecord(e);
  if (!effect) return 0;
  try {
    return effect->dispatcher(opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

void VST_CALL ProcessEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  // The if-statement's body is the try block, so process runs only when an object was found, and
  // no exception reaches the host.
  if (AudioEffect* effect = AudioEffect::FromRecord(e)) try {
      effect->process(inputs, outputs, frames);
    } catch (...) {
    }
}

void VST_CALL ProcessReplacingEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  if (AudioEffect* effect = AudioEffect::FromRecord(e)) try {
      effect->processReplacing(inputs, outputs, frames);
    } catch (...) {
    }
}

void VST_CALL SetParameterEntry(AEffect* e, VstInt32 index, float value) {
  if (AudioEffect* effect = AudioEffect::FromRecord(e)) try {
      effect->setParameter(index, value);
    } catch (...) {
    }
}

float VST_CALL GetParameterEntry(AEffect* e, VstInt32 index) {
  AudioEffect* effect = AudioEffect::FromRecord(e);
  if (!effect) return 0;
  try {
    return effect->getParameter(index);
  } catch (...) {
    return 0;
  }
}

}  // namespace

// The record starts with one input, two outputs and no flags; subclasses change these through the
// protected setters.
AudioEffect::AudioEffect(audioMasterCallback master, VstInt32 programs, VstInt32 params) noexcept
    : audioMaster(master), numPrograms(programs), numParams(params) {
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = DispatchEntry;
  cEffect.process = ProcessEntry;
  cEffect.setParameter = SetParameterEntry;
  cEffect.getParameter = GetParameterEntry;
  cEffect.numPrograms = programs;
  cEffect.numParams = params;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.flags = 0;
  cEffect.ioRatio = 1.0f;
  // FromRecord reads this field to recover the effect from the record the host passes back.
  cEffect.object = this;
  cEffect.version = 1;
  cEffect.processReplacing = ProcessReplacingEntry;
}

// The effect owns the editor adaptor it was given through setEditor.
AudioEffect::~AudioEffect() { delete editor; }

void AudioEffect::setEditor(AEffEditor* newEditor) noexcept {
  editor = newEditor;
  // Keeps effFlagsHasEditor matching whether an adaptor is set, so passing null clears the flag.
  SetFlag(effFlagsHasEditor, editor != nullptr);
}

VstIntPtr AudioEffect::CallHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) noexcept {
  // Without a host callback, every host request answers 0.
  return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
  // The value is set before the host is told, so the host can read the new value back when it
  // handles the automation call.
  setParameter(index, value);
  CallHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effOpen: open(); return 0;
    case effClose:
      close();
      // After close, the object deletes itself, so neither the object nor its record may be used
      // once 1 is returned.
      delete this;
      return 1;
    case effSetProgram:
      // Out-of-range program numbers are ignored: with 4 programs, a value of 4 or -1 never
      // reaches setProgram.
      if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
      return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName:
      // Every text opcode does nothing when the buffer is null.
      if (text) setProgramName(text);
      return 0;
    case effGetProgramName:
      if (text) getProgramName(text);
      return 0;
    case effGetParamLabel:
      if (text) getParameterLabel(index, text);
      return 0;
    case effGetParamDisplay:
      if (text) getParameterDisplay(index, text);
      return 0;
    case effGetParamName:
      if (text) getParameterName(index, text);
      return 0;
    // The VU level becomes a fixed-point integer: 0.5 gives lrint(16383.5), which is 16384 under
    // the default rounding.
    case effGetVu: return static_cast<VstIntPtr>(std::lrint(double(getVu()) * 32767.0));
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(static_cast<VstInt32>(value)); return 0;
    case effMainsChanged:
      // A value of zero suspends the effect, and any other value resumes it.
      if (value == 0)
        suspend();
      else
        resume();
      return 0;
    case effEditGetRect:
      if (editor && ptr) return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
      return 0;
    case effEditOpen: return editor && editor->open(ptr) ? 1 : 0;
    case effEditClose:
      if (editor) editor->close();
      return 0;
    case effEditIdle:
      if (editor) editor->idle();
      return 0;
    case effEditKeyDown:
    case effEditKeyUp: {
      if (!editor) return 0;
      // The modifier bits arrive in opt; 3.0 gives 3, while a value outside 0 to 255 gives no
      // modifiers.
      const unsigned char modifiers = opt >= 0 && opt <= 255 ? static_cast<unsigned char>(opt) : 0;
      VstKeyCode key{index, static_cast<unsigned char>(value), modifiers};
      return opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
    }
    case effSetEditKnobMode: return editor ? editor->setKnobMode(static_cast<VstInt32>(value)) : 0;
    case effIdentify: return FourCC('N', 'v', 'E', 'f');
    default: return 0;
  }
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effGetProgramNameIndexed:
      // Here value carries the category and index carries the program.
      return text && getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
    case effGetInputProperties: return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties: return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory: return getPlugCategory();
    case effGetEffectName: return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString: return text && getVendorString(text) ? 1 : 0;
    case effGetProductString: return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion: return getVendorVersion();
    case effCanDo: return canDo(text);
    case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
    case effGetVstVersion: return getVstVersion();
    // Opcodes not handled above fall through to the base dispatcher, so every version 1 case stays
    // reachable.
    default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

namespace {
bool AskHost(AudioEffect& effect, audioMasterCallback master, VstInt32 opcode, char* text, int size) noexcept {
  if (!text || size <= 0) return false;
  // The whole buffer is cleared first, so the caller sees an empty text on every failure after the
  // size check.
  std::memset(text, 0, static_cast<std::size_t>(size));
  if (!master) return false;
  // Hosts write up to the interface's 64 characters: give them room, then
  // keep what fits.
  char answer[256] = {};
  const bool ok = master(effect.getAeffect(), opcode, 0, 0, answer, 0) != 0;
  if (!ok) return false;
  // Terminates the answer even if the host filled all 256 bytes.
  answer[sizeof(answer) - 1] = 0;
  // At most size-1 bytes are copied, and the memset already zeroed the last byte: with size 8, a
  // 12-character answer leaves its first 7 characters and a terminator.
  std::strncpy(text, answer, static_cast<std::size_t>(size - 1));
  return true;
}
}  // namespace

bool AudioEffectX::getHostVendorString(char* text, int size) noexcept {
  return AskHost(*this, audioMaster, audioMasterGetVendorString, text, size);
}

bool AudioEffectX::getHostProductString(char* text, int size) noexcept {
  return AskHost(*this, audioMaster, audioMasterGetProductString, text, size);
}

}  // namespace vst2
