// What a host sees when it loads each library: the record, identity, pins.
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "tests/vst2/plugin_fixture.h"

namespace {

using namespace qvx::test;
using qvxhost::HostState;
using qvxhost::PluginInstance;
using qvxhost::PluginLibrary;

// Each test runs once for every Build that Builds() lists; a Build carries the library name and
// what that build must report: pin counts, unique ID, pin labels and pin flags.
class ShellTest : public ::testing::TestWithParam<Build> {};

TEST_P(ShellTest, BothEntryPointsGiveTheSameRecord) {
  const Build& build = GetParam();
  // The same checks run for each entry point, so both must give records that agree field by field
  // with the build's values.
  for (auto entry : {PluginLibrary::Entry::VSTPluginMain, PluginLibrary::Entry::Main}) {
    auto plugin = Instantiate(build.name, entry);
    // The record belongs to the instance and is read only while plugin lives, inside one pass of
    // the loop.
    const vst2::AEffect* e = plugin->Effect();
    EXPECT_EQ(e->magic, 0x56737450);  // "VstP"
    EXPECT_EQ(e->numPrograms, 25);
    EXPECT_EQ(e->numParams, 20);
    EXPECT_EQ(e->numInputs, build.inputs);
    EXPECT_EQ(e->numOutputs, build.outputs);
    EXPECT_EQ(e->flags, 25);  // editor, mono, replacing
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->realQualities, 0);
    EXPECT_EQ(e->offQualities, 0);
    // An exact comparison holds here because 1.0f is exactly representable.
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_EQ(e->uniqueID, build.uniqueID);
    EXPECT_EQ(e->version, 1);
    EXPECT_NE(e->dispatcher, nullptr);
    EXPECT_NE(e->process, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
    // There is no double-precision callback, so a host has to stay with 32-bit processing.
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
  }
}

TEST_P(ShellTest, IdentityAnswers) {
  auto plugin = Instantiate(GetParam().name);
  EXPECT_EQ(plugin->EffectName(), "QVX-1");
  EXPECT_EQ(plugin->VendorString(), "Tolvane Audio");
  EXPECT_EQ(plugin->ProductString(), "QVX-1");
  EXPECT_EQ(plugin->Dispatch(vst2::effGetPlugCategory), 1);
  EXPECT_EQ(plugin->Dispatch(vst2::effGetVendorVersion), 0);
  EXPECT_EQ(plugin->Dispatch(vst2::effGetVstVersion), 2300);
  EXPECT_EQ(plugin->Dispatch(vst2::effIdentify), 0x4E764566);  // "NvEf"
  EXPECT_EQ(plugin->Dispatch(vst2::effGetVu), 0);
  // Every query tried answers -1, the empty string and names a host might really ask included.
  for (const char* query : {"", "receiveVstEvents", "plugAsChannelInsert", "bypass", "xyz"}) {
    std::string text = query;
    EXPECT_EQ(plugin->Dispatch(vst2::effCanDo, 0, 0, text.data()), -1) << query;
  }
  // A null query pointer gets the same -1.
  EXPECT_EQ(plugin->Dispatch(vst2::effCanDo, 0, 0, nullptr), -1);
}

TEST_P(ShellTest, Pins) {
  const Build& build = GetParam();
  auto plugin = Instantiate(build.name);
  for (bool input : {true, false}) {
    const auto& labels = input ? build.inputLabels : build.outputLabels;
    for (int i = 0; i < int(labels.size()); ++i) {
      vst2::VstPinProperties pin;
      // The struct is filled with 0x5A first so the test can tell which bytes the plug-in wrote.
      std::memset(&pin, 0x5A, sizeof(pin));
      ASSERT_TRUE(plugin->Pin(input, i, pin)) << (input ? "input " : "output ") << i;
      EXPECT_STREQ(pin.label, labels[i].c_str());
      EXPECT_EQ(pin.flags, build.pinFlags);
      EXPECT_EQ(pin.shortLabel[0], 0x5A) << "fields beyond label and flags are left as they were";
    }
    // One past the end, two past, a negative index and one far out of range are all refused, and
    // the struct is left untouched.
    for (int i : {int(labels.size()), int(labels.size()) + 1, -1, 1000}) {
      vst2::VstPinProperties pin;
      std::memset(&pin, 0x5A, sizeof(pin));
      EXPECT_FALSE(plugin->Pin(input, i, pin)) << (input ? "input " : "output ") << i;
      EXPECT_EQ(pin.label[0], 0x5A) << "nothing is written for a pin that does not exist";
    }
  }
}

TEST_P(ShellTest, EditorRectangle) {
  auto plugin = Instantiate(GetParam().name);
  vst2::ERect* rect = nullptr;
  // The answer is 1, with a rectangle pointer written into rect; rect starts null, so a missing
  // write fails the next assertion.
  EXPECT_EQ(plugin->Dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 330);
  EXPECT_EQ(rect->right, 560);
  // With nowhere to write the pointer, the request answers 0.
  EXPECT_EQ(plugin->Dispatch(vst2::effEditGetRect, 0, 0, nullptr), 0);
}

TEST_P(ShellTest, HostQueriesAtCreation) {
  HostState state;
  // state records each opcode the plug-in sends to the host callback, so the exact comparison
  // below also fixes their order.
  auto plugin = Instantiate(GetParam().name, PluginLibrary::Entry::VSTPluginMain, state);
  // The version query, then the host's vendor and product; nothing else.
  const std::vector<vst2::VstInt32> expected = {vst2::audioMasterVersion, vst2::audioMasterGetVendorString,
                                                vst2::audioMasterGetProductString};
  EXPECT_EQ(plugin->Host().opcodes, expected);
  EXPECT_TRUE(plugin->Host().automations.empty()) << "selecting program 0 is not automation";
}

TEST_P(ShellTest, AnOldHostGetsNothing) {
  HostState state;
  // A host that reports version 0 is turned away by both entry points and by Entry::Any, and each
  // returns no instance.
  state.version = 0;
  for (auto entry : {PluginLibrary::Entry::VSTPluginMain, PluginLibrary::Entry::Main})
    EXPECT_EQ(PluginInstance::CallEntry(Library(GetParam().name), entry, state), nullptr);
  EXPECT_EQ(PluginInstance::CallEntry(Library(GetParam().name), PluginLibrary::Entry::Any, state), nullptr);
  // A host that answers nothing to the vendor questions still gets an instance.
  HostState silent;
  // Empty vendor and product strings play the host that answers nothing to those two queries.
  silent.vendor.clear();
  silent.product.clear();
  EXPECT_EQ(Instantiate(GetParam().name, PluginLibrary::Entry::Main, silent)->EffectName(), "QVX-1");
}

TEST_P(ShellTest, NullBuffersAreNeverWritten) {
  auto plugin = Instantiate(GetParam().name);
  // Each opcode that reads or writes text is sent with a null pointer and must answer 0.
  for (vst2::VstInt32 opcode : {vst2::effGetParamName, vst2::effGetParamLabel, vst2::effGetParamDisplay,
                                vst2::effGetProgramName, vst2::effSetProgramName, vst2::effGetEffectName,
                                vst2::effGetVendorString, vst2::effGetProductString, vst2::effGetProgramNameIndexed,
                                vst2::effGetInputProperties, vst2::effGetOutputProperties, vst2::effEditGetRect})
    EXPECT_EQ(plugin->Dispatch(opcode, 0, 0, nullptr), 0) << opcode;
  // The current program keeps its name afterwards, so the null effSetProgramName renamed nothing.
  EXPECT_EQ(plugin->ProgramName(), "Full Reset");
}

// What the dispatcher answers to requests that have nothing to do, and to
// those it does not know.
TEST_P(ShellTest, FixedAnswers) {
  auto plugin = Instantiate(GetParam().name);
  // Each case is an opcode, index and value with the expected answer: effCanBeAutomated accepts
  // indexes 0 through 19, in line with numParams of 20, and refuses 20 and -1; key events answer
  // -1; the unknown opcodes 12345 and -1 answer 0.
  const struct {
    vst2::VstInt32 opcode, index;
    vst2::VstIntPtr value, answer;
  } cases[] = {
      {vst2::effOpen, 0, 0, 0},
      {vst2::effGetChunk, 0, 0, 0},
      {vst2::effSetChunk, 0, 0, 0},
      {vst2::effSetBlockSize, 0, 256, 0},
      {vst2::effCanBeAutomated, 0, 0, 1},
      {vst2::effCanBeAutomated, 19, 0, 1},
      {vst2::effCanBeAutomated, 20, 0, 0},
      {vst2::effCanBeAutomated, -1, 0, 0},
      {vst2::effEditKeyDown, 'a', 0, -1},
      {vst2::effEditKeyUp, 'a', 0, -1},
      {vst2::effSetEditKnobMode, 0, 2, 0},
      {vst2::effEditIdle, 0, 0, 0},
      {vst2::effEditClose, 0, 0, 0},
      {12345, 0, 0, 0},
      {-1, 0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plugin->Dispatch(c.opcode, c.index, c.value), c.answer) << c.opcode << " " << c.index;
  // Any non-zero value of effMainsChanged resumes: processing works after it.
  EXPECT_EQ(plugin->Dispatch(vst2::effMainsChanged, 0, 7), 0);
  // Parameter 4 still reads 1.0, the value an untouched instance also shows.
  EXPECT_EQ(plugin->GetParameter(4), 1.0f);
}

TEST_P(ShellTest, InstancesAreIndependent) {
  auto a = Instantiate(GetParam().name);
  // a and b come from different entry points, so independence is checked across both of them.
  auto b = Instantiate(GetParam().name, PluginLibrary::Entry::Main);
  a->SetParameter(4, 0.25f);
  // a changes a parameter, selects program 3 and renames it; b must show none of this: its
  // parameter 4, program 0 and the stock name of program 3.
  a->SetProgram(3);
  std::string name = "Mine";
  a->Dispatch(vst2::effSetProgramName, 0, 0, name.data());
  EXPECT_EQ(b->GetParameter(4), 1.0f);
  EXPECT_EQ(b->Program(), 0);
  std::string bName;
  ASSERT_TRUE(b->ProgramNameIndexed(3, bName));
  EXPECT_EQ(bName, "Vocal");
  EXPECT_EQ(a->ProgramName(), "Mine");
}

#if defined(__x86_64__) || defined(__i386__)
// Construction leaves the calling thread with every floating-point exception
// masked and rounding to nearest, whatever the host had set.
TEST_P(ShellTest, ConstructionMasksFloatingPointExceptions) {
  // The caller's MXCSR is saved and put back below, so later tests run under the mode they started
  // with.
  const unsigned saved = _mm_getcsr();
  // In MXCSR, bits 7 to 12 (0x1F80) are the exception masks and bits 13 and 14 (0x6000) the
  // rounding control; clearing both fields and setting 0x2000 gives the state the comment names.
  _mm_setcsr((saved & ~0x1F80u & ~0x6000u) | 0x2000u);  // all exceptions unmasked, rounding down
  std::unique_ptr<PluginInstance> plugin;
  // Any exception from construction is swallowed, so the register is restored before an assertion
  // can end the test.
  try {
    plugin = Instantiate(GetParam().name);
  } catch (...) {
  }
  // The mode is read before it is restored, so it is what construction left behind.
  const unsigned after = _mm_getcsr();
  _mm_setcsr(saved);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(after & 0x1F80u, 0x1F80u);
  EXPECT_EQ(after & 0x6000u, 0u);
  // 0x8040 covers bit 15, flush to zero, and bit 6, denormals are zero.
  EXPECT_EQ(after & 0x8040u, 0u) << "denormals are neither flushed nor treated as zero";
}
#endif

// BuildName turns each Build into the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Builds, ShellTest, ::testing::ValuesIn(Builds()), BuildName);

}  // namespace
