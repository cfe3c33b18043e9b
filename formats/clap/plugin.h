// The plug-ins as CLAP plug-ins: one module, QVX-1.clap, with the three
// layouts, each over one core processor and its editor. The ids are what
// hosts store in their projects: chosen once, never changed.
#pragma once

#include <cstdint>

#include "core/channel_layout.h"
#include "formats/clap/abi.h"

namespace qvx {

struct ClapIdentity {
  const char* id;
  const char* name;
  const char* inputName;  // the main ports; the side chain is a port of its own
  const char* outputName;
};

constexpr ClapIdentity ClapIdentityOf(ChannelLayout layout) {
  switch (layout) {
    case ChannelLayout::Stereo: return {"audio.tolvane.qvx-1", "QVX-1", "Input", "Output"};
    case ChannelLayout::StereoSideChain: return {"audio.tolvane.qvx-1-sc", "QVX-1 SC", "Input", "Output"};
    case ChannelLayout::MonoSideChain: return {"audio.tolvane.qvx-1-sc-mono", "QVX-1 SC Mono", "Input", "Output"};
  }
  return {};
}

inline constexpr const char* kClapSideChainName = "Side Chain";
inline constexpr const char* kClapVendor = "Tolvane Audio";
inline constexpr std::uint32_t kClapNumPlugins = 3;

// The descriptor of plug-in index (in the order of the layouts' numbers), or
// null. Any thread.
const clap::clap_plugin_descriptor* ClapDescriptor(std::uint32_t index) noexcept;

// A new instance of the plug-in with that id, for that host; null for an
// unknown id, a host of another major version, or no memory. Host's main
// thread.
const clap::clap_plugin* CreateClapPlugin(const clap::clap_host* host, const char* id) noexcept;

}  // namespace qvx
