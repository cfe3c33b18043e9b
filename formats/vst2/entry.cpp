// The library's entry point. Hosts look up VSTPluginMain first and fall back
// to the traditional name main, which C++ does not let us define directly, so
// it is bound by its assembler name (on Windows by the module definition
// file). Each library is built for one channel layout, QVX_LAYOUT (0 stereo,
// 1 stereo with side chain, 2 mono with side chain).
#include "core/channel_layout.h"
#include "formats/vst2/abi.h"
#include "formats/vst2/plugin.h"

static_assert(QVX_LAYOUT >= 0 && QVX_LAYOUT <= 2, "QVX_LAYOUT must be 0, 1 or 2");
constexpr qvx::ChannelLayout kBuildLayout = static_cast<qvx::ChannelLayout>(QVX_LAYOUT);

extern "C" VST_EXPORT vst2::AEffect* VST_CALL VSTPluginMain(vst2::audioMasterCallback master) noexcept {
  if (!master) return nullptr;
  try {  // a host written in C++ might let an exception out of its callback
    if (master(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
    return qvx::CreateVst2Effect<kBuildLayout>(master);
  } catch (...) {
    return nullptr;
  }
}

#if !defined(_WIN32)
extern "C" VST_EXPORT vst2::AEffect* VST_CALL QvxLegacyMain(vst2::audioMasterCallback master) noexcept __asm__("main");
extern "C" vst2::AEffect* VST_CALL QvxLegacyMain(vst2::audioMasterCallback master) noexcept {
  return VSTPluginMain(master);
}
#endif
