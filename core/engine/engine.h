// The dynamics engine: a peak-detecting, soft-knee compressor with ramped
// parameters, for the three channel layouts.
//
// Rounding is part of the behaviour. Every value that the engine keeps is a
// 32-bit float except the biquad coefficients and states (64-bit); arithmetic
// between two stores runs in double. The store points are written as f32(...)
// so that they can be read off the code.
//
// The short names of the maths, as the engine's files use them:
//   x   a main sample after the input stage       sc  a side-chain sample
//   z   the dither noise of a frame               y   the detector signal after its low-cut and hi-cut
//   G   input gain (linear)                       B   balance, 0..1
//   f   the input filter's weight, 0..1           S   the side-chain weight, 0..1
//   D   the detector level: the peak of |y| over the channels
//   T   threshold (linear)                        R   the slope above the threshold (1 - v of Ratio)
//   a   the knee exponent of the curve            E   the level the curve is read at (D up to full scale)
//   F   the curve's gain at D                     H   F after the recovery shapers (Smooth, Release, Opto, PDE)
//   A   the attack follower's output, or the Auto Gain weight where it scales Ga
//   Gc  the control gain (after the three low-pass stages)
//   Ga  the auto-gain factor (1 / the curve at full scale)
//   M   the gain applied to the compressed share: Gc with auto gain
//   W   Mix, the weight of the compressed signal  O   output gain (linear)
//   Ph  the phase factor, +1 or -1                Ls  the listen weight, 0..1
//
// Threads: the audio thread runs Process and ProcessAdding. Parameter values
// arrive through the ParamExchange from any thread, and Meters may be read
// from any thread; both are atomics. SetSampleRate, Suspend and Resume come
// from the host's control thread while no processing call runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/channel_layout.h"
#include "core/meters.h"
#include "core/parameter_exchange.h"
#include "core/parameters.h"

namespace qvx {

// A value stored as a 32-bit float.
inline float f32(double value) noexcept { return static_cast<float>(value); }

// One second-order section, direct form II, all in double.
struct BiquadCoefs {
  double b0, b1, b2, a1, a2;
};
struct BiquadState {
  double w1, w2;
};

// The envelope chain of the gain computer: its states (gains, 1 = no
// reduction, and the release coefficient in force), its coefficients and its
// switches.
struct EnvelopeState {
  float smooth1, smooth2, release, opto, pdePeak, coefReleaseNow, attack, lp1, lp2, lp3;
};
struct EnvelopeCoefs {
  float smooth, opto, peakDecay, fast, release, attack, gainLP;
};
struct EnvelopeSwitches {
  bool smooth, opto, pde;
};

// What the gain curve takes from Threshold and Ratio alone: T^(1-R), the
// slope R and the exponent a.
struct CurveShape {
  double knee;
  double slope;
  float a;
};

// The same while Threshold or Ratio move (ramp_path.h), with ln T^(1-R) in
// place of T^(1-R), and the curve's value at full scale.
struct RampCurve {
  double knee;  // ln T^(1-R); T^(1-R) itself in the reference build
  double slope;
  float a;
  float fullScale;
};

// The dither noise sequence: a 32-bit linear congruential generator whose top
// 24 bits give u in [0, 1); each draw is z = (u - 0.5) 6e-10.
struct NoiseSequence {
  static constexpr std::uint32_t kMultiplier = 1664525u;
  static constexpr std::uint32_t kIncrement = 1013904223u;
  std::uint32_t state;
  float Next() noexcept {
    state = state * kMultiplier + kIncrement;
    return Value(state);
  }
  static float Value(std::uint32_t state) noexcept {
    const double u = static_cast<double>(state >> 8) * (1.0 / 16777216.0);
    return f32((u - 0.5) * 6e-10);
  }
};

inline constexpr int kGainTableSize = 1002;  // the curve at levels 0, 0.001, ..., 1.001
inline constexpr int kScratchFrames = 256;   // chunk length of the accumulating process
inline constexpr int kPassFrames = 256;      // chunk length of the steady-state passes (rows in L1)

class EngineProbe;  // the tests' window into the engine

template <ChannelLayout L>
class Engine {
 public:
  static constexpr LayoutTraits kTraits = TraitsOf(L);
  static constexpr int kChannels = kTraits.stereo ? 2 : 1;
  static constexpr int kInputs = kTraits.numInputs;
  static constexpr int kOutputs = kTraits.numOutputs;
  static constexpr bool kSideChain = kTraits.hasSideChain;

  // All state starts at zero, except that the values that depend on the
  // sample rate are ready for 44100 Hz, so that a host that processes before
  // its first resume still gets sound.
  explicit Engine(ParamExchange& params) noexcept;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The dither noise generator is one per process, shared by all instances.
  // Any thread.
  static void SeedNoise(std::uint32_t seed) noexcept;

  // Host's control thread, while no processing call runs. A rate set while
  // switched on takes effect in the next block as if the host had suspended
  // and resumed around it.
  void SetSampleRate(float rate) noexcept;  // ignores a rate that is not finite or not above 40 Hz
  void Suspend() noexcept;
  void Resume() noexcept;

  // Audio thread. Process writes the outputs; ProcessAdding adds into them.
  void Process(const float* const* inputs, float* const* outputs, std::int32_t frames) noexcept;
  void ProcessAdding(const float* const* inputs, float* const* outputs, std::int32_t frames) noexcept;

  // Any thread.
  MeterLevels Meters() const noexcept;

 private:
  friend class EngineProbe;

  // What one frame's ramp step leaves for the signal path: the ramped values
  // and the coefficients that follow them (the curve, while Threshold or
  // Ratio move, goes to a row of its own).
  struct RampedFrame {
    float current[kNumParams];
    EnvelopeCoefs coefs;
    BiquadCoefs lowCut, hiCut;
  };
  // Everything the signal path carries from frame to frame.
  struct PathState {
    BiquadState inputHP[kChannels], lowCut[kChannels], hiCut[kChannels];
    EnvelopeState env;
  };
  // The meters while a block runs: followed in these local copies and
  // published to the atomics the editor reads at its end.
  struct MeterState {
    float in[kChannels], out[kChannels], gain;
  };
  // What the frame-by-frame path keeps in a local copy while a block runs.
  struct FrameState {
    PathState path;
    MeterState meters;
  };

  // Block driver (block_driver.inl).
  void BeginBlock() noexcept;  // change pickup, reset-all, table rebuild
  void RunFrames(const float* const* inputs, float* const* outputs, std::int32_t frames) noexcept;
  void RunFramesOneByOne(const float* const* inputs, float* const* outputs, std::int32_t frames,
                         NoiseSequence& noise) noexcept;
  // kChunkWise leaves the attack and release coefficients and the filter
  // designs of the frames inside a ramp to the caller, which computes a
  // chunk's at once; a ramp's landing frame sets them here all the same.
  template <bool kChunkWise = false>
  void StepRamps() noexcept;
  void Capture(RampedFrame& frame, RampCurve& curve) const noexcept;
  static std::uint32_t NoiseState() noexcept;

  // Blocks in passes (steady_passes.inl): while no parameter moves, or while
  // parameters ramp with Power on and the envelope switches still, the
  // frames run in passes over chunks, with the values of the chunk (V: the
  // fixed values, or rows of moving ones) prepared ahead.
  void RunSteadyFrames(const float* const* inputs, float* const* outputs, std::int32_t frames,
                       NoiseSequence& noise) noexcept;
  void RunRampedFrames(const float* const* inputs, float* const* outputs, std::int32_t frames,
                       NoiseSequence& noise) noexcept;
  bool RampsCanRunInPasses() const noexcept;
  template <class V>
  void RunChunk(const V v, const float* const* inputs, float* const* outputs, std::int32_t frames,
                NoiseSequence& noise) noexcept;
  template <bool kSmooth, bool kOpto, bool kPde, class V>
  void RunEnvelopes(const V v, const float* F, const float* Gas, const float (*x)[kPassFrames],
                    const float (*y)[kPassFrames], float* const* outputs, std::int32_t frames) noexcept;

  // The per-sample path (signal_path.inl), in two halves around the curve,
  // for one frame with the values r of its ramp step and the states s of the
  // block's local copy. x holds the main samples, updated in place; sc the side-chain samples (in the stereo
  // layout without side chain, x itself). DetectSample runs up to the
  // detector level D (false if Power is off and the frame bypassed);
  // ApplyGain from the curve's gain F and the auto-gain factor Ga to the
  // output.
  bool DetectSample(const RampedFrame& r, FrameState& s, float* x, const float* sc, float* y, float& D) const noexcept;
  void ApplyGain(const RampedFrame& r, FrameState& s, float* x, const float* y, float F, float Ga) const noexcept;
  void BypassInput(MeterState& m) const noexcept;
  void BypassOutput(MeterState& m) const noexcept;
  MeterState LoadMeters() const noexcept;
  void PublishMeters(const MeterState& m) noexcept;

  // Gain computer and coefficients (gain_computer.inl, coefficients.inl).
  void BuildGainTable() noexcept;
  float OnePoleCoef(double t) const noexcept;
  // moving: a frame inside a ramp, whose values come from the ramp path's
  // functions (ramp_path.h); otherwise the C library's.
  void DesignHighPass(float f, double Q, BiquadCoefs& set, bool moving = false) const noexcept;
  void DesignLowPass(float f, double Q, BiquadCoefs& set, bool moving = false) const noexcept;
  // The designs for the moving frequencies f of n frames, two at a time.
  void DesignMoving(const float* f, std::int32_t n, bool highPass, BiquadCoefs* sets) const noexcept;
  float LimitFrequency(float f) const noexcept;
  void SetAttack(float t, bool moving = false) noexcept;
  void SetRelease(float t, bool moving = false) noexcept;
  void ComputeRateValues() noexcept;  // ramp length, fixed coefficients, input high-pass
  void SetRate(double rate) noexcept;

  ParamExchange& exchange_;

  // Ramps, in engine units. Counters are 32-bit: 0.1 s at 768 kHz is 76800 samples.
  float target_[kNumParams] = {};
  float current_[kNumParams] = {};
  float step_[kNumParams] = {};
  std::uint32_t rampCount_[kNumParams] = {};
  std::uint32_t rampMask_ = 0;  // bit i set while rampCount_[i] is not 0
  std::uint32_t rampsActive_ = 0;
  std::uint32_t rampLength_ = 0;

  float gainTable_[kGainTableSize] = {};

  // The envelopes' coefficients: the fixed ones set with the sample rate,
  // attack, release and gain low-pass following their parameters.
  EnvelopeCoefs coefs_ = {};
  float coefGainLPLong_ = 0;  // coefs_.gainLP for any attack above 0.9 ms, kept with the rate
  float coefMeter_ = 0;

  // Filters: their coefficient sets, and the states the signal path carries.
  BiquadCoefs inputHP_ = {};
  BiquadCoefs lowCut_ = {};
  BiquadCoefs hiCut_ = {};
  PathState path_ = {};

  // Meters, published once per chunk of frames (steady blocks) or per block
  // (blocks with ramps); read by the editor from its own thread.
  std::atomic<float> outLevel_[kChannels] = {};
  std::atomic<float> inLevel_[kChannels] = {};
  std::atomic<float> gainMeter_{0.0f};

  bool resetAll_ = false;
  bool rateChanged_ = false;
  bool curveDirty_ = false;
  double sampleRate_ = 0;

  // Scratch output of the accumulating process, one row per output pin.
  float scratch_[kOutputs][kScratchFrames] = {};

  static_assert(std::atomic<float>::is_always_lock_free);
};

extern template class Engine<ChannelLayout::Stereo>;
extern template class Engine<ChannelLayout::StereoSideChain>;
extern template class Engine<ChannelLayout::MonoSideChain>;

}  // namespace qvx
