/*
 * Loads a VST 2 plug-in library, finds its entry point, and wraps the returned effect record
 * around a HostState that the host callback both answers from and records into. PluginLibrary owns
 * the loaded module. PluginInstance calls the entry through CallEntry and sends effClose when
 * destroyed. The callback reaches the instance's state through a thread-local pointer while the
 * entry point runs, and through the record's user field afterwards. Queries are helpers over
 * Dispatch that copy text out of fixed buffers.
 */
#include "vst_host.h"

#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace qvxhost {
namespace {

// The host callback has no context argument until the record exists: the
// state of the instance being created is passed through this thread-local
// pointer, and afterwards through the record's user field.
thread_local HostState* g_creating = nullptr;

HostState* StateOf(vst2::AEffect* effect) {
  // Once CallEntry has set the user field, it wins. Callbacks made during the entry point, before
  // the field is set, fall back to the thread-local pointer.
  if (effect && effect->user) return static_cast<HostState*>(effect->user);
  return g_creating;
}

// Writes at most 63 characters and then a terminator at index 63, so a 100-character vendor
// arrives as its first 63. The explicit write is needed because strncpy leaves no terminator when
// it truncates.
void CopyAnswer(void* ptr, const std::string& text) {
  if (!ptr) return;
  // The interface gives the plug-in 64 characters for these texts.
  std::strncpy(static_cast<char*>(ptr), text.c_str(), 63);
  static_cast<char*>(ptr)[63] = 0;
}

vst2::VstIntPtr VST_CALL HostCallback(vst2::AEffect* effect, vst2::VstInt32 opcode, vst2::VstInt32 index,
                                      vst2::VstIntPtr value, void* ptr, float opt) {
  HostState* state = StateOf(effect);
  // There is no state on another thread during creation, or for a record without a user field.
  // Only the version query is answered, with the same value HostState defaults to.
  if (!state) return opcode == vst2::audioMasterVersion ? 2400 : 0;
  // Every opcode is logged before the switch, including unknown ones that get 0.
  if (state->recordOpcodes) state->opcodes.push_back(opcode);
  switch (opcode) {
    case vst2::audioMasterVersion: return state->version;
    case vst2::audioMasterAutomate:
      // Kept twice: as a flat list, and in edits, where it sits between the Begin and End
      // gestures.
      state->automations.push_back({index, opt});
      state->edits.push_back({HostState::Edit::Automate, index, opt});
      return 0;
    case vst2::audioMasterBeginEdit: state->edits.push_back({HostState::Edit::Begin, index, 0}); return 1;
    case vst2::audioMasterEndEdit: state->edits.push_back({HostState::Edit::End, index, 0}); return 1;
    case vst2::audioMasterGetVendorString:
      // An empty string answers 0 and writes nothing, so the plug-in keeps its own buffer.
      if (state->vendor.empty()) return 0;
      CopyAnswer(ptr, state->vendor);
      return 1;
    case vst2::audioMasterGetProductString:
      if (state->product.empty()) return 0;
      CopyAnswer(ptr, state->product);
      return 1;
    case vst2::audioMasterSizeWindow:
      // The width comes in index and the height in value. Without a handler the answer is 0, a
      // refusal.
      return state->sizeWindow && state->sizeWindow(index, static_cast<int>(value)) ? 1 : 0;
    case vst2::audioMasterUpdateDisplay: ++state->displayUpdates; return 1;
    // Truncated to an integer (44100.5 gives 44100). The default 0 reads as no answer.
    case kAudioMasterGetSampleRate: return static_cast<vst2::VstIntPtr>(state->sampleRate);
    case kAudioMasterGetBlockSize: return state->blockSize;
    default: return 0;
  }
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
#if defined(_WIN32)
  handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
  if (!handle_) throw std::runtime_error(path + ": cannot load (error " + std::to_string(GetLastError()) + ")");
#else
  // RTLD_NOW makes unresolved symbols fail here instead of at first call. RTLD_LOCAL keeps the
  // plug-in's symbols out of later lookups.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw std::runtime_error(dlerror());
#endif
}

// The effect's code lives in this module, so every PluginInstance made from it must be destroyed
// first.
PluginLibrary::~PluginLibrary() {
#if defined(_WIN32)
  FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
}

PluginLibrary::EntryProc PluginLibrary::FindEntry(Entry entry) const {
  auto find = [this](const char* name) -> EntryProc {
#if defined(_WIN32)
    return reinterpret_cast<EntryProc>(
        reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name)));
#else
    return reinterpret_cast<EntryProc>(dlsym(handle_, name));
#endif
  };
  // A named entry looks up only that symbol. Any tries VSTPluginMain, then main.
  switch (entry) {
    case Entry::VSTPluginMain: return find("VSTPluginMain");
    case Entry::Main: return find("main");
    case Entry::Any: break;
  }
  if (EntryProc proc = find("VSTPluginMain")) return proc;
  return find("main");
}

vst2::AEffect* PluginInstance::CallEntry(const PluginLibrary& library, PluginLibrary::Entry entry, HostState& state) {
  PluginLibrary::EntryProc proc = library.FindEntry(entry);
  if (!proc) throw std::runtime_error(library.Path() + ": no VST 2 entry point");
  // Set only for the entry call, so callbacks made from inside it find this state.
  g_creating = &state;
  vst2::AEffect* effect = proc(HostCallback);
  g_creating = nullptr;
  if (effect) effect->user = &state;
  return effect;
}

// The state is moved to the heap so the address stored in the record's user field stays fixed.
PluginInstance::PluginInstance(const PluginLibrary& library, PluginLibrary::Entry entry, HostState state)
    : state_(std::make_unique<HostState>(std::move(state))) {
  effect_ = CallEntry(library, entry, *state_);
  if (!effect_) throw std::runtime_error(library.Path() + ": the entry point returned no effect");
  if (effect_->magic != vst2::kEffectMagic) throw std::runtime_error(library.Path() + ": not a VST 2 effect");
}

PluginInstance::~PluginInstance() {
  if (effect_) effect_->dispatcher(effect_, vst2::effClose, 0, 0, nullptr, 0);
}

vst2::VstIntPtr PluginInstance::Dispatch(vst2::VstInt32 opcode, vst2::VstInt32 index, vst2::VstIntPtr value, void* ptr,
                                         float opt) const {
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string PluginInstance::Text(vst2::VstInt32 opcode, vst2::VstInt32 index, vst2::VstIntPtr value) const {
  // Zero-filled, so a plug-in that writes nothing yields an empty string. The last byte is forced
  // to 0 afterwards, capping the answer at 511 characters.
  char buffer[512] = {};
  Dispatch(opcode, index, value, buffer);
  buffer[sizeof(buffer) - 1] = 0;
  return buffer;
}

bool PluginInstance::ProgramNameIndexed(int index, std::string& name) const {
  char buffer[512] = {};
  // The name is assigned whether or not the plug-in reported success.
  const bool ok = Dispatch(vst2::effGetProgramNameIndexed, index, 0, buffer) != 0;
  buffer[sizeof(buffer) - 1] = 0;
  name = buffer;
  return ok;
}

bool PluginInstance::Pin(bool input, int index, vst2::VstPinProperties& properties) const {
  return Dispatch(input ? vst2::effGetInputProperties : vst2::effGetOutputProperties, index, 0, &properties) != 0;
}

}  // namespace qvxhost
