// The dynamics engine: a peak-detecting, soft-knee compressor with ramped
// parameters, for the three channel layouts of the plug-ins.
//
// Rounding is part of the behaviour. Every value that the engine keeps is a
// 32-bit float except the biquad coefficients and states (64-bit); arithmetic
// between two stores runs in double. The store points are written as f32(...)
// so that they can be read off the code.
//
// Threads: the audio thread runs process/processReplacing. Parameter values
// arrive through ParamExchange from any thread, and Meters() may be read from
// any thread; both are atomics. setSampleRate, suspend and resume come while
// no processing call runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugin/layout.h"
#include "plugin/params.h"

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

inline double RunBiquad(const BiquadCoefs& c, BiquadState& s, double x) noexcept {
  const double w0 = x - c.a1 * s.w1 - c.a2 * s.w2;
  const double y = c.b0 * w0 + c.b1 * s.w1 + c.b2 * s.w2;
  s.w2 = s.w1;
  s.w1 = w0;
  return y;
}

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

// The module's dither noise sequence: a 32-bit linear congruential generator
// whose top 24 bits give u in [0, 1); each draw is z = (u - 0.5) 6e-10.
struct NoiseSequence {
  static constexpr uint32_t kMultiplier = 1664525u;
  static constexpr uint32_t kIncrement = 1013904223u;
  uint32_t state;
  float Next() noexcept {
    state = state * kMultiplier + kIncrement;
    return Value(state);
  }
  static float Value(uint32_t state) noexcept {
    const double u = static_cast<double>(state >> 8) * (1.0 / 16777216.0);
    return f32((u - 0.5) * 6e-10);
  }
};

// Linear levels for the editor's meters. Mono: inR = inL and outR = outL.
struct MeterLevels {
  float inL, inR, outL, outR, gain;
};

inline constexpr int kGainTableSize = 1002;  // the curve at levels 0, 0.001, ..., 1.001
inline constexpr int kScratchFrames = 256;   // chunk length of the accumulating process
inline constexpr int kPassFrames = 256;      // chunk length of the steady-state passes (rows in L1)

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

  // The dither noise generator, one per process and shared by all instances.
  static void SeedNoise(uint32_t seed) noexcept;
  static float DrawNoise() noexcept;      // one noise sample z in [-3e-10, 3e-10)
  static uint32_t NoiseState() noexcept;  // lets tests give each instance a sequence of its own

  // Host operations.
  void setSampleRate(float rate) noexcept;  // ignores a rate that is not finite or not above 40 Hz
  void suspend() noexcept;
  void resume() noexcept;
  void processReplacing(float* const* inputs, float* const* outputs, int32_t frames) noexcept;
  void process(float* const* inputs, float* const* outputs, int32_t frames) noexcept;  // adds into outputs
  MeterLevels Meters() const noexcept;

  // Block driver and ramps.
  void ProcessBlock(const float* const* inputs, float* const* outputs, int32_t frames) noexcept;
  void BeginBlock() noexcept;  // change pickup, reset-all, table rebuild
  void RunFrames(const float* const* inputs, float* const* outputs, int32_t frames) noexcept;
  void RunFramesOneByOne(const float* const* inputs, float* const* outputs, int32_t frames,
                         NoiseSequence& noise) noexcept;
  void StepRamps() noexcept;
  // What one frame's ramp step leaves for the signal path: the ramped values,
  // the coefficients that follow them and, while Threshold or Ratio move, the
  // curve's shape.
  struct RampedFrame {
    float current[kNumParams];
    float coefAttack, coefGainLP, coefRelease;
    BiquadCoefs lowCut, hiCut;
    CurveShape shape;
    float fullScale;  // the curve at level 1
  };
  void Capture(RampedFrame& frame) const noexcept;

  // Steady-state block: while no parameter moves, the frames run in passes.
  void RunSteadyFrames(const float* const* inputs, float* const* outputs, int32_t frames,
                       NoiseSequence& noise) noexcept;
  void RunSteadyChunk(const float* const* inputs, float* const* outputs, int32_t frames,
                      NoiseSequence& noise) noexcept;
  template <bool kSmooth, bool kOpto, bool kPde>
  void RunEnvelopes(const float* F, const float (*x)[kPassFrames], const float (*y)[kPassFrames],
                    float* const* outputs, int32_t frames) noexcept;

  // Per-sample path, in two halves around the curve, for one frame with the
  // values r of its ramp step; the states carried from frame to frame are in
  // s (loaded from the members for a run of frames and stored back after).
  // x holds the main samples, updated in place; sc the side-chain samples (in
  // the stereo layout without side chain, x itself). DetectSample runs up to
  // the detector level D (false if Power is off and the frame bypassed);
  // ApplyGain from the curve's gain F and the auto-gain factor Ga to the
  // output.
  struct PathState {
    BiquadState inputHP[kChannels], lowCut[kChannels], hiCut[kChannels];
    float inLevel[kChannels], outLevel[kChannels], gainMeter;
    EnvelopeState env;
  };
  PathState LoadPathState() const noexcept;
  void StorePathState(const PathState& s) noexcept;
  bool DetectSample(const RampedFrame& r, PathState& s, float* x, const float* sc, float* y,
                    float& D) const noexcept;
  void ApplyGain(const RampedFrame& r, PathState& s, float* x, const float* y, float F, float Ga) const noexcept;
  void BypassInput(PathState& s) const noexcept;
  void BypassOutput(PathState& s) const noexcept;

  // Gain computer.
  static float GainCurve(float x, float T, float R) noexcept;
  void BuildGainTable() noexcept;
  void ComputeGain(float D, float& Gc, float& Ga) noexcept;
  void CurveGain(float D, float& F, float& Ga) const noexcept;
  EnvelopeState Envelopes() const noexcept;
  void SetEnvelopes(const EnvelopeState& s) noexcept;
  EnvelopeCoefs EnvelopeCoefficients() const noexcept;
  EnvelopeCoefs EnvelopeCoefficients(const RampedFrame& r) const noexcept;
  EnvelopeSwitches Switches() const noexcept;
  static EnvelopeSwitches Switches(const float* p) noexcept;

  // Coefficients and filters.
  float OnePoleCoef(double t) const noexcept;
  void DesignHighPass(float f, double Q, BiquadCoefs& set) const noexcept;
  void DesignLowPass(float f, double Q, BiquadCoefs& set) const noexcept;
  float LimitFrequency(float f) const noexcept;
  void SetAttack(float t) noexcept;
  void SetRelease(float t) noexcept;
  void ComputeRateValues() noexcept;  // ramp length, fixed coefficients, input high-pass
  void SetRate(double rate) noexcept;

  ParamExchange& FExchange;  // FParams and FChanged

  // Ramps (engine units).
  float FTarget[kNumParams] = {};
  float FCurrent[kNumParams] = {};
  float FStep[kNumParams] = {};
  float FGainTable[kGainTableSize] = {};
  // Ramp counters are 32-bit: 0.1 s at 768 kHz is 76800 samples.
  uint32_t FRampCount[kNumParams] = {};
  uint32_t FRampMask = 0;  // bit i set while FRampCount[i] is not 0
  uint32_t FRampsActive = 0;
  uint32_t FRampLength = 0;

  // Fixed one-pole coefficients (set with the sample rate).
  float FCoefFast = 0;
  float FCoefPeakDecay = 0;
  float FCoefSmooth = 0;
  float FCoefOpto = 0;
  float FCoefMeter = 0;
  // Envelopes of the gain computer (gains, 1 = no reduction).
  float FSmoothEnv1 = 0, FSmoothEnv2 = 0;
  float FReleaseEnv = 0;
  float FOptoEnv = 0;
  float FAttackEnv = 0;
  float FPdePeak = 0;
  float FCoefReleaseNow = 0;
  float FGainLP1 = 0, FGainLP2 = 0, FGainLP3 = 0;
  // Coefficients that follow the Attack and Release parameters.
  float FCoefGainLP = 0;
  float FCoefGainLPLong = 0;  // FCoefGainLP for any attack above 0.9 ms, kept with the rate
  float FCoefRelease = 0;
  float FCoefAttack = 0;
  // Meters, followed sample by sample in local copies and written back once
  // per chunk of frames (steady blocks) or per block (blocks with ramps);
  // read by the editor from its own thread.
  std::atomic<float> FOutLevel[kChannels] = {};
  std::atomic<float> FInLevel[kChannels] = {};
  std::atomic<float> FGainMeter{0.0f};
  // Filters: per-channel states and their coefficient sets.
  BiquadState FInputHPState[kChannels] = {};
  BiquadCoefs FInputHP = {};
  BiquadState FLowCutState[kChannels] = {};
  BiquadState FHiCutState[kChannels] = {};
  BiquadCoefs FLowCut = {};
  BiquadCoefs FHiCut = {};

  bool FResetAll = false;
  bool FRateChanged = false;
  bool FCurveDirty = false;
  double FSampleRate = 0;

  // Scratch output of the accumulating process, one row per output pin.
  float FScratch[kOutputs][kScratchFrames] = {};

  static_assert(std::atomic<float>::is_always_lock_free);
};

extern template class Engine<ChannelLayout::Stereo>;
extern template class Engine<ChannelLayout::StereoSideChain>;
extern template class Engine<ChannelLayout::MonoSideChain>;

}  // namespace qvx
