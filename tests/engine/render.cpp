// The scenario: a factory program on deterministic noise bursts with a
// side-chain signal of its own, blocks of uneven length through both process
// operations, parameter changes in mid-stream (Threshold, Attack, the cuts,
// switches), a rate change, and a few non-finite samples.
#include "tests/engine/render.h"

#include <limits>

#include "plugin/config.h"
#include "plugin/engine/engine.h"

#ifndef QVX_RENDER
#define QVX_RENDER RenderOptimised
#endif

namespace {

using namespace qvx;

float NextInput(uint32_t& seed, double amp) {
  seed = seed * 1103515245u + 12345u;
  return float(amp * ((seed >> 8) * (2.0 / 16777216.0) - 1.0));
}

template <ChannelLayout L>
std::vector<float> Render(int program) {
  using E = Engine<L>;
  ParamExchange params;
  E engine(params);
  E::SeedNoise(20240611u);
  engine.suspend();
  for (int i = 0; i < kNumParams; ++i) params.Store(i, ProgramValues[program][i]);
  engine.setSampleRate(44100.0f);
  engine.resume();

  std::vector<float> result;
  uint32_t seed = 1u + uint32_t(program);
  const int blocks[] = {512, 37, 1024, 1, 700, 300};
  std::vector<float> in[E::kInputs], out[E::kOutputs];
  for (int block = 0; block < 60; ++block) {
    switch (block) {
      case 8: params.Store(parThreshold, 0.4f); break;
      case 12: params.Store(parAttack, 0.7f), params.Store(parSCLowCut, 0.5f); break;
      case 20: params.Store(parSCHiCut, 0.3f), params.Store(parRatio, 0.9f); break;
      case 26: params.Store(parOpto, 1.0f), params.Store(parSmooth, 1.0f), params.Store(parPhaseInv, 1.0f); break;
      case 32: params.Store(parRelease, 0.1f), params.Store(parBalance, 0.2f), params.Store(parSideChain, 1.0f); break;
      case 38: engine.setSampleRate(48000.0f), engine.resume(); break;
      case 44: params.Store(parPower, 0.0f); break;
      case 50: params.Store(parPower, 1.0f), params.Store(parSCListen, 0.6f); break;
      default: break;
    }
    const int n = blocks[block % 6];
    const double amp = (block / 4) % 2 ? 0.9 : 0.05;
    for (int p = 0; p < E::kInputs; ++p) {
      in[p].resize(n);
      for (auto& v : in[p]) v = NextInput(seed, p < E::kChannels ? amp : 0.7 - amp / 2);
    }
    if (block == 30) in[0][n / 2] = std::numeric_limits<float>::quiet_NaN();
    float* inPtr[E::kInputs];
    float* outPtr[E::kOutputs];
    for (int p = 0; p < E::kInputs; ++p) inPtr[p] = in[p].data();
    for (int p = 0; p < E::kOutputs; ++p) {
      out[p].assign(n, block % 3 == 0 ? 0.125f : 0.0f);
      outPtr[p] = out[p].data();
    }
    if (block % 3 == 0)
      engine.process(inPtr, outPtr, n);
    else
      engine.processReplacing(inPtr, outPtr, n);
    for (int p = 0; p < E::kOutputs; ++p) result.insert(result.end(), out[p].begin(), out[p].end());
    const MeterLevels m = engine.Meters();
    result.insert(result.end(), {m.inL, m.inR, m.outL, m.outR, m.gain});
  }
  return result;
}

}  // namespace

std::vector<float> QVX_RENDER(int layout, int program) {
  switch (static_cast<ChannelLayout>(layout)) {
    case ChannelLayout::Stereo: return Render<ChannelLayout::Stereo>(program);
    case ChannelLayout::StereoSideChain: return Render<ChannelLayout::StereoSideChain>(program);
    case ChannelLayout::MonoSideChain: return Render<ChannelLayout::MonoSideChain>(program);
  }
  return {};
}
