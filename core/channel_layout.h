// The three channel layouts of the plug-in. A format adaptor chooses one per
// plug-in it offers; the engine, the processor and the editor are built for
// all three.
#pragma once

namespace qvx {

enum class ChannelLayout : int {
  Stereo = 0,           // stereo in/out, the detector listens to the main signal
  StereoSideChain = 1,  // stereo in/out plus a stereo side-chain input
  MonoSideChain = 2,    // mono in/out plus a mono side-chain input
};

inline constexpr ChannelLayout kChannelLayouts[] = {ChannelLayout::Stereo, ChannelLayout::StereoSideChain,
                                                    ChannelLayout::MonoSideChain};

struct LayoutTraits {
  int numInputs;  // main inputs first, then the side-chain inputs
  int numOutputs;
  bool hasSideChain;
  bool stereo;
};

constexpr LayoutTraits TraitsOf(ChannelLayout layout) {
  switch (layout) {
    case ChannelLayout::Stereo: return {2, 2, false, true};
    case ChannelLayout::StereoSideChain: return {4, 2, true, true};
    case ChannelLayout::MonoSideChain: return {2, 1, true, false};
  }
  return {0, 0, false, false};
}

// Calls fn.template operator()<L>() for the layout given at run time.
template <class Fn>
decltype(auto) WithLayout(ChannelLayout layout, Fn&& fn) {
  switch (layout) {
    case ChannelLayout::Stereo: return fn.template operator()<ChannelLayout::Stereo>();
    case ChannelLayout::StereoSideChain: return fn.template operator()<ChannelLayout::StereoSideChain>();
    case ChannelLayout::MonoSideChain: break;
  }
  return fn.template operator()<ChannelLayout::MonoSideChain>();
}

}  // namespace qvx
