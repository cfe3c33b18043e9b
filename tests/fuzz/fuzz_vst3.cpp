// Fuzz target: the VST 3 module through its entry points, driven as a host
// drives it, but with whatever the input says. The first byte chooses the
// class, and so the layout, the factory makes; then come up to 64 host calls:
//   - the factory's queries and createInstance with any class and interface id;
//   - queryInterface with any 16 bytes, on the instance and on its views;
//   - the component's state from streams of any bytes, from the plug-in's own
//     state with some bytes changed, or no stream, over streams that hand out
//     a few bytes a call, fail part-way or say they moved more than asked;
//     the state read back and given again to the instance and to a new one;
//     the controller's state calls with such streams;
//   - bus counts, infos, arrangements of any kind and number, activation of
//     any bus; processing set-ups of any mode, size, rate and sample size;
//     setActive and setProcessing in any order;
//   - blocks of any length (longer than the set-up said too), with buses left
//     out, short of channels or processed in place, and parameter changes
//     for any id (unknown ones too) with any value (NaN, infinities, beyond
//     0..1) at any offset (beyond the block, negative, out of order), into
//     output changes that may be full;
//   - values and texts both ways for any id, value and text (UTF-16, up to
//     128 characters and then no terminator), parameter infos by any index;
//   - views by any name, and their calls. None is embedded in a window:
//     attached is given only types the view does not support.
//
// A crash, a sanitizer report or a hang fails; so does
//   - an output sample that is not finite, a sample of an accepted block left
//     unwritten, or one beyond what any setting allows for the input so far
//     while all of it was finite (as in fuzz_plugin.cpp);
//   - a block the plug-in refuses though it was set up for it and is active,
//     or one of a sample size it says it cannot process that it accepts;
//   - a refused state that changed anything, or a good one refused from a
//     stream that hands it over; an accepted one that does not read back as
//     it was given; a state read back that is not accepted again, by this
//     instance or a new one, with the same values;
//   - a value outside 0..1, a text without its terminator, a display text of
//     the plug-in's own that it does not read back to the same text;
//   - an interface given for a query that is not the same object, a bus or
//     parameter index answered that the counts do not have, a view that
//     attaches to a type it does not support;
//   - a reference to one of the host's objects given back more often than
//     the plug-in took one, or kept after the end.
//
// QVX_FUZZ_VST3_SEEDS=DIR: writes inputs that give each class its own state
// into DIR and exits (how vst3_corpus/state-* were made).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/parameters.h"
#include "core/programs.h"
#include "formats/vst3/abi.h"
#include "formats/vst3/state.h"

using namespace vst3;

QVX_VST3_EXPORT IPluginFactory* QVX_VST3_API GetPluginFactory() noexcept;
QVX_VST3_EXPORT bool ModuleEntry(void*) noexcept;

namespace {

using qvx::kVst3StateBytes;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_vst3: %s\n", what);
  std::abort();
}

// Reads the input from the front; past its end every read gives zeros.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  bool Empty() const { return at >= size; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  bool Bool() { return Byte() & 1; }
  template <class T>
  T Read() {
    T value{};
    std::uint8_t raw[sizeof(T)] = {};
    for (auto& b : raw) b = Byte();
    std::memcpy(&value, raw, sizeof(T));
    return value;
  }
  template <class T, std::size_t N>
  T Pick(const T (&table)[N]) {
    return table[Byte() % N];
  }
  // A value of the table, or any.
  template <class T, std::size_t N>
  T PickOrAny(const T (&table)[N]) {
    return Bool() ? Pick(table) : Read<T>();
  }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32 kMin32 = std::numeric_limits<int32>::min();
constexpr int32 kMax32 = std::numeric_limits<int32>::max();

constexpr double kValues[] = {0, -0.0, 1, -1, 0.5, 1.0 / 24, 2, kNaN, kInf, -kInf, 1e300, -1e300, 1e-30, 4.9e-324};
constexpr ParamID kIds[] = {0, 1, 5, 12, 18, 19, 20, 21, 22, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
constexpr int32 kIndexes[] = {-1, 0, 1, 2, 3, 19, 20, 21, kMin32, kMax32};

ParamID Id(Bytes& in) { return in.Bool() ? in.Byte() % 24 : in.PickOrAny(kIds); }

// ---- The host's objects ----

// Counts the references the plug-in takes; ours is the first.
template <class I>
class Counted : public I {
 public:
  tresult QVX_VST3_API queryInterface(const TUID, void** obj) override {
    if (obj) *obj = nullptr;
    return kNoInterface;
  }
  uint32 QVX_VST3_API addRef() override { return ++refs; }
  uint32 QVX_VST3_API release() override {
    Check(refs > 1, "a reference to a host object given back that was not taken");
    return --refs;
  }
  uint32 refs = 1;
};

class Handler final : public Counted<IComponentHandler> {
 public:
  tresult QVX_VST3_API beginEdit(ParamID) override { return kResultOk; }
  tresult QVX_VST3_API performEdit(ParamID, ParamValue value) override {
    Check(value >= 0 && value <= 1, "an edit told to the host outside 0..1");
    return kResultOk;
  }
  tresult QVX_VST3_API endEdit(ParamID) override { return kResultOk; }
  tresult QVX_VST3_API restartComponent(int32) override { return kResultOk; }
};

class Frame final : public Counted<IPlugFrame> {
 public:
  tresult QVX_VST3_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }
};

// A byte stream: reads and writes move at most chunk bytes a call (0: none,
// and still succeed); from failAt on every call fails; an overstating stream
// says it moved one byte more than it was asked for.
class Stream final : public Counted<IBStream> {
 public:
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0, chunk = SIZE_MAX, failAt = SIZE_MAX;
  bool overstate = false;

  bool WellBehaved() const { return chunk > 0 && failAt == SIZE_MAX && !overstate; }

  tresult QVX_VST3_API read(void* buffer, int32 n, int32* done) override {
    if (done) *done = 0;
    if (n < 0 || !buffer) return kInvalidArgument;
    if (at >= failAt) return kResultFalse;
    const std::size_t take = std::min({std::size_t(n), bytes.size() - std::min(at, bytes.size()), chunk, failAt - at});
    if (take > 0) std::memcpy(buffer, bytes.data() + at, take);
    at += take;
    if (done) *done = overstate ? n + (n < kMax32) : static_cast<int32>(take);
    return take > 0 || n == 0 || chunk == 0 ? kResultOk : kResultFalse;
  }
  tresult QVX_VST3_API write(void* buffer, int32 n, int32* done) override {
    if (done) *done = 0;
    if (n < 0 || !buffer) return kInvalidArgument;
    if (at >= failAt) return kResultFalse;
    const std::size_t take = std::min({std::size_t(n), chunk, failAt - at});
    const auto* from = static_cast<const std::uint8_t*>(buffer);
    if (bytes.size() < at + take) bytes.resize(at + take);
    std::copy(from, from + take, bytes.begin() + std::ptrdiff_t(at));
    at += take;
    if (done) *done = overstate ? n + (n < kMax32) : static_cast<int32>(take);
    return kResultOk;
  }
  tresult QVX_VST3_API seek(int64 pos, int32 mode, int64* result) override {
    const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? int64(at) : int64(bytes.size());
    if (mode < kIBSeekSet || mode > kIBSeekEnd || pos < -base || pos > int64(bytes.size()) - base)
      return kInvalidArgument;
    at = std::size_t(base + pos);
    if (result) *result = int64(at);
    return kResultOk;
  }
  tresult QVX_VST3_API tell(int64* pos) override {
    if (!pos) return kInvalidArgument;
    *pos = int64(at);
    return kResultOk;
  }
};

// How a stream of the input behaves.
void Behaviour(Bytes& in, Stream& s) {
  const std::uint8_t how = in.Byte();
  if (how & 0x01) s.chunk = in.Byte() % 32;
  if (how & 0x02) s.failAt = in.Read<std::uint16_t>() % (kVst3StateBytes + 8);
  s.overstate = (how & 0x1C) == 0x1C;
}

// One block's parameter changes, for the plug-in to read or to write. A
// queue may claim more points than it has; a full list or queue takes no
// more.
class Queue final : public Counted<IParamValueQueue> {
 public:
  Queue(ParamID id, std::size_t room) : id_(id), room_(room) {}
  ParamID QVX_VST3_API getParameterId() override { return id_; }
  int32 QVX_VST3_API getPointCount() override { return static_cast<int32>(points.size()) + claimedExtra; }
  tresult QVX_VST3_API getPoint(int32 index, int32& offset, ParamValue& value) override {
    if (index < 0 || std::size_t(index) >= points.size()) return kInvalidArgument;
    offset = points[std::size_t(index)].first;
    value = points[std::size_t(index)].second;
    return kResultOk;
  }
  tresult QVX_VST3_API addPoint(int32 offset, ParamValue value, int32& index) override {
    if (points.size() >= room_) return kResultFalse;
    index = static_cast<int32>(points.size());
    points.emplace_back(offset, value);
    return kResultOk;
  }
  std::vector<std::pair<int32, ParamValue>> points;
  int32 claimedExtra = 0;

 private:
  ParamID id_;
  std::size_t room_;
};

class Changes final : public Counted<IParameterChanges> {
 public:
  explicit Changes(std::size_t room) : room_(room) { queues.reserve(room); }
  int32 QVX_VST3_API getParameterCount() override { return static_cast<int32>(queues.size()); }
  IParamValueQueue* QVX_VST3_API getParameterData(int32 index) override {
    if (index < 0 || std::size_t(index) >= queues.size() || (holes && index % 3 == 1)) return nullptr;
    return &queues[std::size_t(index)];
  }
  IParamValueQueue* QVX_VST3_API addParameterData(const ParamID& id, int32& index) override {
    for (std::size_t i = 0; i < queues.size(); ++i)
      if (queues[i].getParameterId() == id) {
        index = static_cast<int32>(i);
        return &queues[i];
      }
    if (queues.size() >= room_) return nullptr;
    index = static_cast<int32>(queues.size());
    queues.emplace_back(id, room_);
    return &queues.back();
  }
  // The host's own: a queue of any id, another of the same id too.
  Queue& Add(ParamID id) {
    queues.emplace_back(id, SIZE_MAX);
    return queues.back();
  }
  std::vector<Queue> queues;
  bool holes = false;

 private:
  std::size_t room_;
};

// ---- Ids ----

constexpr const Uid* kKnownIids[] = {
    &kFUnknownIid,        &kIPluginBaseIid,       &kIPluginFactoryIid,   &kIPluginFactory2Iid,
    &kIBStreamIid,        &kIComponentIid,        &kIParamValueQueueIid, &kIParameterChangesIid,
    &kIAudioProcessorIid, &kIComponentHandlerIid, &kIPlugFrameIid,       &kIPlugViewIid,
    &kIEventHandlerIid,   &kITimerHandlerIid,     &kIRunLoopIid,         &kIEditControllerIid,
    &kIUnitInfoIid,
};

// An interface id: a known one, one a byte off a known one, or any 16 bytes.
Uid AnyIid(Bytes& in) {
  Uid id{};
  const std::uint8_t how = in.Byte();
  if (how % 4 == 3) {
    for (char& b : id.bytes) b = static_cast<char>(in.Byte());
    return id;
  }
  std::memcpy(id.bytes, in.Pick(kKnownIids)->bytes, 16);
  if (how % 4 == 2) id.bytes[in.Byte() % 16] ^= static_cast<char>(1 + in.Byte() % 255);
  return id;
}

// The object behind an interface, as FUnknown.
FUnknown* Identity(FUnknown* object) {
  void* out = nullptr;
  Check(object->queryInterface(kFUnknownIid.bytes, &out) == kResultOk && out, "no FUnknown of an interface");
  auto* unknown = static_cast<FUnknown*>(out);
  unknown->release();
  return unknown;
}

// queryInterface with any id: an answer is the same object.
void Query(Bytes& in, FUnknown* object, void (*use)(const Uid&, void*) = nullptr) {
  if (in.Byte() % 16 == 0) {
    Check(object->queryInterface(kFUnknownIid.bytes, nullptr) != kResultOk, "a query without room answered");
    return;
  }
  const Uid id = AnyIid(in);
  void* out = reinterpret_cast<void*>(0x1);
  const tresult result = object->queryInterface(id.bytes, &out);
  Check((result == kResultOk) == (out != nullptr), "a query's result and its object disagree");
  if (!out) return;
  auto* got = static_cast<FUnknown*>(out);
  Check(Identity(got) == Identity(object), "an interface of another object");
  if (use) use(id, out);
  got->release();
}

// ---- Texts ----

bool Terminated(const TChar* text, std::size_t size) { return std::find(text, text + size, 0) != text + size; }
bool Terminated(const char* text, std::size_t size) { return std::memchr(text, 0, size) != nullptr; }

// ---- Audio ----

// The widest output any setting allows, per unit of input peak (see
// fuzz_plugin.cpp): input gain x10, balance x2, input high-pass x2, make-up
// x200, output gain x100.
constexpr double kWidestGain = 10.0 * 2 * 2 * 200 * 100;
// The longest block the host's buffers hold.
constexpr int32 kBufferFrames = 8192;

// The factory as hosts ask for it, with the second form of class infos.
IPluginFactory2* Factory2() {
  static IPluginFactory2* const factory = [] {
    void* out = nullptr;
    Check(GetPluginFactory()->queryInterface(kIPluginFactory2Iid.bytes, &out) == kResultOk && out,
          "no IPluginFactory2");
    return static_cast<IPluginFactory2*>(out);
  }();
  return factory;
}

// One instance of a class, as a host holds it.
struct Instance {
  IComponent* component = nullptr;
  IAudioProcessor* processor = nullptr;
  IEditController* controller = nullptr;

  Instance(const char* cid, FUnknown* context) {
    void* out = nullptr;
    Check(GetPluginFactory()->createInstance(cid, kIComponentIid.bytes, &out) == kResultOk && out,
          "no instance of a class");
    component = static_cast<IComponent*>(out);
    Check(component->queryInterface(kIAudioProcessorIid.bytes, &out) == kResultOk && out, "no IAudioProcessor");
    processor = static_cast<IAudioProcessor*>(out);
    Check(component->queryInterface(kIEditControllerIid.bytes, &out) == kResultOk && out, "no IEditController");
    controller = static_cast<IEditController*>(out);
    component->initialize(context);
    controller->initialize(context);
  }
  ~Instance() {
    controller->terminate();
    component->terminate();
    processor->release();
    controller->release();
    component->release();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // The component's state as it reads back; empty if it gives none.
  std::vector<std::uint8_t> State() const {
    Stream s;
    if (component->getState(&s) != kResultOk) return {};
    return s.bytes;
  }
  // Every value the controller reports, with some ids it does not have.
  std::vector<double> Values() const {
    std::vector<double> values;
    for (ParamID id = 0; id < ParamID(controller->getParameterCount()) + 3; ++id)
      values.push_back(controller->getParamNormalized(id));
    values.push_back(controller->getParamNormalized(0xFFFFFFFFu));
    return values;
  }
};

struct Session {
  const char* cid;
  int32 channels;  // of every bus
  Handler handler, otherHandler;
  Frame frame;
  Counted<FUnknown> context;
  std::unique_ptr<Instance> instance;
  std::vector<IPlugView*> views;
  // What the host has told the plug-in.
  bool active = false, processing = false;
  int32 maxBlock = -1;  // of the last set-up accepted; -1 before one
  // The input's history, for the outputs' bound.
  double loudest = 0;
  bool allFinite = true;
  double rate = 44100;

  IComponent* component() const { return instance->component; }
  IAudioProcessor* processor() const { return instance->processor; }
  IEditController* controller() const { return instance->controller; }

  void Factory(Bytes& in) {
    IPluginFactory* factory = GetPluginFactory();
    const int32 count = factory->countClasses();
    switch (in.Byte() % 4) {
      case 0: Query(in, factory); break;
      case 1: {
        auto info = std::make_unique<PFactoryInfo>();
        std::memset(info.get(), 0xA5, sizeof(*info));
        if (factory->getFactoryInfo(in.Bool() ? info.get() : nullptr) == kResultOk)
          Check(Terminated(info->vendor, sizeof(info->vendor)) && Terminated(info->url, sizeof(info->url)) &&
                    Terminated(info->email, sizeof(info->email)),
                "factory info without terminator");
        break;
      }
      case 2: {
        // A class's info in both forms.
        const int32 index = in.PickOrAny(kIndexes);
        auto one = std::make_unique<PClassInfo>();
        auto two = std::make_unique<PClassInfo2>();
        std::memset(one.get(), 0xA5, sizeof(*one));
        std::memset(two.get(), 0xA5, sizeof(*two));
        const tresult result = factory->getClassInfo(index, one.get());
        Check((result == kResultOk) == (index >= 0 && index < count) &&
                  Factory2()->getClassInfo2(index, two.get()) == result,
              "class info against the count");
        if (result != kResultOk) break;
        Check(Terminated(one->category, sizeof(one->category)) && Terminated(one->name, sizeof(one->name)) &&
                  Terminated(two->category, sizeof(two->category)) && Terminated(two->name, sizeof(two->name)) &&
                  Terminated(two->subCategories, sizeof(two->subCategories)) &&
                  Terminated(two->vendor, sizeof(two->vendor)) && Terminated(two->version, sizeof(two->version)) &&
                  Terminated(two->sdkVersion, sizeof(two->sdkVersion)),
              "class info without terminator");
        Check(std::memcmp(one->cid, two->cid, 16) == 0 && std::strcmp(one->name, two->name) == 0,
              "the two forms of a class's info differ");
        break;
      }
      default: {
        // Another instance, of any class or none, asked for any interface.
        Uid cid{};
        const std::uint8_t how = in.Byte();
        if (how % 3 == 0) {
          for (char& b : cid.bytes) b = static_cast<char>(in.Byte());
        } else {
          PClassInfo info{};
          factory->getClassInfo(in.Byte() % count, &info);
          std::memcpy(cid.bytes, info.cid, 16);
          if (how % 3 == 2) cid.bytes[in.Byte() % 16] ^= 0x20;
        }
        const Uid iid = AnyIid(in);
        void* out = reinterpret_cast<void*>(0x1);
        const tresult result =
            factory->createInstance(how & 0x80 ? nullptr : cid.bytes, how & 0x40 ? nullptr : iid.bytes, &out);
        Check((result == kResultOk) == (out != nullptr), "createInstance's result and its object disagree");
        if (how % 3 == 1 && !(how & 0xC0) &&
            (SameUid(iid.bytes, kIComponentIid) || SameUid(iid.bytes, kIAudioProcessorIid) ||
             SameUid(iid.bytes, kIEditControllerIid)))
          Check(result == kResultOk, "a class without one of its interfaces");
        if (out) static_cast<FUnknown*>(out)->release();
        break;
      }
    }
  }

  // The component's state from any stream. A refused one changes nothing; an
  // accepted one reads back as it was given.
  void LoadState(Bytes& in) {
    const std::uint8_t how = in.Byte();
    Stream s;
    if (how % 3 == 0) {  // the plug-in's own state, a few bytes changed
      s.bytes = instance->State();
      for (int n = in.Byte() % 4; n > 0 && !s.bytes.empty(); --n)
        s.bytes[in.Read<std::uint16_t>() % s.bytes.size()] = in.Byte();
    } else {
      const std::size_t length = in.Read<std::uint16_t>() % (2 * kVst3StateBytes);
      for (std::size_t i = 0; i < length && !in.Empty(); ++i) s.bytes.push_back(in.Byte());
    }
    Behaviour(in, s);
    const bool none = how % 3 == 2 && (how & 0x80);
    // A state of ours whole from a stream that hands it over as asked.
    bool good = !none && s.WellBehaved() && s.bytes.size() >= kVst3StateBytes;
    if (good) {
      std::uint8_t whole[kVst3StateBytes];
      std::memcpy(whole, s.bytes.data(), kVst3StateBytes);
      qvx::Vst3State state;
      good = qvx::DecodeVst3State(whole, state);
    }
    const std::vector<std::uint8_t> before = instance->State();
    const std::vector<double> valuesBefore = instance->Values();
    const tresult result = component()->setState(none ? nullptr : &s);
    const std::vector<std::uint8_t> after = instance->State();
    if (good) Check(result == kResultOk, "a good state refused");
    if (result != kResultOk) {
      Check(after == before && instance->Values() == valuesBefore, "a refused state changed the plug-in");
      return;
    }
    Check(!none && !s.overstate, "a state accepted from no stream or an overstating one");
    Check(after.size() <= s.at && std::equal(after.begin(), after.end(), s.bytes.begin()),
          "an accepted state does not read back as given");
  }

  // The state read back, into a stream that may take it in pieces or fail;
  // given again, to this instance and to a new one of the class, it is
  // accepted and brings the same values.
  void SaveState(Bytes& in) {
    Stream s;
    Behaviour(in, s);
    const bool none = in.Byte() % 8 == 0;
    const tresult result = component()->getState(none ? nullptr : &s);
    if (s.WellBehaved() && !none) Check(result == kResultOk, "no state into a good stream");
    if (result != kResultOk) return;
    Check(!none && !s.overstate, "a state written into no stream or an overstating one");

    const std::vector<double> values = instance->Values();
    Stream again;
    again.bytes = s.bytes;
    Check(component()->setState(&again) == kResultOk, "the state read back is refused");
    Check(instance->Values() == values && instance->State() == s.bytes, "the state read back changes the plug-in");

    Instance fresh(cid, nullptr);
    Stream copy;
    copy.bytes = s.bytes;
    Check(fresh.component->setState(&copy) == kResultOk, "the state read back is refused by a new instance");
    Check(fresh.Values() == values && fresh.State() == s.bytes, "a new instance given the state differs");
  }

  // The controller's state calls; whatever they do, values stay in range.
  void ControllerState(Bytes& in) {
    Stream s;
    const std::size_t length = in.Read<std::uint16_t>() % (2 * kVst3StateBytes);
    for (std::size_t i = 0; i < length && !in.Empty(); ++i) s.bytes.push_back(in.Byte());
    if (in.Bool()) s.bytes = instance->State();
    Behaviour(in, s);
    IBStream* stream = in.Byte() % 8 == 0 ? nullptr : &s;
    switch (in.Byte() % 3) {
      case 0: controller()->setComponentState(stream); break;
      case 1: controller()->setState(stream); break;
      default: controller()->getState(stream); break;
    }
  }

  void Buses(Bytes& in) {
    constexpr SpeakerArrangement kArrangements[] = {kMono, kStereo,         kSpeakerL, kSpeakerR,
                                                    0,     kStereo | kMono, 0x3F,      ~SpeakerArrangement(0)};
    const MediaType type = in.Bool() ? in.Byte() % 3 : in.Read<int32>();
    const BusDirection dir = in.Bool() ? in.Byte() % 3 : in.Read<int32>();
    const int32 index = in.PickOrAny(kIndexes);
    switch (in.Byte() % 4) {
      case 0: {
        auto info = std::make_unique<BusInfo>();
        std::memset(info.get(), 0xA5, sizeof(*info));
        const tresult result = component()->getBusInfo(type, dir, index, *info);
        const bool exists = index >= 0 && index < component()->getBusCount(type, dir);
        Check((result == kResultOk) == exists, "bus info against the count");
        if (result != kResultOk) break;
        Check(Terminated(info->name, 128), "bus name without terminator");
        SpeakerArrangement arrangement = 0;
        if (type == kAudio && processor()->getBusArrangement(dir, index, arrangement) == kResultOk)
          Check(__builtin_popcountll(arrangement) == info->channelCount, "a bus's channels and arrangement differ");
        break;
      }
      case 1: {
        const tresult result = component()->activateBus(type, dir, index, in.Byte());
        if (result == kResultOk)
          Check(index >= 0 && index < component()->getBusCount(type, dir), "a bus activated that is not there");
        break;
      }
      case 2: {
        SpeakerArrangement arrangement = 0;
        processor()->getBusArrangement(dir, index, arrangement);
        RoutingInfo from{type, index, in.Read<int32>()}, to{};
        component()->getRoutingInfo(from, to);
        char cid[16];
        component()->getControllerClassId(cid);
        component()->setIoMode(in.Read<int32>());
        break;
      }
      default: {
        // Arrays of exactly the counts given, or none.
        const int32 ins = in.Byte() % 4, outs = in.Byte() % 3;
        std::vector<SpeakerArrangement> inputs(static_cast<std::size_t>(ins)), outputs(static_cast<std::size_t>(outs));
        // Each the arrangement the bus has, or another.
        for (int32 i = 0; i < ins + outs; ++i) {
          SpeakerArrangement& a = i < ins ? inputs[std::size_t(i)] : outputs[std::size_t(i - ins)];
          if (!in.Bool() ||
              processor()->getBusArrangement(i < ins ? kInput : kOutput, i < ins ? i : i - ins, a) != kResultOk)
            a = in.PickOrAny(kArrangements);
        }
        const std::uint8_t missing = in.Byte();
        const tresult result = processor()->setBusArrangements(missing & 1 ? nullptr : inputs.data(), ins,
                                                               missing & 2 ? nullptr : outputs.data(), outs);
        if (result != kResultTrue) break;
        Check(ins == component()->getBusCount(kAudio, kInput) && outs == component()->getBusCount(kAudio, kOutput),
              "arrangements accepted for buses that are not there");
        for (int32 i = 0; i < ins + outs; ++i) {
          SpeakerArrangement now = 0;
          const bool input = i < ins;
          processor()->getBusArrangement(input ? kInput : kOutput, input ? i : i - ins, now);
          Check(now == (input ? inputs[std::size_t(i)] : outputs[std::size_t(i - ins)]),
                "an accepted arrangement not in force");
        }
        break;
      }
    }
  }

  void Setup(Bytes& in) {
    constexpr double kRates[] = {8000,   44100, 48000, 96000, 192000, 768000, 1e7,  1e7 + 1, 0,
                                 -44100, 1,     4,     39,    1e-30,  1e300,  kNaN, kInf,    -kInf};
    constexpr int32 kSizes[] = {0, -1, 1, 64, 256, 512, 1024, 4096, kBufferFrames, kMax32};
    ProcessSetup setup{};
    setup.processMode = in.Bool() ? in.Byte() % 3 : in.Read<int32>();
    setup.symbolicSampleSize = in.Byte() % 8 ? kSample32 : in.Bool() ? kSample64 : in.Read<int32>();
    setup.maxSamplesPerBlock = in.PickOrAny(kSizes);
    setup.sampleRate = in.PickOrAny(kRates);
    const tresult result = processor()->setupProcessing(setup);
    if (processor()->canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
      Check(result != kResultOk, "a set-up accepted for a sample size the plug-in cannot process");
    if (result != kResultOk) return;
    maxBlock = setup.maxSamplesPerBlock;
    rate = setup.sampleRate;
  }

  void State(Bytes& in) {
    const std::uint8_t how = in.Byte();
    switch (how % 6) {
      case 0:
      case 1: {
        const TBool on = how & 0x80 ? in.Byte() : 1;
        component()->setActive(on);
        active = on != 0;
        break;
      }
      case 2:
        component()->setActive(0);
        active = false;
        break;
      case 3:
        processing = (how & 0x80) != 0;
        processor()->setProcessing(processing ? in.Byte() | 1 : 0);
        break;
      case 4:
        processor()->getLatencySamples();
        processor()->getTailSamples();
        processor()->canProcessSampleSize(in.Read<int32>());
        break;
      default: {
        // The host's side: handlers set and changed, the parts started again.
        switch (in.Byte() % 4) {
          case 0: controller()->setComponentHandler(&handler); break;
          case 1: controller()->setComponentHandler(&otherHandler); break;
          case 2: controller()->setComponentHandler(nullptr); break;
          default:
            controller()->terminate();
            component()->terminate();
            component()->initialize(&context);
            controller()->initialize(&context);
            break;
        }
        break;
      }
    }
  }

  // One block with whatever the input says about buses, channels, changes and
  // samples.
  void Process(Bytes& in) {
    constexpr int32 kFrames[] = {0, 1, 2, 3, 17, 64, 255, 256, 257, 1024, 4096, kBufferFrames, -1, kMin32};
    const std::uint8_t shape = in.Byte();
    int32 frames = in.Bool() ? in.Pick(kFrames) : int32(in.Read<std::uint16_t>() % (kBufferFrames + 1));
    if (maxBlock > 0 && (shape & 0x80)) frames = std::min(frames, maxBlock);  // what hosts mostly send
    const std::size_t length = std::size_t(std::max(frames, 1));

    // The buses as the host gives them: each with a pointer array of exactly
    // its channel count, and channel buffers of exactly the block's length.
    const int32 numInputs = in.Byte() % 4, numOutputs = in.Byte() % 3;
    std::vector<std::vector<float>> store;
    store.reserve(16);
    std::vector<std::vector<float*>> pointers;
    pointers.reserve(8);
    std::vector<AudioBusBuffers> inputs(static_cast<std::size_t>(numInputs)),
        outputs(static_cast<std::size_t>(numOutputs));
    auto makeBus = [&](AudioBusBuffers& bus, bool output) {
      const std::uint8_t how = in.Byte();
      bus.numChannels = how % 8 < 6 ? channels : how % 4;
      bus.silenceFlags = how & 0x20 ? ~std::uint64_t(0) : 0;
      pointers.emplace_back(std::size_t(bus.numChannels), nullptr);
      for (auto& p : pointers.back()) {
        store.emplace_back(length, output ? float(kNaN) : 0.0f);
        p = store.back().data();
      }
      if ((how & 0xC0) == 0xC0 && bus.numChannels > 0) pointers.back()[in.Byte() % bus.numChannels] = nullptr;
      bus.channelBuffers32 = (how & 0xF0) == 0x10 ? nullptr : pointers.back().data();
    };
    for (auto& bus : inputs) makeBus(bus, false);
    for (auto& bus : outputs) makeBus(bus, true);
    // In place: the main output writes over the main input.
    const bool inPlace = numInputs > 0 && numOutputs > 0 && (shape & 0x40) && inputs[0].channelBuffers32 &&
                         outputs[0].channelBuffers32 && inputs[0].numChannels == outputs[0].numChannels;
    if (inPlace)
      for (int32 c = 0; c < outputs[0].numChannels; ++c) outputs[0].channelBuffers32[c] = inputs[0].channelBuffers32[c];

    // Input samples: noise, a square, DC or a burst with non-finite samples.
    constexpr double kLevels[] = {0, 1e-30, 1e-6, 0.01, 1, 10, 1000};
    double peak = 0;
    bool finite = true;
    for (const auto& bus : inputs) {
      if (!bus.channelBuffers32) continue;
      const double level = in.Pick(kLevels);
      const int kind = in.Byte() % 4;
      std::uint32_t state = in.Read<std::uint32_t>();
      for (int32 c = 0; c < bus.numChannels; ++c) {
        float* x = bus.channelBuffers32[c];
        if (!x) continue;
        for (int32 j = 0; j < frames; ++j) {
          state = state * 1664525u + 1013904223u;
          const double u = double(state >> 8) / 16777216.0 * 2 - 1;
          float v = float(kind == 0 ? level * u : kind == 1 ? ((j / 50) % 2 ? level : -level) : level);
          if (kind == 3 && (state & 0xF00) == 0) v = (state & 1) ? float(kNaN) : -float(kInf);
          finite = finite && std::isfinite(v);
          if (std::isfinite(v)) peak = std::max(peak, double(std::fabs(v)));
          x[j] = v;
        }
      }
    }

    // Parameter changes in, and room for the plug-in's own.
    Changes changes(80);
    bool offsetsInBlock = true;
    const std::uint8_t queues = in.Byte();
    changes.holes = (queues & 0xC0) == 0xC0;
    for (int q = queues % 8 == 7 ? 64 + in.Byte() % 16 : queues % 8; q > 0; --q) {
      int32 index = 0;
      Queue* queue = &changes.Add(Id(in));
      const std::uint8_t points = in.Byte();
      for (int p = points % 8; p > 0; --p) {
        constexpr int32 kOffsets[] = {0, -1, 1, kMin32, kMax32};
        const std::uint8_t where = in.Byte();
        const int32 offset = where % 4      ? int32(in.Read<std::uint16_t>() % length)
                             : where & 0x10 ? frames + (where >> 5)
                                            : in.PickOrAny(kOffsets);
        offsetsInBlock = offsetsInBlock && offset >= 0 && std::size_t(offset) < length;
        queue->addPoint(offset, in.Bool() ? in.Byte() / 255.0 : in.PickOrAny(kValues), index);
      }
      if (points & 0x80)
        std::stable_sort(queue->points.begin(), queue->points.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
      if ((points & 0x78) == 0x78) queue->claimedExtra = 1 + in.Byte() % 4;
    }
    Changes told(in.Bool() ? 64 : in.Byte() % 4);

    ProcessData data{};
    data.processMode = in.Byte() % 8 ? kRealtime : in.Read<int32>();
    data.symbolicSampleSize = in.Byte() % 16 ? kSample32 : in.Bool() ? kSample64 : in.Read<int32>();
    data.numSamples = frames;
    data.numInputs = numInputs;
    data.numOutputs = numOutputs;
    const std::uint8_t leftOut = in.Byte();
    data.inputs = numInputs > 0 && !(leftOut & 1) ? inputs.data() : nullptr;
    data.outputs = numOutputs > 0 && !(leftOut & 2) ? outputs.data() : nullptr;
    data.inputParameterChanges = leftOut & 4 ? nullptr : &changes;
    data.outputParameterChanges = leftOut & 8 ? nullptr : &told;
    const tresult result = processor()->process(data);

    if (processor()->canProcessSampleSize(data.symbolicSampleSize) != kResultTrue)
      Check(result != kResultOk, "a block accepted of a sample size the plug-in cannot process");
    // The block the host set the plug-in up for: its sample size, its length
    // at most, the main buses with their channels.
    auto complete = [&](const AudioBusBuffers* buses, int32 count) {
      if (!buses || count < 1 || buses[0].numChannels < channels || !buses[0].channelBuffers32) return false;
      for (int32 c = 0; c < channels; ++c)
        if (!buses[0].channelBuffers32[c]) return false;
      return true;
    };
    const bool whole = frames > 0 && complete(data.outputs, numOutputs);
    if (whole && complete(data.inputs, numInputs) && active && processing && maxBlock >= frames &&
        data.symbolicSampleSize == kSample32 && data.processMode >= kRealtime && data.processMode <= kOffline)
      Check(result == kResultOk, "a block the plug-in was set up for refused");

    if (data.inputs) {
      loudest = std::max(loudest, peak);
      allFinite = allFinite && finite;
    }
    if (result == kResultOk && whole) {
      const double bound = kWidestGain * loudest * 1.001 + 1e-5;
      for (int32 c = 0; c < channels; ++c)
        for (int32 j = 0; j < frames; ++j) {
          const float y = outputs[0].channelBuffers32[c][j];
          if (!std::isfinite(y)) {
            std::fprintf(stderr, "channel %d frame %d of %d (rate %g): %g\n", c, j, frames, rate, double(y));
            Check(false, "output sample not finite, or not written");
          }
          if (allFinite && std::fabs(y) > bound) {
            std::fprintf(stderr, "channel %d frame %d of %d (rate %g): %g\n", c, j, frames, rate, double(y));
            Check(false, "output beyond any setting's reach");
          }
        }
    }
    // The plug-in's own changes: its parameters, in range, in the block.
    for (auto& queue : told.queues) {
      Check(queue.getParameterId() < ParamID(qvx::kNumParams), "a change told of a parameter that is not there");
      for (const auto& [offset, value] : queue.points) {
        Check(value >= 0 && value <= 1, "a change told outside 0..1");
        if (offsetsInBlock) Check(offset >= 0 && std::size_t(offset) < length, "a change told outside the block");
      }
    }
  }

  // The units and the programs' list: answers against the counts, names
  // terminated.
  void Units(Bytes& in) {
    void* out = nullptr;
    if (controller()->queryInterface(kIUnitInfoIid.bytes, &out) != kResultOk || !out) return;
    auto* units = static_cast<IUnitInfo*>(out);
    const int32 index = in.Bool() ? in.Byte() % 4 : in.PickOrAny(kIndexes);
    UnitInfo unit{};
    Check((units->getUnitInfo(index, unit) == kResultOk) == (index >= 0 && index < units->getUnitCount()),
          "unit info against the count");
    ProgramListInfo list{};
    const bool listed = units->getProgramListInfo(index, list) == kResultOk;
    Check(listed == (index >= 0 && index < units->getProgramListCount()), "program list info against the count");
    const int32 listId = in.Bool() && listed ? list.id : in.PickOrAny(kIndexes);
    const int32 program = in.Bool() ? in.Byte() % 32 : in.PickOrAny(kIndexes);
    auto name = std::make_unique<TChar[]>(128);
    std::fill_n(name.get(), 128, u'x');
    if (units->getProgramName(listId, program, name.get()) == kResultOk) {
      Check(Terminated(name.get(), 128), "program name without terminator");
      bool inAList = false;
      for (int32 i = 0; i < units->getProgramListCount(); ++i) {
        ProgramListInfo each{};
        if (units->getProgramListInfo(i, each) == kResultOk && each.id == listId)
          inAList = program >= 0 && program < each.programCount;
      }
      Check(inAList, "a program name outside the lists");
    }
    units->getProgramInfo(listId, program, in.Bool() ? "name" : nullptr, name.get());
    units->hasProgramPitchNames(listId, program);
    units->getProgramPitchName(listId, program, static_cast<int16>(in.Byte()), name.get());
    UnitID byBus = 0;
    units->getUnitByBus(in.Bool() ? kAudio : in.PickOrAny(kIndexes), in.Bool() ? kInput : kOutput,
                        in.PickOrAny(kIndexes), in.PickOrAny(kIndexes), byBus);
    units->selectUnit(in.PickOrAny(kIndexes));
    units->getSelectedUnit();
    units->setUnitProgramData(listId, program, nullptr);
    units->release();
  }

  void Values(Bytes& in) {
    const ParamID id = Id(in);
    const double value = in.Bool() ? in.Byte() / 255.0 : in.PickOrAny(kValues);
    switch (in.Byte() % 5) {
      case 4: Units(in); break;
      case 0: controller()->setParamNormalized(id, value); break;
      case 1: {
        auto info = std::make_unique<ParameterInfo>();
        std::memset(info.get(), 0xA5, sizeof(*info));
        const int32 index = in.Bool() ? in.Byte() % 24 : in.PickOrAny(kIndexes);
        const tresult result = controller()->getParameterInfo(index, *info);
        Check((result == kResultOk) == (index >= 0 && index < controller()->getParameterCount()),
              "parameter info against the count");
        if (result == kResultOk)
          Check(Terminated(info->title, 128) && Terminated(info->shortTitle, 128) && Terminated(info->units, 128) &&
                    info->defaultNormalizedValue >= 0 && info->defaultNormalizedValue <= 1,
                "parameter info without terminator or with its default outside 0..1");
        break;
      }
      case 2: {
        // The display text, which reads back to a value that shows the same.
        auto text = std::make_unique<TChar[]>(128);
        std::fill_n(text.get(), 128, u'x');
        if (controller()->getParamStringByValue(id, value, text.get()) != kResultOk) break;
        Check(Terminated(text.get(), 128), "display text without terminator");
        const std::u16string shown = std::u16string(text.get());
        if (std::any_of(shown.begin(), shown.end(), [](char16_t c) { return c > 0x7E; })) break;  // a name of any bytes
        ParamValue read = -1;
        Check(controller()->getParamValueByString(id, text.get(), read) == kResultOk,
              "a display text of the plug-in's own not read");
        Check(read >= 0 && read <= 1, "a text read as a value outside 0..1");
        std::fill_n(text.get(), 128, u'x');
        Check(controller()->getParamStringByValue(id, read, text.get()) == kResultOk &&
                  std::u16string(text.get()) == shown,
              "a display text read back to a value that shows another");
        break;
      }
      case 3: {
        // Any text: ASCII, the characters of values and units, or any
        // character; a text of all 128 has no terminator.
        constexpr char16_t kChars[] = {u'0', u'1', u'5', u'9', u'-', u'+', u'.', u',', u' ',   u'k',
                                       u'd', u'B', u'm', u's', u'H', u'z', u':', u'%', u'L',   u'R',
                                       u'O', u'n', u'f', u'e', u'i', 0x7F, 0x80, 0xFF, 0xD800, 0xFFFF};
        auto text = std::make_unique<TChar[]>(128);
        const std::size_t length = in.Bool() ? in.Byte() % 16 : in.Byte() % 129;
        for (std::size_t i = 0; i < length; ++i) text[i] = in.Bool() ? in.Pick(kChars) : in.Read<char16_t>();
        if (length < 128) text[length] = 0;
        ParamValue read = -1;
        if (controller()->getParamValueByString(id, in.Byte() % 32 ? text.get() : nullptr, read) == kResultOk)
          Check(read >= 0 && read <= 1, "a text read as a value outside 0..1");
        controller()->normalizedParamToPlain(id, value);
        controller()->plainParamToNormalized(id, value);
        break;
      }
    }
  }

  void View(Bytes& in) {
    if (views.empty() || in.Byte() % 4 == 0) {
      constexpr const char* kNames[] = {"editor", "editor", "Editor", "", "editor ", nullptr, "view"};
      if (views.size() < 4)
        if (IPlugView* view = controller()->createView(in.Pick(kNames))) views.push_back(view);
      return;
    }
    const std::size_t which = in.Byte() % views.size();
    IPlugView* view = views[which];
    constexpr int32 kCoordinates[] = {0, 1, -1, 100, 720, kMin32, kMax32};
    ViewRect rect{in.PickOrAny(kCoordinates), in.PickOrAny(kCoordinates), in.PickOrAny(kCoordinates),
                  in.PickOrAny(kCoordinates)};
    ViewRect* rectOrNone = in.Byte() % 8 ? &rect : nullptr;
    switch (in.Byte() % 10) {
      case 0:
      case 1: {
        // Types of other systems, near misses and none: never a window.
        constexpr const char* kTypes[] = {"HWND", "NSView", "UIView", "X11EmbedWindowId", "X11", "", nullptr};
        const char* type = in.Pick(kTypes);
        const bool supported = view->isPlatformTypeSupported(type) == kResultTrue;
        if (supported || (type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0)) break;
        int parent = 0;
        Check(view->attached(in.Bool() ? &parent : nullptr, type) != kResultOk, "attached to a type not supported");
        break;
      }
      case 2: view->removed(); break;
      case 3:
        if (view->getSize(rectOrNone) == kResultOk)
          Check(rect.right - rect.left > 0 && rect.bottom - rect.top > 0, "a view of no size");
        break;
      case 4: view->onSize(rectOrNone); break;
      case 5:
        view->checkSizeConstraint(rectOrNone);
        view->canResize();
        break;
      case 6:
        view->onFocus(in.Byte());
        view->onWheel(float(in.PickOrAny(kValues)));
        view->onKeyDown(in.Read<char16>(), in.Read<int16>(), in.Read<int16>());
        view->onKeyUp(in.Read<char16>(), in.Read<int16>(), in.Read<int16>());
        break;
      case 7: view->setFrame(in.Bool() ? &frame : nullptr); break;
      case 8:
        // The run loop's calls, as a host makes them to what it registered.
        Query(in, view, [](const Uid& id, void* object) {
          if (SameUid(id.bytes, kITimerHandlerIid)) static_cast<ITimerHandler*>(object)->onTimer();
          if (SameUid(id.bytes, kIEventHandlerIid)) static_cast<IEventHandler*>(object)->onFDIsSet(-1);
        });
        break;
      default:
        view->release();
        views.erase(views.begin() + std::ptrdiff_t(which));
        break;
    }
  }

  // After every call: the values the controller reports are in range.
  void CheckValues() const {
    const std::vector<double> values = instance->Values();
    for (double v : values) Check(v >= 0 && v <= 1, "a value outside 0..1");
  }
};

// The class ids in the factory's order, which the first byte chooses from.
const char* ClassId(std::uint8_t which) {
  static PClassInfo infos[3];
  static const int32 count = [] {
    IPluginFactory* factory = GetPluginFactory();
    const int32 n = std::min(factory->countClasses(), 3);
    for (int32 i = 0; i < n; ++i) Check(factory->getClassInfo(i, &infos[i]) == kResultOk, "no class info");
    return n;
  }();
  return infos[which % count].cid;
}

// The calls, by the input's byte modulo kNumOps; blocks and values come more often.
enum Op : std::uint8_t {
  kOpFactory,
  kOpQuery,
  kOpLoadState,
  kOpSaveState,
  kOpControllerState,
  kOpBuses,
  kOpSetup,
  kOpState,
  kOpProcess,
  kOpProcess2,
  kOpProcess3,
  kOpValues,
  kOpValues2,
  kOpView,
  kNumOps
};

void WriteSeeds(const char* folder) {
  for (std::uint8_t which = 0; which < 3; ++which) {
    Counted<FUnknown> context;
    std::vector<std::uint8_t> state;
    {
      Instance instance(ClassId(which), &context);
      state = instance.State();
    }
    std::vector<std::uint8_t> seed = {which};
    // The class's own state, from a stream that hands out 7 bytes a call.
    seed.insert(seed.end(), {kOpLoadState, 1, std::uint8_t(state.size()), std::uint8_t(state.size() >> 8)});
    seed.insert(seed.end(), state.begin(), state.end());
    seed.insert(seed.end(), {0x01, 7});
    // Set up for 512 frames at 48 kHz, active, processing.
    seed.insert(seed.end(), {kOpSetup, 1, 0, 1, 1, 5, 1, 2, kOpState, 0, kOpState, 0x81, 1});
    // A block of 256 frames: two input buses (noise, a square), one output,
    // one queue of two points for parameter 3, room for the plug-in's own.
    seed.insert(seed.end(), {kOpProcess, 0x00, 1, 7, 2,    1, 0,  0, 0, 4,   0, 1,   2, 3, 4,   3, 1, 5, 6, 7,
                             8,          1,    1, 3, 0x82, 1, 10, 0, 1, 128, 1, 100, 0, 1, 255, 1, 1, 1, 0});
    // The state read back; the programs' display text; a view and its size.
    seed.insert(
        seed.end(),
        {kOpSaveState, 0, 1, kOpValues, 1, 20, 1, 0, 2, kOpView, 0, kOpView, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 3});
    const std::string path = std::string(folder) + "/state-" + char('0' + which);
    FILE* file = std::fopen(path.c_str(), "wb");
    Check(file && std::fwrite(seed.data(), 1, seed.size(), file) == seed.size() && std::fclose(file) == 0,
          "cannot write a seed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("DISPLAY");  // no window, whatever the environment
  Check(ModuleEntry(nullptr), "the module does not start");
  if (const char* folder = std::getenv("QVX_FUZZ_VST3_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  Session session;
  session.cid = ClassId(in.Byte());
  session.instance = std::make_unique<Instance>(session.cid, &session.context);
  {
    BusInfo main{};
    Check(session.component()->getBusInfo(kAudio, kInput, 0, main) == kResultOk, "no main input");
    session.channels = main.channelCount;
  }
  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    switch (in.Byte() % kNumOps) {
      case kOpFactory: session.Factory(in); break;
      case kOpQuery: {
        FUnknown* const parts[] = {session.component(), session.processor(), session.controller()};
        Query(in, in.Pick(parts));
        break;
      }
      case kOpLoadState: session.LoadState(in); break;
      case kOpSaveState: session.SaveState(in); break;
      case kOpControllerState: session.ControllerState(in); break;
      case kOpBuses: session.Buses(in); break;
      case kOpSetup: session.Setup(in); break;
      case kOpState: session.State(in); break;
      case kOpValues:
      case kOpValues2: session.Values(in); break;
      case kOpView: session.View(in); break;
      default: session.Process(in); break;
    }
    session.CheckValues();
  }
  // As a host ends: views first, or after the instance, which they keep.
  const bool viewsLast = in.Bool();
  if (!viewsLast)
    for (IPlugView* view : session.views) view->release();
  if (session.processing) session.processor()->setProcessing(0);
  if (session.active) session.component()->setActive(0);
  session.instance.reset();
  if (viewsLast)
    for (IPlugView* view : session.views) view->release();
  Check(session.handler.refs == 1 && session.otherHandler.refs == 1 && session.frame.refs == 1 &&
            session.context.refs == 1,
        "a reference to a host object kept after the end");
  return 0;
}
