// The tests' one window into the engine's private state: ramps, coefficients,
// filter and envelope states, and the two ways through a block. The engine
// and the processor name this class as their friend; nothing else reaches
// inside them.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "core/engine/gain_computer.h"
#include "core/processor.h"

namespace qvx {

class EngineProbe {
 public:
  template <ChannelLayout L>
  static Engine<L>& Of(Processor<L>& processor) {
    return processor.engine_;
  }

  // Ramps.
  template <ChannelLayout L>
  static float (&Current(Engine<L>& e))[kNumParams] {
    return e.current_;
  }
  template <ChannelLayout L>
  static const float (&Target(const Engine<L>& e))[kNumParams] {
    return e.target_;
  }
  template <ChannelLayout L>
  static const float (&Step(const Engine<L>& e))[kNumParams] {
    return e.step_;
  }
  template <ChannelLayout L>
  static const std::uint32_t (&RampCount(const Engine<L>& e))[kNumParams] {
    return e.rampCount_;
  }
  template <ChannelLayout L>
  static std::uint32_t RampsActive(const Engine<L>& e) {
    return e.rampsActive_;
  }
  template <ChannelLayout L>
  static std::uint32_t RampLength(const Engine<L>& e) {
    return e.rampLength_;
  }
  template <ChannelLayout L>
  static bool CurveDirty(const Engine<L>& e) {
    return e.curveDirty_;
  }
  template <ChannelLayout L>
  static const float* GainTable(const Engine<L>& e) {
    return e.gainTable_;
  }

  // Rate and coefficients.
  template <ChannelLayout L>
  static double SampleRate(const Engine<L>& e) {
    return e.sampleRate_;
  }
  template <ChannelLayout L>
  static bool RateChanged(const Engine<L>& e) {
    return e.rateChanged_;
  }
  template <ChannelLayout L>
  static bool ResetAll(const Engine<L>& e) {
    return e.resetAll_;
  }
  template <ChannelLayout L>
  static EnvelopeCoefs& Coefs(Engine<L>& e) {
    return e.coefs_;
  }
  template <ChannelLayout L>
  static float& CoefMeter(Engine<L>& e) {
    return e.coefMeter_;
  }
  template <ChannelLayout L>
  static const BiquadCoefs& InputHighPass(const Engine<L>& e) {
    return e.inputHP_;
  }
  template <ChannelLayout L>
  static float OnePoleCoef(const Engine<L>& e, double t) {
    return e.OnePoleCoef(t);
  }
  template <ChannelLayout L>
  static void SetAttack(Engine<L>& e, float t) {
    e.SetAttack(t);
  }
  template <ChannelLayout L>
  static BiquadCoefs HighPass(const Engine<L>& e, float f) {
    BiquadCoefs c;
    e.DesignHighPass(f, 0.707, c);
    return c;
  }
  template <ChannelLayout L>
  static BiquadCoefs LowPass(const Engine<L>& e, float f) {
    BiquadCoefs c;
    e.DesignLowPass(f, 0.707, c);
    return c;
  }
  template <ChannelLayout L>
  static float LimitFrequency(const Engine<L>& e, float f) {
    return e.LimitFrequency(f);
  }

  // States.
  template <ChannelLayout L>
  static auto& Path(Engine<L>& e) {
    return e.path_;
  }
  template <ChannelLayout L>
  static std::uint32_t NoiseState() {
    return Engine<L>::NoiseState();
  }

  // The gain computer alone, one sample: from the detector level D to the
  // control gain, with the curve from the table and the envelopes of the
  // engine.
  template <ChannelLayout L>
  static float DriveGainComputer(Engine<L>& e, float D) {
    float F, Ga;
    CurveGainFromTable(e.gainTable_, D, F, Ga);
    return StepEnvelopes(e.path_.env, e.coefs_, SwitchesOf(e.current_), F);
  }

  // One block through either way, without the block start: the steady
  // passes or the frame-by-frame path, with the noise sequence from state.
  template <ChannelLayout L>
  static std::uint32_t RunSteady(Engine<L>& e, const float* const* in, float* const* out, std::int32_t frames,
                                 std::uint32_t state) {
    NoiseSequence noise{state};
    e.RunSteadyFrames(in, out, frames, noise);
    return noise.state;
  }
  template <ChannelLayout L>
  static std::uint32_t RunRamped(Engine<L>& e, const float* const* in, float* const* out, std::int32_t frames,
                                 std::uint32_t state) {
    NoiseSequence noise{state};
    e.RunRampedFrames(in, out, frames, noise);
    return noise.state;
  }
  template <ChannelLayout L>
  static bool RampsCanRunInPasses(const Engine<L>& e) {
    return e.RampsCanRunInPasses();
  }
  template <ChannelLayout L>
  static std::uint32_t RunFrameByFrame(Engine<L>& e, const float* const* in, float* const* out, std::int32_t frames,
                                       std::uint32_t state) {
    NoiseSequence noise{state};
    e.RunFramesOneByOne(in, out, frames, noise);
    return noise.state;
  }
  // True when the next block runs in passes.
  template <ChannelLayout L>
  static bool Steady(const Engine<L>& e) {
    return e.rampsActive_ == 0 && !e.curveDirty_ && e.current_[param::Power] != 0.0f;
  }
};

}  // namespace qvx
