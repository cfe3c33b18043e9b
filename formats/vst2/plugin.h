// The plug-in as a VST 2 effect: the record a host holds, its dispatcher and
// its other entries, over one core processor and its editor.
#pragma once

#include "core/channel_layout.h"
#include "formats/vst2/abi.h"

namespace qvx {

// Creates one instance for the layout and hands out its record; the host's
// effClose destroys it. Null if it cannot be made. The host's callback must
// answer its version first (the entry point asks).
template <ChannelLayout L>
vst2::AEffect* CreateVst2Effect(vst2::audioMasterCallback master) noexcept;

// The identity a host sees of each layout.
struct Vst2Identity {
  vst2::VstInt32 uniqueID;
  const char* inputLabels[4];
  const char* outputLabels[2];
  vst2::VstInt32 pinFlags;
};

constexpr vst2::VstInt32 kVst2StereoPin = vst2::kVstPinIsActive | vst2::kVstPinIsStereo;
constexpr vst2::VstInt32 kVst2MonoPin = vst2::kVstPinIsActive;

constexpr Vst2Identity Vst2IdentityOf(ChannelLayout layout) {
  switch (layout) {
    case ChannelLayout::Stereo:
      return {vst2::FourCC('9', 'F', 'q', 'l'), {"Left In", "Right In"}, {"Left Out", "Right Out"}, kVst2StereoPin};
    case ChannelLayout::StereoSideChain:
      return {vst2::FourCC('5', 'm', 'a', '8'),
              {"Left In", "Right In", "Left Side Chain", "Right Side Chain"},
              {"Left Out", "Right Out"},
              kVst2StereoPin};
    case ChannelLayout::MonoSideChain:
      return {vst2::FourCC('w', '9', 'M', 'r'), {"Input", "Side Chain"}, {"Left Out"}, kVst2MonoPin};
  }
  return {};
}

inline constexpr const char* kVst2EffectName = "QVX-1";
inline constexpr const char* kVst2Vendor = "Tolvane Audio";

}  // namespace qvx
