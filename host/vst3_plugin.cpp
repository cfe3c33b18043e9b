/*
 * Runs one VST 3 class as the commands' Plugin. The constructor makes the component, asks it for
 * its processor and controller (making a separate controller from the class it names where
 * needed), then reads parameters and buses and lays out one ProcessData whose bus buffers point
 * into per-side lists of channel pointers. Parameter values are read from and written to the
 * controller. Written values are also queued in the input change list, which Process hands to the
 * processor and clears after each block. The output list catches what the processor reports and
 * passes it back to a separate controller. Prepare, then Resume, must come before Process; Suspend
 * undoes Resume, and the destructor suspends before releasing.
 */
#include "host/vst3_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/errors.h"
#include "host/plain_range.h"

namespace qvxhost {
namespace {

using namespace vst3;

// More channels than a bus of any plug-in qvxhost can drive has.
constexpr int32 kMaxChannels = 256;
// Points a plug-in may report of one parameter in one block.
constexpr std::size_t kReportedPoints = 64;

// What the plug-in is given as the host: an object that offers nothing but
// itself.
class HostContext final : public FUnknown {
 public:
  // Answers only for FUnknown, so a plug-in asking the host for any further interface gets
  // kNoInterface and a null pointer; a null iid is refused the same way.
  tresult QVX_VST3_API queryInterface(const TUID iid, void** obj) override {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!iid || !SameUid(iid, kFUnknownIid)) return kNoInterface;
    *obj = this;
    return kResultOk;
  }
  // No counting: the one context is a static object shared by every instance, so references
  // plug-ins take never free it.
  uint32 QVX_VST3_API addRef() override { return 1; }
  uint32 QVX_VST3_API release() override { return 1; }
};
HostContext g_context;

// The component's state on its way to a separate controller.
class MemoryStream final : public IBStream {
 public:
  // Offers itself as FUnknown or IBStream; the stream lives on ConnectController's stack, so like
  // the context it keeps no count.
  tresult QVX_VST3_API queryInterface(const TUID iid, void** obj) override {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!iid || (!SameUid(iid, kFUnknownIid) && !SameUid(iid, kIBStreamIid))) return kNoInterface;
    *obj = this;
    return kResultOk;
  }
  uint32 QVX_VST3_API addRef() override { return 1; }
  uint32 QVX_VST3_API release() override { return 1; }
  tresult QVX_VST3_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
    // Copies at most what is left after the position. With 10 bytes and the position at 8, a read
    // of 5 copies 2 and reports 2; at the end it reports 0 and still succeeds. The position never
    // passes the end, as write and seek grow the bytes up to it.
    const std::size_t n = std::min(static_cast<std::size_t>(numBytes), bytes_.size() - at_);
    if (n) std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    if (numBytesRead) *numBytesRead = static_cast<int32>(n);
    return kResultOk;
  }
  tresult QVX_VST3_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
    const auto* from = static_cast<const unsigned char*>(buffer);
    // Writing past the end grows the bytes; writing inside overwrites in place, so a seek back
    // followed by a write replaces earlier bytes.
    if (at_ + static_cast<std::size_t>(numBytes) > bytes_.size()) bytes_.resize(at_ + numBytes);
    if (numBytes) std::memcpy(bytes_.data() + at_, from, static_cast<std::size_t>(numBytes));
    at_ += static_cast<std::size_t>(numBytes);
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
  }
  tresult QVX_VST3_API seek(int64 pos, int32 mode, int64* result) override {
    // A position before 0 or an unknown mode is refused; one past the end pads the bytes with
    // zeros up to it.
    const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? int64(at_) : int64(bytes_.size());
    if (mode < kIBSeekSet || mode > kIBSeekEnd || base + pos < 0) return kInvalidArgument;
    at_ = static_cast<std::size_t>(base + pos);
    if (at_ > bytes_.size()) bytes_.resize(at_);
    if (result) *result = int64(at_);
    return kResultOk;
  }
  tresult QVX_VST3_API tell(int64* pos) override {
    if (!pos) return kInvalidArgument;
    *pos = int64(at_);
    return kResultOk;
  }
  // Puts the position back to 0 so the controller reads the state the component just wrote from
  // its start.
  void Rewind() { at_ = 0; }

 private:
  std::vector<unsigned char> bytes_;
  std::size_t at_ = 0;
};

// The interface asked of an object, or null where the object does not offer it.
template <class I>
I* Query(FUnknown* object, const Uid& iid) {
  void* out = nullptr;
  if (object->queryInterface(iid.bytes, &out) != kResultOk) return nullptr;
  return static_cast<I*>(out);
}

// The queryInterface of the change lists and the handler: each offers FUnknown and its one
// interface, and none keeps a count.
tresult AnswerFor(FUnknown* self, const TUID iid, const Uid& own, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!iid || (!SameUid(iid, kFUnknownIid) && !SameUid(iid, own))) return kNoInterface;
  *obj = self;
  return kResultOk;
}

}  // namespace

// ---- The block's changes ----

tresult QVX_VST3_API Vst3Plugin::Queue::queryInterface(const TUID iid, void** obj) {
  return AnswerFor(this, iid, kIParamValueQueueIid, obj);
}

// Only the points added since the last Clear are readable.
tresult QVX_VST3_API Vst3Plugin::Queue::getPoint(int32 index, int32& offset, ParamValue& value) {
  if (index < 0 || index >= count_) return kInvalidArgument;
  offset = points_[index].offset;
  value = points_[index].value;
  return kResultOk;
}

tresult QVX_VST3_API Vst3Plugin::Queue::addPoint(int32 offset, ParamValue value, int32& index) {
  // A full queue refuses the point with kResultFalse rather than allocating. in_ holds 1 point per
  // parameter and out_ 64, so a 65th point the plug-in reports for one parameter in one block is
  // lost.
  if (static_cast<std::size_t>(count_) == points_.size()) return kResultFalse;
  points_[count_] = {offset, value};
  index = count_++;
  return kResultOk;
}

Vst3Plugin::Changes::Changes(const std::vector<Parameter>& params, std::size_t points) {
  // Every queue is made here, one per parameter, and slot_ maps its id to its index; queues_ never
  // grows afterwards, so the pointers used_ holds into it stay valid.
  queues_.reserve(params.size());
  for (const Parameter& p : params) {
    slot_[p.id] = queues_.size();
    queues_.emplace_back(p.id, points);
  }
  // Room for every queue, so addParameterData never allocates during a process call: a parameter
  // is added at most once per block.
  used_.reserve(queues_.size());
}

tresult QVX_VST3_API Vst3Plugin::Changes::queryInterface(const TUID iid, void** obj) {
  return AnswerFor(this, iid, kIParameterChangesIid, obj);
}

IParamValueQueue* QVX_VST3_API Vst3Plugin::Changes::getParameterData(int32 index) {
  // Indexes run in the order queues joined this block; an index out of range gives null.
  return index >= 0 && index < getParameterCount() ? used_[index] : nullptr;
}

IParamValueQueue* QVX_VST3_API Vst3Plugin::Changes::addParameterData(const ParamID& id, int32& index) {
  // A parameter already in the block gets its queue back with its points kept.
  for (std::size_t i = 0; i < used_.size(); ++i)
    if (used_[i]->getParameterId() == id) {
      index = static_cast<int32>(i);
      return used_[i];
    }
  const auto found = slot_.find(id);
  // An id the controller did not list has no queue: the result is null and index is left unset.
  if (found == slot_.end()) return nullptr;
  Queue& queue = queues_[found->second];
  // A queue joining the block starts empty, dropping points left from an earlier block.
  queue.Clear();
  index = static_cast<int32>(used_.size());
  used_.push_back(&queue);
  return &queue;
}

void Vst3Plugin::Changes::Set(ParamID id, ParamValue value) {
  int32 index = 0;
  Queue* queue = static_cast<Queue*>(addParameterData(id, index));
  if (!queue) return;
  // Cleared even when the queue was already in the block, so the newest value replaces the older
  // one: two SetParameter calls before a block leave only the second at frame 0, which in_'s
  // one-point queues need.
  queue->Clear();
  queue->addPoint(0, value, index);
}

bool Vst3Plugin::Changes::Has(ParamID id) const {
  for (const Queue* queue : used_)
    if (queue->Id() == id) return true;
  return false;
}

void Vst3Plugin::Changes::Clear() {
  // The queues are emptied and the list forgotten; the queues themselves stay for the next block.
  for (Queue* queue : used_) queue->Clear();
  used_.clear();
}

// ---- The component handler ----

tresult QVX_VST3_API Vst3Plugin::Handler::queryInterface(const TUID iid, void** obj) {
  return AnswerFor(this, iid, kIComponentHandlerIid, obj);
}

// The plug-in's own edit: the processor hears of it at the next block.
tresult QVX_VST3_API Vst3Plugin::Handler::performEdit(ParamID id, ParamValue value) {
  // Goes only to the input changes, not to the controller, which made the edit. Non-finite values
  // are dropped and the rest clamped to 0..1; an edit arriving before in_ exists is ignored.
  if (plugin_.in_ && std::isfinite(value)) plugin_.in_->Set(id, std::clamp(value, 0.0, 1.0));
  return kResultOk;
}

tresult QVX_VST3_API Vst3Plugin::Handler::restartComponent(int32 flags) {
  // New buses are read at the next Resume; other restart flags need nothing, as values are read
  // from the controller each time.
  if (flags & (kIoChanged | kReloadComponent)) plugin_.busesChanged_ = true;
  return kResultOk;
}

// ---- The instance ----

Vst3Plugin::Vst3Plugin(std::shared_ptr<Vst3Module> module, const Vst3Class& cls, std::string label)
    : module_(std::move(module)), class_(cls), label_(std::move(label)) {
  void* out = nullptr;
  // A null result counts as failure even when createInstance answers kResultOk.
  if (module_->Factory()->createInstance(class_.id.bytes, kIComponentIid.bytes, &out) != kResultOk || !out)
    throw std::runtime_error(label_ + ": the module would not make this class");
  component_ = static_cast<IComponent*>(out);
  // A component whose initialize failed is released without terminate.
  if (component_->initialize(&g_context) != kResultOk) {
    component_->release();
    component_ = nullptr;
    throw std::runtime_error(label_ + ": the plug-in's initialize failed");
  }
  try {
    processor_ = Query<IAudioProcessor>(component_, kIAudioProcessorIid);
    if (!processor_) throw std::runtime_error(label_ + ": the class is no audio processor");
    if (processor_->canProcessSampleSize(kSample32) != kResultTrue)
      throw std::runtime_error(label_ + ": the plug-in cannot process 32-bit samples");
    ConnectController();
    ReadParameters();
    // The input list needs one point per parameter, as Set keeps only the newest; the output list
    // takes up to kReportedPoints the processor adds.
    in_ = std::make_unique<Changes>(params_, 1);
    out_ = std::make_unique<Changes>(params_, kReportedPoints);
    // The handler goes on only once in_ exists, so every edit reported from here on reaches the
    // next block.
    controller_->setComponentHandler(&handler_);
    ReadBuses();
  } catch (...) {  // no destructor runs for a constructor that throws
    // Release copes with whatever was made so far, as each pointer stays null until set.
    Release();
    throw;
  }
}

Vst3Plugin::~Vst3Plugin() {
  // Stopped first, so the plug-in is inactive by the time it is terminated.
  Suspend();
  Release();
}

void Vst3Plugin::Release() {
  if (controller_) {
    // The handler is detached before the controller is let go, so the controller cannot call back
    // into a plug-in being taken apart.
    controller_->setComponentHandler(nullptr);
    // Only a controller made and initialized by ConnectController is terminated here; a controller
    // that is the component itself is terminated with the component below.
    if (separateController_) controller_->terminate();
    controller_->release();
    controller_ = nullptr;
  }
  if (processor_) processor_->release();
  processor_ = nullptr;
  if (component_) {
    component_->terminate();
    component_->release();
  }
  component_ = nullptr;
}

// The component itself, or the class it names, made and told the
// component's state.
void Vst3Plugin::ConnectController() {
  // A component that is also its controller answers here and needs no state passed.
  controller_ = Query<IEditController>(component_, kIEditControllerIid);
  if (controller_) return;
  TUID cid = {};
  if (component_->getControllerClassId(cid) != kResultOk)
    throw std::runtime_error(label_ + ": the plug-in has no edit controller");
  void* out = nullptr;
  if (module_->Factory()->createInstance(cid, kIEditControllerIid.bytes, &out) != kResultOk || !out)
    throw std::runtime_error(label_ + ": the module would not make the plug-in's edit controller");
  controller_ = static_cast<IEditController*>(out);
  separateController_ = true;
  if (controller_->initialize(&g_context) != kResultOk) {
    controller_->release();
    controller_ = nullptr;
    throw std::runtime_error(label_ + ": the edit controller's initialize failed");
  }
  MemoryStream state;
  // The state goes into memory and is read back from its start; a component that gives no state
  // leaves the controller at its own values.
  if (component_->getState(&state) == kResultOk) {
    state.Rewind();
    controller_->setComponentState(&state);
  }
}

void Vst3Plugin::ReadParameters() {
  params_.clear();
  shown_.clear();
  programParam_ = -1;
  // Each id with the index it was first seen at; two parameters with one id stop the plug-in from
  // opening.
  std::map<ParamID, int> seen;
  const int32 count = controller_->getParameterCount();
  for (int32 i = 0; i < count; ++i) {
    ParameterInfo info{};
    if (controller_->getParameterInfo(i, info) != kResultOk)
      throw std::runtime_error(label_ + ": the plug-in does not describe its parameter " + std::to_string(i));
    Parameter p;
    p.id = info.id;
    // Titles and units are read up to their terminator or 128 units.
    p.title = Utf8Of(info.title, 128);
    p.shortTitle = Utf8Of(info.shortTitle, 128);
    p.units = Utf8Of(info.units, 128);
    p.stepCount = info.stepCount;
    p.defaultValue = info.defaultNormalizedValue;
    p.flags = info.flags;
    if (!seen.emplace(p.id, i).second)
      throw std::runtime_error(label_ + ": two parameters have the id " + std::to_string(p.id));
    // The first program-change list gives the programs; it is no parameter
    // of the commands'.
    if (programParam_ < 0 && (p.flags & ParameterInfo::kIsProgramChange) && p.stepCount > 0)
      programParam_ = static_cast<int>(params_.size());
    else
      shown_.push_back(static_cast<int>(params_.size()));
    // params_ keeps every parameter, the program list included; shown_ indexes the rest. With
    // Gain, Program (program change, 7 steps) and Mix, programParam_ is 1, shown_ is {0, 2},
    // NumParameters is 2 and there are 8 programs.
    params_.push_back(std::move(p));
  }
}

void Vst3Plugin::ReadBuses() {
  // Reads one direction's audio buses; a bus that cannot be described, or whose channel count is
  // negative or above kMaxChannels, throws.
  auto read = [&](BusDirection dir, std::vector<Bus>& list) {
    list.clear();
    const int32 count = component_->getBusCount(kAudio, dir);
    for (int32 i = 0; i < count; ++i) {
      BusInfo info{};
      if (component_->getBusInfo(kAudio, dir, i, info) != kResultOk)
        throw std::runtime_error(label_ + ": the plug-in does not describe its audio " +
                                 (dir == kInput ? "input " : "output ") + "bus " + std::to_string(i));
      if (info.channelCount < 0 || info.channelCount > kMaxChannels)
        throw std::runtime_error(label_ + ": the plug-in's audio " + (dir == kInput ? "input " : "output ") + "bus " +
                                 std::to_string(i) + " has " + std::to_string(info.channelCount) + " channels");
      Bus bus;
      bus.name = Utf8Of(info.name, 128);
      bus.channels = info.channelCount;
      bus.type = info.busType;
      bus.flags = info.flags;
      // A bus whose arrangement cannot be read gets 0, which stops the arrangements below from
      // being confirmed.
      if (processor_->getBusArrangement(dir, i, bus.arrangement) != kResultOk) bus.arrangement = 0;
      list.push_back(bus);
    }
  };
  read(kInput, inputs_);
  read(kOutput, outputs_);

  // The arrangements the plug-in gives, confirmed; then every bus is
  // activated, which a side chain needs.
  std::vector<SpeakerArrangement> ins, outs;
  for (const Bus& bus : inputs_) ins.push_back(bus.arrangement);
  for (const Bus& bus : outputs_) outs.push_back(bus.arrangement);
  // Confirmed only when every bus on both sides has an arrangement; setBusArrangements' answer is
  // not looked at, and the channel counts from getBusInfo stand.
  const bool arranged = std::all_of(ins.begin(), ins.end(), [](SpeakerArrangement a) { return a != 0; }) &&
                        std::all_of(outs.begin(), outs.end(), [](SpeakerArrangement a) { return a != 0; });
  if (arranged)
    processor_->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                   static_cast<int32>(outs.size()));
  auto activate = [&](BusDirection dir, std::vector<Bus>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      Bus& bus = list[i];
      // A bus is active when activation succeeds or the plug-in marks it active by default; an
      // inactive bus keeps its place in the buffers but takes no pins.
      bus.active = component_->activateBus(kAudio, dir, static_cast<int32>(i), 1) == kResultOk ||
                   (bus.flags & BusInfo::kDefaultActive);
      if (!bus.active) bus.channels = 0;  // the plug-in will not read it
    }
  };
  activate(kInput, inputs_);
  activate(kOutput, outputs_);

  // The pins: the first main input bus, then the other inputs; the outputs
  // in order.
  auto main = std::find_if(inputs_.begin(), inputs_.end(), [](const Bus& b) { return b.type == kMain; });
  // With an auxiliary input of 2 channels listed before a main input of 2, the main bus takes pins
  // 0-1 and pins_.main is 2, the auxiliary starts at pin 2, and sideChain is 4 - 2 = 2. Without a
  // main input, every input is side chain from pin 0.
  int pin = 0;
  if (main != inputs_.end()) {
    main->firstPin = 0;
    pin = main->channels;
  }
  pins_.main = pin;
  for (auto it = inputs_.begin(); it != inputs_.end(); ++it) {
    if (it == main) continue;
    it->firstPin = pin;
    pin += it->channels;
  }
  pins_.sideChain = pin - pins_.main;
  // Output pins count from 0 again, in bus order.
  pin = 0;
  for (Bus& bus : outputs_) {
    bus.firstPin = pin;
    pin += bus.channels;
  }
  pins_.outputs = pin;

  // The buffers of each bus point into one list of channels per side,
  // filled with the pins' pointers block by block.
  inChannels_.assign(static_cast<std::size_t>(pins_.Inputs()), nullptr);
  outChannels_.assign(static_cast<std::size_t>(pins_.outputs), nullptr);
  inBuffers_.assign(inputs_.size(), {});
  outBuffers_.assign(outputs_.size(), {});
  auto lay = [](const std::vector<Bus>& list, std::vector<AudioBusBuffers>& buffers, std::vector<float*>& channels) {
    for (std::size_t b = 0; b < list.size(); ++b) {
      buffers[b].numChannels = list[b].channels;
      buffers[b].silenceFlags = 0;
      // Each bus's channel array is the slice of its side's list starting at its first pin; a bus
      // of 0 channels gets null.
      buffers[b].channelBuffers32 = list[b].channels ? channels.data() + list[b].firstPin : nullptr;
    }
  };
  lay(inputs_, inBuffers_, inChannels_);
  lay(outputs_, outBuffers_, outChannels_);
  data_.processMode = kRealtime;
  data_.symbolicSampleSize = kSample32;
  data_.numInputs = static_cast<int32>(inBuffers_.size());
  data_.numOutputs = static_cast<int32>(outBuffers_.size());
  // An empty side passes null with a count of 0.
  data_.inputs = inBuffers_.empty() ? nullptr : inBuffers_.data();
  data_.outputs = outBuffers_.empty() ? nullptr : outBuffers_.data();
  data_.inputParameterChanges = in_.get();
  data_.outputParameterChanges = out_.get();
  data_.inputEvents = data_.outputEvents = nullptr;
  data_.processContext = nullptr;
  // Any restart asked for up to here is answered by the buses just read.
  busesChanged_ = false;
}

// ---- Parameters and programs ----

float Vst3Plugin::GetParameter(int index) const {
  const double value = controller_->getParamNormalized(Shown(index).id);
  // A non-finite value from the controller reads as 0; the rest are clamped to 0..1.
  return std::isfinite(value) ? static_cast<float>(std::clamp(value, 0.0, 1.0)) : 0.0f;
}

void Vst3Plugin::SetParameter(int index, float value) {
  const Parameter& p = Shown(index);
  // A read-only parameter ignores the set without an error.
  if (p.flags & ParameterInfo::kIsReadOnly) return;
  // Written with comparisons so NaN, failing both, becomes 0: 1.5 gives 1, -0.2 gives 0, 0.3 stays
  // 0.3.
  const double v = value > 1.0f ? 1.0 : (value >= 0.0f ? double(value) : 0.0);  // NaN: 0
  controller_->setParamNormalized(p.id, v);
  in_->Set(p.id, v);
}

bool Vst3Plugin::SetValueFromText(int index, const std::string& text) {
  std::u16string wide = Utf16Of(text);
  ParamValue value = 0;
  // A refusal or a non-finite result leaves the parameter as it was and reports false.
  if (controller_->getParamValueByString(Shown(index).id, wide.data(), value) != kResultOk || !std::isfinite(value))
    return false;
  SetParameter(index, static_cast<float>(std::clamp(value, 0.0, 1.0)));
  return true;
}

std::string Vst3Plugin::TextOf(const Parameter& p, double value) const {
  String128 text = {};
  if (controller_->getParamStringByValue(p.id, value, text) == kResultOk) return Utf8Of(text, 128);
  // Where the controller gives no text, the normalized value is shown as a plain number.
  return FormatPlain(static_cast<float>(value));
}

std::string Vst3Plugin::ParameterDisplay(int index) const {
  const Parameter& p = Shown(index);
  return TextOf(p, controller_->getParamNormalized(p.id));
}

// A list of stepCount steps has stepCount + 1 programs: 7 steps give 8.
int Vst3Plugin::NumPrograms() const { return programParam_ < 0 ? 0 : params_[programParam_].stepCount + 1; }

bool Vst3Plugin::ProgramName(int index, std::string& name) const {
  if (index < 0 || index >= NumPrograms()) return false;
  const Parameter& p = params_[programParam_];
  // Program i is the normalized value i / stepCount: with 7 steps, program 2 is 2/7, about 0.286.
  // stepCount is above 0, as ReadParameters takes only such a list.
  name = TextOf(p, double(index) / p.stepCount);
  return true;
}

void Vst3Plugin::SetProgram(int index) {
  if (programParam_ < 0) throw UsageError(label_ + ": the plug-in has no programs");
  const Parameter& p = params_[programParam_];
  // An index out of range is clamped to the first or last program rather than refused.
  const double value = double(std::clamp(index, 0, p.stepCount)) / p.stepCount;
  controller_->setParamNormalized(p.id, value);
  in_->Set(p.id, value);
}

int Vst3Plugin::Program() const {
  if (programParam_ < 0) return -1;
  const Parameter& p = params_[programParam_];
  const double value = controller_->getParamNormalized(p.id);
  if (!std::isfinite(value)) return 0;
  // Rounds back to the nearest step: 0.286 with 7 steps gives lround(2.0) = 2. A non-finite value
  // reads as program 0.
  return std::clamp(static_cast<int>(std::lround(value * p.stepCount)), 0, p.stepCount);
}

std::string Vst3Plugin::CurrentProgramName() const {
  std::string name;
  // Without programs Program() is -1, which ProgramName refuses, so the name stays empty.
  ProgramName(Program(), name);
  return name;
}

// ---- Processing ----

void Vst3Plugin::Prepare(double rate, int blockSize) {
  // Rate and block size reach the plug-in only through the setup made in Resume.
  if (active_) throw std::logic_error("a VST 3 plug-in prepared while active");
  rate_ = rate;
  blockSize_ = blockSize;
}

void Vst3Plugin::Resume() {
  // blockSize_ starts at 0, so this catches a Resume with no Prepare.
  if (blockSize_ < 1) throw std::logic_error("a VST 3 plug-in resumed before it was prepared");
  // Already active: nothing happens, and a pending bus change is not read.
  if (active_) return;
  if (busesChanged_) {
    // The command's buffers were laid out for the pins as they were.
    const PinLayout before = pins_;
    ReadBuses();
    // Only the pin counts are compared; buses that change but keep these counts are taken as newly
    // read.
    if (pins_.main != before.main || pins_.sideChain != before.sideChain || pins_.outputs != before.outputs)
      throw std::runtime_error(label_ + ": the plug-in changed its audio buses, which qvxhost cannot follow");
  }
  ProcessSetup setup{kRealtime, kSample32, blockSize_, rate_};
  if (processor_->setupProcessing(setup) != kResultOk) {
    char rate[32];
    std::snprintf(rate, sizeof(rate), "%.0f Hz", rate_);
    throw std::runtime_error(label_ + ": the plug-in would not start at " + rate);
  }
  if (component_->setActive(1) != kResultOk) throw std::runtime_error(label_ + ": the plug-in would not activate");
  active_ = true;
  // A latency beyond INT32_MAX is clamped so the int cannot wrap.
  latency_ = static_cast<int>(std::min<uint32>(processor_->getLatencySamples(), INT32_MAX));
  // Some plug-ins answer that they need no such call: only a refusal counts.
  if (processor_->setProcessing(1) == kResultFalse) {
    // A refusal undoes the activation, leaving the plug-in inactive as before Resume.
    component_->setActive(0);
    active_ = false;
    throw std::runtime_error(label_ + ": the plug-in would not start processing");
  }
  processing_ = true;
}

void Vst3Plugin::Suspend() {
  if (!active_) return;
  // Processing stops before deactivation, the reverse of Resume's order.
  if (processing_) processor_->setProcessing(0);
  processing_ = false;
  component_->setActive(0);
  active_ = false;
}

void Vst3Plugin::Process(float* const* inputs, float* const* outputs, int frames) {
  if (!processing_) throw std::logic_error("a VST 3 plug-in processed before it was resumed");
  // Shorter blocks are fine; longer ones would exceed the block size given in setupProcessing.
  if (frames > blockSize_) throw std::logic_error("a VST 3 block longer than the plug-in was set up for");
  // Only pointers are copied, into the lists the bus buffers point into; `inputs` and `outputs`
  // must each hold at least as many pointers as the pin layout has inputs and outputs.
  std::copy(inputs, inputs + inChannels_.size(), inChannels_.begin());
  std::copy(outputs, outputs + outChannels_.size(), outChannels_.begin());
  data_.numSamples = frames;
  const tresult result = processor_->process(data_);
  if (!out_->Empty()) {
    // A separate controller learns what the processor changed itself, but
    // for values the host set in the same block, which the controller has.
    if (separateController_)
      for (int32 i = 0; i < out_->getParameterCount(); ++i) {
        Queue& queue = out_->Used(static_cast<std::size_t>(i));
        // A parameter the host also set this block keeps the host's value on the controller; the
        // others take the processor's last point.
        if (queue.getPointCount() > 0 && !in_->Has(queue.getParameterId()))
          controller_->setParamNormalized(queue.getParameterId(), queue.Last());
      }
    out_->Clear();
  }
  // Each set value reaches exactly one block; the list is cleared before the result is checked, so
  // a failed block does not send them again.
  in_->Clear();
  if (result != kResultOk) throw std::runtime_error(label_ + ": the plug-in failed to process a block");
}

}  // namespace qvxhost
