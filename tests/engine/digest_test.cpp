// The engine's output on fixed material, held against digests recorded from
// the straightforward frame-by-frame engine. Any change to the engine that
// moves a single output bit or meter value changes a digest; a deliberate
// change of behaviour must record new digests and say why.
//
// Each run covers a program, a test signal and a scenario, in all three
// layouts:
// - Steady: the program lands and then runs with no further change, so that
//   most blocks run without any ramp.
// - Automated: parameter changes in mid-stream (Threshold, Ratio, Attack,
//   Release and both cuts ramping at once, a change restarting a running
//   ramp, Release automated in every block, the switches, Power off and on,
//   listen, side chain), a few non-finite samples, and the accumulating
//   process on some blocks.
// - Rates: setSampleRate and resume in mid-stream (48 kHz, then 96 kHz), and
//   a suspend in between.
// Blocks come in uneven lengths, 1 frame to 1000 frames. The digest covers
// every output sample and the five meter levels after every block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/engine/engine_rig.h"

namespace qvx::test {
namespace {

// 64-bit FNV-1a over the bytes of the floats.
struct Digest {
  uint64_t value = 0xcbf29ce484222325ull;
  void Add(float v) {
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    for (unsigned char b : bytes) value = (value ^ b) * 0x100000001b3ull;
  }
};

enum class Signal { Noise, Sines, Bursts, Silence };
enum class Scenario { Steady, Automated, Rates };

// Every switch off: no input filter, PDE, Smooth, Opto or auto gain; the
// curve at -16 dB and 3:1.
Program AllOff() {
  Program p = FactoryProgram(0);
  p[param::InputFilter] = 0;
  p[param::PDE] = 0;
  p[param::Smooth] = 0;
  p[param::AutoGain] = 0;
  p[param::Threshold] = 0.6f;
  p[param::Ratio] = 0.67f;
  return p;
}

// The detector keyed from the side-chain input through both cuts, with Opto
// and Smooth on.
Program Keyed() {
  Program p = FactoryProgram(0);
  p[param::SideChain] = 1;
  p[param::Opto] = 1;
  p[param::SCLowCut] = 0.3f;
  p[param::SCHiCut] = 0.7f;
  p[param::Threshold] = 0.5f;
  p[param::Ratio] = 0.8f;
  return p;
}

// Programs by number: -1 is AllOff, -2 Keyed, the rest are factory programs.
Program ProgramNumber(int number) {
  return number == -1 ? AllOff() : number == -2 ? Keyed() : FactoryProgram(number);
}

// Sample j of pin p (pins from kChannels on are the side chain).
class Source {
 public:
  Source(Signal signal, int pin, bool sideChain)
      : signal_(signal), pin_(pin), sideChain_(sideChain), noise_(977u * uint32_t(pin + 1) + (sideChain ? 31u : 0u)) {}
  float Next(int64_t j, double rate) {
    const double t = double(j) / rate;
    switch (signal_) {
      case Signal::Noise: return White(sideChain_ ? 0.2 : 0.45);
      case Signal::Sines: {
        const double f = sideChain_ ? 97.0 : (pin_ == 0 ? 220.0 : 331.0);
        return float((sideChain_ ? 0.6 : 0.35) * std::sin(2.0 * std::numbers::pi * f * t));
      }
      case Signal::Bursts: {
        // 30 ms loud, 170 ms quiet, the side chain out of step.
        const double period = 0.2, phase = std::fmod(t + (sideChain_ ? 0.07 : 0.0), period);
        return White(phase < 0.03 ? 0.95 : 0.02);
      }
      case Signal::Silence: return 0.0f;
    }
    return 0.0f;
  }

 private:
  float White(double amp) { return noise_.Next(amp); }
  Signal signal_;
  int pin_;
  bool sideChain_;
  WhiteNoise noise_;
};

// Parameter changes and host calls before block `block` of a scenario.
template <ChannelLayout L>
void Events(Scenario scenario, int block, Processor<L>& processor, double& rate) {
  if (scenario == Scenario::Automated) {
    switch (block) {
      case 6: processor.SetParameter(param::Threshold, 0.45f), processor.SetParameter(param::Ratio, 0.8f); break;
      case 9: processor.SetParameter(param::Threshold, 0.8f); break;  // restarts the running ramp
      case 16:
        processor.SetParameter(param::Attack, 0.6f), processor.SetParameter(param::Release, 0.2f), processor.SetParameter(param::SCLowCut, 0.4f);
        processor.SetParameter(param::SCHiCut, 0.5f), processor.SetParameter(param::Threshold, 0.5f);
        break;
      case 30: processor.SetParameter(param::PDE, 1.0f), processor.SetParameter(param::Smooth, 0.0f), processor.SetParameter(param::Opto, 1.0f); break;
      case 36: processor.SetParameter(param::InputFilter, 0.0f), processor.SetParameter(param::AutoGain, 1.0f); break;
      case 42: processor.SetParameter(param::PhaseInv, 1.0f), processor.SetParameter(param::Balance, 0.3f), processor.SetParameter(param::Mix, 0.6f); break;
      case 48: processor.SetParameter(param::SideChain, 1.0f), processor.SetParameter(param::InputGain, 0.8f); break;
      case 54: processor.SetParameter(param::Power, 0.0f); break;
      case 60: processor.SetParameter(param::Power, 1.0f), processor.SetParameter(param::SCListen, 1.0f); break;
      case 64: processor.SetParameter(param::SCListen, 0.0f), processor.SetParameter(param::InputFilter, 1.0f); break;
      default: break;
    }
    // Release automated in every block for a while: ramps never end and the
    // curve (Ratio changes at 70) is evaluated directly all that time.
    if (block >= 68 && block < 80) processor.SetParameter(param::Release, 0.3f + 0.02f * float(block % 5));
    if (block == 70) processor.SetParameter(param::Ratio, 0.55f);
  } else if (scenario == Scenario::Rates) {
    if (block == 20) rate = 48000.0, processor.SetSampleRate(48000.0f), processor.Resume();
    if (block == 40) processor.Suspend(), processor.Resume();
    if (block == 50) rate = 96000.0, processor.SetSampleRate(96000.0f), processor.Suspend(), processor.Resume();
  }
}

template <ChannelLayout L>
uint64_t Render(int program, Signal signal, Scenario scenario) {
  using E = Engine<L>;
  const auto processor = StartProcessor<L>(ProgramNumber(program), 44100.0f, true, 0x1234567u);
  std::vector<Source> sources;
  for (int p = 0; p < E::kInputs; ++p) sources.emplace_back(signal, p % E::kChannels, p >= E::kChannels);
  const int lengths[] = {256, 512, 37, 1, 1000, 300, 128};
  const int blocks = scenario == Scenario::Steady ? 60 : 90;
  double rate = 44100.0;
  int64_t frame = 0;
  Digest digest;
  std::vector<float> in[E::kInputs], out[E::kOutputs];
  for (int block = 0; block < blocks; ++block) {
    Events<L>(scenario, block, *processor, rate);
    const int n = lengths[block % 7];
    for (int p = 0; p < E::kInputs; ++p) {
      in[p].resize(n);
      for (int j = 0; j < n; ++j) in[p][j] = sources[p].Next(frame + j, rate);
    }
    if (scenario == Scenario::Automated && block == 24) {
      in[0][n / 3] = std::numeric_limits<float>::quiet_NaN();
      in[E::kInputs - 1][n / 2] = -std::numeric_limits<float>::infinity();
    }
    const bool accumulate = scenario != Scenario::Steady && block % 4 == 3;
    float* inPtr[E::kInputs];
    float* outPtr[E::kOutputs];
    for (int p = 0; p < E::kInputs; ++p) inPtr[p] = in[p].data();
    for (int p = 0; p < E::kOutputs; ++p) {
      out[p].assign(n, accumulate ? 0.25f : 0.0f);
      outPtr[p] = out[p].data();
    }
    if (accumulate)
      processor->ProcessAdding(inPtr, outPtr, n);
    else
      processor->Process(inPtr, outPtr, n);
    for (int p = 0; p < E::kOutputs; ++p)
      for (float v : out[p]) digest.Add(v);
    const MeterLevels m = processor->Meters();
    for (float v : {m.inL, m.inR, m.outL, m.outR, m.gain}) digest.Add(v);
    frame += n;
  }
  return digest.value;
}

uint64_t RenderLayout(int layout, int program, Signal signal, Scenario scenario) {
  switch (layout) {
    case 0: return Render<ChannelLayout::Stereo>(program, signal, scenario);
    case 1: return Render<ChannelLayout::StereoSideChain>(program, signal, scenario);
    default: return Render<ChannelLayout::MonoSideChain>(program, signal, scenario);
  }
}

// The runs of one layout and program, in the order of the columns below.
struct Run {
  Signal signal;
  Scenario scenario;
  const char* name;
};
constexpr Run kRuns[] = {
    {Signal::Noise, Scenario::Steady, "steady noise"},
    {Signal::Sines, Scenario::Steady, "steady sines"},
    {Signal::Bursts, Scenario::Steady, "steady bursts"},
    {Signal::Silence, Scenario::Steady, "steady silence"},
    {Signal::Noise, Scenario::Automated, "automated noise"},
    {Signal::Bursts, Scenario::Automated, "automated bursts"},
    {Signal::Bursts, Scenario::Rates, "rate changes, bursts"},
};
constexpr int kNumRuns = sizeof kRuns / sizeof kRuns[0];

struct Recorded {
  int layout;  // 0 stereo, 1 stereo with side chain, 2 mono with side chain
  int program;  // -1 every switch off, -2 keyed from the side chain, otherwise a factory program
  uint64_t digests[kNumRuns];
};

// Recorded from the frame-by-frame engine.
constexpr Recorded kRecorded[] = {
    {0, -1, {0x64cde1c8d5045febull, 0x921039db64e09c11ull, 0xd38eedbfd065f610ull, 0x5eecf6e691c08549ull, 0xdf2fce5674967279ull, 0x83abde883d633b5aull, 0x67aeaed2c5626e45ull}},
    {0, -2, {0xdc6d9e0d8f8007d0ull, 0x774eed199bfe77e6ull, 0x0859b1fca583935bull, 0x8412f40f4c548001ull, 0xa7c337ebd34c6ed2ull, 0x7260a9578f96e901ull, 0x12ac75927c27309dull}},
    {0, 0, {0xd4455b8dc2f47aa6ull, 0x9838483d66523a1cull, 0xccbf1d625a1edc9bull, 0x964fd66be99077a9ull, 0x8a809300b4df42b2ull, 0x4b2c4fd18c3fb4e8ull, 0x10097c4d94200ee5ull}},
    {0, 1, {0xf8a8d5185af3f8ccull, 0xc28af9b85f46e8f0ull, 0xb39b9e4273930e89ull, 0x8108331c1acbe36dull, 0x9acf46880c4793abull, 0x6e16c85f1e218729ull, 0xe8cc45c4974a3972ull}},
    {0, 4, {0x5dc1e0b39788c572ull, 0x83da7aa983c07bf0ull, 0x23ad7b4dc664368dull, 0xfdddba1b814b1aadull, 0xee3884918248d80dull, 0x6a6752aa44ed08edull, 0xd692a020054576eeull}},
    {0, 16, {0x0ad22c5659498623ull, 0x9ea21a7539be5a92ull, 0x6455a533ce724278ull, 0x00da1b44edcd994dull, 0xc1c7de2bffd15a92ull, 0x0f6894f33ecd889eull, 0xdad78c54505d47ecull}},
    {1, -1, {0x64cde1c8d5045febull, 0x921039db64e09c11ull, 0xd38eedbfd065f610ull, 0x5eecf6e691c08549ull, 0xd5efbad972b1f234ull, 0x8d53b5915529b0e1ull, 0x67aeaed2c5626e45ull}},
    {1, -2, {0xa5533723efd7238dull, 0x87af4a0398804b7full, 0x997a869cbe721af5ull, 0x8412f40f4c548001ull, 0xce8f5e366ffd6d28ull, 0x2d0b30502f4b598eull, 0xe008d28b4f054555ull}},
    {1, 0, {0xd4455b8dc2f47aa6ull, 0x9838483d66523a1cull, 0xccbf1d625a1edc9bull, 0x964fd66be99077a9ull, 0x25d43dafbdcba0c0ull, 0xdb9f8bf2a61672a6ull, 0x10097c4d94200ee5ull}},
    {1, 1, {0xf8a8d5185af3f8ccull, 0xc28af9b85f46e8f0ull, 0xb39b9e4273930e89ull, 0x8108331c1acbe36dull, 0x7e3f9c07242b297aull, 0x8f61aa352530c7f0ull, 0xe8cc45c4974a3972ull}},
    {1, 4, {0x5dc1e0b39788c572ull, 0x83da7aa983c07bf0ull, 0x23ad7b4dc664368dull, 0xfdddba1b814b1aadull, 0x7fe68275e515e368ull, 0x2c6950ecada23ce6ull, 0xd692a020054576eeull}},
    {1, 16, {0x0ad22c5659498623ull, 0x9ea21a7539be5a92ull, 0x6455a533ce724278ull, 0x00da1b44edcd994dull, 0xd5d3d7ca15c935ecull, 0x5f6a3dbc877ada4full, 0xdad78c54505d47ecull}},
    {2, -1, {0xfb0ce209241f4b54ull, 0x74094557984f2e44ull, 0x8c07707ad1d54560ull, 0x1f978c1047441961ull, 0x3849fa8da6adb4d1ull, 0xf7ae2a3d2c3112b8ull, 0xc0d206d49ccab7b7ull}},
    {2, -2, {0x428cf297ed62fdacull, 0xe2b222d0b70ee58aull, 0xc14228c95479f6ceull, 0x99d1b3a5da4fddfaull, 0xdaf642f4c848ebfaull, 0x2e7f4f99bcb20fa3ull, 0x4daf56e76052c43full}},
    {2, 0, {0x95d2c240cf9b7a54ull, 0x5b175ff804e5a252ull, 0xb6457a6cb16a146full, 0xee35dcc6d55211d9ull, 0xfa85c576cab95433ull, 0x7805250ca45846ceull, 0x5f901d9896f13ffaull}},
    {2, 1, {0x0c156800ed6e28d9ull, 0xf1962965876698d7ull, 0x83f95e88528613f5ull, 0xe8589d70e891f3bbull, 0xf960d083f2692007ull, 0x4a0f6914b92f8c2dull, 0x96d795a4eba9a715ull}},
    {2, 4, {0x8f3535791f48f20bull, 0x878ed9be35534b39ull, 0x3f44d9a35830e397ull, 0x4c37f97a09090133ull, 0xd96cd10bca1e4b85ull, 0x23c31160e1f85760ull, 0x8615a2c80e6c71ccull}},
    {2, 16, {0x632d14f7a9aa2507ull, 0x6a4d1d936175dcccull, 0xf7f37c67b5fa4449ull, 0x2660e36c40492e22ull, 0x70b03672594ae8f4ull, 0x95d42ee8152ddd1aull, 0x28c96c41e503c4b6ull}},
};

TEST(OutputDigest, MatchesRecordedOutput) {
  for (const Recorded& r : kRecorded) {
    for (int k = 0; k < kNumRuns; ++k) {
      const uint64_t actual = RenderLayout(r.layout, r.program, kRuns[k].signal, kRuns[k].scenario);
      EXPECT_EQ(actual, r.digests[k]) << "layout " << r.layout << ", program " << r.program << ", "
                                      << kRuns[k].name << ": digest 0x" << std::hex << actual;
    }
  }
}

}  // namespace
}  // namespace qvx::test
