// A built plug-in driven as a host drives it, with its audio buffers, a test
// signal, and the largest output peak that a set of parameter values allows.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/programs.h"
#include "tests/vst2/plugin_fixture.h"

namespace qvx::test {

// Deterministic programme material: a low tone, a square wave and a burst
// pattern, different per channel, peak `level`.
inline float TestSignal(std::int64_t n, int channel, double level = 0.9) {
  const double t = double(n) / 44100.0;
  const double tone = std::sin(2 * 3.14159265358979 * (110.0 + 37.0 * channel) * t);
  const double square = (n / (97 + 13 * channel)) % 2 ? 0.5 : -0.5;
  const double envelope = (n / 22050) % 3 == 0 ? 1.0 : 0.2;
  return float(level * envelope * (0.5 * tone + square) / 1.0);
}

// Worst case over a set of parameter states (normalized values): what the
// output peak can reach for inputs of peak `inPeak`. Input gain, balance (x2),
// the input high-pass (x2 at most), the curve's make-up (< 2/threshold), output
// gain; the listen path carries the filtered detector (x4 at most).
inline double PeakBound(std::initializer_list<const float*> states, double inPeak) {
  using namespace qvx;
  double gain = 0, threshold = 1, out = 0, autoGain = 0, filter = 1;
  bool powerOff = false;
  for (const float* v : states) {
    gain = std::max(gain, double(MapInternal(param::InputGain, v[param::InputGain])));
    threshold = std::min(threshold, double(MapInternal(param::Threshold, v[param::Threshold])));
    out = std::max(out, double(MapInternal(param::OutputGain, v[param::OutputGain])));
    autoGain = std::max(autoGain, double(MapInternal(param::AutoGain, v[param::AutoGain])));
    if (MapInternal(param::InputFilter, v[param::InputFilter]) > 0) filter = 2;
    powerOff = powerOff || MapInternal(param::Power, v[param::Power]) == 0;
  }
  const double main = inPeak * gain * 2 * filter;
  const double makeUp = 1 + (2 / threshold - 1) * autoGain;
  const double processed = main * makeUp * out;
  const double listen = 4 * std::max(inPeak, main);
  double bound = std::max(processed, listen);
  if (powerOff) bound = std::max(bound, inPeak);
  return bound * 1.001 + 1e-6;
}

// One instance and its buffers.
class Rig {
 public:
  explicit Rig(const Build& build, int maxFrames = 4096, qvxhost::HostState host = {})
      : build_(build), plugin_(Instantiate(build.name, qvxhost::PluginLibrary::Entry::VSTPluginMain, host)) {
    plugin_->Host().recordOpcodes = false;
    in_.assign(build.inputs, std::vector<float>(std::max(maxFrames, 1)));
    out_.assign(build.outputs, std::vector<float>(std::max(maxFrames, 1)));
    for (int c = 0; c < build.inputs; ++c) inPtr_[c] = in_[c].data();
    for (int c = 0; c < build.outputs; ++c) outPtr_[c] = out_[c].data();
  }

  qvxhost::PluginInstance& Plugin() { return *plugin_; }
  const Build& BuildInfo() const { return build_; }
  int MaxFrames() const { return int(in_[0].size()); }
  std::vector<float>& In(int c) { return in_[c]; }
  std::vector<float>& Out(int c) { return out_[c]; }

  void Start(float rate, int blockSize) {
    plugin_->Open();
    plugin_->SetSampleRate(rate);
    plugin_->SetBlockSize(blockSize);
    plugin_->Resume();
  }

  // Fills the inputs with the test signal from frame position `at`.
  void FillSignal(std::int64_t at, int frames, double level = 0.9) {
    for (int c = 0; c < build_.inputs; ++c)
      for (int j = 0; j < frames; ++j) in_[c][j] = TestSignal(at + j, c, level);
  }
  void FillConstant(float value, int frames) {
    for (auto& channel : in_) std::fill(channel.begin(), channel.begin() + frames, value);
  }

  // One processing call; the accumulating form starts from silent outputs.
  void Run(int frames, bool replacing = true) {
    if (!replacing)
      for (auto& channel : out_) std::fill(channel.begin(), channel.begin() + std::max(frames, 0), 0.0f);
    if (replacing)
      plugin_->ProcessReplacing(inPtr_, outPtr_, frames);
    else
      plugin_->Process(inPtr_, outPtr_, frames);
  }

  // Largest |output| of the last call, or infinity if any sample is not finite.
  double OutputPeak(int frames) const {
    double peak = 0;
    for (const auto& channel : out_)
      for (int j = 0; j < frames; ++j) {
        if (!std::isfinite(channel[j])) return INFINITY;
        peak = std::max(peak, double(std::fabs(channel[j])));
      }
    return peak;
  }

  // The parameter values as the host reads them back.
  std::vector<float> Values() const {
    std::vector<float> v(qvx::kNumParams);
    for (int i = 0; i < qvx::kNumParams; ++i) v[i] = plugin_->GetParameter(i);
    return v;
  }

 private:
  Build build_;
  std::unique_ptr<qvxhost::PluginInstance> plugin_;
  std::vector<std::vector<float>> in_, out_;
  float* inPtr_[4] = {};
  float* outPtr_[2] = {};
};

}  // namespace qvx::test
