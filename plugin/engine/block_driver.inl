// Block driver: parameter pickup and ramps, dither noise, and the frame loop.
// Included by engine.cpp only.

#include <bit>
#include <cmath>

#include "plugin/config.h"

namespace qvx {

namespace {

// The state of the module's noise sequence. A block draws from a copy and
// stores it back at its end; instances on different threads may interleave
// their draws (only the noise sequence is affected). Relaxed loads and stores
// keep that free of data races and of locked instructions.
std::atomic<uint32_t> gNoiseState{0x2545F491u};

// A sample that is not finite (a NaN or an infinity from upstream) enters the
// engine as silence, so it cannot poison the filter and envelope states.
inline float Admit(float sample) noexcept { return std::isfinite(sample) ? sample : 0.0f; }

}  // namespace

template <ChannelLayout L>
void Engine<L>::SeedNoise(uint32_t seed) noexcept {
  gNoiseState.store(seed, std::memory_order_relaxed);
}

template <ChannelLayout L>
uint32_t Engine<L>::NoiseState() noexcept {
  return gNoiseState.load(std::memory_order_relaxed);
}

template <ChannelLayout L>
float Engine<L>::DrawNoise() noexcept {
  NoiseSequence noise{gNoiseState.load(std::memory_order_relaxed)};
  const float z = noise.Next();
  gNoiseState.store(noise.state, std::memory_order_relaxed);
  return z;
}

template <ChannelLayout L>
void Engine<L>::processReplacing(float* const* inputs, float* const* outputs, int32_t frames) noexcept {
  ProcessBlock(inputs, outputs, frames);
}

// The accumulating form runs the same block through the instance's scratch
// buffer, one chunk at a time, and adds each chunk into the host's outputs.
// The block starts once, so the result equals processReplacing's.
template <ChannelLayout L>
void Engine<L>::process(float* const* inputs, float* const* outputs, int32_t frames) noexcept {
  BeginBlock();
  for (int32_t done = 0; done < frames;) {
    const int32_t chunk = frames - done < kScratchFrames ? frames - done : kScratchFrames;
    const float* in[kInputs];
    for (int p = 0; p < kInputs; ++p) in[p] = inputs[p] + done;
    float* scratch[kOutputs];
    for (int p = 0; p < kOutputs; ++p) scratch[p] = FScratch[p];
    RunFrames(in, scratch, chunk);
    for (int p = 0; p < kOutputs; ++p) {
      float* out = outputs[p] + done;
      for (int32_t j = 0; j < chunk; ++j) out[j] = out[j] + FScratch[p][j];
    }
    done += chunk;
  }
}

template <ChannelLayout L>
void Engine<L>::ProcessBlock(const float* const* inputs, float* const* outputs, int32_t frames) noexcept {
  BeginBlock();
  RunFrames(inputs, outputs, frames);
}

template <ChannelLayout L>
void Engine<L>::BeginBlock() noexcept {
  // Every flagged parameter starts a full-length ramp from where it is now.
  // The flag is cleared before the value is read: a change that arrives in
  // between is picked up again by the next block.
  for (int i = 0; i < kNumParams; ++i) {
    if (!FExchange.TakeChange(i)) continue;
    FTarget[i] = MapInternal(i, FExchange.Load(i));
    if (i == parThreshold || i == parRatio) FCurveDirty = true;
    FRampCount[i] = FRampLength;
    FRampsActive = FRampLength;
    if (FRampLength > 0) FRampMask |= 1u << i;
    // With no ramp length (a rate below 5 Hz) the count is 0 and the step is never read.
    if (FRampLength > 0) FStep[i] = f32((double(FTarget[i]) - FCurrent[i]) / FRampLength);
  }
  // After a rate change every parameter lands on its target on the next frame.
  if (FResetAll) {
    FResetAll = false;
    FRampsActive = 1;
    for (auto& count : FRampCount) count = 1;
    FRampMask = (1u << kNumParams) - 1;
  }
  // The curve table follows Threshold and Ratio once nothing ramps any more.
  if (FCurveDirty && FRampsActive == 0) {
    FCurveDirty = false;
    BuildGainTable();
  }
}

// A block in which no parameter moves (no ramp runs, the curve table is
// current) and Power is on runs in passes; any other runs frame by frame.
template <ChannelLayout L>
void Engine<L>::RunFrames(const float* const* inputs, float* const* outputs, int32_t frames) noexcept {
  NoiseSequence noise{gNoiseState.load(std::memory_order_relaxed)};
  if (FRampsActive == 0 && !FCurveDirty && FCurrent[parPower] != 0.0f)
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
void Engine<L>::RunFramesOneByOne(const float* const* inputs, float* const* outputs, int32_t frames,
                                  NoiseSequence& noise) noexcept {
  constexpr int32_t kChunk = 32;
  PathState state = LoadPathState();
  for (int32_t done = 0; done < frames; done += kChunk) {
    const int32_t n = frames - done < kChunk ? frames - done : kChunk;
    RampedFrame ramped[kChunk];
    for (int32_t j = 0; j < n; ++j) {
      StepRamps();
      Capture(ramped[j]);
    }

    float x[kChunk][kChannels], y[kChunk][kChannels], D[kChunk];
    bool active[kChunk];
    for (int32_t j = 0; j < n; ++j) {
      // One noise value per frame, the same on every input, keeps the
      // detector and the filters away from exact zeros and denormals.
      const float z = noise.Next();
      for (int c = 0; c < kChannels; ++c) x[j][c] = f32(double(Admit(inputs[c][done + j])) + z);
      if constexpr (kSideChain) {
        float sc[kChannels];
        for (int c = 0; c < kChannels; ++c) sc[c] = f32(double(Admit(inputs[kChannels + c][done + j])) + z);
        active[j] = DetectSample(ramped[j], state, x[j], sc, y[j], D[j]);
      } else {
        // Without a side-chain input the detector listens to the main signal
        // as the input stage has left it.
        active[j] = DetectSample(ramped[j], state, x[j], x[j], y[j], D[j]);
      }
    }

    float F[kChunk], Ga[kChunk];
    for (int32_t j = 0; j < n; ++j) {
      if (!active[j]) continue;
      if (FCurveDirty)
        CurveGainDirect(ramped[j].shape, ramped[j].fullScale, D[j], F[j], Ga[j]);
      else
        CurveGainFromTable(FGainTable, D[j], F[j], Ga[j]);
    }

    for (int32_t j = 0; j < n; ++j) {
      if (active[j])
        ApplyGain(ramped[j], state, x[j], y[j], F[j], Ga[j]);
      else
        BypassOutput(state);
      for (int c = 0; c < kChannels; ++c) outputs[c][done + j] = x[j][c];
    }
  }
  StorePathState(state);
}

template <ChannelLayout L>
void Engine<L>::Capture(RampedFrame& frame) const noexcept {
  for (int i = 0; i < kNumParams; ++i) frame.current[i] = FCurrent[i];
  frame.coefAttack = FCoefAttack;
  frame.coefGainLP = FCoefGainLP;
  frame.coefRelease = FCoefRelease;
  frame.lowCut = FLowCut;
  frame.hiCut = FHiCut;
  if (FCurveDirty) {
    frame.shape = ShapeOf(FCurrent[parThreshold], FCurrent[parRatio]);
    frame.fullScale = CurveAtFullScale(frame.shape);
  }
}

// Advances every running ramp by one frame. A ramp of N frames takes N - 1
// equal steps and lands exactly on its target on the N-th.
template <ChannelLayout L>
void Engine<L>::StepRamps() noexcept {
  if (FRampsActive == 0) return;
  // The running ramps, in index order.
  for (uint32_t running = FRampMask; running != 0; running &= running - 1) {
    const int i = std::countr_zero(running);
    const uint32_t k = FRampCount[i];
    FCurrent[i] = k == 1 ? FTarget[i] : f32(double(FCurrent[i]) + FStep[i]);
    FRampCount[i] = k - 1;
    if (k == 1) FRampMask &= ~(1u << i);
    switch (i) {
      case parAttack: SetAttack(FCurrent[i]); break;
      case parRelease: SetRelease(FCurrent[i]); break;
      case parSCLowCut: DesignHighPass(FCurrent[i], 0.707, FLowCut); break;
      case parSCHiCut: DesignLowPass(FCurrent[i], 0.707, FHiCut); break;
      default: break;
    }
  }
  --FRampsActive;
}

}  // namespace qvx
