// Block driver: parameter pickup and ramps, dither noise, and the frame loop.
// Included by engine.cpp only.

#include <bit>
#include <cmath>

#include "core/engine/gain_computer.h"
#include "core/engine/path_steps.h"
#include "core/engine/ramp_path.h"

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
// current) and Power is on runs in passes, and so does one with ramps while
// Power stays on and the envelope switches stand still; any other runs frame
// by frame.
template <ChannelLayout L>
void Engine<L>::RunFrames(const float* const* inputs, float* const* outputs, std::int32_t frames) noexcept {
  NoiseSequence noise{gNoiseState.load(std::memory_order_relaxed)};
  if (rampsActive_ == 0 && !curveDirty_ && current_[param::Power] != 0.0f)
    RunSteadyFrames(inputs, outputs, frames, noise);
  else if (RampsCanRunInPasses())
    RunRampedFrames(inputs, outputs, frames, noise);
  else
    RunFramesOneByOne(inputs, outputs, frames, noise);
  gNoiseState.store(noise.state, std::memory_order_relaxed);
}

// Power on for the whole block, and Smooth, Opto and PDE fixed: the passes
// need every frame to take the same way through the signal path.
template <ChannelLayout L>
bool Engine<L>::RampsCanRunInPasses() const noexcept {
  constexpr std::uint32_t kStill = 1u << param::Power | 1u << param::Smooth | 1u << param::Opto | 1u << param::PDE;
  return (rampMask_ & kStill) == 0 && current_[param::Power] != 0.0f;
}

// In chunks: first the ramp step of every frame of the chunk, into a row per
// moving value (the coefficients and the curve that follow them included),
// then the chunk in passes as a steady one runs, each frame with its own row
// entries.
template <ChannelLayout L>
void Engine<L>::RunRampedFrames(const float* const* inputs, float* const* outputs, std::int32_t frames,
                                NoiseSequence& noise) noexcept {
  constexpr std::int32_t kChunk = 64;
  constexpr std::uint32_t kCoefs = 1u << param::Attack | 1u << param::Release;
  constexpr std::uint32_t kCurve = 1u << param::Threshold | 1u << param::Ratio;
  for (std::int32_t done = 0; done < frames; done += kChunk) {
    const std::int32_t n = frames - done < kChunk ? frames - done : kChunk;
    // The values that move in this chunk; a ramp that lands inside it keeps
    // its row, at its target from there on.
    const std::uint32_t moving = rampMask_;
    float rows[kNumParams][kChunk];
    EnvelopeCoefs coefs[kChunk];
    BiquadCoefs lowCuts[kChunk], hiCuts[kChunk];
    RampCurve curves[kChunk];
    const bool coefsMove = (moving & kCoefs) != 0;
    const bool lowMoves = (moving & 1u << param::SCLowCut) != 0;
    const bool hiMoves = (moving & 1u << param::SCHiCut) != 0;
    const bool curveMoves = curveDirty_ && (moving & kCurve) != 0;
    // The frames of the chunk before a ramp lands.
    const auto framesBefore = [&](int i) -> std::int32_t {
      if ((moving >> i & 1u) == 0) return 0;
      const std::uint32_t left = rampCount_[i] - 1;
      return left < std::uint32_t(n) ? std::int32_t(left) : n;
    };
    const std::int32_t attackFrames = framesBefore(param::Attack), releaseFrames = framesBefore(param::Release);
    const std::int32_t lowFrames = framesBefore(param::SCLowCut), hiFrames = framesBefore(param::SCHiCut);
    for (std::int32_t j = 0; j < n; ++j) {
      StepRamps<true>();
      for (std::uint32_t m = moving; m != 0; m &= m - 1) {
        const int i = std::countr_zero(m);
        rows[i][j] = current_[i];
      }
    }
    // The envelope coefficients and the filter designs: from the end of the
    // chunk (landed or still) and, for the frames inside a ramp, from the
    // ramped values, several frames at a time. The last frame's stay in
    // force, as stepping frame by frame leaves them.
    if (coefsMove) {
      for (std::int32_t j = 0; j < n; ++j) coefs[j] = coefs_;
      RampAttackCoefs(rows[param::Attack], attackFrames, sampleRate_, coefGainLPLong_, coefs);
      RampReleaseCoefs(rows[param::Release], releaseFrames, sampleRate_, coefs);
      coefs_ = coefs[n - 1];
    }
    if (lowMoves) {
      for (std::int32_t j = lowFrames; j < n; ++j) lowCuts[j] = lowCut_;
      DesignMoving(rows[param::SCLowCut], lowFrames, true, lowCuts);
      lowCut_ = lowCuts[n - 1];
    }
    if (hiMoves) {
      for (std::int32_t j = hiFrames; j < n; ++j) hiCuts[j] = hiCut_;
      DesignMoving(rows[param::SCHiCut], hiFrames, false, hiCuts);
      hiCut_ = hiCuts[n - 1];
    }
    MovingValues v;
    for (int i = 0; i < kNumParams; ++i) {
      const bool moves = (moving >> i & 1u) != 0;
      v.row[i] = moves ? rows[i] : &current_[i];
      v.mask[i] = moves ? ~0 : 0;
    }
    if (!coefsMove) coefs[0] = coefs_;
    if (!lowMoves) lowCuts[0] = lowCut_;
    if (!hiMoves) hiCuts[0] = hiCut_;
    // The curve of every frame, from the rows of Threshold and Ratio; its
    // value at full scale only where auto gain may weigh in.
    const bool autoGain = (moving >> param::AutoGain & 1u) != 0 || current_[param::AutoGain] != 0.0f;
    if (curveDirty_)
      RampCurvesOf(v.row[param::Threshold], v.mask[param::Threshold], v.row[param::Ratio], v.mask[param::Ratio], curves,
                   curveMoves ? n : 1, autoGain);
    v.k = coefs;
    v.lowCut = lowCuts;
    v.hiCut = hiCuts;
    v.curves = curves;
    v.kMask = coefsMove ? ~0 : 0;
    v.lowMask = lowMoves ? ~0 : 0;
    v.hiMask = hiMoves ? ~0 : 0;
    v.curveMask = curveMoves ? ~0 : 0;
    v.direct = curveDirty_;
    const float* in[kInputs];
    float* out[kOutputs];
    for (int p = 0; p < kInputs; ++p) in[p] = inputs[p] + done;
    for (int p = 0; p < kOutputs; ++p) out[p] = outputs[p] + done;
    RunChunk(v, in, out, n, noise);
  }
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
    RampCurve curves[kChunk];
    for (std::int32_t j = 0; j < n; ++j) {
      StepRamps();
      Capture(ramped[j], curves[j]);
    }

    float x[kChunk][kChannels], y[kChunk][kChannels], D[kChunk] = {};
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
    if (curveDirty_)
      RampCurveGains(curves, ~0, D, F, Ga, n);
    else
      for (std::int32_t j = 0; j < n; ++j)
        if (active[j]) CurveGainFromTable(gainTable_, D[j], F[j], Ga[j]);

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
void Engine<L>::Capture(RampedFrame& frame, RampCurve& curve) const noexcept {
  for (int i = 0; i < kNumParams; ++i) frame.current[i] = current_[i];
  frame.coefs = coefs_;
  frame.lowCut = lowCut_;
  frame.hiCut = hiCut_;
  if (curveDirty_) curve = RampCurveOf(current_[param::Threshold], current_[param::Ratio]);
}

// Advances every running ramp by one frame. A ramp of N frames takes N - 1
// equal steps and lands exactly on its target on the N-th, where the values
// that follow it are those of the steady path.
template <ChannelLayout L>
template <bool kChunkWise>
void Engine<L>::StepRamps() noexcept {
  if (rampsActive_ == 0) return;
  // The running ramps, in index order.
  for (std::uint32_t running = rampMask_; running != 0; running &= running - 1) {
    const int i = std::countr_zero(running);
    const std::uint32_t k = rampCount_[i];
    current_[i] = k == 1 ? target_[i] : f32(double(current_[i]) + step_[i]);
    rampCount_[i] = k - 1;
    if (k == 1) rampMask_ &= ~(1u << i);
    const bool moving = k != 1;
    switch (i) {
      case param::Attack:
        if (!kChunkWise || !moving) SetAttack(current_[i], moving);
        break;
      case param::Release:
        if (!kChunkWise || !moving) SetRelease(current_[i], moving);
        break;
      case param::SCLowCut:
        if (!kChunkWise || !moving) DesignHighPass(current_[i], 0.707, lowCut_, moving);
        break;
      case param::SCHiCut:
        if (!kChunkWise || !moving) DesignLowPass(current_[i], 0.707, hiCut_, moving);
        break;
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
