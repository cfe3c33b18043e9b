// The VST 3 binary interface, as much of it as the plug-in uses, declared
// from its published description: the reference-counted base interface with
// 16-byte interface ids, the factory, the component with its buses and state,
// the audio processor with its parameter-change queues, the edit controller,
// the component handler, the byte stream, and the editor's view with the
// host's frame and run loop. Interfaces are C++ classes of
// pure virtual methods: the layout of their tables is the declaration order.
// Records, constants and methods keep their published spelling.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// Only 32-bit Windows gets an explicit calling convention. Every interface method carries this
// macro so that its table slot is called the way the host calls it. Elsewhere the platform's
// single convention already agrees.
#define QVX_VST3_API __stdcall
#else
#define QVX_VST3_API
#endif

#if defined(_WIN32)
// Exported by the module definition file, under the names hosts look for.
#define QVX_VST3_EXPORT extern "C"
#else
// extern "C" keeps the entry points' names unmangled. The visibility attribute keeps them exported
// even when the build hides symbols by default.
#define QVX_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace vst3 {

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using TBool = std::uint8_t;
using tresult = int32;
using TUID = char[16];
using FIDString = const char8*;
using String128 = TChar[128];

// Results. On Windows they are the system's own COM values.
#if defined(_WIN32)
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002L);
// kResultTrue is the same value as kResultOk. A check such as resizeView's "== kResultTrue"
// therefore accepts 0 and nothing else.
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
// kResultFalse is positive. Every failure code in this branch has its top bit set, so as an int32
// it is negative.
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057L);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001L);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005L);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFL);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000EL);
#else
// Here only kNoInterface is negative and the other failures are small positives. The plug-in tests
// results only for equality with kResultOk or kResultTrue, never by sign.
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif

// An id is written as four 32-bit words. On Windows its bytes are those of a
// COM GUID (the first word and the two halves of the second little-endian);
// elsewhere the words are stored big-endian, byte for byte as written.
struct Uid {
  // The bytes are laid out exactly as a TUID. SameUid compares them against a host's raw id, and
  // getClassInfo copies them with memcpy into PClassInfo::cid.
  char bytes[16];
};

// Being constexpr, every interface id below is fixed at compile time. For example, l2 = 0x11223344
// gives bytes 22 11 44 33 on Windows and 11 22 33 44 elsewhere.
constexpr Uid MakeUid(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
  Uid id{};
  // Takes the 8 bits at shift. In C++20 the conversion to char keeps the bit pattern even where
  // char is signed, so bytes above 0x7F still compare equal to the host's.
  auto byte = [](uint32 word, int shift) { return static_cast<char>((word >> shift) & 0xFFu); };
#if defined(_WIN32)
  // Shifts 0, 8, 16, 24 write l1 low byte first. Shifts 16, 24, 0, 8 write l2's high half, then
  // its low half, each low byte first.
  const int first[8] = {0, 8, 16, 24, 16, 24, 0, 8};
  for (int i = 0; i < 4; ++i) id.bytes[i] = byte(l1, first[i]);
  for (int i = 4; i < 8; ++i) id.bytes[i] = byte(l2, first[i]);
#else
  // The big-endian case: shift 24, then 16, 8 and 0.
  for (int i = 0; i < 4; ++i) id.bytes[i] = byte(l1, 24 - 8 * i);
  for (int i = 0; i < 4; ++i) id.bytes[4 + i] = byte(l2, 24 - 8 * i);
#endif
  // The last two words are big-endian in both branches, so they agree across platforms.
  for (int i = 0; i < 4; ++i) id.bytes[8 + i] = byte(l3, 24 - 8 * i);
  for (int i = 0; i < 4; ++i) id.bytes[12 + i] = byte(l4, 24 - 8 * i);
  return id;
}

// Reads exactly 16 bytes from a with no terminator, since ids may contain zero bytes. Callers must
// reject a null iid before calling.
inline bool SameUid(const char* a, const Uid& b) noexcept {
  for (int i = 0; i < 16; ++i)
    if (a[i] != b.bytes[i]) return false;
  return true;
}

// ---- The base interface ----

class FUnknown {
 public:
  // These three slots open the table of every interface here. Objects that implement several
  // interfaces answer them once, and every base reaches the same count.
  virtual tresult QVX_VST3_API queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 QVX_VST3_API addRef() = 0;
  virtual uint32 QVX_VST3_API release() = 0;
};
// Every object answers this id. Factory and Vst3Plugin return their primary interface for it.
inline constexpr Uid kFUnknownIid = MakeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

class IPluginBase : public FUnknown {
 public:
  // The plug-in is both component and controller, so a host may call this twice on one object.
  // Vst3Plugin accepts the second call.
  virtual tresult QVX_VST3_API initialize(FUnknown* context) = 0;
  virtual tresult QVX_VST3_API terminate() = 0;
};
inline constexpr Uid kIPluginBaseIid = MakeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

// ---- The factory ----

struct PFactoryInfo {
  enum {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4
  };
  // These are fixed-size byte fields. getFactoryInfo zeroes the whole record before CopyText, so
  // unused bytes stay zero.
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32 flags;
};

struct PClassInfo {
  // The largest int32, standing for no limit on instances.
  enum { kManyInstances = 0x7FFFFFFF };
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
};

// Its first four fields repeat PClassInfo's in the same order. getClassInfo2 fills them exactly as
// getClassInfo does.
struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
 public:
  // The table order here must stay as declared: hosts call these by slot, not by name.
  virtual tresult QVX_VST3_API getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 QVX_VST3_API countClasses() = 0;
  virtual tresult QVX_VST3_API getClassInfo(int32 index, PClassInfo* info) = 0;
  virtual tresult QVX_VST3_API createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};
inline constexpr Uid kIPluginFactoryIid = MakeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

class IPluginFactory2 : public IPluginFactory {
 public:
  // Added after IPluginFactory's four slots, so a host holding only an IPluginFactory pointer
  // still sees the same first entries.
  virtual tresult QVX_VST3_API getClassInfo2(int32 index, PClassInfo2* info) = 0;
};
inline constexpr Uid kIPluginFactory2Iid = MakeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

// Class flags of an audio module.
inline constexpr uint32 kDistributable = 1 << 0;
// Both of these bits are left clear: getClassInfo2 writes classFlags = 0.
inline constexpr uint32 kSimpleModeSupported = 1 << 1;

// ---- The byte stream ----

class IBStream : public FUnknown {
 public:
  enum IStreamSeekMode { kIBSeekSet = 0, kIBSeekCur, kIBSeekEnd };
  // A read may transfer fewer bytes than asked. ReadFully and SaveState loop until done, and treat
  // zero or more than asked as failure.
  virtual tresult QVX_VST3_API read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult QVX_VST3_API write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult QVX_VST3_API seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult QVX_VST3_API tell(int64* pos) = 0;
};
inline constexpr Uid kIBStreamIid = MakeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

// ---- The component ----

using MediaType = int32;
// The fixed int32 base keeps these the size of the MediaType, BusDirection and BusType fields they
// are stored in.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1 };
using BusDirection = int32;
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
using BusType = int32;
enum BusTypes : int32 { kMain = 0, kAux = 1 };
using IoMode = int32;

struct BusInfo {
  // The main buses carry kDefaultActive. The side chain carries no flag, so it stays off until
  // activateBus turns it on.
  enum BusFlags : uint32 { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  // 128 UTF-16 units, i.e. 256 bytes. CopyToString128 writes at most 127 characters and a
  // terminator.
  String128 name;
  BusType busType;
  uint32 flags;
};

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

// IComponent and IEditController both derive from IPluginBase and each declares setState/getState.
// One object therefore has two distinct table slots for each, which ComponentPart and
// ControllerPart keep apart.
class IComponent : public IPluginBase {
 public:
  virtual tresult QVX_VST3_API getControllerClassId(TUID classId) = 0;
  virtual tresult QVX_VST3_API setIoMode(IoMode mode) = 0;
  virtual int32 QVX_VST3_API getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult QVX_VST3_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult QVX_VST3_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult QVX_VST3_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  // Vst3Plugin suspends and resumes the processor on activation, and only suspends on
  // deactivation.
  virtual tresult QVX_VST3_API setActive(TBool state) = 0;
  virtual tresult QVX_VST3_API setState(IBStream* state) = 0;
  virtual tresult QVX_VST3_API getState(IBStream* state) = 0;
};
inline constexpr Uid kIComponentIid = MakeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

// ---- Processing ----

using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using SpeakerArrangement = uint64;
inline constexpr SpeakerArrangement kSpeakerL = 1 << 0;
inline constexpr SpeakerArrangement kSpeakerR = 1 << 1;
// 1 << 19 is computed as int, which stays positive, then widened to uint64.
inline constexpr SpeakerArrangement kSpeakerM = 1 << 19;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
// Equals 3. setBusArrangements accepts a bus only if its mask is exactly the layout's one.
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

// Only kSample32 passes canProcessSampleSize, setupProcessing and process.
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

class IParamValueQueue : public FUnknown {
 public:
  virtual ParamID QVX_VST3_API getParameterId() = 0;
  virtual int32 QVX_VST3_API getPointCount() = 0;
  // Fills the offset and value of point index. QueueCursors treats any result other than kResultOk
  // as the end of that queue.
  virtual tresult QVX_VST3_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  virtual tresult QVX_VST3_API addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};
inline constexpr Uid kIParamValueQueueIid = MakeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

class IParameterChanges : public FUnknown {
 public:
  virtual int32 QVX_VST3_API getParameterCount() = 0;
  virtual IParamValueQueue* QVX_VST3_API getParameterData(int32 index) = 0;
  // Hands back the queue for id, creating it if needed, and sets index. SelectProgram then adds
  // one point per value to it.
  virtual IParamValueQueue* QVX_VST3_API addParameterData(const ParamID& id, int32& index) = 0;
};
inline constexpr Uid kIParameterChangesIid = MakeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

class IEventList;       // not read: the plug-in takes no events
struct ProcessContext;  // not read

// Three int32 take 12 bytes. Padding then brings sampleRate to offset 16, giving size 24.
struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};

// numChannels (4) plus 4 padding, silenceFlags at 8, pointers at 16. That is 24 bytes even with
// 4-byte pointers, because of the uint64's alignment.
struct AudioBusBuffers {
  int32 numChannels;
  uint64 silenceFlags;
  // Which member is valid depends on ProcessData's symbolicSampleSize. process rejects any size
  // but 32-bit before reading channelBuffers32.
  union {
    float** channelBuffers32;
    double** channelBuffers64;
  };
};

// Five int32 take 20 bytes. With 8-byte pointers, padding puts inputs at 24 and the seven pointers
// end at 80; with 4-byte ones, inputs sits at 20 and the record is 48.
struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown {
 public:
  virtual tresult QVX_VST3_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                  int32 numOuts) = 0;
  virtual tresult QVX_VST3_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  virtual tresult QVX_VST3_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 QVX_VST3_API getLatencySamples() = 0;
  // Vst3Plugin refuses this while active and takes only rates above 0 and up to 1e7.
  virtual tresult QVX_VST3_API setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult QVX_VST3_API setProcessing(TBool state) = 0;
  virtual tresult QVX_VST3_API process(ProcessData& data) = 0;
  virtual uint32 QVX_VST3_API getTailSamples() = 0;
};
inline constexpr Uid kIAudioProcessorIid = MakeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

// ---- The edit controller ----

using UnitID = int32;
inline constexpr UnitID kRootUnitId = 0;

struct ParameterInfo {
  enum ParameterFlags : int32 {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    // Set together with kIsList on the program parameter, whose stepCount is kNumPrograms - 1.
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
  };
  // id (4), three String128 (768) and stepCount (4) bring defaultNormalizedValue to offset 776,
  // already 8-aligned. unitId and flags then end the record at 792.
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

class IComponentHandler : public FUnknown {
 public:
  // The plug-in calls beginEdit, then performEdit, then endEdit for the same id. ProgramChosen
  // follows them with restartComponent.
  virtual tresult QVX_VST3_API beginEdit(ParamID id) = 0;
  virtual tresult QVX_VST3_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult QVX_VST3_API endEdit(ParamID id) = 0;
  virtual tresult QVX_VST3_API restartComponent(int32 flags) = 0;
};
inline constexpr Uid kIComponentHandlerIid = MakeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

// kParamValuesChanged asks the host to read every parameter value again.
enum RestartFlags : int32 { kReloadComponent = 1 << 0, kIoChanged = 1 << 1, kParamValuesChanged = 1 << 2 };

// ---- The editor's view ----

struct ViewRect {
  // Sizes here are right - left and bottom - top. onSize computes them in int64 so that a
  // subtraction cannot overflow.
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};

// The window systems a view may be embedded in.
inline constexpr FIDString kPlatformTypeHWND = "HWND";
// isPlatformTypeSupported compares these with strcmp, so a host's own copy of the string matches
// too.
inline constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

class IPlugView;

// The host's side of a view.
class IPlugFrame : public FUnknown {
 public:
  // The view takes only kResultTrue as the host agreeing to the new size.
  virtual tresult QVX_VST3_API resizeView(IPlugView* view, ViewRect* newSize) = 0;
};
inline constexpr Uid kIPlugFrameIid = MakeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

class IPlugView : public FUnknown {
 public:
  virtual tresult QVX_VST3_API isPlatformTypeSupported(FIDString type) = 0;
  virtual tresult QVX_VST3_API attached(void* parent, FIDString type) = 0;
  virtual tresult QVX_VST3_API removed() = 0;
  virtual tresult QVX_VST3_API onWheel(float distance) = 0;
  virtual tresult QVX_VST3_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult QVX_VST3_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult QVX_VST3_API getSize(ViewRect* size) = 0;
  virtual tresult QVX_VST3_API onSize(ViewRect* newSize) = 0;
  virtual tresult QVX_VST3_API onFocus(TBool state) = 0;
  virtual tresult QVX_VST3_API setFrame(IPlugFrame* frame) = 0;
  virtual tresult QVX_VST3_API canResize() = 0;
  virtual tresult QVX_VST3_API checkSizeConstraint(ViewRect* rect) = 0;
};
inline constexpr Uid kIPlugViewIid = MakeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

// On Linux the host's run loop drives a view: timers and the file
// descriptors of its window-system connection, asked of the IPlugFrame.
using FileDescriptor = int;
using TimerInterval = uint64;

class IEventHandler : public FUnknown {
 public:
  // Called when fd has data to read. The view handles it exactly like a timer tick, by idling the
  // editor.
  virtual void QVX_VST3_API onFDIsSet(FileDescriptor fd) = 0;
};
inline constexpr Uid kIEventHandlerIid = MakeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

class ITimerHandler : public FUnknown {
 public:
  virtual void QVX_VST3_API onTimer() = 0;
};
inline constexpr Uid kITimerHandlerIid = MakeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

class IRunLoop : public FUnknown {
 public:
  // Registration is per handler object. The matching unregister calls take only the handler, which
  // is why the view tracks each registration with its own flag.
  virtual tresult QVX_VST3_API registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
  virtual tresult QVX_VST3_API unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult QVX_VST3_API registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
  virtual tresult QVX_VST3_API unregisterTimer(ITimerHandler* handler) = 0;
};
inline constexpr Uid kIRunLoopIid = MakeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

class IEditController : public IPluginBase {
 public:
  // setComponentState, setState and getState come first. The rest of the table order is fixed just
  // as it is declared.
  virtual tresult QVX_VST3_API setComponentState(IBStream* state) = 0;
  virtual tresult QVX_VST3_API setState(IBStream* state) = 0;
  virtual tresult QVX_VST3_API getState(IBStream* state) = 0;
  virtual int32 QVX_VST3_API getParameterCount() = 0;
  virtual tresult QVX_VST3_API getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  virtual tresult QVX_VST3_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
  virtual tresult QVX_VST3_API getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  virtual ParamValue QVX_VST3_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue QVX_VST3_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue QVX_VST3_API getParamNormalized(ParamID id) = 0;
  virtual tresult QVX_VST3_API setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult QVX_VST3_API setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* QVX_VST3_API createView(FIDString name) = 0;
};
// Vst3Plugin answers this id with its ControllerPart base, a different address from the one given
// for IComponent.
inline constexpr Uid kIEditControllerIid = MakeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

// ---- Units and their program lists ----

using ProgramListID = int32;
// Sentinels: the root unit has no parent.
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;

struct UnitInfo {
  // 4 + 4 + 256 + 4 gives the 268 bytes asserted below.
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};

struct ProgramListInfo {
  // 4 + 256 + 4 gives 264 bytes.
  ProgramListID id;
  String128 name;
  int32 programCount;
};

// Asked of the edit controller: how its parameters group into units, and the
// programs' names.
class IUnitInfo : public FUnknown {
 public:
  virtual int32 QVX_VST3_API getUnitCount() = 0;
  virtual tresult QVX_VST3_API getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
  virtual int32 QVX_VST3_API getProgramListCount() = 0;
  virtual tresult QVX_VST3_API getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
  virtual tresult QVX_VST3_API getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
  virtual tresult QVX_VST3_API getProgramInfo(ProgramListID listId, int32 programIndex, FIDString attributeId,
                                              String128 attributeValue) = 0;
  virtual tresult QVX_VST3_API hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
  virtual tresult QVX_VST3_API getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                                   String128 name) = 0;
  virtual UnitID QVX_VST3_API getSelectedUnit() = 0;
  virtual tresult QVX_VST3_API selectUnit(UnitID unitId) = 0;
  virtual tresult QVX_VST3_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                            UnitID& unitId) = 0;
  virtual tresult QVX_VST3_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
};
inline constexpr Uid kIUnitInfoIid = MakeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

// Keys a host passes to a view: the character, and for keys without one a
// code of this list.
enum VirtualKeyCodes : int16 {
  // The values count up from 1: KEY_RETURN is 4, KEY_SPACE 7, KEY_ENTER 19 and KEY_DELETE 22.
  // Inserting an entry would shift every later code away from what hosts send.
  KEY_BACK = 1,
  KEY_TAB,
  KEY_CLEAR,
  KEY_RETURN,
  KEY_PAUSE,
  KEY_ESCAPE,
  KEY_SPACE,
  KEY_NEXT,
  KEY_END,
  KEY_HOME,
  KEY_LEFT,
  KEY_UP,
  KEY_RIGHT,
  KEY_DOWN,
  KEY_PAGEUP,
  KEY_PAGEDOWN,
  KEY_SELECT,
  KEY_PRINT,
  KEY_ENTER,
  KEY_SNAPSHOT,
  KEY_INSERT,
  KEY_DELETE,
};

// The module's entry points.
using GetFactoryProc = IPluginFactory*(QVX_VST3_API*)();

// The records' sizes as hosts lay them out: the same on 64-bit Linux and on
// both Windows systems (where hosts pack records to 8 bytes, which is every
// member's own alignment), but for the pointers of ProcessData.
#if (UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu) || defined(_WIN32)
static_assert(sizeof(PFactoryInfo) == 452);
// 16 + 4 + 32 + 64 = 116. PClassInfo2 adds 4 + 128 + 3 × 64 to reach 440.
static_assert(sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440);
// Six fields: five int32-sized ones and a 256-byte name, 276 in all.
static_assert(sizeof(BusInfo) == 276);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(sizeof(ProcessSetup) == 24);
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);
// The only record whose size depends on pointer width, as worked out at ProcessData.
static_assert(sizeof(ProcessData) == (sizeof(void*) == 8 ? 80 : 48));
static_assert(offsetof(ProcessData, inputs) == (sizeof(void*) == 8 ? 24 : 20));
static_assert(sizeof(UnitInfo) == 268);
static_assert(sizeof(ProgramListInfo) == 264);
#endif

}  // namespace vst3
