// The plug-in as a VST 3 module: one class per channel layout, each a single
// component that is its own edit controller, over one core processor.
#pragma once

#include "core/channel_layout.h"
#include "formats/vst3/abi.h"

namespace qvx {

// The identity a host sees of each layout. The VST 2 unique ID is the one the
// VST 2 library of the layout reports: the class id is made from it (below)
// so that hosts take the VST 3 class for the VST 2 plug-in in saved projects.
struct Vst3Identity {
  const char* name;
  vst3::uint32 vst2UniqueId;
  vst3::int32 channels;  // of the main buses and of the side chain
  bool hasSideChain;
};

constexpr vst3::uint32 FourCC(char a, char b, char c, char d) {
  return vst3::uint32(std::uint8_t(a)) << 24 | vst3::uint32(std::uint8_t(b)) << 16 |
         vst3::uint32(std::uint8_t(c)) << 8 | vst3::uint32(std::uint8_t(d));
}

constexpr Vst3Identity Vst3IdentityOf(ChannelLayout layout) {
  switch (layout) {
    case ChannelLayout::Stereo: return {"QVX-1", FourCC('9', 'F', 'q', 'l'), 2, false};
    case ChannelLayout::StereoSideChain: return {"QVX-1 SC", FourCC('5', 'm', 'a', '8'), 2, true};
    case ChannelLayout::MonoSideChain: return {"QVX-1 SC Mono", FourCC('w', '9', 'M', 'r'), 1, true};
  }
  return {};
}

inline constexpr const char* kVst3Vendor = "Tolvane Audio";
// The name every VST 2 library reports as its effect name.
inline constexpr const char* kVst2EffectNameForIds = "QVX-1";

// The class id of a plug-in that replaces a VST 2 plug-in: the bytes 'V' 'S'
// 'T', the VST 2 unique ID (most significant byte first) and the first nine
// characters of the VST 2 effect name in lower case, zero-padded, read as
// the four words of an id (so on Windows in a COM GUID's byte order).
constexpr vst3::Uid Vst3ClassIdFromVst2(vst3::uint32 uniqueId, const char* effectName) {
  std::uint8_t bytes[16] = {'V',
                            'S',
                            'T',
                            std::uint8_t(uniqueId >> 24),
                            std::uint8_t(uniqueId >> 16),
                            std::uint8_t(uniqueId >> 8),
                            std::uint8_t(uniqueId)};
  for (int i = 0, ended = 0; i < 9; ++i) {
    if (!ended && !effectName[i]) ended = 1;
    const char c = ended ? 0 : effectName[i];
    bytes[7 + i] = std::uint8_t(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  auto word = [&](int at) {
    return vst3::uint32(bytes[at]) << 24 | vst3::uint32(bytes[at + 1]) << 16 | vst3::uint32(bytes[at + 2]) << 8 |
           vst3::uint32(bytes[at + 3]);
  };
  return vst3::MakeUid(word(0), word(4), word(8), word(12));
}

constexpr vst3::Uid Vst3ClassIdOf(ChannelLayout layout) {
  return Vst3ClassIdFromVst2(Vst3IdentityOf(layout).vst2UniqueId, kVst2EffectNameForIds);
}

// A new instance of the layout's class with one reference, seen as its
// component; null if it cannot be made. Host's control thread.
vst3::IComponent* CreateVst3Plugin(ChannelLayout layout) noexcept;

}  // namespace qvx
