// The VST 3 adaptor. Each class is a single component that is also its own
// edit controller: the host finds the controller by asking the component for
// it, and the two never need to exchange messages, since both read the same
// processor. Parameters are the core's 20 by index (ids 0..19) as normalized
// values 0..1, and the programs are one more, "Program" (id 20, the 25
// programs over 0..1), which hosts can set and automate: a new program applies
// its values at the point's frame, and the host hears of them as the plug-in's
// own changes at that frame. A value queue's points land at their sample
// offsets: the block is cut at each point and every piece goes through the
// processor, which takes the new value at the start of the next piece. The side chain is an
// auxiliary input bus, inactive until the host activates it; while it is
// inactive or left out, the detector's side-chain inputs read silence. The
// component's state is the byte stream of state.h: the values, the program
// and the programs' names.
#include "formats/vst3/plugin.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "core/parameter_text.h"
#include "core/parameters.h"
#include "core/processor.h"
#include "core/text.h"
#include "editor/panel_layout.h"
#include "editor/platform/editor_frame.h"
#include "formats/vst3/state.h"

namespace qvx {
namespace {

using namespace vst3;

// Where a host leaves an audio buffer out, the plug-in reads silence and
// writes into scratch, in pieces of at most this many frames.
constexpr int32 kScratchFrames = 256;
// Value queues followed point by point in one block; a host sends at most
// one per parameter.
constexpr int32 kMaxQueues = 64;

// The editor is embedded in a window of the platform's own system. On Linux
// our X11 window has a display connection of its own, read when the editor is
// idled: the host's run loop calls the view when the connection has events,
// and at a timer's ticks for the meters. On Windows the window's procedure
// takes the input and a timer of the window's own idles the editor.
#if defined(_WIN32)
constexpr FIDString kWindowType = kPlatformTypeHWND;
#else
constexpr FIDString kWindowType = kPlatformTypeX11EmbedWindowID;
#endif
constexpr TimerInterval kEditorIdleMs = 30;

void CopyToString128(String128 out, const char* text) noexcept {
  int i = 0;
  for (; i < 127 && text[i]; ++i) out[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

// The programs' parameter, after the core's 20: 0..24 over 0..1.
constexpr ParamID kProgramParam = kNumParams;
constexpr int32 kVst3NumParams = kNumParams + 1;

bool ValidParam(ParamID id) noexcept { return id < ParamID(kNumParams); }

// The program a normalized value stands for: the nearest, within 0..24.
int ProgramOf(double value) noexcept {
  const double n = std::floor(value * (kNumPrograms - 1) + 0.5);
  return !(n >= 0) ? 0 : (n > kNumPrograms - 1 ? kNumPrograms - 1 : static_cast<int>(n));
}
double NormalizedProgram(int program) noexcept { return double(program) / double(kNumPrograms - 1); }

// The one unit, the plug-in itself, with the programs' list.
constexpr ProgramListID kProgramListId = 1;

// A key as a view's onKeyDown gives it: the character, or a code of the
// host's list for keys without one.
widgets::KeyEvent KeyFromHost(char16 character, int16 code) noexcept {
  widgets::KeyEvent key;
  using S = widgets::KeyEvent::Special;
  switch (code) {
    case KEY_RETURN:
    case KEY_ENTER: key.special = S::Enter; return key;
    case KEY_ESCAPE: key.special = S::Escape; return key;
    case KEY_BACK: key.special = S::Backspace; return key;
    case KEY_DELETE: key.special = S::Delete; return key;
    case KEY_LEFT: key.special = S::Left; return key;
    case KEY_RIGHT: key.special = S::Right; return key;
    case KEY_HOME: key.special = S::Home; return key;
    case KEY_END: key.special = S::End; return key;
    case KEY_SPACE: key.character = ' '; return key;
    default: break;
  }
  if (character >= 0x20 && character <= 0x7E) key.character = static_cast<char>(character);
  return key;
}

// The component and the controller each have a setState and a getState of
// the same form: these two parts tell them apart.
class ComponentPart : public IComponent {
 public:
  tresult QVX_VST3_API setState(IBStream* stream) noexcept final { return LoadState(stream); }
  tresult QVX_VST3_API getState(IBStream* stream) noexcept final { return SaveState(stream); }

 protected:
  virtual tresult LoadState(IBStream* stream) noexcept = 0;
  virtual tresult SaveState(IBStream* stream) noexcept = 0;
};

// The controller keeps nothing of its own: the component's state is all.
class ControllerPart : public IEditController {
 public:
  tresult QVX_VST3_API setState(IBStream*) noexcept final { return kResultOk; }
  tresult QVX_VST3_API getState(IBStream*) noexcept final { return kResultOk; }
};

template <ChannelLayout L>
class Vst3Plugin final : public ComponentPart,
                         public IAudioProcessor,
                         public ControllerPart,
                         public IUnitInfo,
                         private EditListener {
 public:
  static constexpr LayoutTraits kTraits = TraitsOf(L);
  static constexpr SpeakerArrangement kArrangement = kTraits.stereo ? kStereo : kMono;
  static constexpr int32 kChannels = kTraits.stereo ? 2 : 1;
  static constexpr int32 kInputBuses = kTraits.hasSideChain ? 2 : 1;

  // ---- FUnknown (any thread) ----

  tresult QVX_VST3_API queryInterface(const TUID iid, void** obj) noexcept override {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!iid) return kNoInterface;
    if (SameUid(iid, kFUnknownIid) || SameUid(iid, kIPluginBaseIid) || SameUid(iid, kIComponentIid))
      *obj = static_cast<IComponent*>(static_cast<ComponentPart*>(this));
    else if (SameUid(iid, kIAudioProcessorIid))
      *obj = static_cast<IAudioProcessor*>(this);
    else if (SameUid(iid, kIEditControllerIid))
      *obj = static_cast<IEditController*>(static_cast<ControllerPart*>(this));
    else if (SameUid(iid, kIUnitInfoIid))
      *obj = static_cast<IUnitInfo*>(this);
    else
      return kNoInterface;
    addRef();
    return kResultOk;
  }
  uint32 QVX_VST3_API addRef() noexcept override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32 QVX_VST3_API release() noexcept override {
    const uint32 left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  // ---- IPluginBase (host's control thread) ----

  // The component and the controller are one: each is initialized by the
  // host, and the second call is no error.
  tresult QVX_VST3_API initialize(FUnknown*) noexcept override { return kResultOk; }
  tresult QVX_VST3_API terminate() noexcept override {
    setComponentHandler(nullptr);
    return kResultOk;
  }

  // ---- IComponent (host's control thread) ----

  // No separate controller: the host asks this object for IEditController.
  tresult QVX_VST3_API getControllerClassId(TUID) noexcept override { return kResultFalse; }
  tresult QVX_VST3_API setIoMode(IoMode) noexcept override { return kResultOk; }

  int32 QVX_VST3_API getBusCount(MediaType type, BusDirection dir) noexcept override {
    if (type != kAudio) return 0;
    return dir == kInput ? kInputBuses : dir == kOutput ? 1 : 0;
  }

  tresult QVX_VST3_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) noexcept override {
    if (type != kAudio || index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
    std::memset(&bus, 0, sizeof(bus));
    bus.mediaType = kAudio;
    bus.direction = dir;
    bus.channelCount = kChannels;
    const bool sideChain = dir == kInput && index == 1;
    CopyToString128(bus.name, sideChain ? "Side Chain" : dir == kInput ? "Input" : "Output");
    bus.busType = sideChain ? kAux : kMain;
    bus.flags = sideChain ? 0u : uint32(BusInfo::kDefaultActive);
    return kResultOk;
  }

  tresult QVX_VST3_API getRoutingInfo(RoutingInfo&, RoutingInfo&) noexcept override { return kNotImplemented; }

  // The main buses are always active; the side chain as the host says.
  tresult QVX_VST3_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) noexcept override {
    if (type != kAudio || index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
    if (dir == kInput && index == 1) sideChainActive_.store(state != 0, std::memory_order_relaxed);
    return kResultOk;
  }

  tresult QVX_VST3_API setActive(TBool state) noexcept override {
    const bool active = active_.load(std::memory_order_relaxed);
    if (state && !active) {
      processor_.Suspend();
      processor_.Resume();
    } else if (!state && active) {
      processor_.Suspend();
    }
    active_.store(state != 0, std::memory_order_release);
    return kResultOk;
  }

  // Reads exactly one state of ours; nothing changes unless all of it is.
  tresult LoadState(IBStream* stream) noexcept override {
    if (!stream) return kInvalidArgument;
    std::uint8_t bytes[kVst3StateBytes];
    if (!ReadFully(stream, bytes, kVst3StateHeaderBytes) || !Vst3StateHeaderValid(bytes) ||
        !ReadFully(stream, bytes + kVst3StateHeaderBytes, kVst3StateBytes - kVst3StateHeaderBytes))
      return kResultFalse;
    Vst3State state;
    if (!DecodeVst3State(bytes, state)) return kResultFalse;
    for (int p = 0; p < kNumPrograms; ++p) processor_.SetProgramName(p, state.names[p]);
    if (state.program != processor_.CurrentProgram()) processor_.SelectProgram(state.program);
    for (int i = 0; i < kNumParams; ++i) processor_.SetParameter(i, state.values[i]);
    return kResultOk;
  }

  tresult SaveState(IBStream* stream) noexcept override {
    if (!stream) return kInvalidArgument;
    Vst3State state{};
    for (int i = 0; i < kNumParams; ++i) state.values[i] = processor_.Parameter(i);
    state.program = processor_.CurrentProgram();
    for (int p = 0; p < kNumPrograms; ++p) CopyText(state.names[p], processor_.ProgramName(p), sizeof(state.names[p]));
    std::uint8_t bytes[kVst3StateBytes];
    EncodeVst3State(state, bytes);
    for (std::size_t done = 0; done < kVst3StateBytes;) {
      int32 written = 0;
      const tresult result = stream->write(bytes + done, static_cast<int32>(kVst3StateBytes - done), &written);
      if (result != kResultOk || written <= 0 || std::size_t(written) > kVst3StateBytes - done) return kResultFalse;
      done += static_cast<std::size_t>(written);
    }
    return kResultOk;
  }

  // ---- IAudioProcessor ----

  // Host's control thread: only the layout's own arrangement, on every bus.
  tresult QVX_VST3_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                          int32 numOuts) noexcept override {
    if (numIns != kInputBuses || numOuts != 1 || !inputs || !outputs) return kResultFalse;
    for (int32 i = 0; i < numIns; ++i)
      if (inputs[i] != kArrangement) return kResultFalse;
    return outputs[0] == kArrangement ? kResultTrue : kResultFalse;
  }
  tresult QVX_VST3_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) noexcept override {
    if (index < 0 || index >= getBusCount(kAudio, dir)) return kInvalidArgument;
    arr = kArrangement;
    return kResultOk;
  }
  // Any thread.
  tresult QVX_VST3_API canProcessSampleSize(int32 size) noexcept override {
    return size == kSample32 ? kResultTrue : kResultFalse;
  }
  uint32 QVX_VST3_API getLatencySamples() noexcept override { return 0; }

  // Host's control thread, while inactive: refused while active, as the rules
  // of the interface have it, since the rate would change under the audio.
  tresult QVX_VST3_API setupProcessing(ProcessSetup& setup) noexcept override {
    if (active_.load(std::memory_order_relaxed)) return kResultFalse;
    if (setup.symbolicSampleSize != kSample32 || !(setup.sampleRate > 0) || setup.sampleRate > 1e7) return kResultFalse;
    rate_.store(static_cast<float>(setup.sampleRate), std::memory_order_relaxed);
    processor_.SetSampleRate(static_cast<float>(setup.sampleRate));
    return kResultOk;
  }
  // Audio thread, or the control thread as some hosts call it.
  tresult QVX_VST3_API setProcessing(TBool) noexcept override { return kResultOk; }

  // Audio thread. No allocation, no lock. Before setActive the engine is not
  // ready: the host hears silence, and the changes of the block still apply.
  tresult QVX_VST3_API process(ProcessData& data) noexcept override {
    if (data.symbolicSampleSize != kSample32) return kInvalidArgument;
    QueueCursors cursors(data.inputParameterChanges, data.outputParameterChanges);
    const int32 frames = data.numSamples;
    float* const* out = data.numOutputs > 0 && data.outputs && data.outputs[0].numChannels >= kChannels
                            ? data.outputs[0].channelBuffers32
                            : nullptr;
    if (!active_.load(std::memory_order_acquire)) {
      cursors.ApplyUpTo(processor_, INT32_MAX);
      for (int32 c = 0; out && frames > 0 && c < kChannels; ++c)
        if (out[c]) std::fill_n(out[c], frames, 0.0f);
      return kNotInitialized;
    }
    if (frames <= 0 || !out) {  // a flush of parameter changes only
      cursors.ApplyUpTo(processor_, INT32_MAX);
      return kResultOk;
    }
    const float* inputs[4] = {};
    const AudioBusBuffers* main = data.numInputs > 0 && data.inputs ? &data.inputs[0] : nullptr;
    const AudioBusBuffers* side =
        kTraits.hasSideChain && sideChainActive_.load(std::memory_order_relaxed) && data.numInputs > 1 && data.inputs
            ? &data.inputs[1]
            : nullptr;
    for (int32 c = 0; c < kChannels; ++c) {
      inputs[c] =
          main && main->numChannels >= kChannels && main->channelBuffers32 ? main->channelBuffers32[c] : nullptr;
      if (kTraits.hasSideChain)
        inputs[kChannels + c] =
            side && side->numChannels >= kChannels && side->channelBuffers32 ? side->channelBuffers32[c] : nullptr;
    }
    for (int32 c = 0; c < kChannels; ++c)
      if (!out[c]) {
        cursors.ApplyUpTo(processor_, INT32_MAX);
        return kResultOk;
      }

    int32 at = 0;
    while (at < frames) {
      cursors.ApplyUpTo(processor_, at);
      const int32 next = std::min(frames, cursors.NextOffset());
      RunPiece(inputs, out, at, next - at);
      at = next;
    }
    cursors.ApplyUpTo(processor_, INT32_MAX);  // points at or beyond the block's end
    for (int32 b = 0; b < data.numOutputs; ++b)
      if (data.outputs) data.outputs[b].silenceFlags = 0;
    return kResultOk;
  }

  // Any thread: the frames the release takes at the rate in force.
  uint32 QVX_VST3_API getTailSamples() noexcept override {
    const double ms = MapDisplay(param::Release, processor_.Parameter(param::Release));
    return static_cast<uint32>(std::ceil(ms * 0.001 * rate_.load(std::memory_order_relaxed)));
  }

  // ---- IEditController (host's user-interface thread) ----

  // The component's state is this object's own: nothing to take over.
  tresult QVX_VST3_API setComponentState(IBStream*) noexcept override { return kResultOk; }

  int32 QVX_VST3_API getParameterCount() noexcept override { return kVst3NumParams; }

  tresult QVX_VST3_API getParameterInfo(int32 index, ParameterInfo& info) noexcept override {
    if (index == int32(kProgramParam)) {
      std::memset(&info, 0, sizeof(info));
      info.id = kProgramParam;
      CopyToString128(info.title, "Program");
      CopyToString128(info.shortTitle, "Program");
      info.stepCount = kNumPrograms - 1;
      info.unitId = kRootUnitId;
      info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange;
      return kResultOk;
    }
    if (index < 0 || index >= kNumParams) return kInvalidArgument;
    const ParamInfo& param = kParams[index];
    std::memset(&info, 0, sizeof(info));
    info.id = static_cast<ParamID>(index);
    CopyToString128(info.title, param.name);
    CopyToString128(info.shortTitle, param.shortName);
    const char* unit = param.unit;
    while (*unit == ' ') ++unit;  // the display text's separating blank
    CopyToString128(info.units, unit);
    info.stepCount = param.steps == 2 ? 1 : 0;
    info.defaultNormalizedValue = kFactoryPrograms[0].values[index];  // the values an instance starts with
    info.unitId = kRootUnitId;
    info.flags = index == param::Reserved ? ParameterInfo::kIsHidden : ParameterInfo::kCanAutomate;
    return kResultOk;
  }

  // The text without the unit: hosts show the unit of the parameter's info.
  tresult QVX_VST3_API getParamStringByValue(ParamID id, ParamValue value, String128 string) noexcept override {
    if (id == kProgramParam && string) {
      CopyToString128(string, processor_.ProgramName(ProgramOf(value)));
      return kResultOk;
    }
    if (!ValidParam(id) || !string) return kInvalidArgument;
    char text[kDisplayTextMax + 1];
    FormatParameterValue(static_cast<int>(id), ClampNormalized(static_cast<float>(value)), text);
    CopyToString128(string, text);
    return kResultOk;
  }

  tresult QVX_VST3_API getParamValueByString(ParamID id, TChar* string, ParamValue& value) noexcept override {
    if ((!ValidParam(id) && id != kProgramParam) || !string) return kInvalidArgument;
    char text[kTypedTextMax + 1];
    std::size_t n = 0;
    for (; string[n]; ++n) {
      if (n == kTypedTextMax || string[n] > 0x7E) return kResultFalse;  // not a text of ours
      text[n] = static_cast<char>(string[n]);
    }
    if (id == kProgramParam) {  // a program's name
      for (int p = 0; p < kNumPrograms; ++p)
        if (std::string_view(processor_.ProgramName(p)) == std::string_view(text, n)) {
          value = NormalizedProgram(p);
          return kResultOk;
        }
      return kResultFalse;
    }
    const std::optional<float> parsed = ParseParameterText(static_cast<int>(id), std::string_view(text, n));
    if (!parsed) return kResultFalse;
    value = *parsed;
    return kResultOk;
  }

  // Plain values are the normalized ones: the texts above carry the units.
  ParamValue QVX_VST3_API normalizedParamToPlain(ParamID, ParamValue value) noexcept override { return value; }
  ParamValue QVX_VST3_API plainParamToNormalized(ParamID, ParamValue value) noexcept override { return value; }

  ParamValue QVX_VST3_API getParamNormalized(ParamID id) noexcept override {
    if (id == kProgramParam) return NormalizedProgram(processor_.CurrentProgram());
    return ValidParam(id) ? processor_.Parameter(static_cast<int>(id)) : 0.0;
  }
  // Another program here comes into force at once; the host, which chose it,
  // reads its values back.
  tresult QVX_VST3_API setParamNormalized(ParamID id, ParamValue value) noexcept override {
    if (std::isnan(value)) return kInvalidArgument;
    if (id == kProgramParam) {
      const int program = ProgramOf(value);
      if (program != processor_.CurrentProgram()) processor_.SelectProgram(program);
      return kResultOk;
    }
    if (!ValidParam(id)) return kInvalidArgument;
    processor_.SetParameter(static_cast<int>(id), static_cast<float>(value));
    return kResultOk;
  }

  tresult QVX_VST3_API setComponentHandler(IComponentHandler* handler) noexcept override {
    if (handler == handler_) return kResultOk;
    if (handler) handler->addRef();
    if (handler_) handler_->release();
    handler_ = handler;
    return kResultOk;
  }

  // ---- IUnitInfo (host's user-interface thread) ----

  // One unit, the root, whose programs are the program parameter's.
  int32 QVX_VST3_API getUnitCount() noexcept override { return 1; }
  tresult QVX_VST3_API getUnitInfo(int32 index, UnitInfo& info) noexcept override {
    if (index != 0) return kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    CopyToString128(info.name, "Root");
    info.programListId = kProgramListId;
    return kResultOk;
  }
  int32 QVX_VST3_API getProgramListCount() noexcept override { return 1; }
  tresult QVX_VST3_API getProgramListInfo(int32 index, ProgramListInfo& info) noexcept override {
    if (index != 0) return kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    info.id = kProgramListId;
    CopyToString128(info.name, "Programs");
    info.programCount = kNumPrograms;
    return kResultOk;
  }
  tresult QVX_VST3_API getProgramName(ProgramListID list, int32 program, String128 name) noexcept override {
    if (list != kProgramListId || program < 0 || program >= kNumPrograms || !name) return kInvalidArgument;
    CopyToString128(name, processor_.ProgramName(program));
    return kResultOk;
  }
  tresult QVX_VST3_API getProgramInfo(ProgramListID, int32, FIDString, String128) noexcept override {
    return kResultFalse;
  }
  tresult QVX_VST3_API hasProgramPitchNames(ProgramListID, int32) noexcept override { return kResultFalse; }
  tresult QVX_VST3_API getProgramPitchName(ProgramListID, int32, int16, String128) noexcept override {
    return kResultFalse;
  }
  UnitID QVX_VST3_API getSelectedUnit() noexcept override { return kRootUnitId; }
  tresult QVX_VST3_API selectUnit(UnitID unit) noexcept override {
    return unit == kRootUnitId ? kResultOk : kInvalidArgument;
  }
  tresult QVX_VST3_API getUnitByBus(MediaType type, BusDirection dir, int32 bus, int32 channel,
                                    UnitID& unit) noexcept override {
    if (type != kAudio || bus < 0 || bus >= getBusCount(type, dir) || channel < 0 || channel >= kChannels)
      return kInvalidArgument;
    unit = kRootUnitId;
    return kResultOk;
  }
  // Programs are the plug-in's own; a host cannot load one from data.
  tresult QVX_VST3_API setUnitProgramData(int32, int32, IBStream*) noexcept override { return kNotImplemented; }

  // The one view there is, "editor"; the host owns the reference.
  IPlugView* QVX_VST3_API createView(FIDString name) noexcept override {
    if (!name || std::strcmp(name, "editor") != 0) return nullptr;
    return new (std::nothrow) View(*this);
  }

 private:
  // The points of every value queue of one block, taken in order of their
  // sample offsets.
  class QueueCursors {
   public:
    QueueCursors(IParameterChanges* changes, IParameterChanges* told) noexcept : told_(told) {
      if (!changes) return;
      const int32 n = changes->getParameterCount();
      for (int32 i = 0; i < n && count_ < kMaxQueues; ++i)
        if (IParamValueQueue* queue = changes->getParameterData(i)) {
          queues_[count_] = queue;
          id_[count_] = queue->getParameterId();
          points_[count_] = queue->getPointCount();
          next_[count_] = 0;
          // The programs' queue goes first: values set on the frame of a
          // program change are set over the program's.
          if (id_[count_] == kProgramParam) {
            std::swap(queues_[0], queues_[count_]);
            std::swap(id_[0], id_[count_]);
            std::swap(points_[0], points_[count_]);
          }
          ++count_;
        }
    }

    // Sets every point at an offset up to offset; of a queue's points there,
    // the last one is what stays.
    void ApplyUpTo(Processor<L>& processor, int32 offset) noexcept {
      for (int32 q = 0; q < count_; ++q)
        while (next_[q] < points_[q]) {
          int32 at = 0;
          ParamValue value = 0;
          if (queues_[q]->getPoint(next_[q], at, value) != kResultOk) {
            next_[q] = points_[q];
            break;
          }
          if (at > offset) break;
          ++next_[q];
          if (std::isnan(value)) continue;  // no value: nothing to set
          if (ValidParam(id_[q]))
            processor.SetParameter(static_cast<int>(id_[q]), static_cast<float>(value));
          else if (id_[q] == kProgramParam)
            SelectProgram(processor, ProgramOf(value), at);
        }
    }

    // Another program comes into force at offset: the host hears of its
    // values as changes of the plug-in's own at that offset, but for those
    // the host itself sets on the same frame, which go over the program's.
    void SelectProgram(Processor<L>& processor, int program, int32 offset) noexcept {
      if (program == processor.CurrentProgram()) return;
      processor.SelectProgram(program);
      if (!told_) return;
      const int32 at = offset == INT32_MAX ? 0 : offset;
      for (int i = 0; i < kNumParams; ++i) {
        int32 index = 0;
        const ParamID id = static_cast<ParamID>(i);
        if (HostSets(id, offset)) continue;
        if (IParamValueQueue* queue = told_->addParameterData(id, index))
          queue->addPoint(at, processor.Parameter(i), index);
      }
    }

    // Whether a queue of the host's has a value for id at offset.
    bool HostSets(ParamID id, int32 offset) const noexcept {
      for (int32 q = 0; q < count_; ++q) {
        if (id_[q] != id) continue;
        for (int32 p = 0; p < points_[q]; ++p) {
          int32 at = 0;
          ParamValue value = 0;
          if (queues_[q]->getPoint(p, at, value) == kResultOk && at == offset && !std::isnan(value)) return true;
        }
      }
      return false;
    }

    // The offset of the earliest point not yet set; INT32_MAX if none.
    int32 NextOffset() const noexcept {
      int32 earliest = INT32_MAX;
      for (int32 q = 0; q < count_; ++q)
        if (next_[q] < points_[q]) {
          int32 at = 0;
          ParamValue value = 0;
          if (queues_[q]->getPoint(next_[q], at, value) == kResultOk && at < earliest) earliest = at;
        }
      return earliest;
    }

   private:
    IParamValueQueue* queues_[kMaxQueues];
    ParamID id_[kMaxQueues];
    int32 points_[kMaxQueues];
    int32 next_[kMaxQueues];
    int32 count_ = 0;
    IParameterChanges* told_;
  };

  // Processes frames frames from offset at; a missing input reads silence.
  void RunPiece(const float* const* inputs, float* const* out, int32 at, int32 frames) noexcept {
    constexpr int kInputs = kTraits.numInputs;
    bool whole = true;
    for (int i = 0; i < kInputs; ++i) whole = whole && inputs[i];
    const float* in[kInputs];
    float* o[2];
    if (whole) {
      for (int i = 0; i < kInputs; ++i) in[i] = inputs[i] + at;
      for (int c = 0; c < kChannels; ++c) o[c] = out[c] + at;
      processor_.Process(in, o, frames);
      return;
    }
    for (int32 done = 0; done < frames;) {
      const int32 n = std::min(kScratchFrames, frames - done);
      for (int i = 0; i < kInputs; ++i) in[i] = inputs[i] ? inputs[i] + at + done : silence_;
      for (int c = 0; c < kChannels; ++c) o[c] = out[c] + at + done;
      processor_.Process(in, o, n);
      done += n;
    }
  }

  static bool ReadFully(IBStream* stream, std::uint8_t* to, std::size_t size) noexcept {
    for (std::size_t done = 0; done < size;) {
      int32 read = 0;
      if (stream->read(to + done, static_cast<int32>(size - done), &read) != kResultOk || read <= 0 ||
          std::size_t(read) > size - done)
        return false;
      done += static_cast<std::size_t>(read);
    }
    return true;
  }

  // The editor's view: the panel in a child window of the host's, idled by
  // the host's run loop. It keeps the plug-in alive while the host holds it.
  // Host's user-interface thread.
  class View final : public IPlugView, public ITimerHandler, public IEventHandler, private editor::EditorHost {
   public:
    explicit View(Vst3Plugin& plugin) noexcept : plugin_(plugin) { plugin_.addRef(); }
    ~View() {
      removed();
      setFrame(nullptr);
      plugin_.release();
    }

    tresult QVX_VST3_API queryInterface(const TUID iid, void** obj) noexcept override {
      if (!obj) return kInvalidArgument;
      *obj = nullptr;
      if (!iid) return kNoInterface;
      if (SameUid(iid, kFUnknownIid) || SameUid(iid, kIPlugViewIid))
        *obj = static_cast<IPlugView*>(this);
      else if (SameUid(iid, kITimerHandlerIid))
        *obj = static_cast<ITimerHandler*>(this);
      else if (SameUid(iid, kIEventHandlerIid))
        *obj = static_cast<IEventHandler*>(this);
      else
        return kNoInterface;
      addRef();
      return kResultOk;
    }
    uint32 QVX_VST3_API addRef() noexcept override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32 QVX_VST3_API release() noexcept override {
      const uint32 left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
      if (left == 0) delete this;
      return left;
    }

    tresult QVX_VST3_API isPlatformTypeSupported(FIDString type) noexcept override {
      return type && std::strcmp(type, kWindowType) == 0 ? kResultTrue : kResultFalse;
    }

    // Without the host's run loop (asked of the frame set before) the X11
    // editor could never move: no window then.
    tresult QVX_VST3_API attached(void* parent, FIDString type) noexcept override {
      if (editor_ || !parent || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
#if !defined(_WIN32)
      if (!frame_) return kResultFalse;
      void* loop = nullptr;
      if (frame_->queryInterface(kIRunLoopIid.bytes, &loop) != kResultOk || !loop) return kResultFalse;
      runLoop_ = static_cast<IRunLoop*>(loop);
      if (runLoop_->registerTimer(this, kEditorIdleMs) != kResultOk) {
        DropRunLoop();
        return kResultFalse;
      }
      timerRegistered_ = true;
#endif
      try {
        // The host sized its window by getSize; the window's own monitor may
        // ask for another size, which the editor takes if the host makes room.
        int scale = Scale();
        const int here = editor::EditorFrame::PreferredScale(parent);
        if (here != scale &&
            ResizeEditor(editor::ScaledPx(editor::kPanelWidth, here), editor::ScaledPx(editor::kPanelHeight, here)))
          scale = here;
        editor_ = editor::EditorFrame::Open(parent, L, plugin_.processor_, scale, this);
      } catch (...) {  // out of memory: no window
        editor_.reset();
      }
      if (!editor_) {
        DropRunLoop();
        return kResultFalse;
      }
#if defined(_WIN32)
      // Input comes through the window's procedure; the meters and the
      // host's changes are shown at a timer of the window's own.
      editor_->IdleItself(kEditorIdleMs);
#else
      // Events handled as they come, not only at the next tick.
      const int fd = editor_->EventFd();
      if (fd >= 0 && runLoop_->registerEventHandler(this, fd) == kResultOk) eventsRegistered_ = true;
#endif
      return kResultOk;
    }

    tresult QVX_VST3_API removed() noexcept override {
      editor_.reset();  // the window goes before anything it shows
      DropRunLoop();
      closedScale_ = 0;  // the next opening reads the user's choice again
      return kResultOk;
    }

    tresult QVX_VST3_API onWheel(float) noexcept override { return kResultFalse; }
    // Keys the host passes on while a value is typed in the editor.
    tresult QVX_VST3_API onKeyDown(char16 key, int16 code, int16) noexcept override {
      if (!editor_) return kResultFalse;
      try {
        return editor_->KeyDown(KeyFromHost(key, code)) ? kResultTrue : kResultFalse;
      } catch (...) {  // out of memory while drawing
        return kResultTrue;
      }
    }
    tresult QVX_VST3_API onKeyUp(char16, int16, int16) noexcept override {
      return editor_ && editor_->Panel().Typing() ? kResultTrue : kResultFalse;
    }

    tresult QVX_VST3_API getSize(ViewRect* size) noexcept override {
      if (!size) return kInvalidArgument;
      *size = Rect();
      return kResultOk;
    }
    // The panel has sizes of its own: the host may only confirm the one in
    // force.
    tresult QVX_VST3_API onSize(ViewRect* size) noexcept override {
      if (!size) return kInvalidArgument;
      const ViewRect own = Rect();
      return int64(size->right) - size->left == own.right && int64(size->bottom) - size->top == own.bottom
                 ? kResultTrue
                 : kResultFalse;
    }
    tresult QVX_VST3_API onFocus(TBool) noexcept override { return kResultOk; }
    tresult QVX_VST3_API setFrame(IPlugFrame* frame) noexcept override {
      if (frame == frame_) return kResultOk;
      if (frame) frame->addRef();
      if (frame_) frame_->release();
      frame_ = frame;
      return kResultOk;
    }
    tresult QVX_VST3_API canResize() noexcept override { return kResultFalse; }
    tresult QVX_VST3_API checkSizeConstraint(ViewRect* rect) noexcept override {
      if (!rect) return kInvalidArgument;
      const ViewRect own = Rect();
      // A rectangle whose corner the panel cannot reach from its origin.
      if (int64(rect->left) + own.right > INT32_MAX || int64(rect->top) + own.bottom > INT32_MAX)
        return kInvalidArgument;
      rect->right = rect->left + own.right;
      rect->bottom = rect->top + own.bottom;
      return kResultTrue;
    }

    // IEventHandler: the editor's connection has something to read.
    void QVX_VST3_API onFDIsSet(FileDescriptor) noexcept override { onTimer(); }

    // ITimerHandler: the host's run loop, on its user-interface thread.
    void QVX_VST3_API onTimer() noexcept override {
      if (!editor_) return;
      try {
        editor_->Idle();
      } catch (...) {  // out of memory while drawing: the next tick tries again
      }
    }

   private:
    // The editor asks for another size: the host resizes its window, or not.
    bool ResizeEditor(int width, int height) override {
      if (!frame_) return false;
      ViewRect rect{0, 0, width, height};
      return frame_->resizeView(this, &rect) == kResultTrue;
    }
    // The size the editor opens at: decided when the host first asks, kept
    // until the editor closes.
    int Scale() {
      if (editor_) return editor_->Panel().Scale();
      if (closedScale_ == 0) closedScale_ = editor::EditorFrame::PreferredScale();
      return closedScale_;
    }
    ViewRect Rect() {
      const int scale = Scale();
      return {0, 0, editor::ScaledPx(editor::kPanelWidth, scale), editor::ScaledPx(editor::kPanelHeight, scale)};
    }
    void DropRunLoop() noexcept {
      if (!runLoop_) return;
      if (timerRegistered_) runLoop_->unregisterTimer(this);
      if (eventsRegistered_) runLoop_->unregisterEventHandler(this);
      timerRegistered_ = eventsRegistered_ = false;
      runLoop_->release();
      runLoop_ = nullptr;
    }

    std::atomic<uint32> refs_{1};
    Vst3Plugin& plugin_;
    IPlugFrame* frame_ = nullptr;
    IRunLoop* runLoop_ = nullptr;
    bool timerRegistered_ = false;
    bool eventsRegistered_ = false;
    std::unique_ptr<editor::EditorFrame> editor_;  // between attached and removed
    int closedScale_ = 0;
  };

  // EditListener: the editor's gestures, told to the host's component
  // handler. User-interface thread.
  void EditBegun(int index) override {
    if (handler_) handler_->beginEdit(static_cast<ParamID>(index));
  }
  void Edited(int index, float) override {
    if (handler_) handler_->performEdit(static_cast<ParamID>(index), processor_.Parameter(index));
  }
  void EditEnded(int index) override {
    if (handler_) handler_->endEdit(static_cast<ParamID>(index));
  }
  // A program chosen in the editor is in force already: the host hears of
  // the program and reads every value again.
  void ProgramChosen(int program) override {
    if (!handler_) return;
    handler_->beginEdit(kProgramParam);
    handler_->performEdit(kProgramParam, NormalizedProgram(program));
    handler_->endEdit(kProgramParam);
    handler_->restartComponent(kParamValuesChanged);
  }

  std::atomic<uint32> refs_{1};
  Processor<L> processor_{this};
  std::atomic<bool> sideChainActive_{false};
  std::atomic<float> rate_{44100.0f};
  std::atomic<bool> active_{false};
  IComponentHandler* handler_ = nullptr;
  float silence_[kScratchFrames] = {};
};

}  // namespace

IComponent* CreateVst3Plugin(ChannelLayout layout) noexcept {
  try {
    return WithLayout(layout, []<ChannelLayout L>() -> IComponent* { return new (std::nothrow) Vst3Plugin<L>(); });
  } catch (...) {
    return nullptr;
  }
}

}  // namespace qvx
