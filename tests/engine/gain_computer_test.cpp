// Gain computer: the soft-knee curve, the static characteristic measured at
// the output (table and direct evaluation), and the envelopes' timing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/engine/engine_rig.h"

namespace qvx::test {
namespace {

using StereoRig = Rig<ChannelLayout::Stereo>;
using E = StereoRig::E;

// The curve as first written, y / (y^a + x^a)^(1/a), in long double, whose
// range holds the powers near 1e-800 that a double cannot.
long double CurveReference(float x, float T, float R) {
  const float y = f32(std::pow(double(T), 1.0 - R) * std::pow(double(x), double(R)));
  const float a = std::fabs(1.0 - R) * 200.0 >= 2.0 ? f32(2.0 / (1.0 - R)) : 200.0f;
  const long double la = a;
  return y / std::pow(std::pow((long double)y, la) + std::pow((long double)x, la), 1.0L / la);
}

// The closed form above and below the knee, for |1 - R| >= 0.01.
double Knee(double x, double T, double R) { return std::pow(1.0 + (x / T) * (x / T), -(1.0 - R) / 2.0); }

TEST(GainCurve, Figures) {
  const struct {
    float T, R, x;
    double g;
  } cases[] = {
      {0.1f, 0.25f, 0.01f, 0.99628}, {0.1f, 0.25f, 0.1f, 0.77111},    // ratio 4 at -20 dB: -2.26 dB at the knee
      {0.1f, 0.25f, 1.0f, 0.17717},                                   // -15.03 dB at full scale
      {1.0f, 0.0f, 1.0f, 0.70711},                                    // infinite ratio, 0 dB: -3.01 dB
      {0.5f, 1.0f, 0.3f, 0.99654},   {0.01f, 1.0f, 1.001f, 0.99654},  // 1:1 is -0.030 dB everywhere
  };
  for (const auto& c : cases) EXPECT_NEAR(GainCurve(c.x, c.T, c.R), c.g, 6e-6) << c.T << " " << c.R << " " << c.x;
}

// Over the whole level range, ratios near 1 (a = 200) included, the curve
// matches its defining formula to float precision.
TEST(GainCurve, MatchesTheFormulaToFloatPrecision) {
  const float thresholds[] = {0.01f, 0.1f, 0.5f, 1.0f};
  const float slopes[] = {0.0f, 0.25f, 0.6f, 0.98f, 0.995f, 1.0f};
  for (float T : thresholds)
    for (float R : slopes)
      for (double x = 0.0001; x <= 1.001; x *= 1.07) {
        const long double want = CurveReference(float(x), T, R);
        const float got = GainCurve(float(x), T, R);
        ASSERT_NEAR(got, double(want), double(want) * 2.5e-7) << "T " << T << " R " << R << " x " << x;
      }
}

struct StaticCase {
  double thresholdDb, slope, amplitude;
  bool autoGain;
  double gain;  // expected output / input
};

// Output gain of a steady 441 Hz sine after the envelopes have settled (short
// attack, long release), with the table in force or, while Threshold keeps
// being re-set, with the curve evaluated directly.
double SteadyGain(const StaticCase& c, bool direct) {
  Program p = Neutral();
  p[param::Threshold] = ThresholdDb(c.thresholdDb);
  p[param::Ratio] = RatioSlope(c.slope);
  p[param::Attack] = AttackSeconds(0.001);
  p[param::Release] = 1.0f;
  p[param::AutoGain] = c.autoGain ? 1.0f : 0.0f;
  StereoRig rig(p);
  const int block = 441, frames = 44100 / 2;
  const auto in = Sine(441, c.amplitude, frames);
  Channels out(2, std::vector<float>(frames));
  for (int done = 0; done < frames; done += block) {
    if (direct) rig.Set(param::Threshold, p[param::Threshold]);
    const float* i[2] = {in.data() + done, in.data() + done};
    float* o[2] = {out[0].data() + done, out[1].data() + done};
    rig.processor->Process(i, o, block);
  }
  EXPECT_EQ(Probe::CurveDirty(rig.engine), direct);
  return Peak(out[0], frames - 4410, frames) / Peak(in, frames - 4410, frames);
}

TEST(GainComputer, StaticCharacteristicAtTheOutput) {
  const double g1 = Knee(1.0, 0.1, 0.25);
  const StaticCase cases[] = {
      {-20, 0.25, 0.01, false, Knee(0.01, 0.1, 0.25)},
      {-20, 0.25, 0.1, false, Knee(0.1, 0.1, 0.25)},
      {-20, 0.25, 0.5, false, Knee(0.5, 0.1, 0.25)},
      {-20, 0.25, 1.0, false, g1},
      {-20, 0.25, 2.0, false, g1 / 2.0},  // above full scale the gain falls as 1/level
      {-20, 0.25, 0.1, true, Knee(0.1, 0.1, 0.25) / g1},
      {-20, 0.25, 1.0, true, 1.0},  // auto gain brings full scale back to unity
      {0, 0.0, 1.0, false, std::sqrt(0.5)},
      {-30, 0.5, 0.2, false, Knee(0.2, std::pow(10.0, -1.5), 0.5)},
      {-40, 1.0, 0.5, false, std::pow(2.0, -1.0 / 200)},  // 1:1 still costs 0.03 dB ...
      {-40, 1.0, 0.5, true, 1.0},                         // ... which auto gain cancels
  };
  for (const auto& c : cases) {
    for (bool direct : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.thresholdDb << " dB, R " << c.slope << ", level " << c.amplitude
                                        << (c.autoGain ? ", auto gain" : "") << (direct ? ", direct" : ", table"));
      EXPECT_NEAR(SteadyGain(c, direct), c.gain, c.gain * 2e-3);
    }
  }
}

// Drives the gain computer with detector levels directly, after the program
// has landed and the table is built.
struct GainProbe {
  StereoRig rig;
  explicit GainProbe(const Program& p) : rig(p) {
    rig.Idle(1);
    rig.StartBlock();
  }
  std::vector<float> Drive(float D, int frames) {
    std::vector<float> gains(frames);
    for (auto& g : gains) g = Probe::DriveGainComputer(rig.engine, D);
    return gains;
  }
};

Program EnvelopeProgram(double attack, double release) {
  Program p = Neutral();
  p[param::Threshold] = ThresholdDb(-20);
  p[param::Ratio] = RatioSlope(0);
  p[param::Attack] = AttackSeconds(attack);
  p[param::Release] = ReleaseSeconds(release);
  return p;
}

// Time for the control gain to travel 1 - 1/e of a step from rest down to a
// loud level: the attack time, shared by the follower and the three stages.
TEST(GainComputer, AttackTimeFromTheStepResponse) {
  const struct {
    double attack, t63;  // t63 of the continuous cascade
  } cases[] = {{0.001, 0.0010531}, {0.01, 0.0100033}, {0.1, 0.099997}};
  for (const auto& c : cases) {
    GainProbe probe(EnvelopeProgram(c.attack, 0.5));
    const auto g = probe.Drive(1.0f, int(c.t63 * 44100 * 3));
    const double target = GainCurve(1.0f, 0.1f, 0.0f);
    int n = 0;
    while ((1.0 - g[n]) < (1.0 - target) * (1.0 - std::exp(-1.0))) ++n;
    EXPECT_NEAR((n + 1) / 44100.0, c.t63, 1.0 / 44100 + c.t63 * 0.01) << c.attack;
  }
}

// Recovery after a gain reduction: the fraction of the way back to unity at a
// given time, for the release and the switches that shape it.
TEST(GainComputer, RecoveryFromTheStepResponse) {
  const struct {
    const char* name;
    double release;
    bool smooth, opto, pde;
    double loudSeconds, at;  // how long the loud level lasted; when to measure
    double low, high;        // bounds of the recovered fraction
  } cases[] = {
      {"release 50 ms", 0.05, false, false, false, 1.0, 0.05, 0.60, 0.64},
      {"release 500 ms", 0.5, false, false, false, 1.0, 0.5, 0.62, 0.64},
      {"release at 1 ms", 0.05, false, false, false, 1.0, 0.001, 0.005, 0.03},
      {"smooth at 1 ms", 0.05, true, false, false, 1.0, 0.001, 0.0, 0.002},
      {"smooth at 300 ms", 0.05, true, false, false, 1.0, 0.3, 0.99, 1.0},
      {"opto with release 5 s", 5.0, false, true, false, 1.0, 0.3, 0.50, 0.56},
      {"opto off, release 5 s", 5.0, false, false, false, 1.0, 0.3, 0.05, 0.07},
      {"PDE after a transient", 10.0, false, false, true, 0.02, 0.1, 0.5, 0.9},
      {"no PDE after a transient", 10.0, false, false, false, 0.02, 0.1, 0.0, 0.02},
      {"PDE after steady compression", 10.0, false, false, true, 1.0, 0.1, 0.0, 0.02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Program p = EnvelopeProgram(0.0001, c.release);
    p[param::Smooth] = c.smooth;
    p[param::Opto] = c.opto;
    p[param::PDE] = c.pde;
    GainProbe probe(p);
    const float reduced = probe.Drive(1.0f, int(c.loudSeconds * 44100)).back();
    const double unity = GainCurve(0.001f, 0.1f, 0.0f);
    const auto g = probe.Drive(0.001f, int(c.at * 44100));
    const double fraction = (g.back() - reduced) / (unity - reduced);
    EXPECT_GE(fraction, c.low);
    EXPECT_LE(fraction, c.high);
  }
}

// Smooth shapes the recovery only: a new reduction passes undelayed.
TEST(GainComputer, SmoothDoesNotDelayTheAttack) {
  Program p = EnvelopeProgram(0.005, 0.1);
  GainProbe plain(p);
  p[param::Smooth] = 1;
  GainProbe smooth(p);
  EXPECT_EQ(plain.Drive(0.8f, 2000), smooth.Drive(0.8f, 2000));
}

}  // namespace
}  // namespace qvx::test
