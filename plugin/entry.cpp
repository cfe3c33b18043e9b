// The library's entry point. Hosts look up VSTPluginMain first and fall back
// to the traditional name main, which C++ does not let us define directly, so
// it is bound by its assembler name (on Windows by the module definition file).
#include <new>

#include "uPlugin.h"

using vst2::AEffect;
using vst2::audioMasterCallback;

extern "C" VST_EXPORT AEffect* VST_CALL VSTPluginMain(audioMasterCallback audioMaster) noexcept {
  if (!audioMaster) return nullptr;
  try {
    if (audioMaster(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
    auto* plugin = new (std::nothrow) qvx::APlugin(audioMaster);
    return plugin ? plugin->getAeffect() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

#if !defined(_WIN32)
extern "C" VST_EXPORT AEffect* VST_CALL QvxLegacyMain(audioMasterCallback audioMaster) noexcept __asm__("main");
extern "C" AEffect* VST_CALL QvxLegacyMain(audioMasterCallback audioMaster) noexcept {
  return VSTPluginMain(audioMaster);
}
#endif
