// The plug-ins as LV2 plug-ins: one descriptor per channel layout over one
// core processor each. The host's control ports carry the parameters as the
// numbers the panel shows; each run reads them once and hands what changed to
// the processor as parameter changes, which the engine ramps as it ramps any
// change. The meters go out through control output ports.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/display_value.h"
#include "core/processor.h"
#include "formats/lv2/ports.h"

namespace qvx::lv2 {
namespace {

// Where a host leaves an audio port unconnected, the plug-in reads silence
// and writes into scratch, in pieces of at most this many frames.
constexpr std::uint32_t kScratchFrames = 256;

template <ChannelLayout L>
class Lv2Plugin {
 public:
  static constexpr LayoutTraits kTraits = TraitsOf(L);
  static constexpr PortLayout kPorts = PortLayoutOf(L);

  // Instantiation threading class: nothing else of the instance runs meanwhile.
  Lv2Plugin(double rate, const LV2_Feature* const* features) noexcept {
    processor_.SetSampleRate(static_cast<float>(rate));
    processor_.Resume();
    for (float& seen : seen_) seen = NAN;  // the first run takes every value
    for (int i = 0; features && features[i]; ++i)
      if (std::strcmp(features[i]->URI, LV2_URID__map) == 0 && features[i]->data)
        map_ = static_cast<const LV2_URID_Map*>(features[i]->data);
    if (map_) {
      sampleRateKey_ = map_->map(map_->handle, LV2_PARAMETERS__sampleRate);
      floatType_ = map_->map(map_->handle, LV2_ATOM__Float);
      doubleType_ = map_->map(map_->handle, LV2_ATOM__Double);
    }
  }

  // Audio thread (a host may connect while it runs); a port beyond the last
  // is ignored, and null disconnects.
  void Connect(std::uint32_t port, void* data) noexcept {
    if (port < kNumParams) {
      controls_[port] = static_cast<const float*>(data);
    } else if (port < std::uint32_t(kPorts.firstAudioOut)) {
      audioIn_[port - kPorts.firstAudioIn] = static_cast<const float*>(data);
    } else if (port < std::uint32_t(kPorts.firstMeter)) {
      audioOut_[port - kPorts.firstAudioOut] = static_cast<float*>(data);
    } else if (port < std::uint32_t(kPorts.numPorts)) {
      meters_[port - kPorts.firstMeter] = static_cast<float*>(data);
    }
  }

  // Instantiation class: the states at rest, the fixed values at the rate in force.
  void Activate() noexcept {
    processor_.Suspend();
    processor_.Resume();
  }
  void Deactivate() noexcept { processor_.Suspend(); }

  // Audio thread. No allocation, no lock.
  void Run(std::uint32_t frames) noexcept {
    TakeControls();
    bool connected = true;
    for (const float* in : audioIn_) connected = connected && in;
    for (const float* out : audioOut_) connected = connected && out;
    if (connected) {
      processor_.Process(audioIn_, audioOut_, static_cast<std::int32_t>(frames));
    } else {
      RunWithScratch(frames);
    }
    PublishMeters();
  }

  // Instantiation class: a new sample rate, taken at once (the next block
  // lands every value at it).
  std::uint32_t SetOptions(const LV2_Options_Option* options) noexcept {
    std::uint32_t status = LV2_OPTIONS_SUCCESS;
    for (const LV2_Options_Option* o = options; o && o->key != 0; ++o) {
      if (o->context != LV2_OPTIONS_INSTANCE || !map_ || o->key != sampleRateKey_) {
        status |= LV2_OPTIONS_ERR_BAD_KEY;
        continue;
      }
      double rate = NAN;
      if (o->type == floatType_ && o->size == sizeof(float) && o->value) {
        rate = *static_cast<const float*>(o->value);
      } else if (o->type == doubleType_ && o->size == sizeof(double) && o->value) {
        rate = *static_cast<const double*>(o->value);
      }
      if (!(std::isfinite(rate) && rate > 40.0 && rate < 1e7)) {
        status |= LV2_OPTIONS_ERR_BAD_VALUE;
        continue;
      }
      processor_.SetSampleRate(static_cast<float>(rate));
    }
    return status;
  }

 private:
  // A number that changed since the last run becomes a parameter change; a
  // number that does not compare (NaN) is ignored, one outside the range is
  // brought into it.
  void TakeControls() noexcept {
    for (int i = 0; i < kNumParams; ++i) {
      if (!controls_[i]) continue;
      const float number = *controls_[i];
      if (std::isnan(number) || number == seen_[i]) continue;
      seen_[i] = number;
      const float value = FromDisplay(i, number);
      if (value != processor_.Parameter(i)) processor_.SetParameter(i, value);
    }
  }

  void RunWithScratch(std::uint32_t frames) noexcept {
    for (std::uint32_t done = 0; done < frames;) {
      const std::uint32_t n = frames - done < kScratchFrames ? frames - done : kScratchFrames;
      const float* in[4] = {};
      float* out[2] = {};
      for (int c = 0; c < kTraits.numInputs; ++c) in[c] = audioIn_[c] ? audioIn_[c] + done : silence_;
      for (int c = 0; c < kTraits.numOutputs; ++c) out[c] = audioOut_[c] ? audioOut_[c] + done : scratch_[c];
      processor_.Process(in, out, static_cast<std::int32_t>(n));
      done += n;
    }
  }

  void PublishMeters() noexcept {
    float values[5];
    const int n = MeterPortValues(L, processor_.Meters(), values);
    for (int m = 0; m < n; ++m)
      if (meters_[m]) *meters_[m] = values[m];
  }

  Processor<L> processor_;
  const float* controls_[kNumParams] = {};
  float seen_[kNumParams];  // the numbers last taken from the ports
  const float* audioIn_[kTraits.numInputs] = {};
  float* audioOut_[kTraits.numOutputs] = {};
  float* meters_[kPorts.numMeters] = {};
  float silence_[kScratchFrames] = {};
  float scratch_[2][kScratchFrames] = {};
  const LV2_URID_Map* map_ = nullptr;
  LV2_URID sampleRateKey_ = 0, floatType_ = 0, doubleType_ = 0;
};

template <ChannelLayout L>
Lv2Plugin<L>* From(LV2_Handle handle) noexcept {
  return static_cast<Lv2Plugin<L>*>(handle);
}

template <ChannelLayout L>
LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) noexcept {
  if (!(std::isfinite(rate) && rate > 40.0 && rate < 1e7)) return nullptr;
  return new (std::nothrow) Lv2Plugin<L>(rate, features);
}

template <ChannelLayout L>
void ConnectPort(LV2_Handle handle, std::uint32_t port, void* data) noexcept {
  if (handle) From<L>(handle)->Connect(port, data);
}

template <ChannelLayout L>
void Activate(LV2_Handle handle) noexcept {
  if (handle) From<L>(handle)->Activate();
}

template <ChannelLayout L>
void Run(LV2_Handle handle, std::uint32_t frames) noexcept {
  if (handle) From<L>(handle)->Run(frames);
}

template <ChannelLayout L>
void Deactivate(LV2_Handle handle) noexcept {
  if (handle) From<L>(handle)->Deactivate();
}

template <ChannelLayout L>
void Cleanup(LV2_Handle handle) noexcept {
  delete From<L>(handle);
}

template <ChannelLayout L>
std::uint32_t GetOptions(LV2_Handle, LV2_Options_Option* options) noexcept {
  return options && options->key != 0 ? std::uint32_t{LV2_OPTIONS_ERR_BAD_KEY} : std::uint32_t{LV2_OPTIONS_SUCCESS};
}

template <ChannelLayout L>
std::uint32_t SetOptions(LV2_Handle handle, const LV2_Options_Option* options) noexcept {
  return handle ? From<L>(handle)->SetOptions(options) : std::uint32_t{LV2_OPTIONS_ERR_UNKNOWN};
}

template <ChannelLayout L>
const void* ExtensionData(const char* uri) noexcept {
  static const LV2_Options_Interface options = {GetOptions<L>, SetOptions<L>};
  if (uri && std::strcmp(uri, LV2_OPTIONS__interface) == 0) return &options;
  return nullptr;
}

template <ChannelLayout L>
constexpr LV2_Descriptor DescriptorOf() {
  return {IdentityOf(L).uri, Instantiate<L>, ConnectPort<L>,  Activate<L>, Run<L>,
          Deactivate<L>,     Cleanup<L>,     ExtensionData<L>};
}

constexpr LV2_Descriptor kDescriptors[] = {DescriptorOf<ChannelLayout::Stereo>(),
                                           DescriptorOf<ChannelLayout::StereoSideChain>(),
                                           DescriptorOf<ChannelLayout::MonoSideChain>()};

}  // namespace
}  // namespace qvx::lv2

// Any thread, before anything else of the library.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
  return index < std::size(qvx::lv2::kDescriptors) ? &qvx::lv2::kDescriptors[index] : nullptr;
}
