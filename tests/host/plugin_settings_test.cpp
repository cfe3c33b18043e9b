// Settings given on the command line, resolved against the built QVX1_SC,
// and the static curve measured through it.
#include <gtest/gtest.h>

#include <cmath>

#include "host/errors.h"
#include "host/processor.h"
#include "host/settings.h"
#include "host/static_curve.h"
#include "host/vst2_plugin.h"
#include "tests/vst2/plugin_fixture.h"

namespace {

using namespace qvxhost;

class PluginSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_ = qvx::test::Instantiate("QVX1_SC");
    plugin_->Open();
    host_ = std::make_unique<Vst2Plugin>(*plugin_);
  }
  std::unique_ptr<PluginInstance> plugin_;
  std::unique_ptr<Vst2Plugin> host_;  // the same instance, as qvxhost's commands see it
};

TEST_F(PluginSettings, DisplayValuesBecomeNormalizedValues) {
  struct Case {
    const char* name;
    const char* value;
    double expected;
    double tolerance;
  };
  const double lowCut1k = std::log(1000.0 / 20) / std::log(1000.0);  // 20 Hz * 1000^v = 1 kHz
  const Case cases[] = {
      {"Threshold", "0.25", 0.25, 0},            // a bare number is normalized
      {"Threshold", "-20dB", 0.5, 1e-4},         // -40 dB + 40 dB * v
      {"threshold", "-20 dB", 0.5, 1e-4},        // any case, blanks allowed
      {"Threshold", "0dB", 1.0, 0},              // the end of the range exactly
      {"Threshold", "-40.0 dB", 0.0, 0},         //
      {"Threshold", "-20.03dB", 0.49925, 2e-4},  // between two shown texts
      {"Ratio", "4:1", 0.75, 5e-4},              // shown as 1/(1 - v)
      {"Ratio", "1:1", 0.0, 0},                  //
      {"Ratio", "oo", 1.0, 0},                   // a text
      {"Attack", "10ms", 0.5, 1e-3},             // 0.1 ms * 10000^v
      {"Attack", "0.01s", 0.5, 1e-3},            // another unit
      {"S.C. Low-cut", "1kHz", lowCut1k, 1e-3},
      {"S.C. Low-cut", "1000 Hz", lowCut1k, 1e-3},
      {"Output Gain", "+6dB", 0.575, 2e-4},  // -40 dB + 80 dB * v, shown without a blank
      {"Power", "Off", 0.0, 0},              // switches take their ends
      {"Power", "on", 1.0, 0},
      {"Balance", "L50%", 0.25, 3e-3},
      {"Mix", "Dry", 0.0, 0},
      {"Mix", "Comp.", 1.0, 0},
      {"Mix", "70:30 %", 0.3, 5e-3},
      {"5", "2:1", 0.5, 5e-4},  // by index
  };
  for (const Case& c : cases) {
    const int index = FindParameter(*host_, c.name);
    const float before = plugin_->GetParameter(index);
    EXPECT_NEAR(NormalizedValue(*host_, index, c.value), c.expected, c.tolerance) << c.name << "=" << c.value;
    EXPECT_EQ(plugin_->GetParameter(index), before) << "the search puts the parameter back";
  }
}

TEST_F(PluginSettings, ValuesOutsideWhatTheParameterShowsAreRefused) {
  struct Case {
    const char* name;
    const char* value;
    const char* says;
  };
  const Case cases[] = {
      {"Threshold", "-50dB", "out of range"},  // below -40 dB
      {"Threshold", "1.5", "out of range"},    // normalized above 1
      {"Threshold", "-0.1", "out of range"},   // normalized below 0
      {"Threshold", "10ms", "is in \"db\""},   // another unit
      {"Ratio", "4", "out of range"},          // a ratio needs ":1" (a bare number is normalized)
      {"Power", "maybe", "not a value"},       //
      {"Mix", "30%", "does not show a number"},
  };
  for (const Case& c : cases) {
    const int index = FindParameter(*host_, c.name);
    try {
      NormalizedValue(*host_, index, c.value);
      ADD_FAILURE() << c.name << "=" << c.value << " was accepted";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST_F(PluginSettings, ParametersAndProgramsByNameOrNumber) {
  EXPECT_EQ(FindParameter(*host_, "THRESHOLD"), 4);
  EXPECT_EQ(FindParameter(*host_, "19"), 19);
  EXPECT_THROW(FindParameter(*host_, "20"), UsageError);
  EXPECT_THROW(FindParameter(*host_, "Knee"), UsageError);
  EXPECT_EQ(FindProgram(*host_, "vocal"), 3);
  EXPECT_EQ(FindProgram(*host_, "Your Sound Here"), 17);  // the first of that name
  EXPECT_EQ(FindProgram(*host_, "24"), 24);
  EXPECT_THROW(FindProgram(*host_, "25"), UsageError);
  EXPECT_THROW(FindProgram(*host_, "Vocals"), UsageError);

  // The program comes first, then each setting in order.
  ApplySettings(*host_, {"Drums Submix", {{"Threshold", "-12dB"}, {"Threshold", "-30dB"}, {"Mix", "Dry"}}});
  EXPECT_EQ(plugin_->Program(), 9);
  EXPECT_NEAR(plugin_->GetParameter(4), 0.25, 1e-4);
  EXPECT_EQ(plugin_->GetParameter(17), 0.0f);
  EXPECT_EQ(plugin_->GetParameter(5), 1.0f);  // from the program
}

// The measured curve against the plug-in's soft knee,
// g = (1 + (x/T)^2)^(-(1 - R)/2), for a threshold T of -20 dB and a ratio of
// 4:1 (R = 0.25), without make-up gain.
TEST_F(PluginSettings, StaticCurveIsMeasuredThroughThePlugin) {
  host_->Prepare(48000, 256);
  ApplySettings(*host_, {"Full Reset", {{"Threshold", "-20dB"}, {"Ratio", "4:1"}, {"Auto Gain", "Off"}}});
  CurveOptions options;
  options.fromDb = -50;
  options.stepDb = 5;
  const auto curve = MeasureStaticCurve(*host_, 48000, 256, options);
  ASSERT_EQ(curve.size(), 11u);
  for (const CurvePoint& p : curve) {
    const double r2 = std::pow(10.0, (p.inputDb + 20) / 10);
    const double expected = p.inputDb - 0.75 * 10 * std::log10(1 + r2);
    EXPECT_NEAR(p.outputDb, expected, 0.25) << "at " << p.inputDb << " dBFS";
  }
}

}  // namespace
