// A small harness around the processor and its engine: the start-up as a
// host drives it, the parameter units, test signals and block-wise
// processing, and the probe into the engine's state.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "core/parameters.h"
#include "core/processor.h"
#include "tests/engine/engine_probe.h"
#include "tests/support/start_up.h"
#include "tests/support/test_signals.h"

namespace qvx::test {

using Channels = std::vector<std::vector<float>>;  // one vector per pin
using Probe = EngineProbe;

// Everything at unity and off: no input filter, ratio 1:1, no envelopes'
// switches, side chain off, listen off, mix fully compressed.
inline Program Neutral() {
  Program p{};
  p[param::Power] = 1;
  p[param::InputGain] = 0.5f;
  p[param::Balance] = 0.5f;
  p[param::Threshold] = 1;
  p[param::Ratio] = 0;
  p[param::Attack] = 0.2f;
  p[param::Release] = 0.5f;
  p[param::SCLowCut] = 0;
  p[param::SCHiCut] = 1;
  p[param::OutputGain] = 0.5f;
  p[param::Mix] = 1;
  return p;
}

inline Program FactoryProgram(int index) { return FactoryProgramValues(index); }

// Normalized values for engine units.
inline float ThresholdDb(double db) { return float(1.0 + db / 40.0); }
inline float RatioSlope(double R) { return float(1.0 - R); }
inline float AttackSeconds(double t) { return float(std::log(t / 0.0001) / std::log(10000.0)); }
inline float ReleaseSeconds(double t) { return float(std::log(t / 0.005) / std::log(2000.0)); }
inline float CutHz(double f) { return float(std::log(f / 20.0) / std::log(1000.0)); }
inline float OutputDb(double db) { return float((db + 40.0) / 80.0); }
inline float InputDb(double db) { return float((db + 20.0) / 40.0); }

// A sine that fades in over its first 50 ms, so that the side-chain low-cut
// adds no onset transient to the detector.
inline std::vector<float> Sine(double freq, double amp, int frames, double rate = 44100.0) {
  std::vector<float> s(frames);
  const double fade = 0.05 * rate;
  for (int j = 0; j < frames; ++j) {
    const double env = j < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * j / fade) : 1.0;
    s[j] = float(env * amp * std::sin(2.0 * std::numbers::pi * freq * j / rate));
  }
  return s;
}

inline float Peak(const std::vector<float>& s, size_t from, size_t to) {
  float m = 0;
  for (size_t j = from; j < to; ++j) m = std::fmax(m, std::fabs(s[j]));
  return m;
}

// The three layouts as types, for typed tests: TypeParam::value.
template <ChannelLayout L>
struct LayoutType {
  static constexpr ChannelLayout value = L;
};
using EveryLayoutType = ::testing::Types<LayoutType<ChannelLayout::Stereo>, LayoutType<ChannelLayout::StereoSideChain>,
                                         LayoutType<ChannelLayout::MonoSideChain>>;

template <ChannelLayout L>
struct Rig {
  using E = Engine<L>;
  static constexpr int kIn = E::kInputs;
  static constexpr int kOut = E::kOutputs;

  std::unique_ptr<Processor<L>> processor;
  E& engine;
  // The noise generator is shared by all instances; each rig keeps a
  // sequence of its own so that rigs compared with each other see the same.
  std::uint32_t noiseState;

  explicit Rig(const Program& program = Neutral(), float rate = 44100.0f, bool resume = true,
               std::uint32_t noiseSeed = 7)
      : processor(StartProcessor<L>(program, rate, resume, noiseSeed)),
        engine(Probe::Of(*processor)),
        noiseState(noiseSeed) {}

  void Set(int index, float value) { processor->SetParameter(index, value); }

  // Runs `in` (kIn pins) through the engine in blocks; with accumulate, the
  // outputs start from `start` and ProcessAdding adds into them.
  Channels Run(const Channels& in, int block = 512, bool accumulate = false, float start = 0.0f) {
    const int frames = int(in[0].size());
    Channels out(kOut, std::vector<float>(frames, start));
    E::SeedNoise(noiseState);
    for (int done = 0; done < frames || (frames == 0 && done == 0);) {
      const int n = std::min(block, frames - done);
      const float* inPtr[kIn];
      float* outPtr[kOut];
      for (int p = 0; p < kIn; ++p) inPtr[p] = in[p].data() + done;
      for (int p = 0; p < kOut; ++p) outPtr[p] = out[p].data() + done;
      if (accumulate)
        processor->ProcessAdding(inPtr, outPtr, n);
      else
        processor->Process(inPtr, outPtr, n);
      done += n;
      if (n == 0) break;
    }
    noiseState = Probe::NoiseState<L>();
    return out;
  }

  // The same signal on every main pin, and `sideChain` on the side-chain pins.
  Channels Run(const std::vector<float>& main, const std::vector<float>& sideChain, int block = 512) {
    return Run(Inputs(main, sideChain), block);
  }
  Channels Run(const std::vector<float>& main, int block = 512) { return Run(main, main, block); }

  static Channels Inputs(const std::vector<float>& main, const std::vector<float>& sideChain) {
    Channels in(kIn, main);
    if constexpr (E::kSideChain)
      for (int c = 0; c < E::kChannels; ++c) in[E::kChannels + c] = sideChain;
    return in;
  }

  // Processes `frames` of silence.
  void Idle(int frames, int block = 512) { Run(std::vector<float>(frames, 0.0f), block); }
  // A block of no frames: picks changes up, moves no ramp.
  void StartBlock() { processor->Process(nullptr, nullptr, 0); }
};

}  // namespace qvx::test
