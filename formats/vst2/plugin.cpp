#include "formats/vst2/plugin.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "core/parameter_text.h"
#include "core/parameters.h"
#include "core/processor.h"
#include "core/text.h"
#include "editor/panel_layout.h"
#include "editor/platform/editor_frame.h"

namespace qvx {
namespace {

using vst2::AEffect;
using vst2::VstInt32;
using vst2::VstIntPtr;

template <ChannelLayout L>
class Vst2Plugin final : private EditListener, private editor::EditorHost {
 public:
  static constexpr LayoutTraits kTraits = TraitsOf(L);
  static constexpr Vst2Identity kIdentity = Vst2IdentityOf(L);

  explicit Vst2Plugin(vst2::audioMasterCallback master) noexcept;
  ~Vst2Plugin() override;
  Vst2Plugin(const Vst2Plugin&) = delete;
  Vst2Plugin& operator=(const Vst2Plugin&) = delete;

  AEffect* Record() noexcept { return &record_; }

 private:
  static Vst2Plugin* From(AEffect* e) noexcept { return e ? static_cast<Vst2Plugin*>(e->object) : nullptr; }

  // The record's entries. Nothing crosses the host boundary as an exception.
  static VstIntPtr VST_CALL DispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                          float opt) noexcept;
  static void VST_CALL ProcessAddingEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) noexcept;
  static void VST_CALL ProcessEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) noexcept;
  static void VST_CALL SetParameterEntry(AEffect* e, VstInt32 index, float value) noexcept;
  static float VST_CALL GetParameterEntry(AEffect* e, VstInt32 index) noexcept;

  // Host's control and user-interface thread.
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  VstIntPtr CallHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) noexcept;
  void AskHost(VstInt32 opcode, char* text, std::size_t capacity) noexcept;
  bool FillPin(bool input, VstInt32 index, vst2::VstPinProperties* pin) const noexcept;
  bool TextToParameter(VstInt32 index, const char* text);
  bool OpenEditor(void* parent);

  // The editor's edits, told to the host for automation (user-interface thread).
  void EditBegun(int index) override { CallHost(vst2::audioMasterBeginEdit, index, 0, nullptr, 0); }
  void Edited(int index, float value) override { CallHost(vst2::audioMasterAutomate, index, 0, nullptr, value); }
  void EditEnded(int index) override { CallHost(vst2::audioMasterEndEdit, index, 0, nullptr, 0); }
  void ProgramChosen(int) override { CallHost(vst2::audioMasterUpdateDisplay, 0, 0, nullptr, 0); }
  // The editor asks for another size: the host resizes its window, or not.
  bool ResizeEditor(int width, int height) override {
    return CallHost(vst2::audioMasterSizeWindow, width, height, nullptr, 0) == 1;
  }
  // The size the editor opens at: decided when the host first asks, kept
  // until the editor closes.
  int EditorScale() {
    if (editor_) return editor_->Panel().Scale();
    if (closedScale_ == 0) closedScale_ = editor::EditorFrame::PreferredScale();
    return closedScale_;
  }

  vst2::audioMasterCallback master_;
  AEffect record_{};
  Processor<L> processor_{this};
  vst2::ERect editorRect_{};
  std::unique_ptr<editor::EditorFrame> editor_;  // while the editor is open
  int closedScale_ = 0;                          // EditorScale() while the editor is closed
  char hostVendor_[vst2::kVstMaxVendorStrLen + 1] = {};
  char hostProduct_[vst2::kVstMaxProductStrLen + 1] = {};
};

template <ChannelLayout L>
Vst2Plugin<L>::Vst2Plugin(vst2::audioMasterCallback master) noexcept : master_(master) {
  record_.magic = vst2::kEffectMagic;
  record_.dispatcher = DispatchEntry;
  record_.process = ProcessAddingEntry;
  record_.setParameter = SetParameterEntry;
  record_.getParameter = GetParameterEntry;
  record_.numPrograms = kNumPrograms;
  record_.numParams = kNumParams;
  record_.numInputs = kTraits.numInputs;
  record_.numOutputs = kTraits.numOutputs;
  record_.flags = vst2::effFlagsHasEditor | vst2::effFlagsCanMono | vst2::effFlagsCanReplacing;
  record_.initialDelay = 0;
  record_.ioRatio = 1.0f;
  record_.object = this;
  record_.uniqueID = kIdentity.uniqueID;
  record_.version = 1;
  record_.processReplacing = ProcessEntry;
  // Hosts write up to the interface's 64 characters; what they say is kept.
  AskHost(vst2::audioMasterGetVendorString, hostVendor_, sizeof(hostVendor_));
  AskHost(vst2::audioMasterGetProductString, hostProduct_, sizeof(hostProduct_));
}

template <ChannelLayout L>
Vst2Plugin<L>::~Vst2Plugin() {
  editor_.reset();  // the window goes before the processor it shows
}

template <ChannelLayout L>
VstIntPtr Vst2Plugin<L>::CallHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) noexcept {
  return master_ ? master_(&record_, opcode, index, value, ptr, opt) : 0;
}

// An empty text if the host does not answer.
template <ChannelLayout L>
void Vst2Plugin<L>::AskHost(VstInt32 opcode, char* text, std::size_t capacity) noexcept {
  char answer[256] = {};  // room beyond the 64 characters hosts may write
  text[0] = 0;
  if (CallHost(opcode, 0, 0, answer, 0) == 0) return;
  answer[sizeof(answer) - 1] = 0;
  CopyText(text, answer, capacity);
}

template <ChannelLayout L>
bool Vst2Plugin<L>::FillPin(bool input, VstInt32 index, vst2::VstPinProperties* pin) const noexcept {
  const int count = input ? kTraits.numInputs : kTraits.numOutputs;
  if (!pin || index < 0 || index >= count) return false;
  CopyText(pin->label, input ? kIdentity.inputLabels[index] : kIdentity.outputLabels[index], sizeof(pin->label));
  pin->flags = kIdentity.pinFlags;
  return true;
}

// A null text asks whether the parameter takes text at all. The text is read
// up to its terminator, but never beyond the longest text a value has.
template <ChannelLayout L>
bool Vst2Plugin<L>::TextToParameter(VstInt32 index, const char* text) {
  if (index < 0 || index >= kNumParams) return false;
  if (!text) return true;
  const void* end = std::memchr(text, 0, kTypedTextMax + 1);
  if (!end) return false;
  const std::optional<float> value =
      ParseParameterText(index, std::string_view(text, static_cast<std::size_t>(static_cast<const char*>(end) - text)));
  if (!value) return false;
  processor_.SetParameter(index, *value);
  return true;
}

// A key as effEditKeyDown gives it: the character in index, the key in value.
widgets::KeyEvent KeyFromHost(VstInt32 character, VstIntPtr virtualKey) noexcept {
  widgets::KeyEvent key;
  using S = widgets::KeyEvent::Special;
  switch (virtualKey) {
    case vst2::VKEY_RETURN:
    case vst2::VKEY_ENTER: key.special = S::Enter; return key;
    case vst2::VKEY_ESCAPE: key.special = S::Escape; return key;
    case vst2::VKEY_BACK: key.special = S::Backspace; return key;
    case vst2::VKEY_DELETE: key.special = S::Delete; return key;
    case vst2::VKEY_LEFT: key.special = S::Left; return key;
    case vst2::VKEY_RIGHT: key.special = S::Right; return key;
    case vst2::VKEY_HOME: key.special = S::Home; return key;
    case vst2::VKEY_END: key.special = S::End; return key;
    case vst2::VKEY_SPACE: key.character = ' '; return key;
    default: break;
  }
  if (character >= 0x20 && character <= 0x7E) key.character = static_cast<char>(character);
  return key;
}

// The parameter's name and short name, a switch as a switch, and its group.
bool FillParameterProperties(VstInt32 index, vst2::VstParameterProperties* properties) noexcept {
  if (!properties || index < 0 || index >= kNumParams) return false;
  const ParamInfo& info = kParams[index];
  *properties = {};
  CopyText(properties->label, info.name, sizeof(properties->label));
  CopyText(properties->shortLabel, info.shortName, sizeof(properties->shortLabel));
  if (IsSwitch(index)) properties->flags |= vst2::kVstParameterIsSwitch;
  if (info.group != Group::None) {
    properties->flags |= vst2::kVstParameterSupportsDisplayCategory;
    properties->category = static_cast<std::int16_t>(info.group);
    for (const ParamInfo& other : kParams)
      if (other.group == info.group) ++properties->numParametersInCategory;
    CopyText(properties->categoryLabel, kGroupNames[static_cast<int>(info.group)], sizeof(properties->categoryLabel));
  }
  return true;
}

// parent is the host's window: on X11 its window id as the pointer value.
template <ChannelLayout L>
bool Vst2Plugin<L>::OpenEditor(void* parent) {
  if (editor_) return true;
  try {
    // The host sized its window by getRect; the window's own monitor may
    // ask for another size (Windows: per monitor), which the editor takes
    // if the host makes room for it.
    int scale = EditorScale();
    const int here = editor::EditorFrame::PreferredScale(parent);
    if (here != scale &&
        ResizeEditor(editor::ScaledPx(editor::kPanelWidth, here), editor::ScaledPx(editor::kPanelHeight, here)))
      scale = here;
    editor_ = editor::EditorFrame::Open(parent, L, processor_, scale, this);
  } catch (...) {  // out of memory: no window
    editor_.reset();
  }
  // Unlike a window of the host's own toolkit, ours can fail (no display, a
  // parent that is gone): the host is told, and the editor stays closed.
  return editor_ != nullptr;
}

template <ChannelLayout L>
VstIntPtr Vst2Plugin<L>::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case vst2::effClose: delete this; return 1;

    // Programs.
    case vst2::effSetProgram:
      if (value >= 0 && value < kNumPrograms) processor_.SelectProgram(static_cast<int>(value));
      return 0;
    case vst2::effGetProgram: return processor_.CurrentProgram();
    case vst2::effSetProgramName:
      if (text) processor_.SetProgramName(text);
      return 0;
    case vst2::effGetProgramName:
      if (text) CopyText(text, processor_.ProgramName(processor_.CurrentProgram()), vst2::kVstMaxProgNameLen + 1);
      return 0;
    case vst2::effGetProgramNameIndexed:
      if (!text || index < 0 || index >= kNumPrograms) return 0;
      CopyText(text, processor_.ProgramName(index), vst2::kVstMaxProgNameLen + 1);
      return 1;

    // Parameter texts: the unit is part of the display text, the label stays empty.
    case vst2::effGetParamLabel:
      if (text) text[0] = 0;
      return 0;
    case vst2::effGetParamDisplay:
      if (text && index >= 0 && index < kNumParams) FormatParameterDisplay(index, processor_.Parameter(index), text);
      return 0;
    case vst2::effGetParamName:
      if (text) std::strcpy(text, kParams[index < 0 ? 0 : (index >= kNumParams ? kNumParams - 1 : index)].name);
      return 0;
    case vst2::effCanBeAutomated: return index >= 0 && index < kNumParams ? 1 : 0;
    case vst2::effString2Parameter: return TextToParameter(index, text) ? 1 : 0;
    case vst2::effGetParameterProperties:
      return FillParameterProperties(index, static_cast<vst2::VstParameterProperties*>(ptr)) ? 1 : 0;

    // Audio set-up.
    case vst2::effSetSampleRate: processor_.SetSampleRate(opt); return 0;
    case vst2::effMainsChanged:
      if (value == 0)
        processor_.Suspend();
      else
        processor_.Resume();
      return 0;

    // The editor.
    case vst2::effEditGetRect: {
      if (!ptr) return 0;
      const int scale = EditorScale();
      editorRect_ = {0, 0, static_cast<std::int16_t>(editor::ScaledPx(editor::kPanelHeight, scale)),
                     static_cast<std::int16_t>(editor::ScaledPx(editor::kPanelWidth, scale))};
      *static_cast<vst2::ERect**>(ptr) = &editorRect_;
      return 1;
    }
    case vst2::effEditOpen: return OpenEditor(ptr) ? 1 : 0;
    case vst2::effEditClose:
      editor_.reset();
      closedScale_ = 0;  // the next opening reads the user's choice again
      return 0;
    case vst2::effEditIdle:
      if (editor_) editor_->Idle();
      return 0;
    // Keys the host passes on are the editor's while a value is typed in it;
    // any other is not ours.
    case vst2::effEditKeyDown: return editor_ && editor_->KeyDown(KeyFromHost(index, value)) ? 1 : -1;
    case vst2::effEditKeyUp: return editor_ && editor_->Panel().Typing() ? 1 : -1;

    // Identity and capabilities.
    case vst2::effGetInputProperties: return FillPin(true, index, static_cast<vst2::VstPinProperties*>(ptr)) ? 1 : 0;
    case vst2::effGetOutputProperties: return FillPin(false, index, static_cast<vst2::VstPinProperties*>(ptr)) ? 1 : 0;
    case vst2::effGetPlugCategory: return vst2::kPlugCategEffect;
    case vst2::effGetEffectName:
      if (!text) return 0;
      CopyText(text, kVst2EffectName, vst2::kVstMaxEffectNameLen);
      return 1;
    case vst2::effGetVendorString:
      if (!text) return 0;
      CopyText(text, kVst2Vendor, vst2::kVstMaxVendorStrLen);
      return 1;
    case vst2::effGetProductString:
      if (!text) return 0;
      CopyText(text, kVst2EffectName, vst2::kVstMaxProductStrLen);
      return 1;
    case vst2::effCanDo: return -1;
    case vst2::effGetVstVersion: return 2300;
    case vst2::effIdentify: return vst2::FourCC('N', 'v', 'E', 'f');

    // effOpen, effGetVu (no VU meter: 0), effSetBlockSize, effSetEditKnobMode,
    // chunks (none) and anything else.
    default: return 0;
  }
}

template <ChannelLayout L>
VstIntPtr VST_CALL Vst2Plugin<L>::DispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                                float opt) noexcept {
  Vst2Plugin* plugin = From(e);
  if (!plugin) return 0;
  try {
    return plugin->Dispatch(opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

// Audio thread.
template <ChannelLayout L>
void VST_CALL Vst2Plugin<L>::ProcessAddingEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) noexcept {
  if (Vst2Plugin* plugin = From(e)) plugin->processor_.ProcessAdding(inputs, outputs, frames);
}

template <ChannelLayout L>
void VST_CALL Vst2Plugin<L>::ProcessEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) noexcept {
  if (Vst2Plugin* plugin = From(e)) plugin->processor_.Process(inputs, outputs, frames);
}

// Any thread.
template <ChannelLayout L>
void VST_CALL Vst2Plugin<L>::SetParameterEntry(AEffect* e, VstInt32 index, float value) noexcept {
  if (Vst2Plugin* plugin = From(e)) plugin->processor_.SetParameter(index, value);
}

// An index above the last parameter reads the last.
template <ChannelLayout L>
float VST_CALL Vst2Plugin<L>::GetParameterEntry(AEffect* e, VstInt32 index) noexcept {
  Vst2Plugin* plugin = From(e);
  if (!plugin) return 0;
  return plugin->processor_.Parameter(index < 0 ? 0 : (index >= kNumParams ? kNumParams - 1 : index));
}

}  // namespace

template <ChannelLayout L>
AEffect* CreateVst2Effect(vst2::audioMasterCallback master) noexcept {
  auto* plugin = new (std::nothrow) Vst2Plugin<L>(master);
  return plugin ? plugin->Record() : nullptr;
}

template AEffect* CreateVst2Effect<ChannelLayout::Stereo>(vst2::audioMasterCallback) noexcept;
template AEffect* CreateVst2Effect<ChannelLayout::StereoSideChain>(vst2::audioMasterCallback) noexcept;
template AEffect* CreateVst2Effect<ChannelLayout::MonoSideChain>(vst2::audioMasterCallback) noexcept;

}  // namespace qvx
