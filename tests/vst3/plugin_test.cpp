// The built QVX-1.vst3 loaded as a VST 3 host loads it (dlopen, ModuleEntry,
// GetPluginFactory, createInstance) and driven through its interfaces: the
// factory's classes and their ids, the interfaces and their references, the
// buses, the parameters, the sound held against the core processor driven
// with the same values at the same frames, and the state, which comes back
// whole or not at all.
#include "formats/vst2/plugin.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/parameter_text.h"
#include "core/parameters.h"
#include "core/processor.h"
#include "formats/vst3/plugin.h"
#include "formats/vst3/state.h"
#include "tests/vst3/vst3_fixture.h"

namespace qvx::test {
namespace {

// The core's own dither noise differs from the module's copy: outputs
// compare within this (the noise is some 1e-8).
constexpr float kTolerance = 1e-6f;

// ---- Factory, classes and references ----

TEST(Vst3Module, FactoryListsTheThreeClasses) {
  // On a null factory, dlerror() reports the last dlopen or dlsym failure.
  ASSERT_NE(Factory(), nullptr) << dlerror();
  PFactoryInfo info;
  ASSERT_EQ(Factory()->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Tolvane Audio");
  ASSERT_EQ(Factory()->countClasses(), 3);
  // IPluginFactory2 is reached through queryInterface; its getClassInfo2 carries the category,
  // subcategories, vendor and version that the plain class info lacks.
  auto* factory2 = Query<IPluginFactory2>(Factory(), kIPluginFactory2Iid);
  ASSERT_NE(factory2, nullptr);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kClasses[i].name);
    PClassInfo2 c;
    ASSERT_EQ(factory2->getClassInfo2(i, &c), kResultOk);
    // Class ids are 16 raw bytes that can hold zeros, so they are compared with memcmp and not as
    // strings.
    EXPECT_EQ(std::memcmp(c.cid, kClasses[i].cid, 16), 0);
    EXPECT_STREQ(c.name, kClasses[i].name);
    EXPECT_STREQ(c.category, "Audio Module Class");
    EXPECT_STREQ(c.subCategories, "Fx|Dynamics");
    EXPECT_STREQ(c.vendor, "Tolvane Audio");
    EXPECT_STREQ(c.version, QVX_VERSION);
    // The distributable flag is clear: processor and controller are one object, as
    // InterfacesAndReferences shows.
    EXPECT_EQ(c.classFlags & kDistributable, 0u);
    // The older getClassInfo has to agree with getClassInfo2 on id and name for the same index.
    PClassInfo plain;
    ASSERT_EQ(Factory()->getClassInfo(i, &plain), kResultOk);
    EXPECT_EQ(std::memcmp(plain.cid, c.cid, 16), 0);
    EXPECT_STREQ(plain.name, c.name);
  }
  // The ids stay those of the VST 2 libraries the classes replace.
  for (const ChannelLayout layout : kChannelLayouts)
    EXPECT_EQ(Vst3IdentityOf(layout).vst2UniqueId, std::uint32_t(Vst2IdentityOf(layout).uniqueID));
  PClassInfo none;
  // Index 3, one past the three classes, and -1 are both refused.
  EXPECT_EQ(Factory()->getClassInfo(3, &none), kInvalidArgument);
  EXPECT_EQ(Factory()->getClassInfo(-1, &none), kInvalidArgument);
  // out starts non-null, so the test sees createInstance clear it on failure.
  void* out = reinterpret_cast<void*>(1);
  // A 16-byte id that names no class gets kNoInterface.
  EXPECT_EQ(Factory()->createInstance("VSTnonenone-1\0\0\0", kIComponentIid.bytes, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
}

TEST(Vst3Module, InterfacesAndReferences) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    void* out = nullptr;
    // The instance is asked for as an IEditController and the component is reached from it, so
    // both interfaces come from one object.
    ASSERT_EQ(Factory()->createInstance(c.cid, kIEditControllerIid.bytes, &out), kResultOk);
    auto* controller = static_cast<IEditController*>(out);
    auto* component = Query<IComponent>(controller, kIComponentIid);
    ASSERT_NE(component, nullptr);
    // Every road to the base interface ends at the same object.
    auto* fromController = Query<FUnknown>(controller, kFUnknownIid);
    auto* fromComponent = Query<FUnknown>(component, kFUnknownIid);
    // Asking either interface for FUnknown must give the same pointer, so the object's identity
    // does not depend on which interface is asked.
    EXPECT_EQ(fromController, fromComponent);
    TUID controllerClass;
    // One object is both component and controller, so there is no separate controller class to
    // name.
    EXPECT_EQ(component->getControllerClassId(controllerClass), kResultFalse);  // one object, no second class
    void* nothing = reinterpret_cast<void*>(1);
    // An interface the object lacks is refused, and the out pointer is cleared.
    EXPECT_EQ(component->queryInterface(kIBStreamIid.bytes, &nothing), kNoInterface);
    EXPECT_EQ(nothing, nullptr);
    // References: creation, component, two FUnknowns; each release counts down.
    EXPECT_EQ(component->addRef(), 5u);
    EXPECT_EQ(component->release(), 4u);
    EXPECT_EQ(fromComponent->release(), 3u);
    EXPECT_EQ(fromController->release(), 2u);
    EXPECT_EQ(component->release(), 1u);
    // The last release, made through controller, brings the count to 0; any of the pointers may
    // release, since they all count on one object.
    EXPECT_EQ(controller->release(), 0u);
  }
}

// ---- Buses ----

TEST(Vst3Module, BusesAndArrangements) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    Instance plugin(c.cid);
    ASSERT_TRUE(plugin.Ok());
    IComponent* component = plugin.component();
    // Side-chain classes add an aux input bus at index 1; every class has one main output bus and
    // no event inputs.
    EXPECT_EQ(component->getBusCount(kAudio, kInput), c.sideChain ? 2 : 1);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
    BusInfo bus;
    ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.channelCount, c.channels);
    // The main input is active by default and the side-chain bus is not, so a host has to activate
    // it before the key takes part.
    EXPECT_EQ(bus.flags & BusInfo::kDefaultActive, BusInfo::kDefaultActive);
    ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.channelCount, c.channels);
    if (c.sideChain) {
      ASSERT_EQ(component->getBusInfo(kAudio, kInput, 1, bus), kResultOk);
      EXPECT_EQ(bus.busType, kAux);
      EXPECT_EQ(bus.channelCount, c.channels);
      EXPECT_EQ(bus.flags & BusInfo::kDefaultActive, 0u);
      EXPECT_EQ(Narrow(bus.name), "Side Chain");
      EXPECT_EQ(component->activateBus(kAudio, kInput, 1, true), kResultOk);
    }
    // Bus indexes out of range in each direction and type, and activating a bus that does not
    // exist, are refused with kInvalidArgument.
    EXPECT_EQ(component->getBusInfo(kAudio, kInput, 2, bus), kInvalidArgument);
    EXPECT_EQ(component->getBusInfo(kAudio, kOutput, 1, bus), kInvalidArgument);
    EXPECT_EQ(component->getBusInfo(kEvent, kInput, 0, bus), kInvalidArgument);
    EXPECT_EQ(component->activateBus(kAudio, kInput, 2, true), kInvalidArgument);

    // Only the layout's own arrangement on every bus.
    const SpeakerArrangement own = c.channels == 2 ? kStereo : kMono;
    // own is the class's arrangement, stereo for two channels and mono for one; other is the
    // opposite.
    const SpeakerArrangement other = c.channels == 2 ? kMono : kStereo;
    const int32 ins = c.sideChain ? 2 : 1;
    // in has room for three entries, so the case with one input too many fits.
    struct Arrangement {
      SpeakerArrangement in[3];
      int32 numIns;
      SpeakerArrangement out;
      tresult want;
    };
    // All own is accepted. other on the output, or on every input, is refused. other on input 1 is
    // refused only where that input exists: without a side chain numIns is 1 and the second entry
    // is never read. One input too many or too few is refused.
    const Arrangement cases[] = {
        {{own, own}, ins, own, kResultTrue},
        {{other, other}, ins, other, kResultFalse},
        {{own, own}, ins, other, kResultFalse},
        {{own, other}, ins, own, c.sideChain ? kResultFalse : kResultTrue},
        {{own, own, own}, ins + 1, own, kResultFalse},
        {{own}, ins - 1, own, kResultFalse},
    };
    for (const Arrangement& a : cases) {
      SpeakerArrangement out = a.out;
      // Copies are made because setBusArrangements takes non-const arrays.
      SpeakerArrangement in[3] = {a.in[0], a.in[1], a.in[2]};
      EXPECT_EQ(plugin.processor()->setBusArrangements(in, a.numIns, &out, 1), a.want)
          << "inputs " << a.numIns << " first " << a.in[0] << " output " << a.out;
    }
    // After the refused requests the output still reports own, so a rejected call leaves the
    // accepted arrangement in place.
    SpeakerArrangement got = 0;
    ASSERT_EQ(plugin.processor()->getBusArrangement(kOutput, 0, got), kResultOk);
    EXPECT_EQ(got, own);
  }
}

TEST(Vst3Module, ThirtyTwoBitSamplesOnly) {
  Instance plugin(kClasses[0].cid);
  ASSERT_TRUE(plugin.Ok());
  EXPECT_EQ(plugin.processor()->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(plugin.processor()->canProcessSampleSize(kSample64), kResultFalse);
  // The fields in order are process mode, sample size, largest block size and sample rate.
  ProcessSetup setup{kRealtime, kSample64, 512, 48000};
  EXPECT_EQ(plugin.processor()->setupProcessing(setup), kResultFalse);
  setup.symbolicSampleSize = kSample32;
  EXPECT_EQ(plugin.processor()->setupProcessing(setup), kResultOk);
  // A zero sample rate is refused even with 32-bit samples.
  setup.sampleRate = 0;
  EXPECT_EQ(plugin.processor()->setupProcessing(setup), kResultFalse);
}

// ---- Parameters ----

TEST(Vst3Module, ParametersComeFromTheCore) {
  Instance plugin(kClasses[1].cid);
  ASSERT_TRUE(plugin.Ok());
  IEditController* controller = plugin.controller();
  // Ids 0 to kNumParams - 1 are the core's parameters; id kNumParams is the program parameter,
  // checked in the next test.
  ASSERT_EQ(controller->getParameterCount(), kNumParams + 1);  // and the programs
  for (int i = 0; i < kNumParams; ++i) {
    SCOPED_TRACE(kParams[i].name);
    ParameterInfo info;
    ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
    EXPECT_EQ(info.id, ParamID(i));
    EXPECT_EQ(Narrow(info.title), kParams[i].name);
    EXPECT_EQ(Narrow(info.shortTitle), kParams[i].shortName);
    // units must be the core's unit text with its leading spaces removed, so "  dB" becomes "dB";
    // an empty or all-space unit gives an empty string, because substr then starts at the end.
    std::string unit = kParams[i].unit;
    EXPECT_EQ(
        Narrow(info.units),
        unit.substr(unit.find_first_not_of(' ') == std::string::npos ? unit.size() : unit.find_first_not_of(' ')));
    // Switches report one step, that is two states; continuous parameters report 0 steps.
    EXPECT_EQ(info.stepCount, IsSwitch(i) ? 1 : 0);
    EXPECT_FLOAT_EQ(float(info.defaultNormalizedValue), float(controller->getParamNormalized(i)))
        << "a host's reset to the default gives what an instance starts with";
    // Only param::Reserved is hidden and not automatable; every other parameter is automatable and
    // shown.
    EXPECT_EQ((info.flags & ParameterInfo::kCanAutomate) != 0, i != param::Reserved);
    EXPECT_EQ((info.flags & ParameterInfo::kIsHidden) != 0, i == param::Reserved);

    // Texts both ways, through the core's.
    for (const float v : {0.0f, 0.3f, 1.0f}) {
      String128 text;
      // For 0, 0.3 and 1, the controller's text equals FormatParameterValue's; parsing it back and
      // formatting again must give the same text, so only the text is compared and not the parsed
      // value.
      ASSERT_EQ(controller->getParamStringByValue(i, v, text), kResultOk);
      // kDisplayTextMax + 1 leaves room for the terminating zero.
      char want[kDisplayTextMax + 1];
      FormatParameterValue(i, v, want);
      EXPECT_EQ(Narrow(text), want);
      ParamValue back = -1;
      ASSERT_EQ(controller->getParamValueByString(i, text, back), kResultOk);
      char again[kDisplayTextMax + 1];
      FormatParameterValue(i, static_cast<float>(back), again);
      EXPECT_STREQ(again, want);
    }
  }
  ParameterInfo info;
  // kNumParams + 1 is one past the program parameter, so it is invalid, and so is -1.
  EXPECT_EQ(controller->getParameterInfo(kNumParams + 1, info), kInvalidArgument);
  EXPECT_EQ(controller->getParameterInfo(-1, info), kInvalidArgument);
  String128 text;
  EXPECT_EQ(controller->getParamStringByValue(kNumParams + 1, 0.5, text), kInvalidArgument);
  ParamValue v = 0.25;
  TChar junk[] = u"abc";
  // The non-ASCII character after the digits makes this text unparseable, as plain letters are.
  TChar foreign[] = {u'-', u'1', 0x00B0, 0};
  EXPECT_EQ(controller->getParamValueByString(param::Threshold, junk, v), kResultFalse);
  EXPECT_EQ(controller->getParamValueByString(param::Threshold, foreign, v), kResultFalse);
  // v keeps its earlier 0.25, so a failed parse writes nothing.
  EXPECT_EQ(v, 0.25);

  // Values set through the controller are the processor's.
  EXPECT_EQ(controller->setParamNormalized(param::Attack, 0.75), kResultOk);
  EXPECT_FLOAT_EQ(controller->getParamNormalized(param::Attack), 0.75f);
  // Setting an unknown id is refused.
  EXPECT_EQ(controller->setParamNormalized(kNumParams + 1, 0.5), kInvalidArgument);
}

TEST(Vst3Module, ProgramsAreAListParameter) {
  Instance plugin(kClasses[0].cid);
  ASSERT_TRUE(plugin.Ok());
  IEditController* controller = plugin.controller();
  // The program parameter's id is kNumParams, right after the core's parameters.
  const ParamID program = kNumParams;
  ParameterInfo info;
  ASSERT_EQ(controller->getParameterInfo(program, info), kResultOk);
  EXPECT_EQ(info.id, program);
  EXPECT_EQ(Narrow(info.title), "Program");
  // With kNumPrograms - 1 steps, program p sits at normalized p / (kNumPrograms - 1); the test's p
  // / 24.0 takes 25 programs, so program 3 is 0.125.
  EXPECT_EQ(info.stepCount, kNumPrograms - 1);
  EXPECT_NE(info.flags & ParameterInfo::kIsProgramChange, 0);
  EXPECT_NE(info.flags & ParameterInfo::kIsList, 0);
  for (int p : {0, 3, 24}) {
    String128 text;
    // The text is the factory program's name for 0, 3 and 24, that is the first, a middle and the
    // last program.
    ASSERT_EQ(controller->getParamStringByValue(program, p / 24.0, text), kResultOk);
    EXPECT_EQ(Narrow(text), kFactoryPrograms[p].name);
  }
  ParamValue value = -1;
  TChar vocal[] = u"Vocal";
  // Parsing a program name gives its normalized position: 3 / 24 = 0.125.
  ASSERT_EQ(controller->getParamValueByString(program, vocal, value), kResultOk);
  EXPECT_DOUBLE_EQ(value, 3 / 24.0);
  TChar unknown[] = u"No such program";
  // A name that matches no program is refused.
  EXPECT_EQ(controller->getParamValueByString(program, unknown, value), kResultFalse);

  // Set by the host: the program's values come into force; the same program
  // again keeps the edits made since.
  ASSERT_EQ(controller->setParamNormalized(program, 3 / 24.0), kResultOk);
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(program), 3 / 24.0);
  // Choosing program 3 loads its Ratio value into the parameter.
  EXPECT_FLOAT_EQ(float(controller->getParamNormalized(param::Ratio)), kFactoryPrograms[3].values[param::Ratio]);
  controller->setParamNormalized(param::Ratio, 0.125);
  // 3 / 24 + 0.01 = 0.135 is 3.24 steps, which lands on program 3 again; that program is already
  // in force, so the Ratio edit of 0.125 stays.
  controller->setParamNormalized(program, 3 / 24.0 + 0.01);
  EXPECT_FLOAT_EQ(float(controller->getParamNormalized(param::Ratio)), 0.125f);
}

// Hosts that show program lists find the programs through the controller's
// units: one unit, the root, with the program parameter's list.
TEST(Vst3Module, ProgramListOfTheRootUnit) {
  Instance plugin(kClasses[2].cid);
  ASSERT_TRUE(plugin.Ok());
  // Query returns an added reference, which is released at the end.
  IUnitInfo* units = Query<IUnitInfo>(plugin.controller(), kIUnitInfoIid);
  ASSERT_NE(units, nullptr);
  // There is exactly one unit, the root with no parent, and one program list tied to it.
  ASSERT_EQ(units->getUnitCount(), 1);
  UnitInfo unit{};
  ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, kRootUnitId);
  EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
  ASSERT_EQ(units->getProgramListCount(), 1);
  ProgramListInfo list{};
  ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
  // The list's id is the one the root unit names as its program list.
  EXPECT_EQ(list.id, unit.programListId);
  EXPECT_EQ(list.programCount, kNumPrograms);
  ParameterInfo program{};
  ASSERT_EQ(plugin.controller()->getParameterInfo(kNumParams, program), kResultOk);
  EXPECT_EQ(program.unitId, unit.id) << "the program parameter selects in this unit's list";

  // Every program name the unit gives matches the factory table, index for index.
  for (int p = 0; p < kNumPrograms; ++p) {
    String128 name{};
    ASSERT_EQ(units->getProgramName(list.id, p, name), kResultOk);
    EXPECT_EQ(Narrow(name), kFactoryPrograms[p].name);
  }
  struct Bad {
    ProgramListID list;
    int32 program;
  };
  // Refused: program -1, program kNumPrograms one past the end, a list id one past the real one,
  // and kNoProgramListId.
  for (const Bad bad : {Bad{list.id, -1}, Bad{list.id, kNumPrograms}, Bad{list.id + 1, 0}, Bad{kNoProgramListId, 0}}) {
    String128 name{};
    EXPECT_EQ(units->getProgramName(bad.list, bad.program, name), kInvalidArgument) << bad.list << " " << bad.program;
  }
  // Index 1 is past the single unit and past the single list.
  EXPECT_EQ(units->getUnitInfo(1, unit), kInvalidArgument);
  EXPECT_EQ(units->getProgramListInfo(1, list), kInvalidArgument);
  UnitID byBus = -5;
  // Input bus 1, this class's side chain, belongs to the root unit; byBus starts at -5 so a
  // missing write shows. Input bus 2 does not exist.
  EXPECT_EQ(units->getUnitByBus(kAudio, kInput, 1, 0, byBus), kResultOk);
  EXPECT_EQ(byBus, kRootUnitId);
  EXPECT_EQ(units->getUnitByBus(kAudio, kInput, 2, 0, byBus), kInvalidArgument);
  // This releases the reference Query added.
  units->release();
}

// ---- Processing ----

float MainSignal(int frame, int channel) {
  // A sine with a phase that depends on the channel, whose level switches every 500 frames:
  // amplitude 0.6 on frames 0 to 499, 0.12 on 500 to 999, and so on.
  return 0.6f * std::sin(0.031f * float(frame) + 0.7f * float(channel)) * (frame % 1000 < 500 ? 1.0f : 0.2f);
}
// A slower sine for the side-chain key, the same on every key channel.
float KeySignal(int frame) { return 0.9f * std::sin(0.007f * float(frame)); }

// A change of a value at a frame, for the plug-in and for the reference.
struct Change {
  // param equal to kNumParams addresses the program parameter; value is always normalized.
  int param;
  int frame;  // in the whole run
  float value;
};

// Runs the class for frames frames in blocks of block, the changes given to
// it as value queues, and the core processor over the same signal with each
// change set where its piece starts; compares every sample.
template <ChannelLayout L>
void CompareWithCore(const char* cid, int frames, int block, const std::vector<Change>& changes, bool key) {
  constexpr LayoutTraits t = TraitsOf(L);
  // main counts the channels of the main bus; input channels from main on carry the key.
  constexpr int main = t.stereo ? 2 : 1;
  constexpr double kRate = 48000;
  Instance plugin(cid);
  ASSERT_TRUE(plugin.Ok());
  // block is also the largest block size the plug-in is told to expect.
  ProcessSetup setup{kRealtime, kSample32, block, kRate};
  ASSERT_EQ(plugin.processor()->setupProcessing(setup), kResultOk);
  if (t.hasSideChain) {
    // The key bus is switched on or left off as key says.
    ASSERT_EQ(plugin.component()->activateBus(kAudio, kInput, 1, key), kResultOk);
  }
  ASSERT_EQ(plugin.component()->setActive(true), kResultOk);
  ASSERT_EQ(plugin.processor()->setProcessing(true), kResultOk);

  // The reference is a bare core processor, set to the same rate and resumed, with no VST 3 layer
  // in between.
  Processor<L> reference;
  reference.SetSampleRate(static_cast<float>(kRate));
  reference.Resume();

  for (int start = 0; start < frames; start += block) {
    // The last block is shorter when frames is not a multiple of block.
    const int n = std::min(block, frames - start);
    std::vector<std::vector<float>> in(t.numInputs, std::vector<float>(n)), out(t.numOutputs, std::vector<float>(n));
    for (int f = 0; f < n; ++f)
      for (int c = 0; c < t.numInputs; ++c) in[c][f] = c < main ? MainSignal(start + f, c) : KeySignal(start + f);

    // The plug-in: this block's changes as queues, one per parameter.
    std::vector<Queue> queues;
    // p runs up to kNumParams inclusive, so program changes get a queue too; each point's offset
    // counts from the block start, so the change at frame 1023 lands in the block starting at 512
    // at offset 511.
    for (int p = 0; p <= kNumParams; ++p) {
      std::vector<std::pair<int32, double>> points;
      for (const Change& change : changes)
        if (change.param == p && change.frame >= start && change.frame < start + n)
          points.emplace_back(change.frame - start, change.value);
      // A parameter with no change in this block gets no queue.
      if (!points.empty()) queues.emplace_back(ParamID(p), std::move(points));
    }
    Changes parameterChanges(std::move(queues));
    Buses buses(in, out, main);
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = n;
    data.numInputs = t.hasSideChain ? 2 : 1;  // an inactive bus's buffers come too, and are not read
    data.numOutputs = 1;
    data.inputs = buses.inputs;
    data.outputs = &buses.output;
    data.inputParameterChanges = &parameterChanges;
    ASSERT_EQ(plugin.processor()->process(data), kResultOk);

    // The reference: cut where the changes fall, silence for an inactive key.
    if (t.hasSideChain && !key)
      for (int c = main; c < t.numInputs; ++c) std::fill(in[c].begin(), in[c].end(), 0.0f);
    std::vector<std::vector<float>> want(t.numOutputs, std::vector<float>(n));
    // The key channels are zeroed just above only after the plug-in has run on the real key. The
    // block is then processed in pieces cut at change frames: at each piece's start, every change
    // on that frame is applied in list order, and next becomes the nearest later change. In block
    // 0, the changes at 100 and 301 give the pieces 0 to 100, 100 to 301 and 301 to 512.
    int at = 0;
    while (at < n) {
      int next = n;
      for (const Change& change : changes) {
        const int local = change.frame - start;
        // A program change becomes an index again (5 / 24 times 24 rounds to 5); the program is
        // selected only when it differs, matching the plug-in, which ignores the program already
        // in force.
        if (local == at && change.param == kNumParams) {
          const int program = static_cast<int>(std::lround(change.value * (kNumPrograms - 1)));
          if (program != reference.CurrentProgram()) reference.SelectProgram(program);
        } else if (local == at) {
          // A value on the same frame as a program change comes after it in the list, so it is set
          // after the program load and goes over the program's value.
          reference.SetParameter(change.param, change.value);
        }
        // Only changes after at can end the piece; earlier ones were applied in earlier pieces.
        if (local > at && local < next) next = local;
      }
      const float* pin[4] = {};
      float* pout[2] = {};
      // The pointers start at the piece's offset, so Process writes into the right part of want.
      for (int c = 0; c < t.numInputs; ++c) pin[c] = in[c].data() + at;
      for (int c = 0; c < t.numOutputs; ++c) pout[c] = want[c].data() + at;
      reference.Process(pin, pout, next - at);
      at = next;
    }
    // ASSERT_NEAR stops at the first sample off by more than kTolerance and names its channel and
    // frame in the whole run.
    for (int c = 0; c < t.numOutputs; ++c)
      for (int f = 0; f < n; ++f)
        ASSERT_NEAR(out[c][f], want[c][f], kTolerance) << "channel " << c << " frame " << start + f;
  }
  plugin.processor()->setProcessing(false);
  plugin.component()->setActive(false);
}

TEST(Vst3Module, SoundIsTheCoresWithChangesAtTheirFrames) {
  // Several changes in one block, two in one queue, one on the block's first
  // frame, one on its last; program changes (a value set on the same frame
  // goes over the program's; the program in force again changes nothing);
  // the side chain keyed and not.
  const std::vector<Change> changes = {
      {param::Threshold, 100, 0.2f},   {param::Ratio, 100, 0.9f},     {param::Threshold, 301, 0.05f},
      {param::Attack, 512, 0.0f},      {param::Mix, 1023, 0.5f},      {param::SideChain, 700, 1.0f},
      {param::OutputGain, 1500, 0.7f}, {param::Release, 2047, 0.1f},  {kNumParams, 2500, 5 / 24.0f},
      {param::Threshold, 2500, 0.3f},  {kNumParams, 3000, 5 / 24.0f}, {kNumParams, 3333, 0.0f},
  };
  // The four runs cover stereo without a side chain, stereo side chain keyed and not keyed, and
  // mono side chain keyed, all with the same changes over 4096 frames in blocks of 512.
  CompareWithCore<ChannelLayout::Stereo>(kClasses[0].cid, 4096, 512, changes, false);
  CompareWithCore<ChannelLayout::StereoSideChain>(kClasses[1].cid, 4096, 512, changes, true);
  CompareWithCore<ChannelLayout::StereoSideChain>(kClasses[1].cid, 4096, 512, changes, false);
  CompareWithCore<ChannelLayout::MonoSideChain>(kClasses[2].cid, 4096, 512, changes, true);
}

// Calls out of the order the interface prescribes: a block before setActive
// gives silence and still takes its changes; the set-up cannot change while
// the plug-in is active.
TEST(Vst3Module, CallsOutOfOrder) {
  // No setActive comes before the first process call here, so it answers kNotInitialized.
  Instance plugin(kClasses[0].cid);
  ASSERT_TRUE(plugin.Ok());
  ProcessSetup setup{kRealtime, kSample32, 64, 48000};
  ASSERT_EQ(plugin.processor()->setupProcessing(setup), kResultOk);
  std::vector<float> l(64, 0.5f), r(64, 0.5f);
  float* io[2] = {l.data(), r.data()};
  // Input and output share the same buffers, so zeros after process show that the plug-in
  // overwrote the 0.5 input.
  AudioBusBuffers in{2, 0, {io}}, out{2, 0, {io}};
  Changes changes({Queue(param::Attack, {{10, 0.25}})});
  // The fields by position: mode, sample size, frames, one input and one output bus, their buffers
  // and the input changes; output changes, events and context stay null.
  ProcessData data{kRealtime, kSample32, 64, 1, 1, &in, &out, &changes, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(plugin.processor()->process(data), kNotInitialized);
  EXPECT_EQ(*std::max_element(l.begin(), l.end()), 0.0f);
  EXPECT_EQ(*std::max_element(r.begin(), r.end()), 0.0f);
  // Attack takes the queued 0.25 even though no audio was processed.
  EXPECT_FLOAT_EQ(float(plugin.controller()->getParamNormalized(param::Attack)), 0.25f);

  ASSERT_EQ(plugin.component()->setActive(true), kResultOk);
  // The tail length depends on the rate here, so comparing it shows which rate is in force.
  const uint32 tail = plugin.processor()->getTailSamples();
  setup.sampleRate = 96000;
  EXPECT_EQ(plugin.processor()->setupProcessing(setup), kResultFalse) << "while active";
  EXPECT_EQ(plugin.processor()->getTailSamples(), tail) << "the rate in force stays";
  // The buffers are refilled because the first block zeroed them.
  std::fill(l.begin(), l.end(), 0.5f);
  std::fill(r.begin(), r.end(), 0.5f);
  // An empty change list, so this block only processes audio.
  Changes none;
  data.inputParameterChanges = &none;
  EXPECT_EQ(plugin.processor()->process(data), kResultOk);
  EXPECT_GT(*std::max_element(l.begin(), l.end()), 0.0f);
  ASSERT_EQ(plugin.component()->setActive(false), kResultOk);
  // Once inactive, the same set-up is accepted, and the higher rate gives a longer tail.
  EXPECT_EQ(plugin.processor()->setupProcessing(setup), kResultOk) << "inactive again";
  EXPECT_GT(plugin.processor()->getTailSamples(), tail);
}

// Values a host should not send, in a block's queue and through the
// controller: NaN changes nothing, values beyond 0..1 are taken as the ends,
// unknown ids are ignored.
TEST(Vst3Module, ValuesOutOfRange) {
  const double nan = std::nan("");
  struct Case {
    ParamID id;
    double value;
    double attack;  // Attack afterwards (0.5 before)
    double program;  // the program parameter afterwards (1/24 before)
  };
  // Every case starts from program 1 / 24 and Attack 0.5. NaN leaves either one unchanged, 1.5 and
  // -0.5 clamp to 1 and 0, and the ids kNumParams + 1 and 0xFFFFFFFF touch nothing.
  const Case cases[] = {
      {param::Attack, nan, 0.5, 1 / 24.0},    {param::Attack, 1.5, 1.0, 1 / 24.0},
      {param::Attack, -0.5, 0.0, 1 / 24.0},   {kNumParams, nan, 0.5, 1 / 24.0},
      {kNumParams + 1, 0.9, 0.5, 1 / 24.0},   {0xFFFFFFFFu, 0.9, 0.5, 1 / 24.0},
  };
  // Each case runs twice, once through a block's queue and once through the controller, each time
  // on a fresh instance.
  for (const bool viaQueue : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (viaQueue ? "queue" : "controller") << " id " << c.id << " value " << c.value);
      Instance plugin(kClasses[0].cid);
      ASSERT_TRUE(plugin.Ok());
      IEditController* controller = plugin.controller();
      // The program is set before Attack because choosing a program loads its values, which would
      // overwrite Attack.
      controller->setParamNormalized(kNumParams, 1 / 24.0);
      controller->setParamNormalized(param::Attack, 0.5);
      if (viaQueue) {
        // Set-up and activation let the block run normally and answer kResultOk.
        ProcessSetup setup{kRealtime, kSample32, 64, 48000};
        plugin.processor()->setupProcessing(setup);
        plugin.component()->setActive(true);
        std::vector<float> l(64, 0.1f), r(64, 0.1f);
        float* io[2] = {l.data(), r.data()};
        AudioBusBuffers in{2, 0, {io}}, out{2, 0, {io}};
        Changes changes({Queue(c.id, {{5, c.value}})});
        ProcessData data{kRealtime, kSample32, 64, 1, 1, &in, &out, &changes, nullptr, nullptr, nullptr, nullptr};
        EXPECT_EQ(plugin.processor()->process(data), kResultOk);
        // Even with the bad value, every sample on the left channel is finite.
        for (float v : l) ASSERT_TRUE(std::isfinite(v));
      } else {
        controller->setParamNormalized(c.id, c.value);
      }
      EXPECT_DOUBLE_EQ(controller->getParamNormalized(param::Attack), c.attack);
      EXPECT_DOUBLE_EQ(controller->getParamNormalized(kNumParams), c.program);
    }
}

TEST(Vst3Module, ChangeLandsOnItsOwnFrame) {
  // The same change one frame later sounds different from the frame on: the
  // comparison above could not pass with a block-wise application.
  const auto run = [](int frame) {
    // Each run uses a fresh instance, so only the frame of the change differs between the two.
    Instance plugin(kClasses[0].cid);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000};
    plugin.processor()->setupProcessing(setup);
    plugin.component()->setActive(true);
    std::vector<float> l(512), r(512);
    for (int f = 0; f < 512; ++f) l[f] = r[f] = MainSignal(f, 0);
    float* io[2] = {l.data(), r.data()};
    AudioBusBuffers in{2, 0, {io}}, out{2, 0, {io}};
    // OutputGain goes to 1.0 at the given frame.
    Changes changes({Queue(param::OutputGain, {{frame, 1.0}})});
    ProcessData data{kRealtime, kSample32, 512, 1, 1, &in, &out, &changes, nullptr, nullptr, nullptr, nullptr};
    plugin.processor()->process(data);
    // l is returned because processing is in place.
    return l;
  };
  const std::vector<float> at200 = run(200), at201 = run(201);
  // Frame 199 comes before both changes and matches; at frame 200 only the first run has the new
  // gain, so the two differ by more than 100 times the tolerance.
  EXPECT_NEAR(at200[199], at201[199], kTolerance);
  EXPECT_GT(std::abs(at200[200] - at201[200]), 100 * kTolerance);
}

TEST(Vst3Module, ProgramChangeIsToldBackAtItsFrame) {
  Instance plugin(kClasses[0].cid);
  ASSERT_TRUE(plugin.Ok());
  ProcessSetup setup{kRealtime, kSample32, 512, 48000};
  plugin.processor()->setupProcessing(setup);
  plugin.component()->setActive(true);
  std::vector<float> l(512), r(512);
  float* io[2] = {l.data(), r.data()};
  AudioBusBuffers in{2, 0, {io}}, out{2, 0, {io}};
  // Each block sends only the program parameter at frame 300 and collects in told what the plug-in
  // reports back.
  const auto block = [&](double program, Changes& told) {
    Changes changes({Queue(kNumParams, {{300, program}})});
    ProcessData data{kRealtime, kSample32, 512, 1, 1, &in, &out, &changes, &told, nullptr, nullptr, nullptr};
    return plugin.processor()->process(data);
  };
  Changes told;
  ASSERT_EQ(block(3 / 24.0, told), kResultOk);
  // There is one reported queue per core parameter, kNumParams in all, each a single point at
  // offset 300 holding program 3's value.
  ASSERT_EQ(told.getParameterCount(), kNumParams);
  for (int q = 0; q < kNumParams; ++q) {
    IParamValueQueue* queue = told.getParameterData(q);
    const int i = static_cast<int>(queue->getParameterId());
    ASSERT_LT(i, kNumParams);
    int32 offset = -1;
    ParamValue value = -1;
    ASSERT_EQ(queue->getPointCount(), 1);
    ASSERT_EQ(queue->getPoint(0, offset, value), kResultOk);
    EXPECT_EQ(offset, 300);
    EXPECT_FLOAT_EQ(float(value), kFactoryPrograms[3].values[i]) << kParams[i].name;
  }
  EXPECT_DOUBLE_EQ(plugin.controller()->getParamNormalized(kNumParams), 3 / 24.0);
  Changes none;  // the program in force again: nothing to tell
  ASSERT_EQ(block(3 / 24.0, none), kResultOk);
  EXPECT_EQ(none.getParameterCount(), 0);

  // A value the host sets on the program's frame goes over the program's:
  // the host is not told the program's value for it.
  Changes changes({Queue(kNumParams, {{300, 5 / 24.0}}), Queue(param::Ratio, {{300, 0.125}})});
  Changes toldAgain;
  ProcessData data{kRealtime, kSample32, 512, 1, 1, &in, &out, &changes, &toldAgain, nullptr, nullptr, nullptr};
  ASSERT_EQ(plugin.processor()->process(data), kResultOk);
  // With program 5 and a Ratio value on the same frame, the reported queues drop to kNumParams - 1
  // and none of them is for Ratio, which keeps the host's 0.125.
  EXPECT_EQ(toldAgain.getParameterCount(), kNumParams - 1);
  for (int q = 0; q < toldAgain.getParameterCount(); ++q)
    EXPECT_NE(toldAgain.getParameterData(q)->getParameterId(), ParamID(param::Ratio));
  EXPECT_FLOAT_EQ(float(plugin.controller()->getParamNormalized(param::Ratio)), 0.125f);
}

// ---- State ----

std::vector<std::uint8_t> Save(IComponent* component) {
  // getState writes into a memory stream, and its bytes are returned for comparison.
  MemoryStream stream;
  EXPECT_EQ(component->getState(&stream), kResultOk);
  return stream.Bytes();
}

// A state unlike the defaults: every value, another program, a renamed one.
Vst3State SampleState() {
  Vst3State state{};
  // Value i is (i + 1) / (kNumParams + 3): the values are distinct and lie strictly between 0 and
  // 1; i = 0 gives 1 / (kNumParams + 3).
  for (int i = 0; i < kNumParams; ++i) state.values[i] = float(i + 1) / float(kNumParams + 3);
  state.program = 7;
  for (int p = 0; p < kNumPrograms; ++p)
    std::snprintf(state.names[p], sizeof(state.names[p]), "%s", kFactoryPrograms[p].name);
  std::snprintf(state.names[7], sizeof(state.names[7]), "%s", "Bass, my own");
  std::snprintf(state.names[24], sizeof(state.names[24]), "%s", "Twenty-four characters!!");
  return state;
}

std::vector<std::uint8_t> Encoded(const Vst3State& state) {
  std::uint8_t bytes[kVst3StateBytes];
  // The encoding has the fixed size kVst3StateBytes.
  EncodeVst3State(state, bytes);
  return {bytes, bytes + kVst3StateBytes};
}

TEST(Vst3State, RoundTripThroughTheHostsStream) {
  const std::vector<std::uint8_t> sample = Encoded(SampleState());
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    Instance from(c.cid), to(c.cid);
    ASSERT_TRUE(from.Ok() && to.Ok());
    MemoryStream in(sample);
    in.Chunk(7);
    ASSERT_EQ(from.component()->setState(&in), kResultOk);
    // The whole state is read, no more and no less.
    EXPECT_EQ(in.Position(), sample.size());
    for (int i = 0; i < kNumParams; ++i)
      EXPECT_EQ(float(from.controller()->getParamNormalized(i)), SampleState().values[i]) << kParams[i].name;
    const std::vector<std::uint8_t> saved = Save(from.component());
    EXPECT_EQ(saved, sample);  // program, names and values all kept

    // A host's stream holds more after our state: none of it is read.
    std::vector<std::uint8_t> longer = saved;
    // Three extra bytes follow the state, and the read position must stop at the state's end.
    longer.insert(longer.end(), {1, 2, 3});
    MemoryStream again(longer);
    ASSERT_EQ(to.component()->setState(&again), kResultOk);
    EXPECT_EQ(again.Position(), saved.size());
    EXPECT_EQ(Save(to.component()), saved);
  }
}

TEST(Vst3State, DamagedStreamsChangeNothing) {
  Instance plugin(kClasses[1].cid);
  ASSERT_TRUE(plugin.Ok());
  // before is the default state; good must differ from it, so an accepted load would show.
  const std::vector<std::uint8_t> before = Save(plugin.component());
  const std::vector<std::uint8_t> good = Encoded(SampleState());
  ASSERT_NE(good, before);

  // Cut at every length.
  for (std::size_t n = 0; n < good.size(); ++n) {
    // Every prefix, from empty to one byte short, is refused and leaves the saved state as it was.
    MemoryStream cut(std::vector<std::uint8_t>(good.begin(), good.begin() + n));
    ASSERT_NE(plugin.component()->setState(&cut), kResultOk) << "cut at " << n;
    ASSERT_EQ(Save(plugin.component()), before) << "cut at " << n;
  }

  // at gives a field's offset past the header: values take 4 bytes each in parameter order, the
  // program index follows at 4 * kNumParams, and the names start 4 bytes after that.
  const auto at = [](std::size_t field) { return kVst3StateHeaderBytes + field; };
  const std::size_t names = at(4 * kNumParams + 4);
  // u32 writes little-endian, so 0x01020304 becomes the bytes 04 03 02 01.
  const auto u32 = [](std::uint32_t v) {
    return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                     std::uint8_t(v >> 24)};
  };
  struct Damage {
    const char* what;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  };
  // Each damage overwrites the good state at one offset: a wrong format tag, a version one above
  // kVst3StateVersion and version 0, values out of range or NaN, a program index equal to
  // kNumPrograms, a first name that fills its whole capacity with no terminator, and a stray byte
  // 20 bytes into the first name's field.
  const Damage damages[] = {
      {"another format", 0, {'Q', 'V', 'X', '1'}},
      {"a later version", 4, u32(kVst3StateVersion + 1)},
      {"version 0", 4, u32(0)},
      {"a value above 1", at(4 * param::Ratio), u32(std::bit_cast<std::uint32_t>(1.5f))},
      {"a negative value", at(0), u32(std::bit_cast<std::uint32_t>(-0.25f))},
      {"NaN", at(4 * param::Mix), u32(0x7FC00000u)},
      {"a program beyond the bank", at(4 * kNumParams), u32(kNumPrograms)},
      {"a name without its end", names, std::vector<std::uint8_t>(ProgramBank::kNameCapacity, 'x')},
      {"bytes after a name's end", names + 20, {'x'}},
  };
  for (const Damage& d : damages) {
    std::vector<std::uint8_t> bytes = good;
    std::copy(d.bytes.begin(), d.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(d.offset));
    MemoryStream stream(bytes);
    // A complete but damaged stream must answer exactly kResultFalse, where a cut stream only has
    // to fail, and it must leave the state unchanged.
    EXPECT_EQ(plugin.component()->setState(&stream), kResultFalse) << d.what;
    EXPECT_EQ(Save(plugin.component()), before) << d.what;
  }
}

}  // namespace
}  // namespace qvx::test
