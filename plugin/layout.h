// The channel layout of a deliverable. Each plug-in library is built with
// QVX_LAYOUT set to one of the values below; nothing selects it at run time.
#pragma once

namespace qvx {

enum class ChannelLayout : int {
  Stereo = 0,           // QVX1: stereo in/out, the detector listens to the main signal
  StereoSideChain = 1,  // QVX1_SC: stereo in/out plus a stereo side-chain input
  MonoSideChain = 2,    // QVX1_SCM: mono in/out plus a mono side-chain input
};

struct LayoutTraits {
  int numInputs;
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

#ifdef QVX_LAYOUT
inline constexpr ChannelLayout kBuildLayout = static_cast<ChannelLayout>(QVX_LAYOUT);
static_assert(QVX_LAYOUT >= 0 && QVX_LAYOUT <= 2, "QVX_LAYOUT must be 0, 1 or 2");
#endif

}  // namespace qvx
