// The values that follow a moving parameter, recomputed for every frame while
// it ramps: the one-pole coefficients of Attack and Release, the cotangent of
// the side-chain filter designs, and the curve while Threshold or Ratio move.
//
//   RampOnePoleCoef, RampCot      one value (the frame-by-frame path)
//   RampAttackCoefs, RampReleaseCoefs, RampCurvesOf, RampCurveGains
//                                 the frames of a chunk, from rows of values
//
// They run on the engine's own exp, log, log1p, sin and cos (ramp_math.h),
// each within 1 ulp, several frames at a time: two in the lanes of a
// Double2, or four in a Double4 where the processor has AVX2 (the same
// operations lane for lane, so the same bits either way). Where the steady
// path's formula takes a power, the ramp path takes it as exp(e ln b): the
// result is stored as a float, and the error of the product e ln b (a few
// units of 2^-53 of its size, at most about 16 here) stays far below half a
// float ulp. So every float that the ramp path stores is within one float
// ulp of the same formula on the C library's functions, and almost always
// equal to it.
//
// A ramp lands with the C library's functions (coefficients.inl,
// gain_computer.h): the values in force once the parameters stand still are
// the steady path's, bit for bit.
//
// Built with QVX_RAMP_PATH_LIBM, the same values come from the C library and
// the steady path's formulas, frame by frame: the reference that the tests
// hold the ramp path against.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/engine/engine.h"
#include "core/engine/gain_computer.h"
#include "core/engine/lanes.h"
#ifndef QVX_RAMP_PATH_LIBM
#include "core/engine/ramp_math.h"
#endif

namespace qvx {

// k = 1 - exp(-1/(t fs)) (coefficients.inl) for a moving time t.
inline float RampOnePoleCoef(double t, double rate) noexcept {
#ifdef QVX_RAMP_PATH_LIBM
  return f32(1.0 - std::exp(-1.0 / (t * rate)));
#else
  return f32(1.0 - Exp(-1.0 / (t * rate)));
#endif
}

// The attack follower's and the gain stages' coefficients for the attack
// times t of n frames (SetAttack: up to 0.9 ms half and a sixth each, above
// the follower takes t - 0.45 ms and the stages keep longGainLP), and the
// release coefficients for release times t.
#ifdef QVX_RAMP_PATH_LIBM
inline void RampAttackCoefs(const float* t, std::int32_t n, double rate, float longGainLP,
                            EnvelopeCoefs* coefs) noexcept {
  for (std::int32_t j = 0; j < n; ++j) {
    const bool short_ = t[j] <= 0.0009;
    coefs[j].attack = RampOnePoleCoef(short_ ? t[j] / 2.0 : t[j] - 0.00045, rate);
    coefs[j].gainLP = short_ ? RampOnePoleCoef(t[j] / 6.0, rate) : longGainLP;
  }
}

inline void RampReleaseCoefs(const float* t, std::int32_t n, double rate, EnvelopeCoefs* coefs) noexcept {
  for (std::int32_t j = 0; j < n; ++j) coefs[j].release = RampOnePoleCoef(t[j], rate);
}
#endif

// cot(theta) = cos(theta) / sin(theta), for the bilinear designs of a moving
// side-chain filter; 0 < theta < pi / 2.
inline double RampCot(double theta) noexcept {
#ifdef QVX_RAMP_PATH_LIBM
  return std::cos(theta) / std::sin(theta);
#else
  double s, c;
  SinCos(theta, s, c);
  return c / s;
#endif
}

inline Double2 RampCot(Double2 theta) noexcept {
#ifdef QVX_RAMP_PATH_LIBM
  return Double2{RampCot(theta[0]), RampCot(theta[1])};
#else
  Double2 s, c;
  SinCos(theta, s, c);
  return c / s;
#endif
}

#ifdef QVX_RAMP_PATH_LIBM

inline RampCurve RampCurveOf(float T, float R) noexcept {
  const CurveShape s = ShapeOf(T, R);
  return {s.knee, s.slope, s.a, CurveAtFullScale(s)};
}

// The curves of n frames, frame j with Threshold T[j & tMask] and Ratio
// R[j & rMask]. Without auto gain (withFullScale false) the value at full
// scale goes unused: (Ga - 1) 0 + 1 is 1 for any finite Ga, so it may be
// left at 1.
inline void RampCurvesOf(const float* T, std::int32_t tMask, const float* R, std::int32_t rMask, RampCurve* curves,
                         std::int32_t n, bool withFullScale) noexcept {
  for (std::int32_t j = 0; j < n; ++j) {
    curves[j] = RampCurveOf(T[j & tMask], R[j & rMask]);
    if (!withFullScale) curves[j].fullScale = 1.0f;
  }
}

// The hard-knee level y = T^(1-R) x^R that the curve stores.
inline float RampCurveLevel(float x, const RampCurve& c) noexcept { return f32(c.knee * std::pow(double(x), c.slope)); }

// From the detector levels D of n frames to the curve's gains F and the
// auto-gain factors Ga (CurveGainDirect), frame j with curves[j & mask].
inline void RampCurveGains(const RampCurve* curves, std::int32_t mask, const float* D, float* F, float* Ga,
                           std::int32_t n) noexcept {
  for (std::int32_t j = 0; j < n; ++j) {
    const RampCurve& c = curves[j & mask];
    CurveGainDirect({c.knee, c.slope, c.a}, c.fullScale, D[j], F[j], Ga[j]);
  }
}

#else

namespace ramp_detail {

inline double Max0(double v) noexcept { return v > 0 ? v : 0.0; }
inline Double2 Max0(Double2 v) noexcept { return v > 0 ? v : Double2{0.0, 0.0}; }
[[gnu::always_inline]] inline Double4 Max0(Double4 v) noexcept { return v > 0 ? v : Double4{}; }

// g from d = a (ln x - ln y) (CurveFromExponent): exp(-softplus(d) / a), with
// softplus(d) = max(d, 0) + ln(1 + exp(-|d|)). For d <= 0 the sum adds +0 to
// a value that is not negative, which leaves it unchanged.
template <class D>
[[gnu::always_inline]] inline D CurveFromExponent(D d, D a) noexcept {
  const D softplus = Max0(d) + Log1p(Exp(-Abs(d)));
  return Exp(-softplus / a);
}

}  // namespace ramp_detail

// The exponent a of the curve for slope R (ShapeOf).
inline float KneeExponent(float R) noexcept {
  const double slope = R;
  return std::fabs(1.0 - slope) * 200.0 >= 2.0 ? f32(2.0 / (1.0 - slope)) : 200.0f;
}

// The level y = exp(u) stored as a float, and ln y. With Y = exp(u) in
// double, y = Y (1 + e) where e = (y - Y) / Y is the float rounding (y - Y
// is exact, |e| <= 2^-24), so ln y = u + ln(1 + e) = u + e - e^2 / 2 to far
// below a double ulp of u: the logarithm of y comes without a second call.
// Here u >= ln 0.01 + ln 1e-20, so Y stays above 1e-22, clear of the
// subnormal floats.
template <class D>
[[gnu::always_inline]] inline D LevelAndLog(D u, D& lny) noexcept {
  const D Y = Exp(u);
  const D y = Widen(Narrow(Y));
  const D e = (y - Y) / Y;
  lny = u + (e - 0.5 * e * e);
  return y;
}

// The shape from Threshold T and slope R, on a value or on lanes, and its
// value at full scale (x = 1, where ln x = 0 exactly).
template <class F>
[[gnu::always_inline]] inline WideOf<F> KneeLanes(F T, F R) noexcept {
  return (1.0 - Widen(R)) * Log(Widen(T));
}

template <class D>
[[gnu::always_inline]] inline D FullScaleLanes(D knee, D a) noexcept {
  D lny;
  LevelAndLog(knee, lny);
  return Widen(Narrow(ramp_detail::CurveFromExponent(a * (0.0 - lny), a)));
}

inline RampCurve RampCurveOf(float T, float R) noexcept {
  const float a = KneeExponent(R);
  const double knee = KneeLanes(T, R);
  return {knee, double(R), a, f32(FullScaleLanes(knee, double(a)))};
}

// y = T^(1-R) x^R, as exp(ln T^(1-R) + R ln x).
inline float RampCurveLevel(float x, const RampCurve& c) noexcept {
  double lny;
  return f32(LevelAndLog(c.knee + c.slope * Log(double(x)), lny));
}

namespace ramp_detail {

// N frames at a time in the lanes of a vector; a last group with fewer
// frames fills its other lanes with its first frame, whose results are not
// stored. Every lane computes what the scalar form computes, so the width
// changes nothing in the results.
template <int N>
struct LanesOf;
template <>
struct LanesOf<2> {
  using F = Float2;
  using D = Double2;
};
template <>
struct LanesOf<4> {
  using F = Float4;
  using D = Double4;
};

template <int N>
[[gnu::always_inline]] inline void CurvesOf(const float* T, std::int32_t tMask, const float* R, std::int32_t rMask, RampCurve* curves,
                     std::int32_t n, bool withFullScale) noexcept {
  using F = typename LanesOf<N>::F;
  using D = typename LanesOf<N>::D;
  for (std::int32_t j = 0; j < n; j += N) {
    F t, r;
    D a;
    for (int k = 0; k < N; ++k) {
      const std::int32_t i = j + k < n ? j + k : j;
      t[k] = T[i & tMask];
      r[k] = R[i & rMask];
      a[k] = KneeExponent(r[k]);
    }
    const D knee = KneeLanes(t, r);
    const F full = withFullScale ? Narrow(FullScaleLanes(knee, a)) : F{} + 1.0f;
    for (int k = 0; k < N && j + k < n; ++k) curves[j + k] = {knee[k], double(r[k]), float(a[k]), full[k]};
  }
}

template <int N>
[[gnu::always_inline]] inline void CurveGains(const RampCurve* curves, std::int32_t mask, const float* levels, float* F, float* Ga,
                       std::int32_t n) noexcept {
  using FN = typename LanesOf<N>::F;
  using D = typename LanesOf<N>::D;
  for (std::int32_t j = 0; j < n; j += N) {
    // The level the curve is read at, up to full scale (a level that is not
    // a number counts as full scale), and the part above it; below -80 dB
    // the curve is not read (b = 1, Ga = 1).
    FN E, V;
    D knee, slope, a;
    bool quiet = true;
    for (int k = 0; k < N; ++k) {
      const std::int32_t i = j + k < n ? j + k : j;
      const float level = levels[i];
      E[k] = level < 1.0f ? level : 1.0f;
      V[k] = level > 1.0f ? level : 1.0f;
      const RampCurve& c = curves[i & mask];
      knee[k] = c.knee;
      slope[k] = c.slope;
      a[k] = c.a;
      quiet = quiet && E[k] < 0.0001;
    }
    FN b = FN{} + 1.0f;
    if (!quiet) {
      const D lnx = Log(Widen(E));
      D lny;
      LevelAndLog(knee + slope * lnx, lny);
      b = Narrow(CurveFromExponent(a * (lnx - lny), a));
    }
    for (int k = 0; k < N && j + k < n; ++k) {
      const bool below = E[k] < 0.0001;
      F[j + k] = f32((below ? 1.0f : b[k]) / V[k]);
      Ga[j + k] = below ? 1.0f : f32(1.0 / curves[(j + k) & mask].fullScale);
    }
  }
}

// k = 1 - exp(-1/(t fs)) on lanes.
template <class D>
[[gnu::always_inline]] inline auto OnePoleLanes(D t, double rate) noexcept {
  return Narrow(1.0 - Exp(-1.0 / (t * rate)));
}

template <int N>
[[gnu::always_inline]] inline void AttackCoefs(const float* t, std::int32_t n, double rate, float longGainLP, EnvelopeCoefs* coefs) noexcept {
  using F = typename LanesOf<N>::F;
  using D = typename LanesOf<N>::D;
  for (std::int32_t j = 0; j < n; j += N) {
    F row;
    for (int k = 0; k < N; ++k) row[k] = t[j + k < n ? j + k : j];
    const D time = Widen(row);
    const auto short_ = time <= 0.0009;
    const F attack = OnePoleLanes(short_ ? time / 2.0 : time - 0.00045, rate);
    bool anyShort = false;
    for (int k = 0; k < N; ++k) anyShort = anyShort || short_[k];
    const F gainLP = anyShort ? OnePoleLanes(time / 6.0, rate) : F{};
    for (int k = 0; k < N && j + k < n; ++k) {
      coefs[j + k].attack = attack[k];
      coefs[j + k].gainLP = short_[k] ? gainLP[k] : longGainLP;
    }
  }
}

template <int N>
[[gnu::always_inline]] inline void ReleaseCoefs(const float* t, std::int32_t n, double rate, EnvelopeCoefs* coefs) noexcept {
  using F = typename LanesOf<N>::F;
  for (std::int32_t j = 0; j < n; j += N) {
    F row;
    for (int k = 0; k < N; ++k) row[k] = t[j + k < n ? j + k : j];
    const F release = OnePoleLanes(Widen(row), rate);
    for (int k = 0; k < N && j + k < n; ++k) coefs[j + k].release = release[k];
  }
}

#if (defined(__x86_64__) || defined(__i386__)) && !defined(QVX_RAMP_TWO_LANES)
// Four frames at a time on processors with AVX2: the same operations, lane
// for lane, in instructions of twice the width (and without fused
// multiply-adds, which would round differently). Everything these call is
// inlined into them (flatten), so no function of the rest of the engine is
// compiled for AVX2. (QVX_RAMP_TWO_LANES leaves them out, for a test build
// that stands for a processor without AVX2.)
#define QVX_RAMP_WIDE_LANES 1

[[gnu::target("avx2"), gnu::flatten]] inline void CurvesOfWide(const float* T, std::int32_t tMask, const float* R,
                                                               std::int32_t rMask, RampCurve* curves, std::int32_t n,
                                                               bool withFullScale) noexcept {
  CurvesOf<4>(T, tMask, R, rMask, curves, n, withFullScale);
}

[[gnu::target("avx2"), gnu::flatten]] inline void CurveGainsWide(const RampCurve* curves, std::int32_t mask,
                                                                 const float* levels, float* F, float* Ga,
                                                                 std::int32_t n) noexcept {
  CurveGains<4>(curves, mask, levels, F, Ga, n);
}

[[gnu::target("avx2"), gnu::flatten]] inline void AttackCoefsWide(const float* t, std::int32_t n, double rate,
                                                                  float longGainLP, EnvelopeCoefs* coefs) noexcept {
  AttackCoefs<4>(t, n, rate, longGainLP, coefs);
}

[[gnu::target("avx2"), gnu::flatten]] inline void ReleaseCoefsWide(const float* t, std::int32_t n, double rate,
                                                                   EnvelopeCoefs* coefs) noexcept {
  ReleaseCoefs<4>(t, n, rate, coefs);
}

// Whether this processor runs the four-lane forms, found once when the
// library loads.
inline const bool kWideLanes = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace ramp_detail

// Without auto gain (withFullScale false) the value at full scale goes
// unused: (Ga - 1) 0 + 1 is 1 for any finite Ga, so it is left at 1.
inline void RampCurvesOf(const float* T, std::int32_t tMask, const float* R, std::int32_t rMask, RampCurve* curves,
                         std::int32_t n, bool withFullScale) noexcept {
#ifdef QVX_RAMP_WIDE_LANES
  if (ramp_detail::kWideLanes) return ramp_detail::CurvesOfWide(T, tMask, R, rMask, curves, n, withFullScale);
#endif
  ramp_detail::CurvesOf<2>(T, tMask, R, rMask, curves, n, withFullScale);
}

inline void RampCurveGains(const RampCurve* curves, std::int32_t mask, const float* D, float* F, float* Ga,
                           std::int32_t n) noexcept {
#ifdef QVX_RAMP_WIDE_LANES
  if (ramp_detail::kWideLanes) return ramp_detail::CurveGainsWide(curves, mask, D, F, Ga, n);
#endif
  ramp_detail::CurveGains<2>(curves, mask, D, F, Ga, n);
}

inline void RampAttackCoefs(const float* t, std::int32_t n, double rate, float longGainLP,
                            EnvelopeCoefs* coefs) noexcept {
#ifdef QVX_RAMP_WIDE_LANES
  if (ramp_detail::kWideLanes) return ramp_detail::AttackCoefsWide(t, n, rate, longGainLP, coefs);
#endif
  ramp_detail::AttackCoefs<2>(t, n, rate, longGainLP, coefs);
}

inline void RampReleaseCoefs(const float* t, std::int32_t n, double rate, EnvelopeCoefs* coefs) noexcept {
#ifdef QVX_RAMP_WIDE_LANES
  if (ramp_detail::kWideLanes) return ramp_detail::ReleaseCoefsWide(t, n, rate, coefs);
#endif
  ramp_detail::ReleaseCoefs<2>(t, n, rate, coefs);
}

#endif

}  // namespace qvx
