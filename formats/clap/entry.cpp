// The module's one exported symbol: the entry record a host looks up by name,
// and through it the plug-in factory with the three plug-ins.
#include <cstring>

#include "formats/clap/abi.h"
#include "formats/clap/plugin.h"

namespace {

using namespace clap;

// Any thread: nothing to set up or to give back; the library holds no state
// of its own outside the instances.
bool CLAP_ABI Init(const char*) noexcept { return true; }
void CLAP_ABI Deinit() noexcept {}

// Any thread.
std::uint32_t CLAP_ABI PluginCount(const clap_plugin_factory*) noexcept { return qvx::kClapNumPlugins; }
const clap_plugin_descriptor* CLAP_ABI PluginDescriptor(const clap_plugin_factory*, std::uint32_t index) noexcept {
  return qvx::ClapDescriptor(index);
}
// Host's main thread.
const clap_plugin* CLAP_ABI CreatePlugin(const clap_plugin_factory*, const clap_host* host, const char* id) noexcept {
  return qvx::CreateClapPlugin(host, id);
}

constexpr clap_plugin_factory kFactory = {PluginCount, PluginDescriptor, CreatePlugin};

// Any thread.
const void* CLAP_ABI Factory(const char* id) noexcept {
  return id && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}

}  // namespace

extern "C" CLAP_EXPORT const clap::clap_plugin_entry clap_entry = {clap::CLAP_VERSION, Init, Deinit, Factory};
