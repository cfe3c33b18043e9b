// A VST 3 module of one audio class ("Probe") that shows what a host did to
// it, for the tests of qvxhost on VST 3:
//   out = Level * in + side chain.
// Unlike our plug-in, its edit controller is a class of its own ("Probe
// Controller"), so that the host must make it, hand it the component's
// state, and send every value to the processor as well. Its side chain is a
// mono auxiliary input, inactive until the host activates it. Parameters:
// Level (id 7, 0.3) and Program (id 99, a program-change list of three:
// Quiet, Loud and Half, which set Level to 0.1, 0.9 and 0.5; a program
// chosen at a block reports the new Level back to the host as a change at
// that block).
//
// It checks that ModuleEntry comes before anything else and once; that the
// processor is set up only while inactive and processes only while active
// and processing, with no block longer than set up for; that each value
// arrives as one point at frame 0; and that no instance is released while
// active.
//
// QVX_PROBE_LOG names a file that gets, at ModuleExit, one line per record
// (its name, then its numbers): "level" the value held at each block after
// its changes, "state" the Level the controller read from the component's
// state, "activate RATE MAXBLOCK SIDECHAIN" for every activation,
// "controller" each Level the controller was given; then "fault TEXT" for
// each check that failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/vst3/abi.h"

namespace {

using namespace vst3;

// The component's class id, listed at index 0 by getClassInfo and matched by createInstance.
constexpr Uid kComponentId = MakeUid(0x51564B50, 0x726F6265, 0x436F6D70, 0x6F6E656E);
// The controller's class id. getControllerClassId hands it to the host, which must then make the
// controller through the factory, where getClassInfo lists it at index 1.
constexpr Uid kControllerId = MakeUid(0x51564B50, 0x726F6265, 0x436F6E74, 0x726F6C6C);
constexpr ParamID kLevel = 7, kProgram = 99;
constexpr double kDefaultLevel = 0.3;
constexpr const char* kPrograms[] = {"Quiet", "Loud", "Half"};
// Indexed alike with kPrograms through ProgramOf, so "Half" sets Level to 0.5.
constexpr double kProgramLevels[] = {0.1, 0.9, 0.5};
// Three programs give two steps, so their normalized values are 0, 0.5 and 1. getParamNormalized
// divides program_ by this.
constexpr int32 kProgramSteps = 2;

// Counts calls to ModuleEntry. createInstance faults while it is zero, and a second ModuleEntry
// finds it already set.
int g_entered = 0;
// std::map keeps the records sorted by name, so ModuleExit writes activate, controller, level and
// state in that order whatever order the calls came in. Each vector holds its numbers in arrival
// order; setActive appends three per activation.
std::map<std::string, std::vector<double>> g_records;
// Newline-ended fault lines, written after the records at ModuleExit.
std::string g_faults;

void Fault(const std::string& what) { g_faults += "fault " + what + "\n"; }

// Widens each byte to char16 and stops at 127 characters, so the terminator always fits in the 128
// units of a String128.
void CopyText(String128 out, const char* text) {
  int i = 0;
  for (; i < 127 && text[i]; ++i) out[i] = static_cast<char16>(text[i]);
  out[i] = 0;
}

// A null pointer gives an empty string, which getParamValueByString then rejects.
std::string Narrow(const TChar* text) {
  std::string s;
  for (; text && *text; ++text) s += static_cast<char>(*text);
  return s;
}

// The thresholds 0.25 and 0.75 lie midway between the steps 0, 0.5 and 1. For example 0.1 gives 0
// (Quiet), 0.5 gives 1 (Loud) and 0.8 gives 2 (Half).
int ProgramOf(double value) { return value < 0.25 ? 0 : value < 0.75 ? 1 : 2; }

// On a matching iid it hands out `self`, adds a reference and returns kResultOk; otherwise it
// clears *obj and returns kNoInterface. `self` must already be the pointer type to hand out.
template <class Self>
tresult Answer(Self* self, const TUID iid, void** obj, std::initializer_list<const Uid*> ids) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  for (const Uid* id : ids)
    if (iid && SameUid(iid, *id)) {
      *obj = self;
      self->addRef();
      return kResultOk;
    }
  return kNoInterface;
}

// One object serves both interfaces. queryInterface casts to the asked-for base because the two
// bases sit at different addresses.
class Component final : public IComponent, public IAudioProcessor {
 public:
  tresult QVX_VST3_API queryInterface(const TUID iid, void** obj) override {
    if (iid && SameUid(iid, kIAudioProcessorIid)) {
      *obj = static_cast<IAudioProcessor*>(this);
      addRef();
      return kResultOk;
    }
    // FUnknown and IPluginBase resolve to the IComponent base, so those queries all yield that one
    // pointer.
    return Answer(static_cast<IComponent*>(this), iid, obj, {&kFUnknownIid, &kIPluginBaseIid, &kIComponentIid});
  }
  uint32 QVX_VST3_API addRef() override { return ++refs_; }
  uint32 QVX_VST3_API release() override {
    // The count starts at 1 for the creator, so the object is deleted only when the last holder
    // releases it.
    if (--refs_ > 0) return refs_;
    // The last release while active is recorded, but the object is still deleted.
    if (active_) Fault("released while active");
    delete this;
    return 0;
  }
  tresult QVX_VST3_API initialize(FUnknown* context) override {
    // A null host context is recorded, yet initialize still succeeds.
    if (!context) Fault("no host context");
    return kResultOk;
  }
  tresult QVX_VST3_API terminate() override { return kResultOk; }

  tresult QVX_VST3_API getControllerClassId(TUID id) override {
    std::memcpy(id, kControllerId.bytes, 16);
    return kResultOk;
  }
  tresult QVX_VST3_API setIoMode(IoMode) override { return kResultOk; }
  int32 QVX_VST3_API getBusCount(MediaType type, BusDirection dir) override {
    // Two mono audio inputs (main and side chain) and one output; there are no event buses.
    return type != kAudio ? 0 : dir == kInput ? 2 : 1;
  }
  tresult QVX_VST3_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override {
    if (type != kAudio || index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
    std::memset(&bus, 0, sizeof(bus));
    bus.mediaType = kAudio;
    bus.direction = dir;
    bus.channelCount = 1;
    // Input 1 is the side chain: an auxiliary bus without kDefaultActive, so it stays off until
    // the host calls activateBus.
    const bool side = dir == kInput && index == 1;
    CopyText(bus.name, side ? "Side Chain" : dir == kInput ? "In" : "Out");
    bus.busType = side ? kAux : kMain;
    bus.flags = side ? 0u : uint32(BusInfo::kDefaultActive);
    return kResultOk;
  }
  tresult QVX_VST3_API getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
  tresult QVX_VST3_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override {
    if (type != kAudio || index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
    // Buses must be switched before setActive(true); a change while active is still applied after
    // the fault.
    if (active_) Fault("a bus activated while active");
    // Only the side chain's state is kept; activating the main buses is accepted and has no
    // effect.
    if (dir == kInput && index == 1) side_ = state != 0;
    return kResultOk;
  }
  tresult QVX_VST3_API setActive(TBool state) override {
    // Records once per change from inactive to active, with the setup seen then: rate, max block
    // and side chain as 0 or 1. A repeated setActive(true) adds nothing.
    if (state && !active_)
      g_records["activate"].insert(g_records["activate"].end(), {rate_, double(maxBlock_), double(side_)});
    active_ = state != 0;
    return kResultOk;
  }
  tresult QVX_VST3_API setState(IBStream* stream) override {
    int32 read = 0;
    // The state is the raw bytes of level_. The controller's setComponentState reads the same
    // double.
    return stream && stream->read(&level_, sizeof(level_), &read) == kResultOk ? kResultOk : kResultFalse;
  }
  tresult QVX_VST3_API getState(IBStream* stream) override {
    int32 written = 0;
    return stream && stream->write(&level_, sizeof(level_), &written) == kResultOk ? kResultOk : kResultFalse;
  }

  tresult QVX_VST3_API setBusArrangements(SpeakerArrangement* ins, int32 numIns, SpeakerArrangement* outs,
                                          int32 numOuts) override {
    // Anything but mono, mono in and mono out is refused, leaving the host with the mono
    // arrangements that getBusArrangement reports.
    return numIns == 2 && numOuts == 1 && ins[0] == kMono && ins[1] == kMono && outs[0] == kMono ? kResultTrue
                                                                                                 : kResultFalse;
  }
  tresult QVX_VST3_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override {
    if (index < 0 || index >= getBusCount(kAudio, dir)) return kInvalidArgument;
    arr = kMono;
    return kResultOk;
  }
  tresult QVX_VST3_API canProcessSampleSize(int32 size) override {
    // Only 32-bit samples; process reads channelBuffers32 alone.
    return size == kSample32 ? kResultTrue : kResultFalse;
  }
  uint32 QVX_VST3_API getLatencySamples() override { return 0; }
  tresult QVX_VST3_API setupProcessing(ProcessSetup& setup) override {
    if (active_) Fault("set up while active");
    rate_ = setup.sampleRate;
    // maxBlock_ is kept for the activation record and for the block-length check in process.
    maxBlock_ = setup.maxSamplesPerBlock;
    return kResultOk;
  }
  tresult QVX_VST3_API setProcessing(TBool state) override {
    // setProcessing is expected only after setActive(true).
    if (!active_) Fault("processing set while inactive");
    processing_ = state != 0;
    return kResultOk;
  }
  tresult QVX_VST3_API process(ProcessData& data) override {
    if (!active_ || !processing_) Fault("a block while not active and processing");
    if (data.numSamples > maxBlock_) Fault("a block longer than set up for");
    if (IParameterChanges* changes = data.inputParameterChanges)
      for (int32 i = 0; i < changes->getParameterCount(); ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        int32 offset = -1;
        double value = 0;
        // Each queue must hold exactly one point at offset 0. Any other shape is recorded and
        // skipped, so its value is never applied.
        if (!queue || queue->getPointCount() != 1 || queue->getPoint(0, offset, value) != kResultOk || offset != 0) {
          Fault("a change that is not one point at frame 0");
          continue;
        }
        if (queue->getParameterId() == kLevel) {
          level_ = value;
        } else if (queue->getParameterId() == kProgram) {
          // A program becomes a Level: 0.5 picks Loud, so level_ is 0.9. That Level goes out as a
          // point at frame 0 so the host can pass it on to the controller. Nothing goes out when
          // the host gives no output changes.
          level_ = kProgramLevels[ProgramOf(value)];
          int32 index = 0;
          if (IParamValueQueue* told =
                  data.outputParameterChanges ? data.outputParameterChanges->addParameterData(kLevel, index) : nullptr)
            told->addPoint(0, level_, index);
        }
      }
    // Recorded after the changes and before the bus check, so even a block refused for its buses
    // logs its level.
    g_records["level"].push_back(level_);
    if (data.numInputs != 2 || data.numOutputs != 1 || data.inputs[0].numChannels != 1 ||
        data.outputs[0].numChannels != 1) {
      Fault("buses other than described");
      return kResultFalse;
    }
    const float* in = data.inputs[0].channelBuffers32[0];
    // The side chain is mixed only when it was activated and arrives with one channel; otherwise
    // it adds nothing.
    const float* side = side_ && data.inputs[1].numChannels == 1 ? data.inputs[1].channelBuffers32[0] : nullptr;
    float* out = data.outputs[0].channelBuffers32[0];
    // With level 0.3, input 0.5 and side chain 0.1, the output is 0.3 × 0.5 + 0.1 = 0.25.
    for (int32 j = 0; j < data.numSamples; ++j) out[j] = float(level_ * in[j] + (side ? side[j] : 0.0f));
    return kResultOk;
  }
  uint32 QVX_VST3_API getTailSamples() override { return 0; }

 private:
  uint32 refs_ = 1;
  // Level is 0.3 until a state or a change sets it. rate_ stays 0 until setupProcessing.
  double level_ = kDefaultLevel, rate_ = 0;
  int32 maxBlock_ = 0;
  bool side_ = false, active_ = false, processing_ = false;
};

class Controller final : public IEditController {
 public:
  tresult QVX_VST3_API queryInterface(const TUID iid, void** obj) override {
    return Answer(this, iid, obj, {&kFUnknownIid, &kIPluginBaseIid, &kIEditControllerIid});
  }
  uint32 QVX_VST3_API addRef() override { return ++refs_; }
  uint32 QVX_VST3_API release() override {
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
  }
  tresult QVX_VST3_API initialize(FUnknown*) override { return kResultOk; }
  tresult QVX_VST3_API terminate() override { return kResultOk; }
  tresult QVX_VST3_API setComponentState(IBStream* stream) override {
    int32 read = 0;
    // A failed or short read is refused and not recorded, so "state" lists only whole doubles
    // taken from the component.
    if (!stream || stream->read(&level_, sizeof(level_), &read) != kResultOk || read != sizeof(level_))
      return kResultFalse;
    g_records["state"].push_back(level_);
    return kResultOk;
  }
  // The controller keeps no state of its own; the Level comes only through setComponentState.
  tresult QVX_VST3_API setState(IBStream*) override { return kResultOk; }
  tresult QVX_VST3_API getState(IBStream*) override { return kResultOk; }
  int32 QVX_VST3_API getParameterCount() override { return 2; }
  tresult QVX_VST3_API getParameterInfo(int32 index, ParameterInfo& info) override {
    if (index < 0 || index > 1) return kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    // Parameter index 0 is Level and index 1 is Program.
    info.id = index == 0 ? kLevel : kProgram;
    CopyText(info.title, index == 0 ? "Level" : "Program");
    // Level is continuous (0 steps). Program is a list of three values, flagged as a program
    // change.
    info.stepCount = index == 0 ? 0 : kProgramSteps;
    info.defaultNormalizedValue = index == 0 ? kDefaultLevel : 0;
    info.flags =
        ParameterInfo::kCanAutomate | (index == 0 ? 0 : ParameterInfo::kIsList | ParameterInfo::kIsProgramChange);
    return kResultOk;
  }
  tresult QVX_VST3_API getParamStringByValue(ParamID id, ParamValue value, String128 text) override {
    char s[32];
    // Level 0.3 reads "0.30"; Program 0.6 reads "Loud".
    if (id == kLevel)
      std::snprintf(s, sizeof(s), "%.2f", value);
    else if (id == kProgram)
      std::snprintf(s, sizeof(s), "%s", kPrograms[ProgramOf(value)]);
    else
      return kInvalidArgument;
    CopyText(text, s);
    return kResultOk;
  }
  tresult QVX_VST3_API getParamValueByString(ParamID id, TChar* text, ParamValue& value) override {
    // Only Level parses text; a Program name is refused.
    if (id != kLevel) return kResultFalse;
    char* end = nullptr;
    const std::string s = Narrow(text);
    value = std::strtod(s.c_str(), &end);
    // Succeeds only when the whole non-empty text is a number: "0.4" passes, while "0.4x" and ""
    // fail.
    return end && *end == 0 && !s.empty() ? kResultOk : kResultFalse;
  }
  ParamValue QVX_VST3_API normalizedParamToPlain(ParamID, ParamValue value) override { return value; }
  // Plain and normalized values are the same for both parameters.
  ParamValue QVX_VST3_API plainParamToNormalized(ParamID, ParamValue value) override { return value; }
  ParamValue QVX_VST3_API getParamNormalized(ParamID id) override {
    // Program 2 reports 2 / 2 = 1.0; an unknown id gives 0.
    return id == kLevel ? level_ : id == kProgram ? double(program_) / kProgramSteps : 0.0;
  }
  // A program chosen here changes only the program: the processor sets the
  // level, and the host tells the controller.
  tresult QVX_VST3_API setParamNormalized(ParamID id, ParamValue value) override {
    if (id == kLevel) {
      level_ = value;
      // Every Level the controller receives is logged, including the one a host relays after the
      // processor picked a program.
      g_records["controller"].push_back(value);
    } else if (id == kProgram) {
      // Choosing a program here leaves level_ unchanged.
      program_ = ProgramOf(value);
    } else {
      return kInvalidArgument;
    }
    return kResultOk;
  }
  tresult QVX_VST3_API setComponentHandler(IComponentHandler*) override { return kResultOk; }
  IPlugView* QVX_VST3_API createView(FIDString) override { return nullptr; }

 private:
  uint32 refs_ = 1;
  double level_ = 0;  // until the component's state says
  int program_ = 0;
};

class Factory final : public IPluginFactory {
 public:
  tresult QVX_VST3_API queryInterface(const TUID iid, void** obj) override {
    return Answer(this, iid, obj, {&kFUnknownIid, &kIPluginFactoryIid});
  }
  // The factory is one static object, so counting is a no-op and it is never deleted.
  uint32 QVX_VST3_API addRef() override { return 1; }
  uint32 QVX_VST3_API release() override { return 1; }
  tresult QVX_VST3_API getFactoryInfo(PFactoryInfo* info) override {
    std::memset(info, 0, sizeof(*info));
    std::strcpy(info->vendor, "QVX Tests");
    return kResultOk;
  }
  int32 QVX_VST3_API countClasses() override { return 2; }
  tresult QVX_VST3_API getClassInfo(int32 index, PClassInfo* info) override {
    if (index < 0 || index > 1) return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info->cid, (index == 0 ? kComponentId : kControllerId).bytes, 16);
    info->cardinality = PClassInfo::kManyInstances;
    // The category strings tell the host which class is the processor and which is the edit
    // controller.
    std::strcpy(info->category, index == 0 ? "Audio Module Class" : "Component Controller Class");
    std::strcpy(info->name, index == 0 ? "Probe" : "Probe Controller");
    return kResultOk;
  }
  tresult QVX_VST3_API createInstance(FIDString cid, FIDString iid, void** obj) override {
    *obj = nullptr;
    // Recorded, but the instance is still made.
    if (!g_entered) Fault("an instance made before ModuleEntry");
    FUnknown* made = nullptr;
    if (SameUid(cid, kComponentId))
      made = static_cast<IComponent*>(new Component);
    else if (SameUid(cid, kControllerId))
      made = new Controller;
    else
      return kNoInterface;
    // The query adds the host's reference, and release drops the one from construction: 1 becomes
    // 2 and then 1. If the query fails, the count falls to 0 and the object is deleted.
    const tresult result = made->queryInterface(iid, obj);
    made->release();
    return result;
  }
};

// GetPluginFactory returns this same object on every call.
Factory g_factory;

}  // namespace

QVX_VST3_EXPORT IPluginFactory* QVX_VST3_API GetPluginFactory() { return &g_factory; }

QVX_VST3_EXPORT bool ModuleEntry(void* handle) {
  if (!handle) Fault("ModuleEntry without the library's handle");
  // The post-increment makes the second call see 1 and fault.
  if (g_entered++) Fault("ModuleEntry twice");
  return true;
}

QVX_VST3_EXPORT bool ModuleExit() {
  const char* path = std::getenv("QVX_PROBE_LOG");
  // Without QVX_PROBE_LOG, the records and faults are never written.
  if (!path) return true;
  // Opened for appending, so several unloads write one after another in the same file.
  if (FILE* f = std::fopen(path, "a")) {
    for (const auto& [name, values] : g_records) {
      std::fputs(name.c_str(), f);
      // Up to nine significant digits, so 0.3 prints as "0.3".
      for (double v : values) std::fprintf(f, " %.9g", v);
      std::fputc('\n', f);
    }
    std::fputs(g_faults.c_str(), f);
    std::fclose(f);
  }
  return true;
}
