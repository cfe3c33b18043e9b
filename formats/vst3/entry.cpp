// The module's exported symbols: the factory with the three classes, and
// the entry and exit a host calls after loading and before unloading (their
// names differ between Linux and Windows).
#include <cstring>

#include "core/channel_layout.h"
#include "core/text.h"
#include "formats/vst3/abi.h"
#include "formats/vst3/plugin.h"

#ifndef QVX_VERSION
#define QVX_VERSION "0.0.0"
#endif

namespace {

using namespace vst3;
using qvx::ChannelLayout;
using qvx::CopyText;

constexpr const char* kCategory = "Audio Module Class";
constexpr const char* kSubCategories = "Fx|Dynamics";
// The version of the binary interface the classes are built for.
constexpr const char* kInterfaceVersion = "VST 3.7.0";
constexpr int32 kNumClasses = 3;

// The factory lives as long as the library: its references are not counted.
class Factory final : public IPluginFactory2 {
 public:
  // Any thread.
  tresult QVX_VST3_API queryInterface(const TUID iid, void** obj) noexcept override {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!iid) return kNoInterface;
    if (!SameUid(iid, kFUnknownIid) && !SameUid(iid, kIPluginFactoryIid) && !SameUid(iid, kIPluginFactory2Iid))
      return kNoInterface;
    *obj = static_cast<IPluginFactory2*>(this);
    return kResultOk;
  }
  uint32 QVX_VST3_API addRef() noexcept override { return 1; }
  uint32 QVX_VST3_API release() noexcept override { return 1; }

  // Host's control thread, as are the calls below.
  tresult QVX_VST3_API getFactoryInfo(PFactoryInfo* info) noexcept override {
    if (!info) return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    CopyText(info->vendor, qvx::kVst3Vendor, sizeof(info->vendor));
    info->flags = PFactoryInfo::kNoFlags;
    return kResultOk;
  }

  int32 QVX_VST3_API countClasses() noexcept override { return kNumClasses; }

  tresult QVX_VST3_API getClassInfo(int32 index, PClassInfo* info) noexcept override {
    if (!info || index < 0 || index >= kNumClasses) return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    const ChannelLayout layout = qvx::kChannelLayouts[index];
    std::memcpy(info->cid, qvx::Vst3ClassIdOf(layout).bytes, 16);
    info->cardinality = PClassInfo::kManyInstances;
    CopyText(info->category, kCategory, sizeof(info->category));
    CopyText(info->name, qvx::Vst3IdentityOf(layout).name, sizeof(info->name));
    return kResultOk;
  }

  tresult QVX_VST3_API getClassInfo2(int32 index, PClassInfo2* info) noexcept override {
    if (!info || index < 0 || index >= kNumClasses) return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    const ChannelLayout layout = qvx::kChannelLayouts[index];
    std::memcpy(info->cid, qvx::Vst3ClassIdOf(layout).bytes, 16);
    info->cardinality = PClassInfo::kManyInstances;
    CopyText(info->category, kCategory, sizeof(info->category));
    CopyText(info->name, qvx::Vst3IdentityOf(layout).name, sizeof(info->name));
    info->classFlags = 0;  // one component with its controller: not distributable
    CopyText(info->subCategories, kSubCategories, sizeof(info->subCategories));
    CopyText(info->vendor, qvx::kVst3Vendor, sizeof(info->vendor));
    CopyText(info->version, QVX_VERSION, sizeof(info->version));
    CopyText(info->sdkVersion, kInterfaceVersion, sizeof(info->sdkVersion));
    return kResultOk;
  }

  tresult QVX_VST3_API createInstance(FIDString cid, FIDString iid, void** obj) noexcept override {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid) return kInvalidArgument;
    for (const ChannelLayout layout : qvx::kChannelLayouts) {
      if (!SameUid(cid, qvx::Vst3ClassIdOf(layout))) continue;
      IComponent* component = qvx::CreateVst3Plugin(layout);
      if (!component) return kOutOfMemory;
      const tresult result = component->queryInterface(iid, obj);
      component->release();  // the one of creation: obj holds its own
      return result;
    }
    return kNoInterface;
  }
};

constinit Factory factory;

}  // namespace

// Any thread.
QVX_VST3_EXPORT IPluginFactory* QVX_VST3_API GetPluginFactory() noexcept { return &factory; }

// Host's control thread, once after loading and once before unloading:
// nothing to set up or to give back.
#if defined(_WIN32)
QVX_VST3_EXPORT bool QVX_VST3_API InitDll() noexcept { return true; }
QVX_VST3_EXPORT bool QVX_VST3_API ExitDll() noexcept { return true; }
#else
QVX_VST3_EXPORT bool ModuleEntry(void*) noexcept { return true; }
QVX_VST3_EXPORT bool ModuleExit() noexcept { return true; }
#endif
