// The ramp path against the same formulas on the C library's functions.
// - Audio: every scenario of ramp_render.h (each parameter alone, several at
//   once, a rate change), in every layout at 44.1, 48 and 96 kHz, rendered
//   by the shipped engine and by the reference build: every output sample
//   and meter within 1e-7 of the reference's value plus 1e-9.
// - Store points: the floats that the ramp path stores (the one-pole
//   coefficients of Attack and Release, the curve's gain, its level and its
//   value at full scale, the auto-gain factor) within one float ulp of the
//   formula on the C library's functions, over the values that ramps pass;
//   the cotangent of the filter designs within 4 double ulps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "core/engine/gain_computer.h"
#include "core/engine/ramp_path.h"
#include "tests/engine/ramp_render.h"

namespace qvx::test {
namespace {

// How many floats lie between a and b (0: the same value).
std::int64_t FloatUlps(float a, float b) {
  std::int32_t ia, ib;
  std::memcpy(&ia, &a, 4);
  std::memcpy(&ib, &b, 4);
  const std::int64_t oa = ia < 0 ? std::int64_t(INT32_MIN) - ia : ia;
  const std::int64_t ob = ib < 0 ? std::int64_t(INT32_MIN) - ib : ib;
  return oa > ob ? oa - ob : ob - oa;
}

// Tally of the differences between the shipped results and the reference.
struct Tally {
  std::int64_t values = 0, differing = 0, worstUlps = 0;
  void Add(float ours, float reference) {
    const std::int64_t u = FloatUlps(ours, reference);
    ++values;
    differing += u != 0;
    worstUlps = u > worstUlps ? u : worstUlps;
  }
  void Print(const char* what) const {
    std::printf("%s: %lld values, %lld differ from the reference, by at most %lld float ulp\n", what,
                static_cast<long long>(values), static_cast<long long>(differing),
                static_cast<long long>(worstUlps));
  }
};

TEST(RampPath, AudioWithinToleranceOfTheCLibraryFormulas) {
  double worstAbs = 0, worstRel = 0;
  std::int64_t samples = 0, differing = 0;
  for (int layout = 0; layout < 3; ++layout) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
      for (int scenario = 0; scenario < kRampScenarios; ++scenario) {
        const auto ours = RenderRamps(layout, rate, scenario);
        const auto reference = RenderRampsLibm(layout, rate, scenario);
        ASSERT_EQ(ours.size(), reference.size());
        std::int64_t failures = 0;
        size_t first = 0;
        for (size_t k = 0; k < ours.size(); ++k) {
          const double a = ours[k], b = reference[k], diff = std::fabs(a - b);
          ++samples;
          if (diff == 0) continue;
          ++differing;
          worstAbs = diff > worstAbs ? diff : worstAbs;
          if (b != 0) worstRel = diff / std::fabs(b) > worstRel ? diff / std::fabs(b) : worstRel;
          if (!(diff <= 1e-7 * std::fabs(b) + 1e-9) && failures++ == 0) first = k;
        }
        EXPECT_EQ(failures, 0) << RampScenarioName(scenario) << ", layout " << layout << ", " << rate
                               << " Hz: first at " << first << " (" << ours[first] << " against "
                               << reference[first] << ")";
      }
    }
  }
  std::printf("audio: %lld values, %lld differ from the reference, by at most %.3g (%.3g relative)\n",
              static_cast<long long>(samples), static_cast<long long>(differing), worstAbs, worstRel);
}

// Float values from lo to hi, spaced by a constant ratio.
template <class Fn>
void Sweep(double lo, double hi, int count, Fn fn) {
  for (int k = 0; k <= count; ++k) fn(float(lo * std::pow(hi / lo, double(k) / count)));
}

TEST(RampPath, OnePoleCoefficientsWithinOneFloatUlp) {
  Tally tally;
  for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
    // The times that Attack (halved, a sixth, less 0.45 ms) and Release pass.
    const auto check = [&](double t) {
      const float reference = f32(1.0 - std::exp(-1.0 / (t * rate)));
      const float ours = RampOnePoleCoef(t, rate);
      tally.Add(ours, reference);
      ASSERT_LE(FloatUlps(ours, reference), 1) << "t " << t << " at " << rate << " Hz";
    };
    Sweep(0.0001, 1.0, 20000, [&](float t) { check(t / 2.0), check(t / 6.0), check(t - 0.00045); });
    Sweep(0.005, 10.0, 20000, [&](float t) { check(t); });
  }
  tally.Print("one-pole coefficients");
}

TEST(RampPath, CurveWithinOneFloatUlp) {
  Tally gains, levels, full;
  std::vector<float> D;
  Sweep(1e-5, 1.5, 600, [&](float d) { D.push_back(d); });
  for (float d : {0.0001f, 0.0000999f, 1.0f, 0.0f, 1e-20f}) D.push_back(d);
  std::vector<float> F(D.size()), Ga(D.size());
  const auto checkCurve = [&](float T, float R) {
    const CurveShape shape = ShapeOf(T, R);
    const RampCurve curve = RampCurveOf(T, R);
    full.Add(curve.fullScale, CurveAtFullScale(shape));
    ASSERT_LE(FloatUlps(curve.fullScale, CurveAtFullScale(shape)), 1) << "T " << T << ", R " << R;
    RampCurveGains(&curve, 0, D.data(), F.data(), Ga.data(), std::int32_t(D.size()));
    for (size_t k = 0; k < D.size(); ++k) {
      float refF, refGa;
      CurveGainDirect(shape, CurveAtFullScale(shape), D[k], refF, refGa);
      gains.Add(F[k], refF);
      // The level, where the curve reads it (from -80 dB to full scale).
      const float E = D[k] < 1.0f ? D[k] : 1.0f;
      if (E >= 0.0001f) {
        const float ours = RampCurveLevel(E, curve), reference = f32(shape.knee * std::pow(double(E), shape.slope));
        levels.Add(ours, reference);
        ASSERT_LE(FloatUlps(ours, reference), 1) << "T " << T << ", R " << R << ", E " << E;
      }
      ASSERT_LE(FloatUlps(F[k], refF), 1) << "T " << T << ", R " << R << ", D " << D[k];
      ASSERT_LE(FloatUlps(Ga[k], refGa), 1) << "T " << T << ", R " << R << ", D " << D[k];
    }
  };
  // Thresholds from -40 to 0 dB; slopes from 0 (limiting) to 1 (no
  // compression), with the knee's exponent capped near 1.
  Sweep(0.01, 1.0, 60, [&](float T) {
    for (int r = 0; r <= 40; ++r) checkCurve(T, float(r) / 40.0f);
    for (float R : {0.985f, 0.9899f, 0.99f, 0.995f, 0.99999f}) checkCurve(T, R);
  });
  gains.Print("curve gains");
  levels.Print("curve levels");
  full.Print("curve at full scale");
}

// On a processor with AVX2 the curve and the envelope coefficients run four
// frames at a time; they must give the bits of two at a time, frame for
// frame, for moving and still curves and for groups cut short at the end of a
// chunk.
TEST(RampPath, FourLanesGiveTheBitsOfTwo) {
#ifdef QVX_RAMP_WIDE_LANES
  if (!ramp_detail::kWideLanes) GTEST_SKIP() << "no AVX2 here";
  constexpr std::int32_t kFrames = 61;
  float T[kFrames], R[kFrames], D[kFrames];
  for (std::int32_t j = 0; j < kFrames; ++j) {
    T[j] = float(0.01 + 0.98 * j / kFrames);
    R[j] = float(j % 7) / 6.0f;
    D[j] = j % 9 == 0 ? 0.00005f : float(std::pow(10.0, -4.0 + 4.5 * ((j * 37) % kFrames) / kFrames));
  }
  for (const bool withFullScale : {true, false}) {
    for (const std::int32_t n : {kFrames, 1, 2, 3, 5}) {
      for (const std::int32_t mask : {~0, 0}) {
        RampCurve two[kFrames], four[kFrames];
        ramp_detail::CurvesOf<2>(T, mask, R, mask, two, n, withFullScale);
        ramp_detail::CurvesOfWide(T, mask, R, mask, four, n, withFullScale);
        ASSERT_EQ(std::memcmp(two, four, n * sizeof(RampCurve)), 0) << n << " frames, mask " << mask;
        float F2[kFrames], G2[kFrames], F4[kFrames], G4[kFrames];
        ramp_detail::CurveGains<2>(two, mask, D, F2, G2, n);
        ramp_detail::CurveGainsWide(two, mask, D, F4, G4, n);
        EXPECT_EQ(std::memcmp(F2, F4, n * sizeof(float)), 0) << n << " frames, mask " << mask;
        EXPECT_EQ(std::memcmp(G2, G4, n * sizeof(float)), 0) << n << " frames, mask " << mask;
      }
    }
  }
  // The envelope coefficients, attack times on both sides of 0.9 ms.
  float t[kFrames];
  for (std::int32_t j = 0; j < kFrames; ++j) t[j] = float(0.0001 * std::pow(10000.0, double((j * 29) % kFrames) / kFrames));
  t[7] = 0.0009f;
  for (const std::int32_t n : {kFrames, 1, 3}) {
    EnvelopeCoefs two[kFrames] = {}, four[kFrames] = {};
    ramp_detail::AttackCoefs<2>(t, n, 48000.0, 0.25f, two);
    ramp_detail::AttackCoefsWide(t, n, 48000.0, 0.25f, four);
    ramp_detail::ReleaseCoefs<2>(t, n, 48000.0, two);
    ramp_detail::ReleaseCoefsWide(t, n, 48000.0, four);
    EXPECT_EQ(std::memcmp(two, four, sizeof two), 0) << n << " frames";
  }
#else
  GTEST_SKIP() << "two lanes only on this processor family";
#endif
}

TEST(RampPath, FilterDesignsWithinFourDoubleUlps) {
  double worst = 0;
  for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
    Sweep(20.0, 20000.0, 20000, [&](float f) {
      const double limited = rate / f < 2.205 ? f32(rate / 2.205) : f;
      const double theta = 2.0 * std::numbers::pi * limited / (2.0 * rate);
      const double reference = std::cos(theta) / std::sin(theta);
      const double ulps = std::fabs(RampCot(theta) - reference) / (std::nextafter(reference, 1e300) - reference);
      worst = ulps > worst ? ulps : worst;
      ASSERT_LE(ulps, 4.0) << f << " Hz at " << rate << " Hz";
    });
  }
  std::printf("filter designs: cot within %.2f double ulp of the reference\n", worst);
}

}  // namespace
}  // namespace qvx::test
