// The scenarios of ramp_render.h. A program with the compressor at work on
// noise bursts over a low tone (side chain: a tone of its own), in blocks of
// uneven length, with parameter changes that start ramps, restart them in
// mid-ramp, let them land and start them again, and a stretch in which a new
// value arrives before every block, as from a host's automation lane.
#include "tests/engine/ramp_render.h"

#include <cmath>
#include <numbers>

#include "core/processor.h"
#include "tests/support/start_up.h"
#include "tests/support/test_signals.h"

#ifndef QVX_RAMP_RENDER
#define QVX_RAMP_RENDER RenderRamps
#define QVX_RAMP_NAMES
#endif

namespace {

using namespace qvx;

constexpr int kParamScenarios = kNumParams;

// Two values of parameter i to move between; switches between off and on.
float ValueOf(int i, int k) {
  if (IsSwitch(i)) return (k % 2) ? 1.0f : 0.0f;
  const float values[] = {0.15f, 0.85f, 0.55f, 0.3f};
  return values[k % 4];
}

// The parameters that move in a scenario after the ones of their own.
std::vector<int> Moving(int scenario) {
  if (scenario < kParamScenarios) return {scenario};
  switch (scenario) {
    case 20: {  // everything
      std::vector<int> all;
      for (int i = 0; i < kNumParams; ++i) all.push_back(i);
      return all;
    }
    case 21: return {param::Threshold, param::Ratio, param::Attack, param::Release, param::OutputGain};
    case 22: return {param::Threshold, param::Attack, param::SCLowCut, param::SCHiCut};
    default: return {param::Threshold, param::Release, param::InputGain, param::Mix};  // 23: across a rate change
  }
}

template <ChannelLayout L>
std::vector<float> Render(double rate, int scenario) {
  using E = Engine<L>;
  test::Program program = test::FactoryProgramValues(0);
  program[param::Threshold] = 0.55f;  // -18 dB
  program[param::Ratio] = 0.75f;
  program[param::SideChain] = 0.5f;
  program[param::SCLowCut] = 0.2f;
  program[param::SCHiCut] = 0.8f;
  program[param::Mix] = 0.9f;
  const auto processor = test::StartProcessor<L>(program, float(rate), true, 4242u);
  Processor<L>& p = *processor;
  const std::vector<int> moving = Moving(scenario);

  std::vector<float> result;
  test::WhiteNoise noise(99u + unsigned(scenario));
  const int lengths[] = {256, 512, 37, 300, 1, 700, 128};
  std::vector<float> in[E::kInputs], out[E::kOutputs];
  long long frame = 0;
  for (int block = 0; block < 80; ++block) {
    for (size_t m = 0; m < moving.size(); ++m) {
      const int i = moving[m];
      const int k = int(m) + block;
      if (block == 2 || block == 5 || block == 30) p.SetParameter(i, ValueOf(i, k));
      // A new value before every block, each a little further along.
      if (block >= 45 && block < 65 && !IsSwitch(i)) p.SetParameter(i, 0.35f + 0.02f * float((block + int(m)) % 9));
      if (block == 64 && IsSwitch(i)) p.SetParameter(i, ValueOf(i, 0));
    }
    // Power comes back on for the rest of the scenario.
    if (block == 40) p.SetParameter(param::Power, 1.0f);
    if (scenario == 23 && block == 55) p.SetSampleRate(float(rate * 2)), p.Resume(), rate *= 2;

    const int n = lengths[block % 7];
    for (int pin = 0; pin < E::kInputs; ++pin) {
      in[pin].resize(n);
      const bool side = pin >= E::kChannels;
      for (int j = 0; j < n; ++j) {
        const double t = double(frame + j) / rate;
        const double burst = std::fmod(t, 0.3) < 0.08 ? 0.7 : 0.03;
        const double tone = std::sin(2 * std::numbers::pi * (side ? 130.0 : 60.0 + 10 * pin) * t);
        in[pin][j] = float(0.2 * tone + noise.Next(side ? 0.3 : burst));
      }
    }
    const float* inPtr[E::kInputs];
    float* outPtr[E::kOutputs];
    for (int pin = 0; pin < E::kInputs; ++pin) inPtr[pin] = in[pin].data();
    for (int pin = 0; pin < E::kOutputs; ++pin) {
      out[pin].assign(n, 0.0f);
      outPtr[pin] = out[pin].data();
    }
    p.Process(inPtr, outPtr, n);
    for (int pin = 0; pin < E::kOutputs; ++pin) result.insert(result.end(), out[pin].begin(), out[pin].end());
    const MeterLevels m = p.Meters();
    result.insert(result.end(), {m.inL, m.inR, m.outL, m.outR, m.gain});
    frame += n;
  }
  return result;
}

}  // namespace

#ifdef QVX_RAMP_NAMES
const char* RampScenarioName(int scenario) {
  static const char* const kGroups[] = {"everything at once", "five at once", "Threshold, Attack and both cuts",
                                        "four across a rate change"};
  return scenario < kParamScenarios ? kParams[scenario].name : kGroups[scenario - kParamScenarios];
}
#endif

std::vector<float> QVX_RAMP_RENDER(int layout, double rate, int scenario) {
  return WithLayout(static_cast<ChannelLayout>(layout), [&]<ChannelLayout L>() { return Render<L>(rate, scenario); });
}
