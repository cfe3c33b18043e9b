// A VST 3 host for the tests: the built module loaded as hosts load it
// (dlopen, ModuleEntry, GetPluginFactory), and one instance of a class with
// its component, processor and controller.
#pragma once

#include <dlfcn.h>

#include <string>

#include "core/channel_layout.h"
#include "formats/vst3/abi.h"

namespace qvx::test {

using namespace vst3;

// ---- The module ----

struct Module {
  void* library = nullptr;
  IPluginFactory* factory = nullptr;
};

inline const Module& Loaded() {
  static const Module module = [] {
    Module m;
    m.library = dlopen(QVX_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!m.library) return m;
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(m.library, "ModuleEntry"));
    auto get = reinterpret_cast<GetFactoryProc>(dlsym(m.library, "GetPluginFactory"));
    if (entry && get && entry(m.library)) m.factory = get();
    return m;
  }();
  return module;
}

inline IPluginFactory* Factory() { return Loaded().factory; }

inline std::string Narrow(const TChar* text) {
  std::string s;
  for (; *text; ++text) s += *text < 0x80 ? static_cast<char>(*text) : '?';
  return s;
}

template <class I>
I* Query(FUnknown* object, const Uid& iid) {
  void* out = nullptr;
  return object->queryInterface(iid.bytes, &out) == kResultOk ? static_cast<I*>(out) : nullptr;
}

// The class id bytes as a Linux host reads them: 'V' 'S' 'T', the VST 2
// unique ID, then "qvx-1" (the VST 2 effect name in lower case) padded to
// nine bytes.
struct ClassCase {
  ChannelLayout layout;
  const char* name;
  char cid[17];
  int channels;
  bool sideChain;
};
inline const ClassCase kClasses[] = {
    {ChannelLayout::Stereo, "QVX-1", "VST9Fqlqvx-1\0\0\0\0", 2, false},
    {ChannelLayout::StereoSideChain, "QVX-1 SC", "VST5ma8qvx-1\0\0\0\0", 2, true},
    {ChannelLayout::MonoSideChain, "QVX-1 SC Mono", "VSTw9Mrqvx-1\0\0\0\0", 1, true},
};

// One instance of a class, released at the end.
class Instance {
 public:
  explicit Instance(const char* cid) {
    void* out = nullptr;
    if (Factory() && Factory()->createInstance(cid, kIComponentIid.bytes, &out) == kResultOk)
      component_ = static_cast<IComponent*>(out);
    if (!component_) return;
    component_->initialize(nullptr);
    processor_ = Query<IAudioProcessor>(component_, kIAudioProcessorIid);
    controller_ = Query<IEditController>(component_, kIEditControllerIid);
  }
  ~Instance() {
    if (processor_) processor_->release();
    if (controller_) controller_->release();
    if (component_) {
      component_->terminate();
      component_->release();
    }
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool Ok() const { return component_ && processor_ && controller_; }
  IComponent* component() const { return component_; }
  IAudioProcessor* processor() const { return processor_; }
  IEditController* controller() const { return controller_; }

 private:
  IComponent* component_ = nullptr;
  IAudioProcessor* processor_ = nullptr;
  IEditController* controller_ = nullptr;
};

}  // namespace qvx::test
