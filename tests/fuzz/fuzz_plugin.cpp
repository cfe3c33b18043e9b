// Fuzz target: one plug-in instance per input, driven through its effect
// record with a sequence of host calls taken from the input: dispatcher
// opcodes with random indexes, values and text buffers, parameter values
// including NaN and infinities, sample rates including absurd ones, program
// changes, suspend and resume, and processing blocks of random sizes and
// contents through both processing calls. Built once per channel layout
// (QVX_LAYOUT). A crash or a sanitizer report fails; so does an output
// sample that is not finite, or one beyond what any setting allows for the
// input so far, while all of it was finite.
//
// Text buffers are heap blocks of exactly the size chosen, never smaller than
// a host provides for that opcode: 25 bytes for program names (24 characters
// and the terminator), 9 for parameter labels and display texts (8 and the
// terminator), 16 for parameter names (the 8 of the interface are too few for
// "S.C. Low-cut"; hosts give more), 32 for the effect name and 64 for the
// vendor and product strings.
//
// The window opcode effEditOpen is left out (there is no X server); the
// editor's other opcodes are in.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "core/channel_layout.h"
#include "formats/vst2/plugin.h"

namespace {

using namespace vst2;
constexpr qvx::ChannelLayout kLayout = static_cast<qvx::ChannelLayout>(QVX_LAYOUT);

VstIntPtr VST_CALL Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
      std::strcpy(static_cast<char*>(ptr), "fuzz");
      return 1;
    default: return 0;
  }
}

constexpr VstInt32 kOpcodes[] = {
    effOpen,          effSetProgram,          effGetProgram,          effSetProgramName,     effGetProgramName,
    effGetParamLabel, effGetParamDisplay,     effGetParamName,        effGetVu,              effSetSampleRate,
    effSetBlockSize,  effMainsChanged,        effEditGetRect,         effEditClose,          effEditIdle,
    effIdentify,      effGetChunk,            effSetChunk,            effCanBeAutomated,     effGetProgramNameIndexed,
    effGetInputProperties, effGetOutputProperties, effGetPlugCategory, effGetEffectName,     effGetVendorString,
    effGetProductString,   effGetVendorVersion,    effCanDo,           effGetVstVersion,     effEditKeyDown,
    effEditKeyUp,     effSetEditKnobMode,     71 /* start process */, 72 /* stop process */,
};

// The least a host provides for the text an opcode writes; 0: no text.
std::size_t MinimumText(VstInt32 opcode) {
  switch (opcode) {
    case effGetProgramName:
    case effGetProgramNameIndexed: return kVstMaxProgNameLen + 1;
    case effGetParamLabel:
    case effGetParamDisplay: return 9;
    case effGetParamName: return 16;
    case effGetEffectName: return kVstMaxEffectNameLen;
    case effGetVendorString:
    case effGetProductString: return kVstMaxVendorStrLen;
    default: return 0;
  }
}

float SpecialFloat(FuzzedDataProvider& in) {
  constexpr float kSpecial[] = {0.0f,
                                -0.0f,
                                1.0f,
                                -1.0f,
                                0.5f,
                                2.0f,
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::min(),
                                1e-30f};
  if (in.ConsumeBool()) return in.PickValueInArray(kSpecial);
  return in.ConsumeFloatingPoint<float>();
}

float SampleRate(FuzzedDataProvider& in) {
  constexpr float kRates[] = {8000,   11025,  22050, 44100, 48000, 88200, 96000, 192000, 384000, 768000,
                              0,      -44100, 1,     4,     39,    1e-30f, 1e7f,  3e38f,
                              std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
  if (in.ConsumeBool()) return in.PickValueInArray(kRates);
  return in.ConsumeFloatingPoint<float>();
}

// The widest output any setting allows, per unit of input peak: input gain
// x10, balance x2, input high-pass x2, make-up below 2 / threshold (x200),
// output gain x100; the listen path is smaller.
constexpr double kWidestGain = 10.0 * 2 * 2 * 200 * 100;

void Fail(const char* what, double value, float rate, int frames) {
  std::fprintf(stderr, "%s: %g (rate %g, %d frames)\n", what, value, double(rate), frames);
  std::abort();
}

struct Session {
  explicit Session(AEffect* e) : effect(e) {}
  AEffect* effect;
  float rate = 44100;  // the rate in force since the last resume
  float pendingRate = 44100;
  double loudest = 0;  // input peak of the instance's history: filters and envelopes remember
  bool allFinite = true;
  std::vector<float> buffers[6];

  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }

  void Opcode(FuzzedDataProvider& in) {
    const VstInt32 opcode = in.ConsumeBool() ? in.PickValueInArray(kOpcodes) : in.ConsumeIntegral<VstInt32>();
    if (opcode == effEditOpen || opcode == effClose) return;  // a window; the end of the instance
    const VstInt32 index = in.ConsumeBool() ? in.ConsumeIntegralInRange<VstInt32>(-2, 30) : in.ConsumeIntegral<VstInt32>();
    const VstIntPtr value = in.ConsumeBool() ? in.ConsumeIntegralInRange<VstIntPtr>(-2, 30) : in.ConsumeIntegral<VstIntPtr>();
    const float opt = SpecialFloat(in);
    if (opcode == effSetSampleRate) pendingRate = opt;
    if (opcode == effMainsChanged && value != 0 && std::isfinite(pendingRate) && pendingRate > 0) rate = pendingRate;
    switch (opcode) {
      case effSetProgramName:
      case effCanDo: {
        if (opcode == effCanDo && in.ConsumeBool()) {
          Dispatch(opcode, index, value, nullptr, opt);
          return;
        }
        std::string text = in.ConsumeRandomLengthString(80);
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        Dispatch(opcode, index, value, buffer.data(), opt);
        return;
      }
      case effGetInputProperties:
      case effGetOutputProperties: {
        auto* pin = new VstPinProperties;
        std::memset(pin, 0xA5, sizeof(*pin));
        Dispatch(opcode, index, value, pin, opt);
        delete pin;
        return;
      }
      case effEditGetRect: {
        auto* rect = new ERect*(nullptr);
        if (Dispatch(opcode, index, value, rect, opt) && *rect) {
          volatile int width = (*rect)->right - (*rect)->left;
          (void)width;
        }
        delete rect;
        return;
      }
      default: break;
    }
    const std::size_t minimum = MinimumText(opcode);
    if (minimum == 0) {
      // Opcodes that take no buffer: a null pointer or a small block.
      std::vector<char>* block = in.ConsumeBool() ? new std::vector<char>(in.ConsumeIntegralInRange(1, 64), 0) : nullptr;
      Dispatch(opcode, index, value, block ? block->data() : nullptr, opt);
      delete block;
      return;
    }
    const std::size_t size = minimum + in.ConsumeIntegralInRange<std::size_t>(0, 8) * (in.ConsumeBool() ? 1 : 16);
    char* text = new char[size];
    std::memset(text, 'x', size);
    const bool answered = Dispatch(opcode, index, value, text, opt) != 0;
    // Whatever was written is terminated; a query that is not answered may write nothing.
    const bool written = answered || std::count(text, text + size, 'x') != std::ptrdiff_t(size);
    if (written && !std::memchr(text, 0, size)) Fail("text without terminator, opcode", opcode, rate, 0);
    delete[] text;
  }

  void Process(FuzzedDataProvider& in) {
    constexpr int kSizes[] = {0, 1, 2, 3, 17, 64, 255, 256, 257, 1024, 4096};
    const int frames = in.ConsumeBool() ? in.PickValueInArray(kSizes) : in.ConsumeIntegralInRange(0, 8192);
    const bool replacing = in.ConsumeBool();
    constexpr double kLevels[] = {0, 1e-30, 1e-6, 0.01, 1, 10, 1000};
    const double level = in.PickValueInArray(kLevels);
    const int kind = in.ConsumeIntegralInRange(0, 3);  // noise, square, DC, non-finite burst
    const uint32_t seed = in.ConsumeIntegral<uint32_t>();
    const int inputs = effect->numInputs, outputs = effect->numOutputs;
    float* inPtr[4] = {};
    float* outPtr[2] = {};
    bool finite = true;
    double peak = 0;
    uint32_t state = seed;
    for (int c = 0; c < inputs; ++c) {
      buffers[c].assign(std::size_t(frames) + 1, 0.0f);
      for (int j = 0; j < frames; ++j) {
        state = state * 1664525u + 1013904223u;
        const double u = double(state >> 8) / 16777216.0 * 2 - 1;
        float x = float(kind == 0 ? level * u : kind == 1 ? ((j / 50) % 2 ? level : -level) : level);
        if (kind == 3 && (state & 0xF00) == 0) x = (state & 1) ? std::numeric_limits<float>::quiet_NaN() : -INFINITY;
        finite = finite && std::isfinite(x);
        if (std::isfinite(x)) peak = std::max(peak, double(std::fabs(x)));
        buffers[c][j] = x;
      }
      inPtr[c] = buffers[c].data();
    }
    for (int c = 0; c < outputs; ++c) {
      buffers[4 + c].assign(std::size_t(frames) + 1, 0.0f);
      outPtr[c] = buffers[4 + c].data();
    }
    if (replacing)
      effect->processReplacing(effect, inPtr, outPtr, frames);
    else
      effect->process(effect, inPtr, outPtr, frames);
    loudest = std::max(loudest, peak);
    allFinite = allFinite && finite;
    const double bound = kWidestGain * loudest * 1.001 + 1e-5;
    for (int c = 0; c < outputs; ++c)
      for (int j = 0; j < frames; ++j) {
        const float y = outPtr[c][j];
        if (!std::isfinite(y)) Fail("output sample not finite", y, rate, frames);
        if (allFinite && std::fabs(y) > bound) Fail("output beyond any setting's reach", y, rate, frames);
      }
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("DISPLAY");  // no window, whatever the environment
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // As the entry point does: the host's version first, then the instance.
  AEffect* record = qvx::CreateVst2Effect<kLayout>(Host);
  if (!record) std::abort();
  Session session(record);
  AEffect* effect = session.effect;
  session.Dispatch(effOpen, 0, 0, nullptr, 0);
  if (in.ConsumeBool()) session.Dispatch(effMainsChanged, 0, 1, nullptr, 0);
  for (int step = 0; step < 48 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
      case 0:
      case 1: session.Opcode(in); break;
      case 2: effect->setParameter(effect, in.ConsumeIntegralInRange(-3, 22), SpecialFloat(in)); break;
      case 3: {
        const float value = effect->getParameter(effect, in.ConsumeIntegralInRange(0, 40));
        if (!(value >= 0.0f && value <= 1.0f)) Fail("getParameter out of 0..1", value, session.rate, 0);
        break;
      }
      case 4: {
        // A rate change as hosts make it: suspended, then resumed.
        const float rate = SampleRate(in);
        session.Dispatch(effMainsChanged, 0, 0, nullptr, 0);
        session.Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        session.pendingRate = rate;
        session.Dispatch(effMainsChanged, 0, 1, nullptr, 0);
        if (std::isfinite(rate) && rate > 0) session.rate = rate;
        break;
      }
      case 5: session.Dispatch(effSetProgram, 0, in.ConsumeIntegralInRange(-1, 26), nullptr, 0); break;
      default: session.Process(in); break;
    }
  }
  session.Dispatch(effClose, 0, 0, nullptr, 0);
  return 0;
}
