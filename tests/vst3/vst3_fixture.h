// A VST 3 host for the tests: the built module loaded as hosts load it
// (dlopen and ModuleEntry, or on Windows LoadLibrary and InitDll; then
// GetPluginFactory), one instance of a class with its component, processor
// and controller, a block's parameter changes and a byte stream of the
// host's.
#pragma once

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/channel_layout.h"
#include "formats/vst3/abi.h"

namespace qvx::test {

using namespace vst3;

// ---- The module ----

struct Module {
  void* library = nullptr;
  IPluginFactory* factory = nullptr;
};

// The module file, set before the first Loaded() where the build does not
// name it.
inline std::string& ModulePath() {
#if defined(QVX_VST3_MODULE)
  static std::string path = QVX_VST3_MODULE;
#else
  static std::string path;
#endif
  return path;
}

#if defined(_WIN32)
inline void* ModuleSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#endif

inline const Module& Loaded() {
  static const Module module = [] {
    Module m;
#if defined(_WIN32)
    HMODULE library = LoadLibraryA(ModulePath().c_str());
    m.library = library;
    if (!library) return m;
    auto entry = reinterpret_cast<bool(QVX_VST3_API*)()>(ModuleSymbol(library, "InitDll"));
    auto get = reinterpret_cast<GetFactoryProc>(ModuleSymbol(library, "GetPluginFactory"));
    if (entry && get && entry()) m.factory = get();
#else
    m.library = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.library) return m;
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(m.library, "ModuleEntry"));
    auto get = reinterpret_cast<GetFactoryProc>(dlsym(m.library, "GetPluginFactory"));
    if (entry && get && entry(m.library)) m.factory = get();
#endif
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
// nine bytes. (On Windows the bytes are those of a COM GUID with these
// values: the first four and the next two pairs each reversed.)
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

// The host's side of one block's parameter changes.
class Queue final : public IParamValueQueue {
 public:
  Queue(ParamID id, std::vector<std::pair<int32, double>> points) : id_(id), points_(std::move(points)) {}
  tresult QVX_VST3_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 QVX_VST3_API addRef() override { return 1; }
  uint32 QVX_VST3_API release() override { return 1; }
  ParamID QVX_VST3_API getParameterId() override { return id_; }
  int32 QVX_VST3_API getPointCount() override { return static_cast<int32>(points_.size()); }
  tresult QVX_VST3_API getPoint(int32 index, int32& offset, ParamValue& value) override {
    if (index < 0 || index >= getPointCount()) return kInvalidArgument;
    offset = points_[index].first;
    value = points_[index].second;
    return kResultOk;
  }
  tresult QVX_VST3_API addPoint(int32 offset, ParamValue value, int32& index) override {
    index = getPointCount();
    points_.emplace_back(offset, value);
    return kResultOk;
  }

 private:
  ParamID id_;
  std::vector<std::pair<int32, double>> points_;
};

class Changes final : public IParameterChanges {
 public:
  explicit Changes(std::vector<Queue> queues = {}) : queues_(std::move(queues)) { queues_.reserve(64); }
  tresult QVX_VST3_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 QVX_VST3_API addRef() override { return 1; }
  uint32 QVX_VST3_API release() override { return 1; }
  int32 QVX_VST3_API getParameterCount() override { return static_cast<int32>(queues_.size()); }
  IParamValueQueue* QVX_VST3_API getParameterData(int32 index) override {
    return index >= 0 && index < getParameterCount() ? &queues_[index] : nullptr;
  }
  IParamValueQueue* QVX_VST3_API addParameterData(const ParamID& id, int32& index) override {
    for (index = 0; index < getParameterCount(); ++index)
      if (queues_[index].getParameterId() == id) return &queues_[index];
    queues_.emplace_back(id, std::vector<std::pair<int32, double>>{});
    return &queues_.back();
  }

 private:
  std::vector<Queue> queues_;
};

// The host's component handler: what the plug-in told it, in a short form
// ("[4" begin, "v4" value, "]4" end, "r" restart), and the values.
class Handler final : public IComponentHandler {
 public:
  tresult QVX_VST3_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 QVX_VST3_API addRef() override { return 1; }
  uint32 QVX_VST3_API release() override { return 1; }
  tresult QVX_VST3_API beginEdit(ParamID id) override { return Log("[", id); }
  tresult QVX_VST3_API performEdit(ParamID id, ParamValue value) override {
    values.push_back(value);
    return Log("v", id);
  }
  tresult QVX_VST3_API endEdit(ParamID id) override { return Log("]", id); }
  tresult QVX_VST3_API restartComponent(int32) override {
    log += "r";
    return kResultOk;
  }
  std::string log;
  std::vector<double> values;

 private:
  tresult Log(const char* what, ParamID id) {
    log += what;
    log += std::to_string(id);
    return kResultOk;
  }
};

// A block's audio buses over the host's channel buffers: the main input
// (the first `main` of `in`), the side chain (the rest of `in`) and the main
// output.
class Buses {
 public:
  Buses(std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, int main) {
    for (std::size_t c = 0; c < in.size(); ++c) (int(c) < main ? mainIn_ : sideIn_).push_back(in[c].data());
    for (auto& channel : out) mainOut_.push_back(channel.data());
    inputs[0].numChannels = inputs[1].numChannels = output.numChannels = main;
    inputs[0].channelBuffers32 = mainIn_.data();
    inputs[1].channelBuffers32 = sideIn_.data();
    output.channelBuffers32 = mainOut_.data();
  }
  Buses(const Buses&) = delete;
  Buses& operator=(const Buses&) = delete;

  AudioBusBuffers inputs[2] = {};
  AudioBusBuffers output = {};

 private:
  std::vector<float*> mainIn_, sideIn_, mainOut_;
};

// A byte stream in memory.
class MemoryStream final : public IBStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  tresult QVX_VST3_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 QVX_VST3_API addRef() override { return 1; }
  uint32 QVX_VST3_API release() override { return 1; }
  // Hands out at most chunk_ bytes a call, as streams over files may.
  tresult QVX_VST3_API read(void* buffer, int32 n, int32* got) override {
    const std::size_t take = std::min<std::size_t>({std::size_t(n), bytes_.size() - at_, chunk_});
    if (take > 0) std::memcpy(buffer, bytes_.data() + at_, take);  // an empty vector's data may be null
    at_ += take;
    if (got) *got = static_cast<int32>(take);
    return take > 0 || n == 0 ? kResultOk : kResultFalse;
  }
  tresult QVX_VST3_API write(void* buffer, int32 n, int32* written) override {
    const auto* b = static_cast<const std::uint8_t*>(buffer);
    bytes_.insert(bytes_.end(), b, b + n);
    if (written) *written = n;
    return kResultOk;
  }
  tresult QVX_VST3_API seek(int64, int32, int64*) override { return kNotImplemented; }
  tresult QVX_VST3_API tell(int64* pos) override {
    *pos = static_cast<int64>(at_);
    return kResultOk;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::size_t Position() const { return at_; }
  void Chunk(std::size_t n) { chunk_ = n; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::size_t chunk_ = SIZE_MAX;
};

}  // namespace qvx::test
