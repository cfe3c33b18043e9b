// A small harness around the engine: the plug-in's start-up sequence, the
// parameter units, test signals and block-wise processing.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "plugin/config.h"
#include "plugin/engine/engine.h"

namespace qvx::test {

using Program = std::array<float, kNumParams>;
using Channels = std::vector<std::vector<float>>;  // one vector per pin

// Everything at unity and off: no input filter, ratio 1:1, no envelopes'
// switches, side chain off, listen off, mix fully compressed.
inline Program Neutral() {
  Program p{};
  p[parPower] = 1;
  p[parInputGain] = 0.5f;
  p[parBalance] = 0.5f;
  p[parThreshold] = 1;
  p[parRatio] = 0;
  p[parAttack] = 0.2f;
  p[parRelease] = 0.5f;
  p[parSCLowCut] = 0;
  p[parSCHiCut] = 1;
  p[parOutputGain] = 0.5f;
  p[parMix] = 1;
  return p;
}

inline Program FactoryProgram(int index) {
  Program p{};
  for (int i = 0; i < kNumParams; ++i) p[i] = ProgramValues[index][i];
  return p;
}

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

// Deterministic white noise in [-amp, amp).
inline std::vector<float> Noise(uint32_t seed, double amp, int frames) {
  std::vector<float> s(frames);
  for (auto& v : s) {
    seed = seed * 1103515245u + 12345u;
    v = float(amp * ((seed >> 8) * (2.0 / 16777216.0) - 1.0));
  }
  return s;
}

inline float Peak(const std::vector<float>& s, size_t from, size_t to) {
  float m = 0;
  for (size_t j = from; j < to; ++j) m = std::fmax(m, std::fabs(s[j]));
  return m;
}

template <ChannelLayout L>
struct Rig {
  using E = Engine<L>;
  static constexpr int kIn = E::kInputs;
  static constexpr int kOut = E::kOutputs;

  ParamExchange params;
  std::unique_ptr<E> engine = std::make_unique<E>(params);
  // The noise generator is shared by all instances; each rig keeps a
  // sequence of its own so that rigs compared with each other see the same.
  uint32_t noiseState;

  // The plug-in's construction, then the host's setSampleRate and resume.
  explicit Rig(const Program& program = Neutral(), float rate = 44100.0f, bool resume = true, uint32_t noiseSeed = 7)
      : noiseState(noiseSeed) {
    engine->suspend();
    for (int i = 0; i < kNumParams; ++i) params.Store(i, program[i]);
    engine->setSampleRate(44100.0f);
    if (rate != 44100.0f) engine->setSampleRate(rate);
    if (resume) engine->resume();
  }

  void Set(int index, float value) { params.Store(index, value); }

  // Runs `in` (kIn pins) through the engine in blocks; with accumulate, the
  // outputs start from `start` and process() adds into them.
  Channels Run(const Channels& in, int block = 512, bool accumulate = false, float start = 0.0f) {
    const int frames = int(in[0].size());
    Channels out(kOut, std::vector<float>(frames, start));
    E::SeedNoise(noiseState);
    for (int done = 0; done < frames || (frames == 0 && done == 0);) {
      const int n = std::min(block, frames - done);
      float* inPtr[kIn];
      float* outPtr[kOut];
      for (int p = 0; p < kIn; ++p) inPtr[p] = const_cast<float*>(in[p].data()) + done;
      for (int p = 0; p < kOut; ++p) outPtr[p] = out[p].data() + done;
      if (accumulate)
        engine->process(inPtr, outPtr, n);
      else
        engine->processReplacing(inPtr, outPtr, n);
      done += n;
      if (n == 0) break;
    }
    noiseState = E::NoiseState();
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
};

}  // namespace qvx::test
