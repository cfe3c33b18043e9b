// Block driver: parameter pickup and ramps, dither noise, and the frame loop.
// Included by engine.cpp only.

#include <bit>
#include <cmath>

#include "core/engine/gain_computer.h"
#include "core/engine/path_steps.h"

namespace qvx {

namespace {

// The state of the process's noise sequence. A block draws from a copy and
// stores it back at its end; instances on different threads may interleave
// their draws (only the noise sequence is affected). Relaxed loads and stores
// keep that free of data races and of locked instructions.
std::atomic<std::uint32_t> gNoiseState{0x2545F491u};

}  // namespace

template <ChannelLayout L>
void Engine<L>::SeedNoise(std::uint32_t seed) noexcept {
  gNoiseState.store(seed, std::memory_order_relaxed);
}

template <ChannelLayout L>
std::uint32_t Engine<L>::NoiseState() noexcept {
  return gNoiseState.load(std::memory_order_relaxed);
}

template <ChannelLayout L>
void Engine<L>::Process(const float* const* inputs, float* const* outputs, std::int32_t frames) noexcept {
  BeginBlock();
  RunFrames(inputs, outputs, frames);
}

// The accumulating form runs the same block through the instance's scratch
// buffer, one chunk at a time, and adds each chunk into the host's outputs.
// The block starts once, so the result equals Process's.
template <ChannelLayout L>
void Engine<L>::ProcessAdding(const float* const* inputs, float* const* outputs, std::int32_t frames) noexcept {
  BeginBlock();
  for (std::int32_t done = 0; done < frames;) {
    const std::int32_t chunk = frames - done < kScratchFrames ? frames - done : kScratchFrames;
    const float* in[kInputs];
    for (int p = 0; p < kInputs; ++p) in[p] = inputs[p] + done;
    float* scratch[kOutputs];
    for (int p = 0; p < kOutputs; ++p) scratch[p] = scratch_[p];
    RunFrames(in, scratch, chunk);
    for (int p = 0; p < kOutputs; ++p) {
      float* out = outputs[p] + done;
      for (std::int32_t j = 0; j < chunk; ++j) out[j] = out[j] + scratch_[p][j];
    }
    done += chunk;
  }
}

template <ChannelLayout L>
void Engine<L>::BeginBlock() noexcept {
  // A rate set while switched on, without the suspend and resume around it
  // that the host should have sent: the block runs as if they had come, from
  // states at rest and with every value that follows the rate at the new one.
  if (rateChanged_) {
    Suspend();
    Resume();
  }
  // Every flagged parameter starts a full-length ramp from where it is now.
  // The flag is cleared before the value is read: a change that arrives in
  // between is picked up again by the next block.
  for (int i = 0; i < kNumParams; ++i) {
    if (!exchange_.TakeChange(i)) continue;
    target_[i] = MapInternal(i, exchange_.Load(i));
    if (i == param::Threshold || i == param::Ratio) curveDirty_ = true;
    rampCount_[i] = rampLength_;
    rampsActive_ = rampLength_;
    if (rampLength_ > 0) rampMask_ |= 1u << i;
    // With no ramp length (a rate below 5 Hz) the count is 0 and the step is never read.
    if (rampLength_ > 0) step_[i] = f32((double(target_[i]) - current_[i]) / rampLength_);
  }
  // After a rate change every parameter lands on its target on the next frame.
  if (resetAll_) {
    resetAll_ = false;
    rampsActive_ = 1;
    for (auto& count : rampCount_) count = 1;
    rampMask_ = (1u << kNumParams) - 1;
  }
  // The curve table follows Threshold and Ratio once nothing ramps any more.
  if (curveDirty_ && rampsActive_ == 0) {
    curveDirty_ = false;
    BuildGainTable();
  }
}

// A block in which no parameter moves (no ramp runs, the curve table is
// current) and Power is on runs in passes; any other runs frame by frame.
template <ChannelLayout L>
void Engine<L>::RunFrames(const float* const* inputs, float* const* outputs, std::int32_t frames) noexcept {
  NoiseSequence noise{gNoiseState.load(std::memory_order_relaxed)};
  if (rampsActive_ == 0 && !curveDirty_ && current_[param::Power] != 0.0f)
    RunSteadyFrames(inputs, outputs, frames, noise);
  else
    RunFramesOneByOne(inputs, outputs, frames, noise);
  gNoiseState.store(noise.state, std::memory_order_relaxed);
}

// Frame by frame, in chunks: first the ramp step of every frame of the chunk
// (with the exponentials, filter designs and curve shapes it recomputes),
// then the input stage and detector of every frame, the curve, and the
// envelopes and output stage, each frame with the values of its own ramp
// step. The order of the work of one frame is unchanged, but the parameter
// work and the curve of neighbouring frames, independent of each other, can
// overlap. The states carried from frame to frame stay in a local copy for
// the block.
template <ChannelLayout L>
void Engine<L>::RunFramesOneByOne(const float* const* inputs, float* const* outputs, std::int32_t frames,
                                  NoiseSequence& noise) noexcept {
  constexpr std::int32_t kChunk = 32;
  FrameState state{path_, LoadMeters()};
  for (std::int32_t done = 0; done < frames; done += kChunk) {
    const std::int32_t n = frames - done < kChunk ? frames - done : kChunk;
    RampedFrame ramped[kChunk];
    for (std::int32_t j = 0; j < n; ++j) {
      StepRamps();
      Capture(ramped[j]);
    }

    float x[kChunk][kChannels], y[kChunk][kChannels], D[kChunk];
    bool active[kChunk];
    for (std::int32_t j = 0; j < n; ++j) {
      // One noise value per frame, the same on every input.
      const float z = noise.Next();
      for (int c = 0; c < kChannels; ++c) x[j][c] = WithNoise(inputs[c][done + j], z);
      if constexpr (kSideChain) {
        float sc[kChannels];
        for (int c = 0; c < kChannels; ++c) sc[c] = WithNoise(inputs[kChannels + c][done + j], z);
        active[j] = DetectSample(ramped[j], state, x[j], sc, y[j], D[j]);
      } else {
        // Without a side-chain input the detector listens to the main signal
        // as the input stage has left it.
        active[j] = DetectSample(ramped[j], state, x[j], x[j], y[j], D[j]);
      }
    }

    float F[kChunk], Ga[kChunk];
    for (std::int32_t j = 0; j < n; ++j) {
      if (!active[j]) continue;
      if (curveDirty_)
        CurveGainDirect(ramped[j].shape, ramped[j].fullScale, D[j], F[j], Ga[j]);
      else
        CurveGainFromTable(gainTable_, D[j], F[j], Ga[j]);
    }

    for (std::int32_t j = 0; j < n; ++j) {
      if (active[j])
        ApplyGain(ramped[j], state, x[j], y[j], F[j], Ga[j]);
      else
        BypassOutput(state.meters);
      for (int c = 0; c < kChannels; ++c) outputs[c][done + j] = x[j][c];
    }
  }
  path_ = state.path;
  PublishMeters(state.meters);
}

template <ChannelLayout L>
void Engine<L>::Capture(RampedFrame& frame) const noexcept {
  for (int i = 0; i < kNumParams; ++i) frame.current[i] = current_[i];
  frame.coefs = coefs_;
  frame.lowCut = lowCut_;
  frame.hiCut = hiCut_;
  if (curveDirty_) {
    frame.shape = ShapeOf(current_[param::Threshold], current_[param::Ratio]);
    frame.fullScale = CurveAtFullScale(frame.shape);
  }
}

// Advances every running ramp by one frame. A ramp of N frames takes N - 1
// equal steps and lands exactly on its target on the N-th.
template <ChannelLayout L>
void Engine<L>::StepRamps() noexcept {
  if (rampsActive_ == 0) return;
  // The running ramps, in index order.
  for (std::uint32_t running = rampMask_; running != 0; running &= running - 1) {
    const int i = std::countr_zero(running);
    const std::uint32_t k = rampCount_[i];
    current_[i] = k == 1 ? target_[i] : f32(double(current_[i]) + step_[i]);
    rampCount_[i] = k - 1;
    if (k == 1) rampMask_ &= ~(1u << i);
    switch (i) {
      case param::Attack: SetAttack(current_[i]); break;
      case param::Release: SetRelease(current_[i]); break;
      case param::SCLowCut: DesignHighPass(current_[i], 0.707, lowCut_); break;
      case param::SCHiCut: DesignLowPass(current_[i], 0.707, hiCut_); break;
      default: break;
    }
  }
  --rampsActive_;
}

template <ChannelLayout L>
void Engine<L>::BuildGainTable() noexcept {
  const CurveShape shape = ShapeOf(current_[param::Threshold], current_[param::Ratio]);
  gainTable_[0] = 1.0f;
  for (int j = 1; j < kGainTableSize; ++j) gainTable_[j] = CurveAt(f32(j * 0.001), shape);
}

}  // namespace qvx
