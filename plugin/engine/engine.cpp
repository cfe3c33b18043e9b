// The engine for the three channel layouts. Each behaviour lives in its own
// file; they are compiled together here so that the per-sample path inlines
// into the frame loop.
#include "plugin/engine/engine.h"

#include "plugin/engine/coefficients.inl"
#include "plugin/engine/gain_computer.inl"
#include "plugin/engine/signal_path.inl"
#include "plugin/engine/block_driver.inl"
#include "plugin/engine/block_passes.inl"

namespace qvx {

template class Engine<ChannelLayout::Stereo>;
template class Engine<ChannelLayout::StereoSideChain>;
template class Engine<ChannelLayout::MonoSideChain>;

}  // namespace qvx
