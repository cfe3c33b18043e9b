// Engine throughput in blocks of 256 frames at 44.1 kHz, on a stereo signal
// of about -12 dBFS RMS (a bass line, a chord and noise hits), for the three
// layouts:
// - Steady: no parameter moves, the curve is read from its table.
// - Ramping: Attack, Release, both side-chain cuts and Threshold set anew in
//   every block, so that every frame recomputes the exponentials, both biquad
//   designs and the curve.
// - ReleaseAutomated, ThresholdRamping: one parameter set anew in every block.
// - AutomatedThreshold, AutomatedAttackRelease, AutomatedFive (Threshold,
//   Ratio, Attack, Release and Output Gain): what a host's automation lane
//   sends, a new value before every block, each on a slow sine close to the
//   program's value (see Lane), beside the Steady case of the same program;
//   the lanes start once the program has landed and its curve table is
//   built.
// Programs: "Full Reset" (Input Filter, PDE, Smooth and Auto Gain on), and
// the same with every switch off; "Mix Down" for the single-parameter loads.
//
// Timing: the usual Google Benchmark run (ns_per_frame, x_realtime).
// Instructions: `qvx_engine_bench --instructions CASE [FRAMES]` runs one case
// for exactly FRAMES frames (after a warm-up) inside MeasuredBlocks, for
//   valgrind --tool=callgrind --toggle-collect='*MeasuredBlocks*' ...
// bench/count_instructions.sh does that for every case and divides by the
// frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/processor.h"
#include "tests/support/start_up.h"
#include "tests/support/test_signals.h"

namespace {

using qvx::ChannelLayout;

constexpr int kBlock = 256;
constexpr double kRate = 44100.0;
constexpr int kSignalFrames = 2 * 44100;  // looped

enum class Program { FullReset, AllOff, MixDown };
enum class Load {
  Steady,
  Ramping,
  ReleaseAutomated,
  ThresholdRamping,
  AutomatedThreshold,
  AutomatedAttackRelease,
  AutomatedFive
};

struct Case {
  const char* name;
  ChannelLayout layout;
  Program program;
  Load load;
};

constexpr Case kCases[] = {
    {"SC/AllOff/Steady", ChannelLayout::StereoSideChain, Program::AllOff, Load::Steady},
    {"SC/FullReset/Steady", ChannelLayout::StereoSideChain, Program::FullReset, Load::Steady},
    {"SC/AllOff/Ramping", ChannelLayout::StereoSideChain, Program::AllOff, Load::Ramping},
    {"SC/FullReset/Ramping", ChannelLayout::StereoSideChain, Program::FullReset, Load::Ramping},
    {"SC/FullReset/AutomatedThreshold", ChannelLayout::StereoSideChain, Program::FullReset, Load::AutomatedThreshold},
    {"SC/FullReset/AutomatedAttackRelease", ChannelLayout::StereoSideChain, Program::FullReset,
     Load::AutomatedAttackRelease},
    {"SC/FullReset/AutomatedFive", ChannelLayout::StereoSideChain, Program::FullReset, Load::AutomatedFive},
    {"SC/AllOff/AutomatedThreshold", ChannelLayout::StereoSideChain, Program::AllOff, Load::AutomatedThreshold},
    {"SC/AllOff/AutomatedAttackRelease", ChannelLayout::StereoSideChain, Program::AllOff, Load::AutomatedAttackRelease},
    {"SC/AllOff/AutomatedFive", ChannelLayout::StereoSideChain, Program::AllOff, Load::AutomatedFive},
    {"SCM/AllOff/Steady", ChannelLayout::MonoSideChain, Program::AllOff, Load::Steady},
    {"SCM/FullReset/Steady", ChannelLayout::MonoSideChain, Program::FullReset, Load::Steady},
    {"SCM/AllOff/Ramping", ChannelLayout::MonoSideChain, Program::AllOff, Load::Ramping},
    {"Stereo/AllOff/Steady", ChannelLayout::Stereo, Program::AllOff, Load::Steady},
    {"Stereo/FullReset/Steady", ChannelLayout::Stereo, Program::FullReset, Load::Steady},
    {"SC/MixDown/Steady", ChannelLayout::StereoSideChain, Program::MixDown, Load::Steady},
    {"SC/MixDown/ReleaseAutomated", ChannelLayout::StereoSideChain, Program::MixDown, Load::ReleaseAutomated},
    {"SC/MixDown/ThresholdRamping", ChannelLayout::StereoSideChain, Program::MixDown, Load::ThresholdRamping},
};

qvx::test::Program ProgramValues(Program program) {
  qvx::test::Program p = qvx::test::FactoryProgramValues(program == Program::MixDown ? 12 : 0);
  if (program == Program::AllOff)
    for (int i : {qvx::param::InputFilter, qvx::param::PDE, qvx::param::Smooth, qvx::param::Opto, qvx::param::AutoGain})
      p[i] = 0;
  return p;
}

std::vector<int> AutomatedParameters(Load load) {
  switch (load) {
    case Load::AutomatedThreshold: return {qvx::param::Threshold};
    case Load::AutomatedAttackRelease: return {qvx::param::Attack, qvx::param::Release};
    case Load::AutomatedFive:
      return {qvx::param::Threshold, qvx::param::Ratio, qvx::param::Attack, qvx::param::Release,
              qvx::param::OutputGain};
    default: return {};
  }
}

// An automation lane, as qvxhost bench --automate sends it: a sine of
// +-kSwing in the normalized value around the program's value (moved
// inwards where that lies closer than kSwing to 0 or 1), kCycleBlocks
// blocks a cycle, worked out beforehand. Sampled a quarter block away from
// its peaks and troughs, it never gives two blocks in a row the same value.
// Around Full Reset's values: Threshold -4 to 0 dB, Ratio up to 1.1:1,
// Attack 0.4 to 1 ms, Release 150 to 330 ms, Output Gain -4 to +4 dB.
constexpr float kSwing = 0.05f;
constexpr int kCycleBlocks = 256;

struct Lane {
  int index;
  std::array<float, kCycleBlocks> values;
};

Lane MakeLane(int index, float value) {
  Lane lane{index, {}};
  const double centre = std::clamp(value, kSwing, 1 - kSwing);
  for (int k = 0; k < kCycleBlocks; ++k)
    lane.values[k] = float(centre + kSwing * std::sin(2 * std::numbers::pi * (k + 0.25) / kCycleBlocks));
  return lane;
}

// Left and right: a bass line and a chord, each beat a noise hit that decays
// with 40 ms; about -12 dBFS RMS.
std::vector<float> Signal(int channel) {
  std::vector<float> s(kSignalFrames);
  qvx::test::WhiteNoise white(12345u + uint32_t(channel));
  for (int j = 0; j < kSignalFrames; ++j) {
    const double t = j / kRate;
    const double beat = std::fmod(t, 0.25);
    const double noise = white.Next();
    const double tone = 0.22 * std::sin(2 * std::numbers::pi * (channel ? 55.0 : 55.5) * t) +
                        0.08 * std::sin(2 * std::numbers::pi * 220.0 * t) +
                        0.08 * std::sin(2 * std::numbers::pi * (channel ? 277.2 : 329.6) * t);
    s[j] = float(tone + 0.5 * std::exp(-beat / 0.04) * noise);
  }
  return s;
}

// One engine with its parameters, signal and buffers.
template <ChannelLayout L>
struct Fixture {
  using E = qvx::Engine<L>;
  std::unique_ptr<qvx::Processor<L>> processor;
  Load load;
  std::vector<float> signal[2] = {Signal(0), Signal(1)};
  std::vector<float> out[E::kOutputs];
  std::vector<Lane> lanes;
  int64_t block = 0;
  int position = 0;
  int step = 0;  // the place in the lanes' cycle

  Fixture(Program program, Load load)
      : processor(qvx::test::StartProcessor<L>(ProgramValues(program), float(kRate), true, 1)), load(load) {
    for (auto& o : out) o.resize(kBlock);
    for (int i : AutomatedParameters(load)) lanes.push_back(MakeLane(i, ProgramValues(program)[i]));
    // Land the program, build the table, let the envelopes settle. The
    // automation lanes start after that, as a host's lanes start moving a
    // plug-in that has been set up: with Threshold and Ratio still, the
    // curve stays in its table.
    const bool lane = load == Load::AutomatedThreshold || load == Load::AutomatedAttackRelease ||
                      load == Load::AutomatedFive;
    for (int k = 0; k < 40; ++k) Process(!lane);
    for (int k = 0; k < 40; ++k) Process();
  }

  void Process(bool moving = true) {
    const float wobble = 0.25f + 0.25f * float(block & 1);
    switch (moving ? load : Load::Steady) {
      case Load::Steady: break;
      case Load::Ramping:
        for (int i : {qvx::param::Attack, qvx::param::Release, qvx::param::SCLowCut, qvx::param::Threshold})
          processor->SetParameter(i, wobble);
        processor->SetParameter(qvx::param::SCHiCut, 0.5f + wobble);
        break;
      case Load::ReleaseAutomated: processor->SetParameter(qvx::param::Release, wobble); break;
      case Load::ThresholdRamping: processor->SetParameter(qvx::param::Threshold, wobble); break;
      case Load::AutomatedThreshold:
      case Load::AutomatedAttackRelease:
      case Load::AutomatedFive:
        for (const Lane& lane : lanes) processor->SetParameter(lane.index, lane.values[step]);
        step = step + 1 == kCycleBlocks ? 0 : step + 1;
        break;
    }
    const float* in[E::kInputs];
    for (int p = 0; p < E::kInputs; ++p) in[p] = signal[p % E::kChannels].data() + position;
    float* outPtr[E::kOutputs];
    for (int p = 0; p < E::kOutputs; ++p) outPtr[p] = out[p].data();
    processor->Process(in, outPtr, kBlock);
    position += kBlock;
    if (position + kBlock > kSignalFrames) position = 0;
    ++block;
  }
};

template <ChannelLayout L>
void RunBenchmark(benchmark::State& state, Program program, Load load) {
  Fixture<L> f(program, load);
  for (auto _ : state) {
    f.Process();
    benchmark::DoNotOptimize(f.out[0].data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["ns_per_frame"] =
      benchmark::Counter(double(kBlock), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["x_realtime"] =
      benchmark::Counter(double(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void RunCase(benchmark::State& state, const Case& c) {
  switch (c.layout) {
    case ChannelLayout::Stereo: RunBenchmark<ChannelLayout::Stereo>(state, c.program, c.load); break;
    case ChannelLayout::StereoSideChain: RunBenchmark<ChannelLayout::StereoSideChain>(state, c.program, c.load); break;
    case ChannelLayout::MonoSideChain: RunBenchmark<ChannelLayout::MonoSideChain>(state, c.program, c.load); break;
  }
}

// The blocks that callgrind counts; kept out of line so that it can be named.
template <ChannelLayout L>
__attribute__((noinline)) void MeasuredBlocks(Fixture<L>& f, int blocks) {
  for (int k = 0; k < blocks; ++k) f.Process();
}

template <ChannelLayout L>
void CountCase(const Case& c, int frames) {
  Fixture<L> f(c.program, c.load);
  MeasuredBlocks(f, frames / kBlock);
  std::printf("%s: %d frames\n", c.name, frames / kBlock * kBlock);
}

int CountInstructions(const char* name, int frames) {
  for (const Case& c : kCases) {
    if (std::strcmp(c.name, name) != 0) continue;
    switch (c.layout) {
      case ChannelLayout::Stereo: CountCase<ChannelLayout::Stereo>(c, frames); break;
      case ChannelLayout::StereoSideChain: CountCase<ChannelLayout::StereoSideChain>(c, frames); break;
      case ChannelLayout::MonoSideChain: CountCase<ChannelLayout::MonoSideChain>(c, frames); break;
    }
    return 0;
  }
  std::fprintf(stderr, "no case %s; the cases are:\n", name);
  for (const Case& c : kCases) std::fprintf(stderr, "  %s\n", c.name);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--instructions") == 0) {
    if (argc < 3) return CountInstructions("", 0);
    return CountInstructions(argv[2], argc >= 4 ? std::atoi(argv[3]) : 256 * kBlock);
  }
  if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Case& c : kCases) std::printf("%s\n", c.name);
    return 0;
  }
  for (const Case& c : kCases)
    benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& state) { RunCase(state, c); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
