// The built QVX-1.clap loaded as a host loads it and driven through
// clap_entry, held against the core processor driven with the same values at
// the same frames: what the host's events carry lands where the VST 2 build
// lands, the state comes back whole or not at all, and a host's odd ways
// (events out of order or beyond the block, unknown ids, NaN, calls on the
// wrong thread, a missing side-chain buffer) get sound behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "core/parameter_text.h"
#include "core/processor.h"
#include "core/programs.h"
#include "tests/clap/clap_fixture.h"

namespace qvx::test {
namespace {

// The core's own noise differs from the module's copy: outputs compare
// within this (the noise is some 1e-8).
constexpr float kTolerance = 1e-6f;
constexpr int kBlock = 256;

// The core processor with the same signals, values set between pieces.
template <ChannelLayout L>
class Reference {
 public:
  explicit Reference(float rate = 48000) {
    processor_.SetSampleRate(rate);
    processor_.Resume();
  }
  void Set(int index, float v) { processor_.SetParameter(index, v); }
  // Frames [from, from + frames) into result, one output channel after another.
  void Run(int from, int frames, std::vector<std::vector<float>>& out) {
    constexpr LayoutTraits t = TraitsOf(L);
    constexpr int main = t.stereo ? 2 : 1;
    std::vector<std::vector<float>> in(t.numInputs, std::vector<float>(frames));
    for (int f = 0; f < frames; ++f)
      for (int c = 0; c < t.numInputs; ++c)
        in[c][f] = c < main ? MainSignal(from + f, c) : (keyed_ ? KeySignal(from + f) : 0.0f);
    out.assign(t.numOutputs, std::vector<float>(frames));
    const float* inputs[4] = {};
    float* outputs[2] = {};
    for (int c = 0; c < t.numInputs; ++c) inputs[c] = in[c].data();
    for (int c = 0; c < t.numOutputs; ++c) outputs[c] = out[c].data();
    processor_.Process(inputs, outputs, frames);
  }
  // One block cut at the given frames, with fn(frame) called at each cut.
  template <class Fn>
  std::vector<float> Block(int from, int frames, std::vector<int> cuts, Fn&& atCut) {
    constexpr LayoutTraits t = TraitsOf(L);
    std::vector<std::vector<float>> whole(t.numOutputs);
    cuts.push_back(frames);
    int done = 0;
    for (int cut : cuts) {
      if (cut > done) {
        std::vector<std::vector<float>> piece;
        Run(from + done, cut - done, piece);
        for (int c = 0; c < t.numOutputs; ++c) whole[c].insert(whole[c].end(), piece[c].begin(), piece[c].end());
        done = cut;
      }
      if (cut < frames) atCut(cut);
    }
    std::vector<float> result;
    for (auto& channel : whole) result.insert(result.end(), channel.begin(), channel.end());
    return result;
  }
  std::vector<float> Render(int from, int frames) {
    std::vector<float> result;
    for (int done = 0; done < frames; done += kBlock) {
      const std::vector<float> block = Block(from + done, kBlock, {}, [](int) {});
      result.insert(result.end(), block.begin(), block.end());
    }
    return result;
  }
  void WithoutSideChain() { keyed_ = false; }

 private:
  Processor<L> processor_;
  bool keyed_ = true;
};

std::vector<clap_event_param_value> ProgramEvents(int program, std::uint32_t time = 0) {
  std::vector<clap_event_param_value> events;
  for (int i = 0; i < kNumParams; ++i) events.push_back(ValueEvent(time, i, kFactoryPrograms[program].values[i]));
  return events;
}

// ---- The module and its descriptors ----

TEST(ClapModule, EntryFactoryAndDescriptors) {
  const clap_plugin_entry* entry = Entry();
  ASSERT_NE(entry, nullptr) << dlerror();
  EXPECT_TRUE(clap_version_is_compatible(entry->clap_version));
  EXPECT_EQ(entry->get_factory("clap.preset-discovery-factory/2"), nullptr);
  const clap_plugin_factory* factory = Factory();
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(factory->get_plugin_count(factory), 3u);
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 3), nullptr);

  struct Expected {
    const char* id;
    const char* name;
    const char* channels;
  };
  const Expected expected[] = {{"audio.tolvane.qvx-1", "QVX-1", "stereo"},
                               {"audio.tolvane.qvx-1-sc", "QVX-1 SC", "stereo"},
                               {"audio.tolvane.qvx-1-sc-mono", "QVX-1 SC Mono", "mono"}};
  for (std::uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].id);
    const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, i);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(d->clap_version));
    EXPECT_STREQ(d->id, expected[i].id);
    EXPECT_STREQ(d->name, expected[i].name);
    EXPECT_STREQ(d->vendor, "Tolvane Audio");
    EXPECT_STREQ(d->version, QVX_VERSION);
    std::vector<std::string> features;
    for (const char* const* f = d->features; *f; ++f) features.push_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "compressor", expected[i].channels}));
  }

  // No instance for an unknown id, nor for a host of another major version.
  TestHost host;
  EXPECT_EQ(factory->create_plugin(factory, host.Record(), "audio.tolvane.qvx-2"), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, host.Record(), nullptr), nullptr);
  clap_host old = *host.Record();
  old.clap_version = {0, 19, 0};
  EXPECT_EQ(factory->create_plugin(factory, &old, "audio.tolvane.qvx-1"), nullptr);
}

// Main ports as the VST 2 pins; the side chain a second input, not main.
TEST(ClapModule, AudioPorts) {
  struct Case {
    ChannelLayout layout;
    std::uint32_t inputs, channels;
    const char* type;
  };
  for (const Case& c :
       {Case{ChannelLayout::Stereo, 1, 2, "stereo"}, Case{ChannelLayout::StereoSideChain, 2, 2, "stereo"},
        Case{ChannelLayout::MonoSideChain, 2, 1, "mono"}}) {
    SCOPED_TRACE(ClapIdentityOf(c.layout).id);
    TestHost host;
    Instance plugin(c.layout, host);
    ASSERT_TRUE(plugin.Valid());
    const clap_plugin* p = plugin.Plugin();
    ASSERT_EQ(plugin.ports->count(p, true), c.inputs);
    ASSERT_EQ(plugin.ports->count(p, false), 1u);
    clap_audio_port_info info{};
    for (std::uint32_t i = 0; i < c.inputs; ++i) {
      ASSERT_TRUE(plugin.ports->get(p, i, true, &info));
      EXPECT_EQ(info.id, i);
      EXPECT_STREQ(info.name, i == 0 ? "Input" : "Side Chain");
      EXPECT_EQ(info.flags, i == 0 ? CLAP_AUDIO_PORT_IS_MAIN : 0u);
      EXPECT_EQ(info.channel_count, c.channels);
      EXPECT_STREQ(info.port_type, c.type);
      EXPECT_EQ(info.in_place_pair, CLAP_INVALID_ID);
    }
    ASSERT_TRUE(plugin.ports->get(p, 0, false, &info));
    EXPECT_STREQ(info.name, "Output");
    EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ(info.channel_count, c.channels);
    EXPECT_FALSE(plugin.ports->get(p, c.inputs, true, &info));
    EXPECT_FALSE(plugin.ports->get(p, 1, false, &info));
    EXPECT_FALSE(plugin.ports->get(p, 0, true, nullptr));
  }
}

// Ids are the parameter indexes; normalized values, switches stepped, the
// reserved one hidden, the group as the module, the values of "Full Reset"
// as defaults and at start; then the programs, one step each.
TEST(ClapModule, ParameterInfo) {
  TestHost host;
  Instance plugin(ChannelLayout::StereoSideChain, host);
  ASSERT_TRUE(plugin.Valid());
  const clap_plugin* p = plugin.Plugin();
  ASSERT_EQ(plugin.params->count(p), std::uint32_t(kNumParams + 1));
  for (int i = 0; i < kNumParams; ++i) {
    SCOPED_TRACE(kParams[i].name);
    clap_param_info info{};
    ASSERT_TRUE(plugin.params->get_info(p, i, &info));
    EXPECT_EQ(info.id, clap_id(i));
    EXPECT_STREQ(info.name, kParams[i].name);
    EXPECT_STREQ(info.module, kGroupNames[static_cast<int>(kParams[i].group)]);
    EXPECT_EQ(info.flags, i == param::Reserved
                              ? std::uint32_t{CLAP_PARAM_IS_HIDDEN}
                              : CLAP_PARAM_IS_AUTOMATABLE | (kParams[i].steps == 2 ? CLAP_PARAM_IS_STEPPED : 0u));
    EXPECT_EQ(info.min_value, 0.0);
    EXPECT_EQ(info.max_value, 1.0);
    EXPECT_EQ(info.default_value, kFactoryPrograms[0].values[i]);
    EXPECT_EQ(plugin.Value(i), kFactoryPrograms[0].values[i]);
  }
  clap_param_info info{};
  ASSERT_TRUE(plugin.params->get_info(p, kNumParams, &info));
  EXPECT_EQ(info.id, clap_id(kNumParams));
  EXPECT_STREQ(info.name, "Program");
  EXPECT_EQ(info.flags, CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM);
  EXPECT_EQ(info.min_value, 0.0);
  EXPECT_EQ(info.max_value, double(kNumPrograms - 1));
  EXPECT_EQ(info.default_value, 0.0);
  EXPECT_FALSE(plugin.params->get_info(p, kNumParams + 1, &info));
  double v = 0;
  EXPECT_FALSE(plugin.params->get_value(p, kNumParams + 1, &v));
}

// ---- Rendering against the core ----

template <class T>
class ClapRender : public ::testing::Test {};
TYPED_TEST_SUITE(ClapRender, Layouts);

// The values of several factory programs, sent as events at the first frame,
// with the side chain on for one of them.
TYPED_TEST(ClapRender, ProgramsAsEventsGiveTheProcessorsOutput) {
  constexpr ChannelLayout L = TypeParam::value;
  float largest = 0;
  for (int program : {0, 2, 3, 9, 16}) {
    SCOPED_TRACE(kFactoryPrograms[program].name);
    TestHost host;
    Instance clap(L, host);
    ASSERT_TRUE(clap.Valid());
    ASSERT_TRUE(clap.Activate());
    Reference<L> core;
    std::vector<clap_event_param_value> events = ProgramEvents(program);
    for (int i = 0; i < kNumParams; ++i) core.Set(i, kFactoryPrograms[program].values[i]);
    if (program == 3) {
      events.push_back(ValueEvent(0, param::SideChain, 1));
      core.Set(param::SideChain, 1);
    }
    std::vector<float> plugin;
    ASSERT_EQ(clap.Process(0, kBlock, events, plugin), CLAP_PROCESS_CONTINUE);
    const std::vector<float> rest = clap.Render(kBlock, 48 * kBlock);
    plugin.insert(plugin.end(), rest.begin(), rest.end());
    const std::vector<float> expected = core.Render(0, 49 * kBlock);
    const float difference = LargestDifference(plugin, expected);
    EXPECT_LE(difference, kTolerance);
    largest = std::fmax(largest, difference);
  }
  std::printf("[ figures  ] %s: largest difference from the core %.3g\n", ClapIdentityOf(L).id, largest);
}

// A Threshold change in the middle of a block takes effect at its frame: the
// same as the core with the block cut there, and not the same as the change
// at the block's start.
TYPED_TEST(ClapRender, ValueEventTakesEffectAtItsFrame) {
  constexpr ChannelLayout L = TypeParam::value;
  constexpr int kAt = 100;
  // "Mix It Hot" compresses the test signal; Threshold goes from -12 to -28 dB.
  const auto render = [](std::uint32_t at) {
    TestHost host;
    Instance clap(L, host);
    EXPECT_TRUE(clap.Activate());
    std::vector<float> out;
    clap.Process(0, kBlock, ProgramEvents(13), out);
    const std::vector<float> before = clap.Render(kBlock, 7 * kBlock);
    out.insert(out.end(), before.begin(), before.end());
    clap.Process(8 * kBlock, kBlock, {ValueEvent(at, param::Threshold, 0.3)}, out);
    const std::vector<float> after = clap.Render(9 * kBlock, 8 * kBlock);
    out.insert(out.end(), after.begin(), after.end());
    return out;
  };
  Reference<L> core;
  for (int i = 0; i < kNumParams; ++i) core.Set(i, kFactoryPrograms[13].values[i]);
  std::vector<float> expected = core.Render(0, 8 * kBlock);
  const std::vector<float> cut = core.Block(8 * kBlock, kBlock, {kAt}, [&](int) { core.Set(param::Threshold, 0.3f); });
  expected.insert(expected.end(), cut.begin(), cut.end());
  const std::vector<float> rest = core.Render(9 * kBlock, 8 * kBlock);
  expected.insert(expected.end(), rest.begin(), rest.end());

  const std::vector<float> atFrame = render(kAt);
  EXPECT_LE(LargestDifference(atFrame, expected), kTolerance);
  EXPECT_GT(LargestDifference(render(0), expected), 100 * kTolerance);
}

// The Program parameter: a new program's values take effect at the event's
// frame, as the core's program change there, and the host is told the 20
// values as the plug-in's own events at that frame; the program in force
// again changes nothing.
TYPED_TEST(ClapRender, ProgramEventSelectsAtItsFrame) {
  constexpr ChannelLayout L = TypeParam::value;
  constexpr int kAt = 100, kProgram = 13;  // "Mix It Hot"
  TestHost host;
  Instance clap(L, host);
  ASSERT_TRUE(clap.Activate());
  std::vector<float> got = clap.Render(0, 8 * kBlock);
  OutputEvents told;
  clap.Process(8 * kBlock, kBlock, {ValueEvent(kAt, kNumParams, kProgram + 0.2)}, got, &told);
  const std::vector<float> rest = clap.Render(9 * kBlock, 8 * kBlock);
  got.insert(got.end(), rest.begin(), rest.end());

  Reference<L> core;
  std::vector<float> expected = core.Render(0, 8 * kBlock);
  const std::vector<float> cut = core.Block(8 * kBlock, kBlock, {kAt}, [&](int) {
    for (int i = 0; i < kNumParams; ++i) core.Set(i, kFactoryPrograms[kProgram].values[i]);
  });
  expected.insert(expected.end(), cut.begin(), cut.end());
  const std::vector<float> coreRest = core.Render(9 * kBlock, 8 * kBlock);
  expected.insert(expected.end(), coreRest.begin(), coreRest.end());
  EXPECT_LE(LargestDifference(got, expected), kTolerance);

  ASSERT_EQ(told.events.size(), std::size_t(kNumParams)) << told.Summary();
  for (int i = 0; i < kNumParams; ++i) {
    clap_event_param_value e;
    std::memcpy(&e, told.events[i].data(), sizeof(e));
    EXPECT_EQ(e.header.time, std::uint32_t(kAt));
    EXPECT_EQ(e.param_id, clap_id(i));
    EXPECT_EQ(e.value, double(kFactoryPrograms[kProgram].values[i]));
  }
  EXPECT_EQ(clap.Value(kNumParams), double(kProgram));

  // An edit, then the same program again: the edit stays, nothing is told.
  OutputEvents again;
  clap.Flush({ValueEvent(0, param::Threshold, 0.25)});
  clap.Flush({ValueEvent(0, kNumParams, kProgram)}, &again);
  EXPECT_TRUE(again.events.empty()) << again.Summary();
  EXPECT_EQ(clap.Value(param::Threshold), 0.25);
}

// Events out of order take effect where the block has got to, events beyond
// the block at its end, in the order given; unknown ids, NaN, events of
// another space or kind, or shorter than a value event are ignored; values
// beyond 0..1 are brought into it.
TYPED_TEST(ClapRender, BadEventsDoNoHarm) {
  constexpr ChannelLayout L = TypeParam::value;
  TestHost host;
  Instance clap(L, host);
  ASSERT_TRUE(clap.Activate());
  std::vector<clap_event_param_value> events = {
      ValueEvent(120, param::Threshold, 0.4),  //
      ValueEvent(40, param::Ratio, 0.9),       // early: at 120
      ValueEvent(200, param::Attack, 0.1),     //
      ValueEvent(180, param::Release, 0.2),    // early: at 200
      ValueEvent(210, 99, 0.5),                // unknown id
      ValueEvent(220, param::OutputGain, NAN),
      ValueEvent(230, param::InputGain, 7.0),  // at 230, as 1
      ValueEvent(240, param::Balance, -2.0),   // at 240, as 0
      ValueEvent(250, param::SideChain, 1.0),  // at 250
      ValueEvent(250, param::SideChain, 0.0),  // then back, in the order given
      ValueEvent(250, param::Power, 1e30),     // as 1
      ValueEvent(5000, param::Mix, 0.6),       // beyond: at the end
  };
  clap_event_param_value otherSpace = ValueEvent(100, param::Mix, 0.1);
  otherSpace.header.space_id = 9;
  clap_event_param_value modulation = ValueEvent(100, param::Mix, 0.1);
  modulation.header.type = CLAP_EVENT_PARAM_MOD;
  clap_event_param_value cutShort = ValueEvent(100, param::Mix, 0.1);
  cutShort.header.size = sizeof(clap_event_header) + 4;
  events.insert(events.begin() + 1, {otherSpace, modulation, cutShort});

  std::vector<float> out;
  ASSERT_EQ(clap.Process(0, kBlock, events, out), CLAP_PROCESS_CONTINUE);
  const std::vector<float> rest = clap.Render(kBlock, 16 * kBlock);
  out.insert(out.end(), rest.begin(), rest.end());

  Reference<L> core;
  std::vector<float> expected = core.Block(0, kBlock, {120, 200, 230, 240, 250}, [&](int at) {
    switch (at) {
      case 120: core.Set(param::Threshold, 0.4f), core.Set(param::Ratio, 0.9f); break;
      case 200: core.Set(param::Attack, 0.1f), core.Set(param::Release, 0.2f); break;
      case 230: core.Set(param::InputGain, 1); break;
      case 240: core.Set(param::Balance, 0); break;
      case 250: core.Set(param::SideChain, 0), core.Set(param::Power, 1); break;
    }
  });
  core.Set(param::Mix, 0.6f);
  const std::vector<float> coreRest = core.Render(kBlock, 16 * kBlock);
  expected.insert(expected.end(), coreRest.begin(), coreRest.end());
  EXPECT_LE(LargestDifference(out, expected), kTolerance);
  for (float s : out) ASSERT_TRUE(std::isfinite(s));

  EXPECT_EQ(clap.Value(param::InputGain), 1.0);
  EXPECT_EQ(clap.Value(param::Balance), 0.0);
  EXPECT_EQ(clap.Value(param::OutputGain), kFactoryPrograms[0].values[param::OutputGain]);
  EXPECT_FLOAT_EQ(clap.Value(param::Mix), 0.6f);
}

// A host that leaves the side-chain buffer out: the side chain hears silence.
// Without the host's buffers the plug-in runs a block in pieces of 256 frames,
// which the core's render is cut into too.
TYPED_TEST(ClapRender, MissingSideChainIsSilence) {
  constexpr ChannelLayout L = TypeParam::value;
  if (!TraitsOf(L).hasSideChain) GTEST_SKIP() << "no side chain";
  TestHost host;
  Instance clap(L, host);
  ASSERT_TRUE(clap.Activate());
  std::vector<float> out;
  for (int b = 0; b < 16; ++b)
    clap.Process(b * 700, 700,
                 b == 0 ? std::vector{ValueEvent(0, param::SideChain, 1)} : std::vector<clap_event_param_value>{}, out,
                 nullptr, false);
  Reference<L> core;
  core.WithoutSideChain();
  core.Set(param::SideChain, 1);
  std::vector<float> expected;
  for (int b = 0; b < 16; ++b) {
    const std::vector<float> block = core.Block(b * 700, 700, {256, 512}, [](int) {});
    expected.insert(expected.end(), block.begin(), block.end());
  }
  EXPECT_LE(LargestDifference(out, expected), kTolerance);
}

// reset brings the states to rest and keeps the values: the render after it
// is a fresh instance's.
TYPED_TEST(ClapRender, ResetIsAFreshStart) {
  constexpr ChannelLayout L = TypeParam::value;
  TestHost host;
  Instance used(L, host), fresh(L, host);
  ASSERT_TRUE(used.Activate());
  ASSERT_TRUE(fresh.Activate());
  std::vector<float> ignored;
  used.Process(0, kBlock, ProgramEvents(13), ignored);
  used.Render(kBlock, 40 * kBlock);
  used.Plugin()->reset(used.Plugin());
  fresh.Process(0, 0, ProgramEvents(13), ignored);
  EXPECT_LE(LargestDifference(used.Render(0, 20 * kBlock), fresh.Render(0, 20 * kBlock)), kTolerance);
}

// ---- Life cycle, threads, tail ----

TEST(ClapLifeCycle, CallsOutOfTurnAreRefused) {
  TestHost host;
  Instance plugin(ChannelLayout::Stereo, host);
  ASSERT_TRUE(plugin.Valid());
  const clap_plugin* p = plugin.Plugin();
  std::vector<float> out;
  EXPECT_EQ(plugin.Process(0, kBlock, {}, out), CLAP_PROCESS_ERROR);  // not active
  EXPECT_FALSE(p->activate(p, NAN, 1, 512));
  EXPECT_FALSE(p->activate(p, 20, 1, 512));
  ASSERT_TRUE(p->activate(p, 44100, 1, 512));
  EXPECT_FALSE(p->activate(p, 48000, 1, 512));  // already active
  EXPECT_TRUE(p->start_processing(p));
  EXPECT_EQ(plugin.Process(0, 0, {ValueEvent(0, param::Ratio, 0.5)}, out), CLAP_PROCESS_CONTINUE);
  EXPECT_FLOAT_EQ(plugin.Value(param::Ratio), 0.5f);
  p->stop_processing(p);
  p->deactivate(p);
  EXPECT_EQ(plugin.Process(0, kBlock, {}, out), CLAP_PROCESS_ERROR);
}

// With the host's thread check, calls on the wrong thread are refused and
// change nothing.
TEST(ClapLifeCycle, WrongThreadIsRefused) {
  TestHost host;
  host.offerThreadCheck = true;
  Instance plugin(ChannelLayout::StereoSideChain, host);
  ASSERT_TRUE(plugin.Valid());
  const clap_plugin* p = plugin.Plugin();
  const std::vector<std::uint8_t> saved = plugin.Save();
  ASSERT_FALSE(saved.empty());

  host.onMainThread = false;
  EXPECT_FALSE(p->activate(p, 48000, 1, 512));
  EXPECT_TRUE(plugin.Save().empty());
  plugin.Flush({ValueEvent(0, param::Threshold, 0.25)});  // not processing: the main thread's call
  EXPECT_EQ(plugin.Value(param::Threshold), 1.0);
  host.onMainThread = true;
  ASSERT_TRUE(plugin.Activate());

  host.onAudioThread = false;
  std::vector<float> out;
  EXPECT_EQ(plugin.Process(0, kBlock, {ValueEvent(0, param::Threshold, 0.25)}, out), CLAP_PROCESS_ERROR);
  EXPECT_EQ(plugin.Value(param::Threshold), 1.0);
  plugin.Flush({ValueEvent(0, param::Threshold, 0.25)});  // processing: the audio thread's call
  EXPECT_EQ(plugin.Value(param::Threshold), 1.0);
  host.onAudioThread = true;
  EXPECT_EQ(plugin.Process(0, kBlock, {ValueEvent(0, param::Threshold, 0.25)}, out), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(plugin.Value(param::Threshold), 0.25);
}

// The tail is the release time at the rate in force; a change of Release in
// a block asks for the main thread, which tells the host.
TEST(ClapLifeCycle, TailFollowsTheRelease) {
  TestHost host;
  Instance plugin(ChannelLayout::Stereo, host);
  ASSERT_TRUE(plugin.Valid());
  ASSERT_TRUE(plugin.Activate(48000));
  const clap_plugin* p = plugin.Plugin();
  const auto frames = [](float v) { return std::uint32_t(std::ceil(MapDisplay(param::Release, v) * 0.001 * 48000)); };
  EXPECT_EQ(plugin.tail->get(p), frames(kFactoryPrograms[0].values[param::Release]));
  std::vector<float> out;
  plugin.Process(0, kBlock, {ValueEvent(10, param::Release, 1.0), ValueEvent(20, param::Release, 0.0)}, out);
  EXPECT_EQ(host.callbacks, 1);
  EXPECT_EQ(host.tailChanges, 0);
  p->on_main_thread(p);
  EXPECT_EQ(host.tailChanges, 1);
  p->on_main_thread(p);
  EXPECT_EQ(host.tailChanges, 1);
  EXPECT_EQ(plugin.tail->get(p), frames(0.0f));
  EXPECT_EQ(frames(0.0f), 240u);  // 5 ms
  const auto* latency = static_cast<const clap_plugin_latency*>(p->get_extension(p, CLAP_EXT_LATENCY));
  ASSERT_NE(latency, nullptr);
  EXPECT_EQ(latency->get(p), 0u);
}

// ---- Parameter texts ----

// Each parameter's text at a range of values is the core's display text, and
// reads back to a value that shows the same text; texts that name no value,
// unknown ids and missing buffers are refused.
TEST(ClapParams, TextsBothWays) {
  TestHost host;
  Instance plugin(ChannelLayout::MonoSideChain, host);
  ASSERT_TRUE(plugin.Valid());
  const clap_plugin* p = plugin.Plugin();
  for (int i = 0; i < kNumParams; ++i) {
    for (double v : {0.0, 0.013, 0.25, 0.5, 0.61, 0.999, 1.0}) {
      SCOPED_TRACE(std::string(kParams[i].name) + " at " + std::to_string(v));
      char text[64], core[kDisplayTextMax + 1];
      ASSERT_TRUE(plugin.params->value_to_text(p, i, v, text, sizeof(text)));
      FormatParameterDisplay(i, float(v), core);
      EXPECT_STREQ(text, core);
      double back = -1;
      ASSERT_TRUE(plugin.params->text_to_value(p, i, text, &back));
      EXPECT_EQ(float(back), *ParseParameterText(i, text));
      char again[64];
      ASSERT_TRUE(plugin.params->value_to_text(p, i, back, again, sizeof(again)));
      EXPECT_STREQ(again, text);
    }
  }
  double value = 0.5;
  char text[8];
  EXPECT_TRUE(plugin.params->text_to_value(p, param::Threshold, "-18 dB", &value));
  EXPECT_FLOAT_EQ(float(value), *ParseParameterText(param::Threshold, "-18"));
  EXPECT_TRUE(plugin.params->value_to_text(p, param::Threshold, 0.5, text, 4));  // cut to the buffer
  EXPECT_STREQ(text, "-20");
  value = 0.5;
  const std::string tooLong(200, '1');
  for (const char* bad : {"", "abc", "NaN", "1e999", tooLong.c_str()})
    EXPECT_FALSE(plugin.params->text_to_value(p, param::Threshold, bad, &value)) << bad;
  EXPECT_FALSE(plugin.params->text_to_value(p, kNumParams + 1, "0", &value));
  EXPECT_FALSE(plugin.params->text_to_value(p, param::Threshold, nullptr, &value));
  EXPECT_FALSE(plugin.params->text_to_value(p, kNumParams, "No Such Program", &value));
  EXPECT_EQ(value, 0.5);
  EXPECT_FALSE(plugin.params->value_to_text(p, kNumParams + 1, 0.5, text, sizeof(text)));
  // The programs by name, both ways; a value between two is the nearer.
  char name[32];
  for (int program : {0, 3, 16}) {
    ASSERT_TRUE(plugin.params->value_to_text(p, kNumParams, program + 0.4, name, sizeof(name)));
    EXPECT_STREQ(name, kFactoryPrograms[program].name);
    EXPECT_TRUE(plugin.params->text_to_value(p, kNumParams, kFactoryPrograms[program].name, &value));
    EXPECT_EQ(value, double(program));
  }
  EXPECT_FALSE(plugin.params->value_to_text(p, param::Threshold, NAN, text, sizeof(text)));
  EXPECT_FALSE(plugin.params->value_to_text(p, param::Threshold, 0.5, text, 0));
}

// ---- State ----

// A state saved and loaded into another instance gives the same values, the
// same state again, and the same render.
TEST(ClapState, RoundTripGivesTheSameRender) {
  TestHost host;
  Instance a(ChannelLayout::StereoSideChain, host), b(ChannelLayout::StereoSideChain, host);
  ASSERT_TRUE(a.Valid() && b.Valid());
  std::vector<clap_event_param_value> events = ProgramEvents(5);
  events.push_back(ValueEvent(0, param::SideChain, 1));
  events.push_back(ValueEvent(0, param::Threshold, 0.123456789));
  a.Flush(events);
  const std::vector<std::uint8_t> saved = a.Save();
  ASSERT_FALSE(saved.empty());
  const int rescans = host.rescans;
  ASSERT_TRUE(b.Load(saved, 7));  // in pieces of 7 bytes
  EXPECT_EQ(host.rescans, rescans + 1);
  EXPECT_EQ(b.Save(), saved);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(b.Value(i), a.Value(i)) << kParams[i].name;
  ASSERT_TRUE(a.Activate());
  ASSERT_TRUE(b.Activate());
  EXPECT_LE(LargestDifference(a.Render(0, 40 * kBlock), b.Render(0, 40 * kBlock)), kTolerance);
}

// A stream cut short at any length, one with a byte changed anywhere, a
// stream that fails, and noise are all refused, and nothing changes.
TEST(ClapState, DamagedStreamsChangeNothing) {
  TestHost host;
  Instance source(ChannelLayout::Stereo, host), target(ChannelLayout::Stereo, host);
  ASSERT_TRUE(source.Valid() && target.Valid());
  source.Flush(ProgramEvents(12));
  const std::vector<std::uint8_t> good = source.Save();
  target.Flush({ValueEvent(0, param::Ratio, 0.3)});
  const std::vector<std::uint8_t> before = target.Save();
  ASSERT_NE(good, before);

  for (std::size_t n = 0; n < good.size(); ++n)
    ASSERT_FALSE(target.Load(std::vector<std::uint8_t>(good.begin(), good.begin() + n))) << "cut at " << n;
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::vector<std::uint8_t> changed = good;
    changed[i] ^= 0x10;
    ASSERT_FALSE(target.Load(changed)) << "byte " << i;
  }
  std::mt19937 random(17);
  for (int n = 0; n < 200; ++n) {
    std::vector<std::uint8_t> noise(12 + random() % 1200);
    for (auto& b : noise) b = std::uint8_t(random());
    if (n % 2) std::copy(good.begin(), good.begin() + 12, noise.begin());  // a header of ours
    ASSERT_FALSE(target.Load(noise));
  }
  clap_istream failing{nullptr, [](const clap_istream*, void*, std::uint64_t) -> std::int64_t { return -1; }};
  EXPECT_FALSE(target.state->load(target.Plugin(), &failing));
  EXPECT_EQ(target.Save(), before);
  EXPECT_TRUE(target.Load(good));
  EXPECT_EQ(target.Save(), good);
}

}  // namespace
}  // namespace qvx::test
