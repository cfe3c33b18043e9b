// A new sample rate gives the same sound whichever of the orders hosts use
// it arrives in: set before the plug-in is switched on; set while it is on,
// without the suspend and resume around it that the interface asks for (some
// hosts do that); or with them. Driven through the VST 2 dispatcher of each
// layout, built into this program so that the process's dither noise can be
// started from the same point for every order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/engine/engine.h"
#include "formats/vst2/plugin.h"
#include "tests/support/test_signals.h"

namespace {

using namespace qvx;

vst2::VstIntPtr VST_CALL Host(vst2::AEffect*, vst2::VstInt32 opcode, vst2::VstInt32, vst2::VstIntPtr, void*, float) {
  return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

enum class Order { BeforeSwitchingOn, WhileOn, WithSuspendAndResume };

// A plug-in instance through its record, with test material.
template <ChannelLayout L>
class Instance {
 public:
  static constexpr LayoutTraits kTraits = TraitsOf(L);
  Instance() : effect_(CreateVst2Effect<L>(Host)) {}
  ~Instance() {
    if (effect_) Dispatch(vst2::effClose);
  }
  vst2::VstIntPtr Dispatch(vst2::VstInt32 opcode, vst2::VstIntPtr value = 0, float opt = 0) {
    return effect_->dispatcher(effect_, opcode, 0, value, nullptr, opt);
  }
  void Set(int index, float value) { effect_->setParameter(effect_, index, value); }
  // blocks of 256 frames of loud and quiet noise; the outputs, pin after pin.
  std::vector<float> Process(int blocks, std::uint32_t seed) {
    test::WhiteNoise noise(seed);
    std::vector<float> in[4], out[2], result;
    float* inPtr[4] = {};
    float* outPtr[2] = {};
    for (int b = 0; b < blocks; ++b) {
      for (int p = 0; p < kTraits.numInputs; ++p) {
        in[p].resize(256);
        for (int j = 0; j < 256; ++j) in[p][j] = noise.Next((b + j / 64) % 3 ? 0.05 : 0.9);
        inPtr[p] = in[p].data();
      }
      for (int p = 0; p < kTraits.numOutputs; ++p) {
        out[p].assign(256, 0.0f);
        outPtr[p] = out[p].data();
      }
      effect_->processReplacing(effect_, inPtr, outPtr, 256);
      for (int p = 0; p < kTraits.numOutputs; ++p) result.insert(result.end(), out[p].begin(), out[p].end());
    }
    return result;
  }

 private:
  vst2::AEffect* effect_;
};

// The output after a change to `rate` in the given order, from the same noise.
template <ChannelLayout L>
std::vector<float> AfterRateChange(Order order, float rate) {
  Instance<L> plugin;
  plugin.Dispatch(vst2::effSetProgram, 3);
  plugin.Set(param::SideChain, 1.0f);
  if (order == Order::BeforeSwitchingOn) {
    plugin.Set(param::Threshold, 0.3f);
    plugin.Dispatch(vst2::effSetSampleRate, 0, rate);
    plugin.Dispatch(vst2::effMainsChanged, 1);
  } else {
    // A while at 44.1 kHz first, the change coming with a ramp under way.
    plugin.Dispatch(vst2::effSetSampleRate, 0, 44100.0f);
    plugin.Dispatch(vst2::effMainsChanged, 1);
    plugin.Process(30, 5);
    plugin.Set(param::Threshold, 0.3f);
    plugin.Process(3, 6);
    if (order == Order::WithSuspendAndResume) plugin.Dispatch(vst2::effMainsChanged, 0);
    plugin.Dispatch(vst2::effSetSampleRate, 0, rate);
    if (order == Order::WithSuspendAndResume) plugin.Dispatch(vst2::effMainsChanged, 1);
  }
  Engine<L>::SeedNoise(0xC0FFEEu);
  return plugin.Process(40, 9);
}

template <ChannelLayout L>
void ExpectTheSameSoundInEveryOrder() {
  for (float rate : {48000.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    const std::vector<float> before = AfterRateChange<L>(Order::BeforeSwitchingOn, rate);
    const std::vector<float> whileOn = AfterRateChange<L>(Order::WhileOn, rate);
    const std::vector<float> suspended = AfterRateChange<L>(Order::WithSuspendAndResume, rate);
    ASSERT_EQ(before.size(), whileOn.size());
    ASSERT_EQ(before.size(), suspended.size());
    EXPECT_EQ(std::memcmp(whileOn.data(), suspended.data(), before.size() * sizeof(float)), 0)
        << "set while on, against suspend, set, resume";
    EXPECT_EQ(std::memcmp(before.data(), suspended.data(), before.size() * sizeof(float)), 0)
        << "set before switching on, against suspend, set, resume";
  }
}

TEST(RateChange, TheSameSoundInEveryOrder_QVX1) { ExpectTheSameSoundInEveryOrder<ChannelLayout::Stereo>(); }
TEST(RateChange, TheSameSoundInEveryOrder_QVX1_SC) { ExpectTheSameSoundInEveryOrder<ChannelLayout::StereoSideChain>(); }
TEST(RateChange, TheSameSoundInEveryOrder_QVX1_SCM) { ExpectTheSameSoundInEveryOrder<ChannelLayout::MonoSideChain>(); }

}  // namespace
