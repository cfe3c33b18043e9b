// The LV2 library loaded as a host loads it (dlopen, lv2_descriptor), held
// against the core processor driven with the same normalized values: what a
// port carries lands where the VST 2 build lands, and the hosts' odd ways
// (null ports, NaN, numbers beyond the range, a run before activate, a new
// rate between deactivate and activate) get sound behaviour.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/display_value.h"
#include "core/processor.h"
#include "formats/lv2/ports.h"

namespace qvx::lv2 {
namespace {

// The core's own noise differs from the library's copy: outputs compare
// within this (the noise is some 1e-8).
constexpr float kTolerance = 1e-6f;
constexpr int kBlock = 256;

const LV2_Descriptor* DescriptorOf(ChannelLayout layout) {
  static void* library = dlopen(QVX_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  using Entry = const LV2_Descriptor* (*)(std::uint32_t);
  const auto entry = reinterpret_cast<Entry>(dlsym(library, "lv2_descriptor"));
  if (!entry) return nullptr;
  for (std::uint32_t i = 0; const LV2_Descriptor* d = entry(i); ++i)
    if (std::strcmp(d->URI, IdentityOf(layout).uri) == 0) return d;
  return nullptr;
}

// A URID map of the host's.
struct UridMap {
  std::map<std::string, LV2_URID> ids;
  LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
                     auto& ids = static_cast<UridMap*>(h)->ids;
                     return ids.emplace(uri, LV2_URID(ids.size() + 1)).first->second;
                   }};
  LV2_Feature feature{LV2_URID__map, &map};
};

// A test signal: a tone that swells, in every main channel, and another in
// the side chain.
float Main(int frame, int channel) {
  const double t = frame / 48000.0;
  return static_cast<float>((0.1 + 0.8 * std::fabs(std::sin(2.1 * t))) *
                            std::sin(2 * M_PI * (220 + 110 * channel) * t));
}
float Key(int frame) {
  const double t = frame / 48000.0;
  return static_cast<float>(0.9 * std::fabs(std::sin(5.3 * t)) * std::sin(2 * M_PI * 70 * t));
}

// One instance with every port connected to buffers of its own.
class Instance {
 public:
  Instance(ChannelLayout layout, double rate) : layout_(layout), ports_(PortLayoutOf(layout)) {
    descriptor_ = DescriptorOf(layout);
    if (!descriptor_) return;
    const LV2_Feature* features[] = {&urids_.feature, nullptr};
    handle_ = descriptor_->instantiate(descriptor_, rate, "/", features);
    in_.assign(ports_.numAudioIn, std::vector<float>(kBlock));
    out_.assign(ports_.numAudioOut, std::vector<float>(kBlock));
    meters_.assign(ports_.numMeters, -1000);
    for (int i = 0; i < kNumParams; ++i) controls_[i] = DisplayRangeOf(i).defaultValue;
    for (int i = 0; i < kNumParams; ++i) Connect(i, &controls_[i]);
    for (int c = 0; c < ports_.numAudioIn; ++c) Connect(ports_.firstAudioIn + c, in_[c].data());
    for (int c = 0; c < ports_.numAudioOut; ++c) Connect(ports_.firstAudioOut + c, out_[c].data());
    for (int m = 0; m < ports_.numMeters; ++m) Connect(ports_.firstMeter + m, &meters_[m]);
  }
  ~Instance() {
    if (handle_) descriptor_->cleanup(handle_);
  }
  bool Valid() const { return handle_ != nullptr; }

  void Connect(int port, void* data) { descriptor_->connect_port(handle_, std::uint32_t(port), data); }
  void Activate() { descriptor_->activate(handle_); }
  void Deactivate() { descriptor_->deactivate(handle_); }
  float& Control(int index) { return controls_[index]; }
  float Meter(int m) const { return meters_[m]; }

  // Renders frames from `from` on, in blocks: one output channel after another.
  std::vector<float> Render(int from, int frames) {
    std::vector<float> result;
    for (int done = 0; done < frames; done += kBlock) {
      for (int f = 0; f < kBlock; ++f) {
        const int at = from + done + f;
        for (int c = 0; c < ports_.numAudioIn; ++c)
          in_[c][f] = c < ports_.numAudioIn - ports_.numSideChain ? Main(at, c) : Key(at);
      }
      descriptor_->run(handle_, kBlock);
      for (auto& channel : out_) result.insert(result.end(), channel.begin(), channel.end());
    }
    return result;
  }

  std::uint32_t SetRate(float rate) {
    const auto* options =
        static_cast<const LV2_Options_Interface*>(descriptor_->extension_data(LV2_OPTIONS__interface));
    if (!options) return ~0u;
    const LV2_Options_Option set[] = {
        {LV2_OPTIONS_INSTANCE, 0, urids_.map.map(urids_.map.handle, LV2_PARAMETERS__sampleRate), sizeof(float),
         urids_.map.map(urids_.map.handle, LV2_ATOM__Float), &rate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    return options->set(handle_, set);
  }

 private:
  ChannelLayout layout_;
  PortLayout ports_;
  UridMap urids_;
  const LV2_Descriptor* descriptor_ = nullptr;
  LV2_Handle handle_ = nullptr;
  float controls_[kNumParams] = {};
  std::vector<std::vector<float>> in_, out_;
  std::vector<float> meters_;
};

// The core processor with the same signal and normalized values.
template <ChannelLayout L>
class Reference {
 public:
  explicit Reference(float rate) {
    processor_.SetSampleRate(rate);
    processor_.Resume();
  }
  void Set(int index, float v) { processor_.SetParameter(index, v); }
  std::vector<float> Render(int from, int frames) {
    constexpr LayoutTraits t = TraitsOf(L);
    const int sideChain = t.hasSideChain ? (t.stereo ? 2 : 1) : 0;
    std::vector<std::vector<float>> in(t.numInputs, std::vector<float>(kBlock)),
        out(t.numOutputs, std::vector<float>(kBlock));
    std::vector<float> result;
    for (int done = 0; done < frames; done += kBlock) {
      for (int f = 0; f < kBlock; ++f)
        for (int c = 0; c < t.numInputs; ++c)
          in[c][f] = c < t.numInputs - sideChain ? Main(from + done + f, c) : Key(from + done + f);
      const float* inputs[4] = {};
      float* outputs[2] = {};
      for (int c = 0; c < t.numInputs; ++c) inputs[c] = in[c].data();
      for (int c = 0; c < t.numOutputs; ++c) outputs[c] = out[c].data();
      processor_.Process(inputs, outputs, kBlock);
      for (auto& channel : out) result.insert(result.end(), channel.begin(), channel.end());
    }
    return result;
  }

 private:
  Processor<L> processor_;
};

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return INFINITY;
  float largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) largest = std::fmax(largest, std::fabs(a[i] - b[i]));
  return largest;
}

bool AllFinite(const std::vector<float>& samples) {
  for (float s : samples)
    if (!std::isfinite(s)) return false;
  return true;
}

template <class T>
class Lv2PluginTest : public ::testing::Test {};
template <ChannelLayout L>
struct Layout {
  static constexpr ChannelLayout value = L;
};
using Layouts = ::testing::Types<Layout<ChannelLayout::Stereo>, Layout<ChannelLayout::StereoSideChain>,
                                 Layout<ChannelLayout::MonoSideChain>>;
TYPED_TEST_SUITE(Lv2PluginTest, Layouts);

// Settings held against the core: the defaults, every named factory program
// written as port numbers, and a program with side chain and listen on.
TYPED_TEST(Lv2PluginTest, PortNumbersGiveTheProcessorsOutput) {
  constexpr ChannelLayout L = TypeParam::value;
  for (int program = 0; program < 17; ++program) {
    for (bool keyed : {false, true}) {
      if (keyed && program != 3) continue;
      Instance lv2(L, 48000);
      ASSERT_TRUE(lv2.Valid());
      Reference<L> core(48000);
      for (int i = 0; i < kNumParams; ++i) {
        float v = kFactoryPrograms[program].values[i];
        if (keyed && i == param::SideChain) v = 1;
        lv2.Control(i) = ToDisplay(i, v);
        core.Set(i, v);
      }
      lv2.Activate();
      EXPECT_LE(LargestDifference(lv2.Render(0, 48000), core.Render(0, 48000)), kTolerance)
          << kFactoryPrograms[program].name << (keyed ? ", side chain on" : "");
    }
  }
}

// A number changed between runs ramps as a parameter change does: held
// against the core given the change before the same block.
TYPED_TEST(Lv2PluginTest, ChangedNumbersRampAsParameterChanges) {
  constexpr ChannelLayout L = TypeParam::value;
  struct Change {
    int index;
    float number;
  };
  const std::vector<Change> changes[] = {
      {{param::Threshold, -30}},
      {{param::Attack, 30}, {param::Release, 2000}},
      {{param::Ratio, 100}, {param::OutputGain, 6}, {param::Mix, 50}},
  };
  for (const auto& moves : changes) {
    Instance lv2(L, 44100);
    Reference<L> core(44100);
    lv2.Activate();
    std::vector<float> a = lv2.Render(0, kBlock * 8), b = core.Render(0, kBlock * 8);
    for (const Change& c : moves) {
      lv2.Control(c.index) = c.number;
      core.Set(c.index, FromDisplay(c.index, c.number));
    }
    for (float s : lv2.Render(kBlock * 8, 44100)) a.push_back(s);
    for (float s : core.Render(kBlock * 8, 44100)) b.push_back(s);
    EXPECT_LE(LargestDifference(a, b), kTolerance) << kParams[moves[0].index].name;
  }
}

// NaN leaves the value as it was; a number beyond the range is taken as the
// end of the range.
TYPED_TEST(Lv2PluginTest, NaNIsIgnoredAndNumbersBeyondTheRangeAreClamped) {
  constexpr ChannelLayout L = TypeParam::value;
  Instance lv2(L, 48000);
  Reference<L> core(48000);
  lv2.Activate();
  lv2.Control(param::Threshold) = -25;
  core.Set(param::Threshold, FromDisplay(param::Threshold, -25));
  std::vector<float> a = lv2.Render(0, kBlock * 4), b = core.Render(0, kBlock * 4);
  lv2.Control(param::Threshold) = NAN;
  lv2.Control(param::Ratio) = 1e30f;       // the top: the infinite ratio
  lv2.Control(param::InputGain) = -1e30f;  // the bottom: -20 dB
  lv2.Control(param::Attack) = -INFINITY;  // 0.1 ms
  core.Set(param::Ratio, 1);
  core.Set(param::InputGain, 0);
  core.Set(param::Attack, 0);
  for (float s : lv2.Render(kBlock * 4, 48000)) a.push_back(s);
  for (float s : core.Render(kBlock * 4, 48000)) b.push_back(s);
  EXPECT_LE(LargestDifference(a, b), kTolerance);
}

// Unconnected ports: a control port keeps its value, a side-chain input
// reads silence, an output is written nowhere, and the run goes on.
TYPED_TEST(Lv2PluginTest, NullPortsAreSilenceOrNowhere) {
  constexpr ChannelLayout L = TypeParam::value;
  constexpr PortLayout ports = PortLayoutOf(L);
  const int firstKey = ports.firstAudioIn + ports.numAudioIn - ports.numSideChain;
  std::vector<float> silence(kBlock);
  Instance lv2(L, 48000), want(L, 48000);
  for (Instance* i : {&lv2, &want}) i->Control(param::SideChain) = 1;
  lv2.Control(param::Threshold) = -30;
  lv2.Connect(param::Threshold, nullptr);  // before the first run: the default stays
  for (int c = 0; c < ports.numSideChain; ++c) {
    lv2.Connect(firstKey + c, nullptr);
    want.Connect(firstKey + c, silence.data());
  }
  lv2.Activate();
  want.Activate();
  EXPECT_LE(LargestDifference(lv2.Render(0, kBlock * 40), want.Render(0, kBlock * 40)), kTolerance);

  for (int c = 0; c < ports.numAudioOut; ++c) lv2.Connect(ports.firstAudioOut + c, nullptr);
  for (int m = 0; m < ports.numMeters; ++m) lv2.Connect(ports.firstMeter + m, nullptr);
  for (int c = 0; c < ports.numAudioIn; ++c) lv2.Connect(ports.firstAudioIn + c, nullptr);
  lv2.Render(0, kBlock * 4);
}

// A run before activate processes from the states at rest; a new rate set
// between deactivate and activate gives what an instance made at that rate
// gives.
TYPED_TEST(Lv2PluginTest, RunBeforeActivateAndRateChange) {
  constexpr ChannelLayout L = TypeParam::value;
  Instance lv2(L, 44100);
  lv2.Control(param::Threshold) = -30;
  EXPECT_TRUE(AllFinite(lv2.Render(0, kBlock * 4))) << "run before activate";
  lv2.Activate();
  lv2.Render(0, kBlock * 4);
  lv2.Deactivate();
  EXPECT_EQ(lv2.SetRate(96000), std::uint32_t{LV2_OPTIONS_SUCCESS});
  EXPECT_NE(lv2.SetRate(NAN), std::uint32_t{LV2_OPTIONS_SUCCESS});
  EXPECT_NE(lv2.SetRate(0), std::uint32_t{LV2_OPTIONS_SUCCESS});
  lv2.Activate();
  Instance fresh(L, 96000);
  fresh.Control(param::Threshold) = -30;
  fresh.Activate();
  EXPECT_LE(LargestDifference(lv2.Render(0, 96000), fresh.Render(0, 96000)), kTolerance);
}

// The meter ports: the peak levels in dBFS and the gain reduction in dB.
TYPED_TEST(Lv2PluginTest, MetersTellLevelsAndGainReduction) {
  constexpr ChannelLayout L = TypeParam::value;
  constexpr PortLayout ports = PortLayoutOf(L);
  Instance lv2(L, 48000);
  lv2.Control(param::Threshold) = -30;
  lv2.Control(param::Ratio) = 10;
  lv2.Control(param::AutoGain) = 0;
  lv2.Activate();
  lv2.Render(0, 24000);
  const float in = lv2.Meter(0);
  EXPECT_GT(in, -20) << "a loud input";
  EXPECT_LE(in, 0.1f);
  EXPECT_LT(lv2.Meter(TraitsOf(L).stereo ? 2 : 1), in) << "the output is below the input";
  EXPECT_GT(lv2.Meter(ports.numMeters - 1), 3) << "gain reduction, in dB";
}

TEST(Lv2Plugin, RefusesRatesItCannotRunAt) {
  const LV2_Descriptor* d = DescriptorOf(ChannelLayout::Stereo);
  ASSERT_NE(d, nullptr);
  for (double rate : {0.0, -48000.0, 40.0, double(NAN), double(INFINITY)})
    EXPECT_EQ(d->instantiate(d, rate, "/", nullptr), nullptr) << rate;
  LV2_Handle h = d->instantiate(d, 48000, "/", nullptr);  // no features at all: fine
  ASSERT_NE(h, nullptr);
  d->connect_port(h, 9999, nullptr);  // a port beyond the last: ignored
  d->cleanup(h);
}

}  // namespace
}  // namespace qvx::lv2
