#include "uPlugin.h"

#include <chrono>
#include <cstring>

#include "config.h"
#include "editor/editor_frame.h"
#include "fpu.h"
#include "paramtext.h"

namespace qvx {
namespace {

using vst2::VstInt32;

struct Identity {
  VstInt32 uniqueID;
  const char* inputLabels[4];
  const char* outputLabels[2];
  VstInt32 pinFlags;
};

constexpr VstInt32 kStereoPin = vst2::kVstPinIsActive | vst2::kVstPinIsStereo;
constexpr VstInt32 kMonoPin = vst2::kVstPinIsActive;

constexpr Identity IdentityOf(ChannelLayout layout) {
  switch (layout) {
    case ChannelLayout::Stereo:
      return {vst2::FourCC('9', 'F', 'q', 'l'), {"Left In", "Right In"}, {"Left Out", "Right Out"}, kStereoPin};
    case ChannelLayout::StereoSideChain:
      return {vst2::FourCC('5', 'm', 'a', '8'),
              {"Left In", "Right In", "Left Side Chain", "Right Side Chain"},
              {"Left Out", "Right Out"},
              kStereoPin};
    case ChannelLayout::MonoSideChain:
      return {vst2::FourCC('w', '9', 'M', 'r'), {"Input", "Side Chain"}, {"Left Out"}, kMonoPin};
  }
  return {};
}

constexpr Identity kIdentity = IdentityOf(APlugin::kLayout);
constexpr const char* kEffectName = "QVX-1";
constexpr const char* kVendor = "Tolvane Audio";

// Copies a zero-terminated text, at most capacity - 1 characters, always terminated.
void CopyText(char* dst, const char* src, std::size_t capacity) noexcept {
  std::size_t n = 0;
  while (n + 1 < capacity && src[n]) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = 0;
}

bool FillPin(vst2::VstPinProperties* properties, const char* label) noexcept {
  CopyText(properties->label, label, sizeof(properties->label));
  properties->flags = kIdentity.pinFlags;
  return true;
}

std::uint32_t ClockSeed() noexcept {
  return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

// ---- APluginProgram ----

APluginProgram::APluginProgram(int number) noexcept {
  for (int i = 0; i < kNumParams; ++i) FProgValues[i].store(ProgramValues[number][i], std::memory_order_relaxed);
  SetName(ProgramNames[number]);
}

void APluginProgram::SetName(const char* text) noexcept { CopyText(FProgName, text, kNameCapacity); }

// ---- APluginEditor ----

APluginEditor::APluginEditor(APlugin* plugin) noexcept : AEffEditor(plugin), FPlugin(plugin) {}

APluginEditor::~APluginEditor() {
  if (FWindow) {
    FPlugin->FEditorClosed.store(true, std::memory_order_relaxed);
    FWindow.reset();
    systemWindow = nullptr;
  }
}

bool APluginEditor::getRect(vst2::ERect** rect) {
  FRect = {0, 0, kHeight, kWidth};
  *rect = &FRect;
  return true;
}

// parent is the host's window: on X11 its window id as the pointer value.
bool APluginEditor::open(void* parent) {
  if (FIsOpen) return true;
  systemWindow = parent;
  try {
    FWindow = editor::EditorFrame::Open(parent, APlugin::kLayout, this);
  } catch (...) {  // out of memory: no window
    FWindow.reset();
  }
  // Unlike a window of the host's own toolkit, ours can fail (no display, a
  // parent that is gone): the host is told, and the editor stays closed.
  if (!FWindow) return false;
  FIsOpen = true;
  FPlugin->FEditorClosed.store(false, std::memory_order_relaxed);
  postUpdate();  // the first idle loads every value into the controls
  return true;
}

void APluginEditor::close() {
  if (!FIsOpen) return;
  FIsOpen = false;
  FPlugin->FEditorClosed.store(true, std::memory_order_relaxed);
  FWindow.reset();
}

void APluginEditor::idle() {
  if (FPlugin->FEditorClosed.load(std::memory_order_relaxed) || !FWindow) return;
  FWindow->ProcessEvents();
  editor::TPluginEditorWindow& window = FWindow->Window();
  window.FCurProgram = FPlugin->getProgram();
  // The flag is cleared before the values are read, so a change arriving
  // meanwhile is shown now or at the next idle, never lost.
  if (updateFlag.exchange(0, std::memory_order_acquire) != 0) update();
  const MeterLevels m = FPlugin->Meters();
  if constexpr (APlugin::kTraits.stereo)
    window.UpdateMeter(m.inL, m.inR, m.outL, m.outR, m.gain);
  else
    window.UpdateMeter(m.inL, m.outL, m.gain);
  FWindow->Present();
}

void APluginEditor::update() {
  if (FPlugin->FEditorClosed.load(std::memory_order_relaxed) || !FWindow) return;
  editor::TPluginEditorWindow& window = FWindow->Window();
  for (int i = 0; i < kNumParams; ++i) window.FValues[i] = FPlugin->ParamValue(i);
  window.UpdateControls();
}

void APluginEditor::setParameterAutomated(int index, float value) { FPlugin->setParameterAutomated(index, value); }

// ---- APlugin ----

APlugin::APlugin(vst2::audioMasterCallback audioMaster) : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
  getHostVendorString(FHostVendor, sizeof(FHostVendor));
  getHostProductString(FHostProduct, sizeof(FHostProduct));
  for (int n = 0; n < kNumPrograms; ++n) FPrograms[n] = new APluginProgram(n);
  // setParameter notifies the editor adaptor: it must exist before the first one.
  setEditor(new APluginEditor(this));
  Engine<kLayout>::SeedNoise(ClockSeed());
  suspend();

  hasVu(false);
  setNumInputs(kTraits.numInputs);
  setNumOutputs(kTraits.numOutputs);
  canMono(true);
  canProcessReplacing(true);
  isSynth(false);
  setUniqueID(kIdentity.uniqueID);
  setInitialDelay(0);

  curProgram = 0;
  setProgram(0);
  SetFlag(vst2::effFlagsHasEditor, true);
  MaskFloatingPointExceptions();
  // 44100 Hz with every parameter flagged and a reset-all pending: the first
  // block applies all values at once.
  FEngine.setSampleRate(44100.0f);
}

APlugin::~APlugin() {
  // The editor adaptor goes first (it may still hold a window), then the programs.
  delete editor;
  editor = nullptr;
  for (auto*& program : FPrograms) {
    delete program;
    program = nullptr;
  }
}

void APlugin::setSampleRate(float rate) {
  AudioEffectX::setSampleRate(rate);
  FEngine.setSampleRate(rate);
}

void APlugin::setParameter(VstInt32 index, float value) {
  if (value > 1.0f)
    value = 1.0f;
  else if (!(value >= 0.0f))  // negative or NaN
    value = 0.0f;
  if (index < 0 || index >= kNumParams) return;
  FExchange.FParams[index].store(value, std::memory_order_release);
  const VstInt32 program = curProgram.load(std::memory_order_relaxed);
  FPrograms[program]->FProgValues[index].store(value, std::memory_order_relaxed);
  editor->postUpdate();
  FExchange.FChanged[index].store(true, std::memory_order_release);
}

float APlugin::getParameter(VstInt32 index) {
  if (index > kNumParams - 1) index = kNumParams - 1;
  if (index < 0) index = 0;
  return FExchange.Load(index);
}

void APlugin::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
  FEngine.process(inputs, outputs, sampleFrames);
}

void APlugin::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  FEngine.processReplacing(inputs, outputs, sampleFrames);
}

void APlugin::setProgram(VstInt32 program) {
  if (program < 0 || program >= kNumPrograms) return;
  // The program number changes first, so that the values written back below
  // land in the new program and the previous one keeps its edits.
  curProgram = program;
  for (int i = 0; i < kNumParams; ++i) setParameter(i, FPrograms[program]->FProgValues[i].load());
}

void APlugin::setProgramName(char* name) { FPrograms[curProgram]->SetName(name); }

void APlugin::getProgramName(char* name) {
  CopyText(name, FPrograms[curProgram]->Name(), APluginProgram::kNameCapacity);
}

void APlugin::getParameterLabel(VstInt32 index, char* label) { label[0] = 0; }

void APlugin::getParameterDisplay(VstInt32 index, char* text) {
  if (index < 0 || index >= kNumParams) return;
  FormatParameterDisplay(index, FExchange.Load(index), text);
}

void APlugin::getParameterName(VstInt32 index, char* text) {
  if (index > kNumParams - 1) index = kNumParams - 1;
  if (index < 0) index = 0;
  std::strcpy(text, ParamNames[index]);
}

float APlugin::getVu() { return 0; }

void APlugin::suspend() { FEngine.suspend(); }

void APlugin::resume() { FEngine.resume(); }

bool APlugin::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) {
  if (index < 0 || index >= kNumPrograms) return false;
  CopyText(text, FPrograms[index]->Name(), APluginProgram::kNameCapacity);
  return true;
}

bool APlugin::getInputProperties(VstInt32 index, vst2::VstPinProperties* properties) {
  if (index < 0 || index >= kTraits.numInputs) return false;
  return FillPin(properties, kIdentity.inputLabels[index]);
}

bool APlugin::getOutputProperties(VstInt32 index, vst2::VstPinProperties* properties) {
  if (index < 0 || index >= kTraits.numOutputs) return false;
  return FillPin(properties, kIdentity.outputLabels[index]);
}

vst2::VstPlugCategory APlugin::getPlugCategory() { return vst2::kPlugCategEffect; }

bool APlugin::getEffectName(char* name) {
  CopyText(name, kEffectName, vst2::kVstMaxEffectNameLen);
  return true;
}

bool APlugin::getVendorString(char* text) {
  CopyText(text, kVendor, vst2::kVstMaxVendorStrLen);
  return true;
}

bool APlugin::getProductString(char* text) {
  CopyText(text, kEffectName, vst2::kVstMaxProductStrLen);
  return true;
}

VstInt32 APlugin::canDo(char* text) { return -1; }

}  // namespace qvx
