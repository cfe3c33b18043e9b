// The scenario: a factory program on deterministic noise bursts with a
// side-chain signal of its own, blocks of uneven length through both process
// operations, parameter changes in mid-stream (Threshold, Attack, the cuts,
// switches), a rate change, and a few non-finite samples.
#include "tests/engine/render.h"

#include <limits>

#include "core/processor.h"
#include "tests/support/start_up.h"
#include "tests/support/test_signals.h"

#ifndef QVX_RENDER
// Unless the build names the entry point otherwise, this copy of the scenario defines
// RenderOptimised.
#define QVX_RENDER RenderOptimised
#endif

namespace {

using namespace qvx;
using qvx::test::StartProcessor;
using qvx::test::WhiteNoise;

template <ChannelLayout L>
std::vector<float> Render(int program) {
  using E = Engine<L>;
  const auto processor = StartProcessor<L>(qvx::test::FactoryProgramValues(program), 44100.0f, true, 20240611u);
  Processor<L>& p = *processor;

  std::vector<float> result;
  // Seeding from the program number gives each program its own noise, the same on every run.
  WhiteNoise noise(1u + uint32_t(program));
  // Block k has blocks[k % 6] frames, so block 7 has 37 and block 9 has a single frame.
  const int blocks[] = {512, 37, 1024, 1, 700, 300};
  std::vector<float> in[E::kInputs], out[E::kOutputs];
  for (int block = 0; block < 60; ++block) {
    switch (block) {
      case 8: p.SetParameter(param::Threshold, 0.4f); break;
      case 12: p.SetParameter(param::Attack, 0.7f), p.SetParameter(param::SCLowCut, 0.5f); break;
      case 20: p.SetParameter(param::SCHiCut, 0.3f), p.SetParameter(param::Ratio, 0.9f); break;
      case 26:
        p.SetParameter(param::Opto, 1.0f), p.SetParameter(param::Smooth, 1.0f), p.SetParameter(param::PhaseInv, 1.0f);
        break;
      case 32:
        p.SetParameter(param::Release, 0.1f), p.SetParameter(param::Balance, 0.2f);
        p.SetParameter(param::SideChain, 1.0f);
        break;
      // SetSampleRate followed by Resume, in the order a host uses when it changes rate.
      case 38: p.SetSampleRate(48000.0f), p.Resume(); break;
      case 44: p.SetParameter(param::Power, 0.0f); break;
      case 50: p.SetParameter(param::Power, 1.0f), p.SetParameter(param::SCListen, 0.6f); break;
      default: break;
    }
    const int n = blocks[block % 6];
    // The main level alternates every four blocks: blocks 0 to 3 at 0.05, blocks 4 to 7 at 0.9,
    // and so on.
    const double amp = (block / 4) % 2 ? 0.9 : 0.05;
    for (int pin = 0; pin < E::kInputs; ++pin) {
      in[pin].resize(n);
      // Side-chain pins get 0.7 - amp / 2, which is 0.675 while the main signal is quiet and 0.45
      // while it is loud.
      for (auto& v : in[pin]) v = noise.Next(pin < E::kChannels ? amp : 0.7 - amp / 2);
    }
    // Block 30 has 512 frames, so the NaN lands on sample 256 of the first input pin.
    if (block == 30) in[0][n / 2] = std::numeric_limits<float>::quiet_NaN();
    const float* inPtr[E::kInputs];
    float* outPtr[E::kOutputs];
    for (int pin = 0; pin < E::kInputs; ++pin) inPtr[pin] = in[pin].data();
    for (int pin = 0; pin < E::kOutputs; ++pin) {
      // Every third block starts its outputs at 0.125 and goes through ProcessAdding, so the
      // output carries that offset plus the result.
      out[pin].assign(n, block % 3 == 0 ? 0.125f : 0.0f);
      outPtr[pin] = out[pin].data();
    }
    if (block % 3 == 0)
      p.ProcessAdding(inPtr, outPtr, n);
    else
      p.Process(inPtr, outPtr, n);
    // The result holds, per block, each output pin's samples in turn, followed by the five meters.
    for (int pin = 0; pin < E::kOutputs; ++pin) result.insert(result.end(), out[pin].begin(), out[pin].end());
    const MeterLevels m = p.Meters();
    result.insert(result.end(), {m.inL, m.inR, m.outL, m.outR, m.gain});
  }
  return result;
}

}  // namespace

std::vector<float> QVX_RENDER(int layout, int program) {
  return WithLayout(static_cast<ChannelLayout>(layout), [&]<ChannelLayout L>() { return Render<L>(program); });
}
