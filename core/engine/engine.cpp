// The engine for the three channel layouts. Each behaviour lives in its own
// file; they are compiled together here so that the per-sample path inlines
// into the frame loop.
#include "core/engine/engine.h"

#include "core/engine/block_driver.inl"
#include "core/engine/coefficients.inl"
#include "core/engine/signal_path.inl"
#include "core/engine/steady_passes.inl"

namespace qvx {

template class Engine<ChannelLayout::Stereo>;
template class Engine<ChannelLayout::StereoSideChain>;
template class Engine<ChannelLayout::MonoSideChain>;

}  // namespace qvx
