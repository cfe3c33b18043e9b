// The base classes: how opcodes reach the virtual operations, and what the
// record and the host callback see.
#include "vst2/audioeffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vst2;

// Collects each call the plug-in makes back to the host, in order, so tests can check opcode,
// index and the float argument.
struct HostLog {
  struct Call {
    VstInt32 opcode, index;
    float opt;
  };
  std::vector<Call> calls;
};
// Points at the fixture's log only between SetUp and TearDown; host calls made outside that window
// are dropped instead of being recorded.
HostLog* g_log = nullptr;

// Answers 0 to every opcode, so anything that asks this host a question gets no answer, which the
// HostText test relies on.
VstIntPtr VST_CALL RecordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
  if (g_log) g_log->calls.push_back({opcode, index, opt});
  return 0;
}

// Records which operation each opcode reached.
class Probe : public AudioEffectX {
 public:
  // 4 programs and 3 parameters; RecordDefaultsOfTheBase checks that these reach numPrograms and
  // numParams, and that the base then reports 1 input and 2 outputs.
  explicit Probe(std::vector<std::string>& log) : AudioEffectX(RecordingHost, 4, 3), log_(log) {}
  ~Probe() override { log_.push_back("destroyed"); }
  void setParameter(VstInt32 index, float value) override {
    log_.push_back("setParameter " + std::to_string(index) + " " + std::to_string(value));
    values_[index] = value;
  }
  void setProgram(VstInt32 program) override {
    log_.push_back("setProgram " + std::to_string(program));
    // Passing on to the base is what makes effGetProgram report the new number afterwards.
    AudioEffectX::setProgram(program);
  }
  void suspend() override { log_.push_back("suspend"); }
  void resume() override { log_.push_back("resume"); }
  void setSampleRate(float rate) override { log_.push_back("setSampleRate " + std::to_string(int(rate))); }
  // Writes "N" for any index, so a test can see whether the opcode reached a buffer it passed.
  void getParameterName(VstInt32 index, char* text) override { text[0] = 'N', text[1] = 0; }
  float getVu() override { return vu_; }
  float vu_ = 0;
  float values_[3] = {};

 private:
  std::vector<std::string>& log_;
};

class BaseClassTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log = &host_; }
  void TearDown() override {
    // probe_ is null when the test has already let effClose destroy the instance; deleting it
    // again here would free it twice.
    if (probe_) delete probe_;
    g_log = nullptr;
  }
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0) {
    AEffect* e = probe_->getAeffect();
    return e->dispatcher(e, opcode, index, value, ptr, opt);
  }
  std::vector<std::string> log_;
  HostLog host_;
  // Created when the fixture is constructed; log_ is declared first and so already exists when the
  // Probe binds its reference to it.
  Probe* probe_ = new Probe(log_);
};

TEST_F(BaseClassTest, RecordDefaultsOfTheBase) {
  AEffect* e = probe_->getAeffect();
  EXPECT_EQ(e->magic, FourCC('V', 's', 't', 'P'));
  EXPECT_EQ(e->magic, 0x56737450);
  EXPECT_EQ(e->numPrograms, 4);
  EXPECT_EQ(e->numParams, 3);
  EXPECT_EQ(e->numInputs, 1);
  EXPECT_EQ(e->numOutputs, 2);
  EXPECT_EQ(e->flags, 0);
  EXPECT_EQ(e->version, 1);
  EXPECT_EQ(e->ioRatio, 1.0f);
  EXPECT_EQ(e->object, probe_);
  EXPECT_EQ(probe_->getSampleRate(), 44100.0f);
  EXPECT_EQ(probe_->getBlockSize(), 1024);
  EXPECT_EQ(Dispatch(effGetProgram), 0);
}

TEST_F(BaseClassTest, OpcodesReachTheirOperations) {
  struct Case {
    VstInt32 opcode;
    VstIntPtr value;
    float opt;
    const char* expected;  // null: nothing reached
  };
  // Each case runs on a cleared log and must leave exactly the expected entry, or none at all.
  // Values 4 and -1 fall outside programs 0 to 3.
  const Case cases[] = {
      {effSetProgram, 3, 0, "setProgram 3"},
      {effSetProgram, 4, 0, nullptr},  // numbers beyond the programs are dropped
      {effSetProgram, -1, 0, nullptr},
      {effMainsChanged, 0, 0, "suspend"},
      {effMainsChanged, 1, 0, "resume"},
      {effMainsChanged, 7, 0, "resume"},
      {effSetSampleRate, 0, 48000, "setSampleRate 48000"},
  };
  for (const Case& c : cases) {
    log_.clear();
    Dispatch(c.opcode, 0, c.value, nullptr, c.opt);
    if (c.expected) {
      ASSERT_EQ(log_.size(), 1u) << c.opcode;
      EXPECT_EQ(log_[0], c.expected);
    } else {
      EXPECT_TRUE(log_.empty()) << c.opcode << " " << c.value;
    }
  }
  // 3 was the last accepted program; the rejected 4 and -1 left it unchanged.
  EXPECT_EQ(Dispatch(effGetProgram), 3);
  Dispatch(effSetBlockSize, 0, 256);
  EXPECT_EQ(probe_->getBlockSize(), 256);
}

TEST_F(BaseClassTest, FixedAnswers) {
  EXPECT_EQ(Dispatch(effIdentify), FourCC('N', 'v', 'E', 'f'));
  EXPECT_EQ(Dispatch(effGetVstVersion), 2300);
  EXPECT_EQ(Dispatch(effGetVendorVersion), 0);
  EXPECT_EQ(Dispatch(effGetChunk), 0);
  EXPECT_EQ(Dispatch(effCanBeAutomated, 2), 1);
  EXPECT_EQ(Dispatch(effCanBeAutomated, 3), 0);
  EXPECT_EQ(Dispatch(12345), 0);
  // Without an editor adaptor the editor opcodes answer 0.
  ERect* rect = nullptr;
  EXPECT_EQ(Dispatch(effEditGetRect, 0, 0, &rect), 0);
  EXPECT_EQ(Dispatch(effEditOpen), 0);
  EXPECT_EQ(Dispatch(effEditKeyDown, 'a'), 0);
}

TEST_F(BaseClassTest, VuIsScaledAndRounded) {
  // The VU is scaled by 32767 and rounded: 0.5 gives 16383.5, which rounds to 16384, and 0.25
  // gives 8191.75, which rounds to 8192.
  const std::pair<float, VstIntPtr> cases[] = {{0, 0}, {1, 32767}, {0.5f, 16384}, {0.25f, 8192}};
  for (auto [vu, expected] : cases) {
    probe_->vu_ = vu;
    EXPECT_EQ(Dispatch(effGetVu), expected) << vu;
  }
}

TEST_F(BaseClassTest, TextOpcodesIgnoreANullBuffer) {
  // With a null pointer each of these answers 0 without writing anything.
  for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay, effGetProgramName, effSetProgramName,
                          effGetEffectName, effGetVendorString, effGetProductString, effGetProgramNameIndexed,
                          effGetInputProperties, effGetOutputProperties, effEditGetRect})
    EXPECT_EQ(Dispatch(opcode, 0, 0, nullptr), 0) << opcode;
  char text[16] = "x";
  Dispatch(effGetParamName, 0, 0, text);
  EXPECT_STREQ(text, "N");
}

TEST_F(BaseClassTest, AutomationSetsTheValueThenTellsTheHost) {
  // setParameter must run before the host is told, and the host receives audioMasterAutomate with
  // index 2 and value 0.25.
  probe_->setParameterAutomated(2, 0.25f);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "setParameter 2 0.250000");
  ASSERT_EQ(host_.calls.size(), 1u);
  EXPECT_EQ(host_.calls[0].opcode, audioMasterAutomate);
  EXPECT_EQ(host_.calls[0].index, 2);
  EXPECT_EQ(host_.calls[0].opt, 0.25f);
}

TEST_F(BaseClassTest, EditorRegistrationAnnouncesIt) {
  // Registering any editor sets effFlagsHasEditor in the record's flags.
  probe_->setEditor(new AEffEditor(probe_));
  EXPECT_EQ(probe_->getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
  // The base editor answers the key opcodes with "not handled".
  EXPECT_EQ(Dispatch(effEditKeyDown, 'a', 0, nullptr, 1000.0f), -1);
  EXPECT_EQ(Dispatch(effEditKeyUp, 'a'), -1);
  EXPECT_EQ(Dispatch(effSetEditKnobMode, 0, 2), 0);
}

TEST_F(BaseClassTest, CloseDestroysTheInstance) {
  // effClose deletes the instance itself and answers 1; probe_ is cleared so that TearDown does
  // not delete it again.
  EXPECT_EQ(Dispatch(effClose), 1);
  probe_ = nullptr;
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_.back(), "destroyed");
}

TEST(HostText, ASilentHostLeavesTheTextEmpty) {
  struct Quiet : AudioEffectX {
    Quiet() : AudioEffectX(RecordingHost, 1, 1) {}
  } quiet;
  char text[8];
  // Filled with 'x' so the test shows the call still writes an empty string when the host answers
  // nothing.
  std::fill(std::begin(text), std::end(text), 'x');
  EXPECT_FALSE(quiet.getHostVendorString(text, sizeof(text)));
  EXPECT_STREQ(text, "");
}

}  // namespace
