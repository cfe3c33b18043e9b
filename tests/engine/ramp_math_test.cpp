// The ramp path's exp, log, log1p, sin and cos (core/engine/ramp_math.h):
// their error in double ulps against long double references over each
// function's domains, their values at the limits, and the lanes of a Double2
// against the scalar forms bit for bit.
#include "core/engine/ramp_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace qvx::test {
namespace {

static_assert(std::numeric_limits<long double>::digits >= 64, "the references need the x87 long double");

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kMinNormal = 0x1p-1022;
constexpr double kMinSubnormal = 0x1p-1074;

enum class Fn { Exp, Log, Log1p, Sin, Cos };

double Ours(Fn f, double x) {
  switch (f) {
    case Fn::Exp: return Exp(x);
    case Fn::Log: return Log(x);
    case Fn::Log1p: return Log1p(x);
    case Fn::Sin:
    case Fn::Cos: {
      double s, c;
      SinCos(x, s, c);
      return f == Fn::Sin ? s : c;
    }
  }
  return kNaN;
}

long double Reference(Fn f, double x) {
  const long double v = x;
  switch (f) {
    case Fn::Exp: return expl(v);
    case Fn::Log: return logl(v);
    case Fn::Log1p: return log1pl(v);
    case Fn::Sin: return sinl(v);
    case Fn::Cos: return cosl(v);
  }
  return kNaN;
}

// |ours - ref| in units of the double ulp at ref (2^-1074 in the subnormal
// range). A NaN, an infinity or a zero must match exactly; +inf is right
// where ref rounds to it.
double UlpError(double ours, long double ref) {
  if (std::isnan(ref) || std::isnan(ours)) return std::isnan(ref) && std::isnan(ours) ? 0.0 : kInf;
  if (std::isinf(ours)) {
    const long double overflow = 0x1.fffffffffffff8p1023L;  // halfway from the largest double to 2^1024
    return (ours > 0 ? ref >= overflow : ref <= -overflow) ? 0.0 : kInf;
  }
  if (std::isinf(ref)) return kInf;
  int e;
  frexpl(ref, &e);  // |ref| in [2^(e-1), 2^e)
  const long double ulp = ldexpl(1.0L, std::max(e - 1, -1022) - 52);
  return double(fabsl(ours - ref) / ulp);
}

// ---- Error over domains ----

enum class Spread { Uniform, BitPattern };  // uniform in value, or in the bits of |x| (each binade alike)

struct ErrorCase {
  const char* name;
  Fn f;
  double lo, hi;
  Spread spread;
  int samples;
};

// Edge points of each function: its tables' and reductions' boundaries and
// their neighbours, the ends of its domain, the limits of the double range.
std::vector<double> Neighbours(std::vector<double> points, int steps = 2) {
  std::vector<double> out;
  for (double p : points) {
    double down = p, up = p;
    out.push_back(p);
    for (int i = 0; i < steps; ++i) {
      down = std::nextafter(down, -kInf);
      up = std::nextafter(up, kInf);
      out.push_back(down);
      out.push_back(up);
    }
  }
  return out;
}

std::vector<double> ExpEdges() {
  std::vector<double> p = {0.0, -0.0,   0x1p-1074, -0x1p-1074, 0x1p-60, -0x1p-60, 0x1p-53, -0x1p-53, 0x1p-54, -1.0,
                           1.0, -708.0, 708.0,     -746.0,     710.0,   -750.0,   -5000.0, 1e300,    -1e300};
  // e^x at 2^-1022, 2^-1074 and 2^-1075, and at the largest double.
  for (double v : {-708.3964185322641, -744.4400719213812, -745.1332191019411, 709.782712893384}) p.push_back(v);
  // The points where n changes (r = +-ln2/256) and where r = 0, near 0 and
  // near the ends of the range.
  for (int n : {-137500, -130800, -130700, -2000, -129, -128, -127, -1, 0, 1, 127, 128, 129, 2000, 130700, 131000}) {
    p.push_back(n * (std::numbers::ln2 / 128));
    p.push_back((n + 0.5) * (std::numbers::ln2 / 128));
  }
  return Neighbours(p);
}

// The lower ends of the 128 intervals of the mantissa, at a few exponents.
std::vector<double> LogIntervalStarts(std::initializer_list<int> exponents) {
  std::vector<double> p;
  for (int i = 0; i <= 128; ++i) {
    const double m = std::bit_cast<double>(ramp_math::kLogBase + (std::uint64_t(i) << 45));
    for (int e : exponents) p.push_back(std::ldexp(m, e));
  }
  return p;
}

std::vector<double> LogEdges() {
  std::vector<double> p = LogIntervalStarts({-1000, -60, -1, 0, 1, 9, 1000});
  for (double v : {1.0, 1e-25, 1e3, kMinNormal, kMinSubnormal, 0x1p-1060, 0x1.fffffp-1023, kMax, 2.0, 0.5, 0.75, 1.5})
    p.push_back(v);
  return Neighbours(p);
}

std::vector<double> Log1pEdges() {
  std::vector<double> p = {0.0, kMinSubnormal, kMinNormal, 0x1p-60, 0x1p-54,        0x1p-53, 0x1p-52, 0x1.8p-53,
                           1.0, -0.5,          0x1p-9,     -0x1p-9, -1.0 + 0x1p-53, 2.0,     1e300};
  p.push_back(0.5 - 0x1p-8);  // 1 + u at the step from e = 0 to e = 1
  // 1 + u at the intervals' lower ends in [1, 2].
  for (double m : LogIntervalStarts({0, 1}))
    if (m >= 1.0 && m <= 2.0) p.push_back(m - 1.0);
  std::vector<double> out;
  for (double v : Neighbours(p))
    if (v > -1.0) out.push_back(v);
  return out;
}

std::vector<double> SinCosEdges() {
  return Neighbours({0.0, kMinSubnormal, kMinNormal, 0x1p-26, 1e-8, 0.1, std::numbers::pi / 4, 1.0, 1.425, 1.5,
                     std::numbers::pi / 2, 3 * std::numbers::pi / 4, -std::numbers::pi / 4},
                    4);
}

std::vector<double> EdgesOf(Fn f) {
  switch (f) {
    case Fn::Exp: return ExpEdges();
    case Fn::Log: return LogEdges();
    case Fn::Log1p: return Log1pEdges();
    case Fn::Sin:
    case Fn::Cos: return SinCosEdges();
  }
  return {};
}

// Random points of a case, the same on every run.
std::vector<double> Samples(const ErrorCase& c, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<double> xs(c.samples);
  if (c.spread == Spread::Uniform) {
    std::uniform_real_distribution<double> u(c.lo, c.hi);
    for (double& x : xs) x = u(random);
  } else {
    // lo and hi of one sign; bit patterns between those of |lo| and |hi|.
    const double sign = c.hi <= 0 ? -1.0 : 1.0;
    std::uint64_t a = std::bit_cast<std::uint64_t>(std::fabs(c.lo));
    std::uint64_t b = std::bit_cast<std::uint64_t>(std::fabs(c.hi));
    if (a > b) std::swap(a, b);
    std::uniform_int_distribution<std::uint64_t> u(a, b);
    for (double& x : xs) x = sign * std::bit_cast<double>(u(random));
  }
  return xs;
}

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

bool InCase(const ErrorCase& c, double x) { return x >= c.lo && x <= c.hi; }

class RampMathError : public testing::TestWithParam<ErrorCase> {};

TEST_P(RampMathError, WithinOneUlp) {
  const ErrorCase& c = GetParam();
  std::vector<double> xs = Samples(c, 0x5eed0000u + std::uint64_t(c.f) * 131 + std::uint64_t(c.samples));
  int edges = 0;
  for (double x : EdgesOf(c.f))
    if (InCase(c, x)) {
      xs.push_back(x);
      ++edges;
    }
  double worst = 0, worstAt = 0;
  for (double x : xs) {
    const double e = UlpError(Ours(c.f, x), Reference(c.f, x));
    if (!(e <= worst)) {
      worst = e;
      worstAt = x;
    }
  }
  static const char* const kNames[] = {"Exp", "Log", "Log1p", "Sin", "Cos"};
  std::printf("%s: max %.4f ulp over [%.17g, %.17g] (%d random, %s, %d edge points), at x = %.17g\n", kNames[int(c.f)],
              worst, c.lo, c.hi, c.samples, c.spread == Spread::Uniform ? "uniform" : "uniform in the bits", edges,
              worstAt);
  RecordProperty("max_ulp", std::to_string(worst));
  RecordProperty("at", std::to_string(worstAt));
  EXPECT_LE(worst, 1.0) << "at x = " << worstAt;
  // Beyond the 1 ulp that is promised: the last rounding plus the analysed
  // error terms stay below 0.55 ulp. A lost correction (a table's low part,
  // the error of an exact split) still keeps most results within 1 ulp, but
  // not within this.
  EXPECT_LE(worst, 0.55) << "at x = " << worstAt;
}

constexpr double kPi = std::numbers::pi;

const ErrorCase kErrorCases[] = {
    // Exp: the engine passes x <= 0 (to about -5000; below -745.2 the result is +0).
    {"Exp_Engine", Fn::Exp, -750.0, 0.0, Spread::Uniform, 1000000},
    {"Exp_EngineSmall", Fn::Exp, -745.0, -0x1p-60, Spread::BitPattern, 400000},
    {"Exp_Whole", Fn::Exp, -746.0, 710.0, Spread::Uniform, 400000},
    {"Exp_WholePositive", Fn::Exp, 0x1p-60, 710.0, Spread::BitPattern, 200000},
    // Log: levels and thresholds, then every positive double.
    {"Log_Engine", Fn::Log, 1e-25, 1e3, Spread::BitPattern, 1000000},
    {"Log_AroundOne", Fn::Log, 1.0 - 0x1p-7, 1.0 + 0x1p-6, Spread::Uniform, 400000},
    {"Log_Whole", Fn::Log, kMinSubnormal, kMax, Spread::BitPattern, 400000},
    // Log1p: the engine passes u = exp(-|d|) in [0, 1]; the rest is for soundness.
    {"Log1p_Engine", Fn::Log1p, 0.0, 1.0, Spread::Uniform, 1000000},
    {"Log1p_EngineSmall", Fn::Log1p, 0x1p-60, 1.0, Spread::BitPattern, 400000},
    {"Log1p_EngineTiny", Fn::Log1p, kMinSubnormal, 0x1p-60, Spread::BitPattern, 50000},
    {"Log1p_Negative", Fn::Log1p, -1.0 + 0x1p-53, -0x1p-60, Spread::Uniform, 200000},
    {"Log1p_AboveOne", Fn::Log1p, 1.0, kMax, Spread::BitPattern, 200000},
    // Sin and cos: the engine's pi f / fs in (0, 1.425]; the claimed [0, 1.5];
    // the whole interval the reduction covers.
    {"Sin_Engine", Fn::Sin, 0x1p-30, 1.425, Spread::Uniform, 600000},
    {"Cos_Engine", Fn::Cos, 0x1p-30, 1.425, Spread::Uniform, 600000},
    {"Sin_ToOnePointFive", Fn::Sin, 0.0, 1.5, Spread::Uniform, 300000},
    {"Cos_ToOnePointFive", Fn::Cos, 0.0, 1.5, Spread::Uniform, 300000},
    {"Sin_Small", Fn::Sin, 0x1p-60, 0.25, Spread::BitPattern, 200000},
    {"Sin_Reduced", Fn::Sin, -kPi / 4, 3 * kPi / 4, Spread::Uniform, 200000},
    {"Cos_Reduced", Fn::Cos, -kPi / 4, 3 * kPi / 4, Spread::Uniform, 200000},
};

INSTANTIATE_TEST_SUITE_P(Domains, RampMathError, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// ---- The limits ----

struct LimitCase {
  Fn f;
  double x, expected;  // compared bit for bit (any NaN for a NaN)
};

TEST(RampMath, Limits) {
  const LimitCase cases[] = {
      {Fn::Exp, 0.0, 1.0},
      {Fn::Exp, -0.0, 1.0},
      {Fn::Exp, kInf, kInf},
      {Fn::Exp, -kInf, 0.0},
      {Fn::Exp, kNaN, kNaN},
      {Fn::Exp, 709.79, kInf},
      {Fn::Exp, 1e300, kInf},
      {Fn::Exp, -745.14, 0.0},
      {Fn::Exp, -5000.0, 0.0},
      {Fn::Exp, -745.13, kMinSubnormal},
      {Fn::Log, 1.0, 0.0},
      {Fn::Log, 0.0, -kInf},
      {Fn::Log, -0.0, -kInf},
      {Fn::Log, -1.0, kNaN},
      {Fn::Log, -kInf, kNaN},
      {Fn::Log, kInf, kInf},
      {Fn::Log, kNaN, kNaN},
      {Fn::Log1p, 0.0, 0.0},
      {Fn::Log1p, kMinSubnormal, kMinSubnormal},
      {Fn::Log1p, -1.0, -kInf},
      {Fn::Log1p, -2.0, kNaN},
      {Fn::Log1p, kInf, kInf},
      {Fn::Log1p, kNaN, kNaN},
      {Fn::Sin, 0.0, 0.0},
      {Fn::Cos, 0.0, 1.0},
      {Fn::Sin, kNaN, kNaN},
      {Fn::Cos, kNaN, kNaN},
  };
  for (const LimitCase& c : cases) {
    const double got = Ours(c.f, c.x);
    SCOPED_TRACE(testing::Message() << "function " << int(c.f) << " at " << c.x << " gave " << got);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(got));
    else
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(c.expected));
  }
}

// ---- Lanes ----

// Every input of a function in each lane, beside itself and beside partners
// on either path (the common and the rare one; for SinCos, either side of
// pi/4), gives the scalar form's bits.
TEST(RampMath, LanesGiveTheScalarBits) {
  struct LaneCase {
    Fn f;
    double partnerA, partnerB;
  };
  const LaneCase cases[] = {
      {Fn::Exp, -0.5, -720.0}, {Fn::Log, 0.3, 1e-310}, {Fn::Log1p, 0.25, 3.0}, {Fn::Sin, 0.3, 1.2}};
  for (const LaneCase& c : cases) {
    std::vector<double> xs = EdgesOf(c.f);
    for (const ErrorCase& e : kErrorCases)
      if (e.f == c.f) {
        const ErrorCase few = {e.name, e.f, e.lo, e.hi, e.spread, 20000};
        const std::vector<double> s = Samples(few, 77);
        xs.insert(xs.end(), s.begin(), s.end());
      }
    for (double v : {kNaN, kInf, -kInf, -1.0, 0.0, -0.0}) xs.push_back(v);
    long mismatches = 0;
    for (double x : xs)
      for (double partner : {c.partnerA, c.partnerB, x})
        for (int lane = 0; lane < 2; ++lane) {
          const Double2 in = lane == 0 ? Double2{x, partner} : Double2{partner, x};
          Double2 out, out2;
          double want, want2 = 0;
          switch (c.f) {
            case Fn::Exp: out = Exp(in), want = Exp(x); break;
            case Fn::Log: out = Log(in), want = Log(x); break;
            case Fn::Log1p: out = Log1p(in), want = Log1p(x); break;
            default:
              SinCos(in, out, out2);
              SinCos(x, want, want2);
              if (std::bit_cast<std::uint64_t>(out2[lane]) != std::bit_cast<std::uint64_t>(want2)) ++mismatches;
          }
          if (std::bit_cast<std::uint64_t>(out[lane]) != std::bit_cast<std::uint64_t>(want)) {
            if (++mismatches < 5) ADD_FAILURE() << "function " << int(c.f) << " at " << x << " beside " << partner;
          }
        }
    EXPECT_EQ(mismatches, 0) << "function " << int(c.f) << ", " << xs.size() << " inputs";
  }
}

}  // namespace
}  // namespace qvx::test
