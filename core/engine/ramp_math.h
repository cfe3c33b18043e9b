// Exponential, logarithms, sine and cosine for the ramp path: the values that
// are recomputed for every frame while a parameter moves (one-pole
// coefficients, the soft-knee curve, cot(pi f / fs)). Each function comes for
// a double and for the two lanes of a Double2, and gives every lane the bits
// of the scalar form: the same IEEE double operations in the same order, no
// C library, no fused multiply-add, no extended precision, so the results are
// the same on every platform the plug-in is built for.
//
// Accuracy, in units of the last place of the double result (ulp); each is
// within 1 ulp by design, and within about 0.51 ulp as measured by
// tests/engine/ramp_math_test.cpp against long double references:
//   Exp(x)     every double x. Overflow gives +inf, underflow goes through
//              the subnormals to +0, NaN stays NaN.
//   Log(x)     every positive double, subnormals included. Log(+-0) = -inf,
//              Log(x < 0) = NaN, Log(+inf) = +inf.
//   Log1p(u)   u > -1 (the engine passes u in [0, 1]); Log1p(-1) = -inf,
//              Log1p(u < -1) = NaN.
//   SinCos(x)  x in [-pi/4, 3 pi/4], which holds the engine's (0, 1.43];
//              there is no reduction by multiples of pi/2 beyond it.
// A zero argument gives +0 from Log1p and Sin whatever its sign.
//
// The lanes branch only when a lane leaves the common domain (Exp: NaN and
// 708 < |x| <= 746; Log: zero, negative, subnormal, infinite, NaN; Log1p: u
// outside (-1, 1]); each lane then goes through the scalar form.
//
// ---- Exp ----
// x = n ln2/128 + r with n the nearest integer to 128 x / ln 2, |r| <= ln2/256
// (adding 1.5 * 2^52 rounds to an integer, which the low bits then hold).
// With n = 128 k + j,
//   e^x = 2^k 2^(j/128) e^r,  2^(j/128) = T_hi + T_lo from a table,
//   e^r - 1 = p(r) = r + r^2 (c2 + c3 r + c4 r^2 + c5 r^3)   (error < 2^-63.7).
// ln2/128 = C_hi + C_lo with C_hi of 35 bits, so n C_hi is exact for
// |n| < 2^18 (|x| < 1420), and x - n C_hi is exact by Sterbenz's lemma (for
// n != 0 they are within a factor 2 of each other). Subtracting n C_lo
// rounds once: an error below 2^-62 in r, relative 2^-62 in the result.
// y = T_hi + (T_hi p + T_lo) rounds once at the end; the tail is below 0.3 %
// of y, so its own rounding errors add about 0.01 ulp. 2^k enters as an
// integer added to the exponent field, exact while the result is normal.
// Near overflow y 2^(k-1) is doubled (exact, or +inf). For a subnormal result
// v = 2^(k+1022) y < 1 is rounded on the grid of 2^-52 as the fraction of
// 1 + v (1 + T_hi 2^(k+1022) split exactly, then the tail), so the result
// 2^-1022 v is rounded once, not twice.
//
// ---- Log ----
// x = 2^e m with m in [0.75 - 2^-9, 1.5 - 2^-8): e and m from the bits of x
// less those of the lower end (kLogBase). The top seven bits of that
// difference pick one of 128 intervals; each has a point c with 1/c of 20
// bits (c = 1 for the interval around 1, [1 - 2^-9, 1 + 2^-8)), and
//   ln x = e ln2 + ln c + ln(1 + r),  r = m/c - 1,  |r| <= 2^-8.
// r is formed exactly, as r + rErr: m = mh + ml with mh of 33 bits and ml of
// 20 bits makes mh/c and ml/c exact products, mh/c - 1 is exact (Sterbenz),
// and the sum of the two is split by Fast2Sum (when it is inexact, the first
// is the larger). ln2 and ln c are split into a multiple of 2^-42 and a
// remainder; e ln2_hi (|e| <= 1075) and hi = e ln2_hi + lnc_hi are exact,
// and s = hi + r is split exactly as well (|hi| >= |r| wherever hi != 0; the
// script checks it). The rest,
//   lo = e ln2_lo + lnc_lo + (errors of s and r) + (ln(1+r) - r),
//   ln(1+r) - r = r^2 (r (c3 + c4 r + c5 r^2 + c6 r^3 + c7 r^4) - 1/2)
// (error < 2^-63 relative to r), is below 2^-8 of s, and ln x = s + lo is
// rounded once. Near x = 1 (e = 0, c = 1) the result is r + lo with r exact,
// so the relative error there is no larger than elsewhere.
// Log1p(u): 1 + u = a + b exactly (Fast2Sum, |u| <= 1). a is reduced as
// above and b/(2^e c) joins r: for small u (e = 0, c = 1) the sum is u itself.
//
// ---- Sin and cos ----
// For x <= pi/4 the kernels take y = x; above, sin x = cos(y + z) and
// cos x = sin(y + z) with y + z = pi/2 - x, pi/2 in three parts P1 + P2 + P3:
// P1 - x is exact by Sterbenz (pi/4 <= x <= pi), (P1 - x) + P2 = y + z'
// exactly (Fast2Sum: P1 - x is zero or at least 2^-53, above P2 ~ 6e-17),
// and z = z' + P3.
// The kernels, on |y| <= pi/4, split y = yh + yl with yh of 13 bits, so that
// yh^2, yh^3, yh^4 and 5 yh^3 / 32 are exact:
//   sin y = [y - 5 yh^3/32] + (s3 + 5/32) yh^3 + s3 (y^3 - yh^3) + y^5 P(y^2)
//   cos y = [1 - yh^2/2 + yh^4/32] - (y^2 - yh^2)/2 + (c4 - 1/32) yh^4
//           + c4 (y^4 - yh^4) + y^6 Q(y^2)
// (errors < 2^-62.6 and 2^-62.7 relative). The brackets are summed exactly
// into a double and its error (Fast2Sum), so the rounding errors made in the
// rest touch only terms below 1/150 of the result; the tail z adds z cos y
// to sin and -z sin y to cos, and each result is rounded once at the end.
//
// The constants below are printed by scripts/derive_ramp_math.py (mpmath
// minimax fits and tables); do not edit them by hand.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/engine/lanes.h"

namespace qvx {

namespace ramp_math {

struct ExpEntry {
  double hi, lo;
};
struct LogEntry {
  double invC, logCHi, logCLo;
};

// clang-format off
// Generated by scripts/derive_ramp_math.py.
// ---- Exp ----
inline constexpr double kExpInvLn2N = 0x1.71547652b82fep+7;  // 128 / ln 2
inline constexpr double kExpLn2NHi = 0x1.62e42fefc0000p-8;  // ln 2 / 128, 35 bits
inline constexpr double kExpLn2NLo = -0x1.c610ca86c3899p-44;
// 2^(j/128) = hi + lo
inline constexpr ExpEntry kExpTable[128] = {
    {0x1.0000000000000p+0, 0.0},  // 0
    {0x1.0163da9fb3335p+0, 0x1.b61299ab8cdb7p-54},  // 1
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},  // 2
    {0x1.04315e86e7f85p+0, -0x1.0a31c1977c96ep-54},  // 3
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},  // 4
    {0x1.0706b29ddf6dep+0, -0x1.c91dfe2b13c27p-55},  // 5
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},  // 6
    {0x1.09e3ecac6f383p+0, 0x1.1487818316136p-54},  // 7
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},  // 8
    {0x1.0cc922b7247f7p+0, 0x1.01edc16e24f71p-54},  // 9
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},  // 10
    {0x1.0fb66affed31bp+0, -0x1.b9bedc44ebd7bp-57},  // 11
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},  // 12
    {0x1.12abdc06c31ccp+0, -0x1.1b514b36ca5c7p-58},  // 13
    {0x1.1429aaea92de0p+0, -0x1.32fbf9af1369ep-54},  // 14
    {0x1.15a98c8a58e51p+0, 0x1.2406ab9eeab0ap-55},  // 15
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},  // 16
    {0x1.18af9388c8deap+0, -0x1.11023d1970f6cp-54},  // 17
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},  // 18
    {0x1.1bbe084045cd4p+0, -0x1.95386352ef607p-54},  // 19
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},  // 20
    {0x1.1ed5022fcd91dp+0, -0x1.1df98027bb78cp-54},  // 21
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},  // 22
    {0x1.21f49917ddc96p+0, 0x1.2a97e9494a5eep-55},  // 23
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},  // 24
    {0x1.251ce4fb2a63fp+0, 0x1.ac155bef4f4a4p-55},  // 25
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},  // 26
    {0x1.284dfe1f56381p+0, -0x1.a4c3a8c3f0d7ep-54},  // 27
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},  // 28
    {0x1.2b87fd0dad990p+0, -0x1.10adcd6381aa4p-59},  // 29
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},  // 30
    {0x1.2ecafa93e2f56p+0, 0x1.1ca0f45d52383p-56},  // 31
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},  // 32
    {0x1.32170fc4cd831p+0, 0x1.a9ce78e18047cp-55},  // 33
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},  // 34
    {0x1.356c55f929ff1p+0, -0x1.b5cee5c4e4628p-55},  // 35
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},  // 36
    {0x1.38cae6d05d866p+0, -0x1.e958d3c9904bdp-54},  // 37
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},  // 38
    {0x1.3c32dc313a8e5p+0, -0x1.efff8375d29c3p-54},  // 39
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},  // 40
    {0x1.3fa4504ac801cp+0, -0x1.7d023f956f9f3p-54},  // 41
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},  // 42
    {0x1.431f5d950a897p+0, -0x1.1c7dde35f7999p-55},  // 43
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},  // 44
    {0x1.46a41ed1d0057p+0, 0x1.c944bd1648a76p-54},  // 45
    {0x1.486a2b5c13cd0p+0, 0x1.3c1a3b69062f0p-56},  // 46
    {0x1.4a32af0d7d3dep+0, 0x1.9cb62f3d1be56p-54},  // 47
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},  // 48
    {0x1.4dcb299fddd0dp+0, 0x1.8ecdbbc6a7833p-54},  // 49
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},  // 50
    {0x1.516daa2cf6642p+0, -0x1.f768569bd93efp-55},  // 51
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},  // 52
    {0x1.551a4ca5d920fp+0, -0x1.d689cefede59bp-55},  // 53
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},  // 54
    {0x1.58d12d497c7fdp+0, 0x1.295e15b9a1de8p-55},  // 55
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},  // 56
    {0x1.5c9268a5946b7p+0, 0x1.c4b1b816986a2p-60},  // 57
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},  // 58
    {0x1.605e1b976dc09p+0, -0x1.3e2429b56de47p-54},  // 59
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},  // 60
    {0x1.6434634ccc320p+0, -0x1.c483c759d8933p-55},  // 61
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},  // 62
    {0x1.68155d44ca973p+0, 0x1.038ae44f73e65p-57},  // 63
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},  // 64
    {0x1.6c012750bdabfp+0, -0x1.2895667ff0b0dp-56},  // 65
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},  // 66
    {0x1.6ff7df9519484p+0, -0x1.83c0f25860ef6p-55},  // 67
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},  // 68
    {0x1.73f9a48a58174p+0, -0x1.0a8d96c65d53cp-54},  // 69
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},  // 70
    {0x1.780694fde5d3fp+0, 0x1.866b80a02162dp-54},  // 71
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},  // 72
    {0x1.7c1ed0130c132p+0, 0x1.f124cd1164dd6p-54},  // 73
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},  // 74
    {0x1.80427543e1a12p+0, -0x1.27c86626d972bp-54},  // 75
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},  // 76
    {0x1.8471a4623c7adp+0, -0x1.8d684a341cdfbp-55},  // 77
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},  // 78
    {0x1.88ac7d98a6699p+0, 0x1.994c2f37cb53ap-54},  // 79
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},  // 80
    {0x1.8cf3216b5448cp+0, -0x1.0d55e32e9e3aap-56},  // 81
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},  // 82
    {0x1.9145b0b91ffc6p+0, -0x1.dd6792e582524p-54},  // 83
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},  // 84
    {0x1.95a44cbc8520fp+0, -0x1.64b7c96a5f039p-56},  // 85
    {0x1.97d829fde4e50p+0, -0x1.d185b7c1b85d1p-54},  // 86
    {0x1.9a0f170ca07bap+0, -0x1.173bd91cee632p-54},  // 87
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},  // 88
    {0x1.9e86319e32323p+0, 0x1.824ca78e64c6ep-56},  // 89
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},  // 90
    {0x1.a309bec4a2d33p+0, 0x1.6305c7ddc36abp-54},  // 91
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},  // 92
    {0x1.a799e1330b358p+0, 0x1.bcb7ecac563c7p-54},  // 93
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},  // 94
    {0x1.ac36bbfd3f37ap+0, -0x1.f9234cae76cd0p-55},  // 95
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},  // 96
    {0x1.b0e07298db666p+0, -0x1.bdef54c80e425p-54},  // 97
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},  // 98
    {0x1.b59728de5593ap+0, -0x1.c71dfbbba6de3p-54},  // 99
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},  // 100
    {0x1.ba5b030a1064ap+0, -0x1.efcd30e54292ep-54},  // 101
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},  // 102
    {0x1.bf2c25bd71e09p+0, -0x1.efdca3f6b9c73p-54},  // 103
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},  // 104
    {0x1.c40ab5fffd07ap+0, 0x1.b4537e083c60ap-54},  // 105
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},  // 106
    {0x1.c8f6d9406e7b5p+0, 0x1.1acbc48805c44p-56},  // 107
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},  // 108
    {0x1.cdf0b555dc3fap+0, -0x1.dd83b53829d72p-55},  // 109
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},  // 110
    {0x1.d2f87080d89f2p+0, -0x1.d487b719d8578p-54},  // 111
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},  // 112
    {0x1.d80e316c98398p+0, -0x1.11ec18beddfe8p-54},  // 113
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},  // 114
    {0x1.dd321f301b460p+0, 0x1.2da5778f018c3p-54},  // 115
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},  // 116
    {0x1.e264614f5a129p+0, -0x1.7b627817a1496p-54},  // 117
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},  // 118
    {0x1.e7a51fbc74c83p+0, 0x1.2d522ca0c8de2p-54},  // 119
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},  // 120
    {0x1.ecf482d8e67f1p+0, -0x1.c93f3b411ad8cp-54},  // 121
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6b0p-54},  // 122
    {0x1.f252b376bba97p+0, 0x1.3a1a5bf0d8e43p-54},  // 123
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},  // 124
    {0x1.f7bfdad9cbe14p+0, -0x1.dbb12d006350ap-54},  // 125
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},  // 126
    {0x1.fd3c22b8f71f1p+0, 0x1.2eb74966579e7p-57},  // 127
};
// e^r - 1 - r on |r| <= ln2/256: max error 2^-63.7 (absolute)
inline constexpr double kExpC2 = 0x1.fffffffffff58p-2;
inline constexpr double kExpC3 = 0x1.5555555555495p-3;
inline constexpr double kExpC4 = 0x1.55555accc1cbfp-5;
inline constexpr double kExpC5 = 0x1.111115c0929a5p-7;

// ---- Log ----
inline constexpr std::uint64_t kLogBase = 0x3FE7F00000000000;  // bits of 0.75 - 2^-9
inline constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;  // ln 2, a multiple of 2^-42
inline constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
// 1/c (20 bits), -ln(1/c) = hi + lo with hi a multiple of 2^-42
inline constexpr LogEntry kLogTable[128] = {
    {0x1.5555600000000p+0, -0x1.269641134d000p-2, -0x1.c93c334b1010bp-45},  // m from 0.7480468750
    {0x1.5390a00000000p+0, -0x1.21447950eb000p-2, 0x1.e10352d7ae0a5p-48},  // m from 0.7519531250
    {0x1.51d0800000000p+0, -0x1.1bf99a35a7000p-2, 0x1.22c895706cbcfp-44},  // m from 0.7558593750
    {0x1.5015000000000p+0, -0x1.16b5c8bad0000p-2, 0x1.2b2990482ca15p-44},  // m from 0.7597656250
    {0x1.4e5e000000000p+0, -0x1.1178c8227e000p-2, 0x1.c210fb8fb4d72p-45},  // m from 0.7636718750
    {0x1.4cab800000000p+0, -0x1.0c42bc7616000p-2, 0x1.32775a0d86de9p-45},  // m from 0.7675781250
    {0x1.4afd600000000p+0, -0x1.07136704d5000p-2, -0x1.c0e68b22be06fp-47},  // m from 0.7714843750
    {0x1.4953a00000000p+0, -0x1.01eaeae26c000p-2, -0x1.951dcfbbc5b02p-44},  // m from 0.7753906250
    {0x1.47ae200000000p+0, -0x1.f9920ecb3a000p-3, 0x1.8d03da7cce9c4p-48},  // m from 0.7792968750
    {0x1.460cc00000000p+0, -0x1.ef5af44dd0000p-3, 0x1.fe2111ee663fep-47},  // m from 0.7832031250
    {0x1.446f800000000p+0, -0x1.e530c7fe70000p-3, -0x1.3a4242515d8a1p-44},  // m from 0.7871093750
    {0x1.42d6600000000p+0, -0x1.db13cc0d48000p-3, -0x1.0be6a8242a7e3p-44},  // m from 0.7910156250
    {0x1.4141400000000p+0, -0x1.d103772656000p-3, 0x1.c4a7e7861a190p-47},  // m from 0.7949218750
    {0x1.3fb0200000000p+0, -0x1.c700096f00000p-3, 0x1.ee18c06412b93p-45},  // m from 0.7988281250
    {0x1.3e22c00000000p+0, -0x1.bd082783bc000p-3, -0x1.0e872d62d1019p-46},  // m from 0.8027343750
    {0x1.3c99600000000p+0, -0x1.b31daa75bc000p-3, -0x1.1c74e77248e03p-44},  // m from 0.8066406250
    {0x1.3b13c00000000p+0, -0x1.a93f33c8ac000p-3, 0x1.4391f682b24f4p-44},  // m from 0.8105468750
    {0x1.3991c00000000p+0, -0x1.9f6c2e708a000p-3, 0x1.5bfd94f993f4ap-44},  // m from 0.8144531250
    {0x1.3813800000000p+0, -0x1.95a5a5cf70000p-3, -0x1.3f22855f654c3p-47},  // m from 0.8183593750
    {0x1.3698e00000000p+0, -0x1.8beb03b390000p-3, 0x1.8cd54aa428226p-47},  // m from 0.8222656250
    {0x1.3521c00000000p+0, -0x1.823bae5518000p-3, 0x1.9f917eb795332p-45},  // m from 0.8261718750
    {0x1.33ae400000000p+0, -0x1.7898b25444000p-3, -0x1.b3cf78044b2d4p-45},  // m from 0.8300781250
    {0x1.323e400000000p+0, -0x1.6f0174b756000p-3, 0x1.7a8c5d5036e3ap-44},  // m from 0.8339843750
    {0x1.30d1a00000000p+0, -0x1.657556e8be000p-3, -0x1.a03cbd1398366p-45},  // m from 0.8378906250
    {0x1.2f68400000000p+0, -0x1.5bf3b6b542000p-3, -0x1.2c7eb6fa0f5bfp-45},  // m from 0.8417968750
    {0x1.2e02600000000p+0, -0x1.527e794a1c000p-3, 0x1.a980b807ac13dp-44},  // m from 0.8457031250
    {0x1.2c9fc00000000p+0, -0x1.491424333a000p-3, 0x1.2f211bdb4106bp-47},  // m from 0.8496093750
    {0x1.2b40400000000p+0, -0x1.3fb4105992000p-3, 0x1.930ed47067722p-44},  // m from 0.8535156250
    {0x1.29e4200000000p+0, -0x1.3660270156000p-3, -0x1.e0c614b3bdb26p-44},  // m from 0.8574218750
    {0x1.288b000000000p+0, -0x1.2d1608c868000p-3, -0x1.f3ad991ae13e8p-48},  // m from 0.8613281250
    {0x1.2735000000000p+0, -0x1.23d6c2a49a000p-3, -0x1.20347969f98bep-44},  // m from 0.8652343750
    {0x1.25e2200000000p+0, -0x1.1aa286e23e000p-3, -0x1.b91c6d5842090p-44},  // m from 0.8691406250
    {0x1.2492400000000p+0, -0x1.1178a8227e000p-3, 0x1.7084443942ab2p-44},  // m from 0.8730468750
    {0x1.2345600000000p+0, -0x1.08595659e2000p-3, -0x1.e1b10e70e60b3p-44},  // m from 0.8769531250
    {0x1.21fb800000000p+0, -0x1.fe89839dbc000p-4, 0x1.8d355abd9940ap-47},  // m from 0.8808593750
    {0x1.20b4800000000p+0, -0x1.ec7470309c000p-4, 0x1.4006247a686c0p-45},  // m from 0.8847656250
    {0x1.1f70400000000p+0, -0x1.da72063844000p-4, 0x1.1ddb06a6b91e1p-44},  // m from 0.8886718750
    {0x1.1e2f000000000p+0, -0x1.c886301bc0000p-4, -0x1.d46d53dafe590p-45},  // m from 0.8925781250
    {0x1.1cf0600000000p+0, -0x1.b6abecdad4000p-4, 0x1.46c213ff1e30dp-44},  // m from 0.8964843750
    {0x1.1bb4a00000000p+0, -0x1.a4e72a0b1c000p-4, 0x1.4b4adce12acf3p-45},  // m from 0.9003906250
    {0x1.1a7ba00000000p+0, -0x1.933675d594000p-4, 0x1.ef750efa1627bp-44},  // m from 0.9042968750
    {0x1.1945400000000p+0, -0x1.819856f40c000p-4, -0x1.350383c694f6ep-45},  // m from 0.9082031250
    {0x1.1811800000000p+0, -0x1.700d20aeac000p-4, -0x1.83d1b3de684ffp-50},  // m from 0.9121093750
    {0x1.16e0600000000p+0, -0x1.5e9526d978000p-4, 0x1.a6d0781f224a1p-45},  // m from 0.9160156250
    {0x1.15b1e00000000p+0, -0x1.4d30bdd208000p-4, 0x1.073a28fa4a459p-44},  // m from 0.9199218750
    {0x1.1486000000000p+0, -0x1.3be03a7d18000p-4, -0x1.8c865cb305924p-45},  // m from 0.9238281250
    {0x1.135c800000000p+0, -0x1.2aa03a4470000p-4, -0x1.7248ba85c75ecp-44},  // m from 0.9277343750
    {0x1.1235800000000p+0, -0x1.1972e51460000p-4, 0x1.6e4c77c9bbef4p-46},  // m from 0.9316406250
    {0x1.1111200000000p+0, -0x1.085a6b59dc000p-4, -0x1.8068c36a8211cp-44},  // m from 0.9355468750
    {0x1.0fef000000000p+0, -0x1.eea2fc0068000p-5, -0x1.bbdd835b1833bp-44},  // m from 0.9394531250
    {0x1.0ecf600000000p+0, -0x1.ccb854ddd8000p-5, 0x1.9c477654eca21p-45},  // m from 0.9433593750
    {0x1.0db2000000000p+0, -0x1.aaeded0fa8000p-5, -0x1.67e0bcd487afep-44},  // m from 0.9472656250
    {0x1.0c97200000000p+0, -0x1.894bf149f8000p-5, 0x1.d7e63f236957ep-44},  // m from 0.9511718750
    {0x1.0b7e600000000p+0, -0x1.67c78b2d40000p-5, 0x1.8578ca398c8a5p-46},  // m from 0.9550781250
    {0x1.0a68200000000p+0, -0x1.466cc542d0000p-5, -0x1.4b329cb3df775p-46},  // m from 0.9589843750
    {0x1.0954000000000p+0, -0x1.2530b2f8c8000p-5, -0x1.07d3ec0431bf5p-46},  // m from 0.9628906250
    {0x1.0842200000000p+0, -0x1.0417b89e68000p-5, 0x1.cbb871ec3ed0cp-45},  // m from 0.9667968750
    {0x1.0732600000000p+0, -0x1.c63d06c150000p-6, 0x1.5759ce0457bdcp-44},  // m from 0.9707031250
    {0x1.0624e00000000p+0, -0x1.8493028c90000p-6, 0x1.1185d123e5b7ep-44},  // m from 0.9746093750
    {0x1.0519800000000p+0, -0x1.432ab25980000p-6, -0x1.8813992db8d53p-47},  // m from 0.9785156250
    {0x1.0410400000000p+0, -0x1.0205258930000p-6, -0x1.591d27c392ec1p-44},  // m from 0.9824218750
    {0x1.0309200000000p+0, -0x1.8246da3880000p-7, -0x1.34688677f5e30p-45},  // m from 0.9863281250
    {0x1.0204000000000p+0, -0x1.00fd575880000p-7, 0x1.0c76e4447e693p-46},  // m from 0.9902343750
    {0x1.0101000000000p+0, -0x1.007f559580000p-8, -0x1.066afca871bd0p-45},  // m from 0.9941406250
    {0x1.0000000000000p+0, 0.0, 0.0},  // m from 0.9980468750
    {0x1.fc08000000000p-1, 0x1.fdfaa6b140000p-8, -0x1.98770e7341672p-44},  // m from 1.0039062500
    {0x1.f81f800000000p-1, 0x1.fc0b0b0fc0000p-7, 0x1.f8f3e86147e01p-49},  // m from 1.0117187500
    {0x1.f446600000000p-1, 0x1.7b90e87d60000p-6, -0x1.daeab805daeedp-45},  // m from 1.0195312500
    {0x1.f07c200000000p-1, 0x1.f82990e780000p-6, 0x1.9c0267c68b48fp-45},  // m from 1.0273437500
    {0x1.ecc0800000000p-1, 0x1.39e82b9ff0000p-5, -0x1.e302b8487c536p-44},  // m from 1.0351562500
    {0x1.e913200000000p-1, 0x1.7745376330000p-5, -0x1.b73b9d8eab34ap-45},  // m from 1.0429687500
    {0x1.e573a00000000p-1, 0x1.b42eab1198000p-5, 0x1.da2c34eee7648p-45},  // m from 1.0507812500
    {0x1.e1e1e00000000p-1, 0x1.f0a32c0118000p-5, -0x1.c599e828be3e6p-45},  // m from 1.0585937500
    {0x1.de5d600000000p-1, 0x1.1653e8ea38000p-4, 0x1.7f2e8f6224536p-44},  // m from 1.0664062500
    {0x1.dae6000000000p-1, 0x1.341db961bc000p-4, 0x1.9d092aed8cba6p-44},  // m from 1.0742187500
    {0x1.d77b600000000p-1, 0x1.51b0a1f060000p-4, 0x1.c61692f7a3dd1p-44},  // m from 1.0820312500
    {0x1.d41d400000000p-1, 0x1.6f0d38ae58000p-4, -0x1.434641b10f0bdp-44},  // m from 1.0898437500
    {0x1.d0cb600000000p-1, 0x1.8c341f631c000p-4, -0x1.d5d0a66b1000cp-44},  // m from 1.0976562500
    {0x1.cd85600000000p-1, 0x1.a9271fa4b0000p-4, -0x1.f549ad0747f8fp-44},  // m from 1.1054687500
    {0x1.ca4b400000000p-1, 0x1.c5e4bcf5c0000p-4, -0x1.274eb0936b570p-44},  // m from 1.1132812500
    {0x1.c71c800000000p-1, 0x1.e26ff6e2b0000p-4, 0x1.2e5e93fdd5937p-44},  // m from 1.1210937500
    {0x1.c3f9000000000p-1, 0x1.fec8831dc0000p-4, 0x1.33aa93b51a061p-44},  // m from 1.1289062500
    {0x1.c0e0800000000p-1, 0x1.0d779fcd0a000p-3, 0x1.4cb30ef8beba7p-46},  // m from 1.1367187500
    {0x1.bdd2c00000000p-1, 0x1.1b728b52f6000p-3, 0x1.84851f2722772p-44},  // m from 1.1445312500
    {0x1.bacfa00000000p-1, 0x1.2954eb8200000p-3, 0x1.ccd2e7e07238fp-45},  // m from 1.1523437500
    {0x1.b7d6c00000000p-1, 0x1.371fd401ea000p-3, -0x1.e8f886106753dp-44},  // m from 1.1601562500
    {0x1.b4e8200000000p-1, 0x1.44d2a0ccb8000p-3, -0x1.fb305f3c08ab6p-48},  // m from 1.1679687500
    {0x1.b203600000000p-1, 0x1.526e713a1c000p-3, -0x1.4beba33852786p-44},  // m from 1.1757812500
    {0x1.af28600000000p-1, 0x1.5ff33f0a7a000p-3, 0x1.3c8ad0cb5ddecp-51},  // m from 1.1835937500
    {0x1.ac57000000000p-1, 0x1.6d6106719e000p-3, -0x1.b46e556bdf211p-44},  // m from 1.1914062500
    {0x1.a98f000000000p-1, 0x1.7ab860210e000p-3, 0x1.048ddfb597060p-46},  // m from 1.1992187500
    {0x1.a6d0200000000p-1, 0x1.87f9eb520c000p-3, 0x1.7d3203341831cp-44},  // m from 1.2070312500
    {0x1.a41a400000000p-1, 0x1.9525b1cf46000p-3, -0x1.217137d49c039p-44},  // m from 1.2148437500
    {0x1.a16d400000000p-1, 0x1.a23bbffe2c000p-3, -0x1.531cd91ddf460p-44},  // m from 1.2226562500
    {0x1.9ec8e00000000p-1, 0x1.af3cc2e80c000p-3, 0x1.06db1dc1ede2cp-44},  // m from 1.2304687500
    {0x1.9c2d200000000p-1, 0x1.bc283042da000p-3, -0x1.d6358f1682cc0p-45},  // m from 1.2382812500
    {0x1.9999a00000000p-1, 0x1.c8ff5c79aa000p-3, -0x1.de53e4d28b97bp-47},  // m from 1.2460937500
    {0x1.970e400000000p-1, 0x1.d5c264b4fe000p-3, -0x1.95547a8f12b3ap-44},  // m from 1.2539062500
    {0x1.948b000000000p-1, 0x1.e270c6e2b0000p-3, 0x1.7cbd522655eddp-44},  // m from 1.2617187500
    {0x1.920fc00000000p-1, 0x1.ef0aa2bdc6000p-3, 0x1.96947656c00ecp-45},  // m from 1.2695312500
    {0x1.8f9c200000000p-1, 0x1.fb9162d5e4000p-3, 0x1.9d46a30b36357p-46},  // m from 1.2773437500
    {0x1.8d30200000000p-1, 0x1.040246cb4d000p-2, 0x1.76ad6d1ea313fp-45},  // m from 1.2851562500
    {0x1.8acba00000000p-1, 0x1.0a3227273a000p-2, -0x1.9d506ca2aed96p-45},  // m from 1.2929687500
    {0x1.886e600000000p-1, 0x1.1058bd1ae5000p-2, -0x1.4799d81922822p-44},  // m from 1.3007812500
    {0x1.8618600000000p-1, 0x1.1675cebaba000p-2, 0x1.8b80e7374ab1ap-44},  // m from 1.3085937500
    {0x1.83c9800000000p-1, 0x1.1c8976169a000p-2, -0x1.1e8223a76fedfp-45},  // m from 1.3164062500
    {0x1.8181800000000p-1, 0x1.229423bcf8000p-2, -0x1.9e976f595b40dp-44},  // m from 1.3242187500
    {0x1.7f40600000000p-1, 0x1.2895a0bde8000p-2, 0x1.a8f7ad24be946p-44},  // m from 1.3320312500
    {0x1.7d06000000000p-1, 0x1.2e8e0bae12000p-2, 0x1.4c2700879c369p-44},  // m from 1.3398437500
    {0x1.7ad2200000000p-1, 0x1.347ddb2988000p-2, -0x1.5354dd4bc8092p-45},  // m from 1.3476562500
    {0x1.78a4c00000000p-1, 0x1.3a64db5695000p-2, -0x1.938e30bb373f6p-44},  // m from 1.3554687500
    {0x1.767dc00000000p-1, 0x1.40432f686b000p-2, 0x1.e2deaca7c014dp-45},  // m from 1.3632812500
    {0x1.745d200000000p-1, 0x1.4618a421c6000p-2, 0x1.a13e7cbd9c022p-45},  // m from 1.3710937500
    {0x1.7242800000000p-1, 0x1.4be60f5778000p-2, -0x1.cb9252c4b03d4p-45},  // m from 1.3789062500
    {0x1.702e000000000p-1, 0x1.51aae872e0000p-2, -0x1.74bd8c5b5272cp-44},  // m from 1.3867187500
    {0x1.6e1f800000000p-1, 0x1.5767577456000p-2, -0x1.2eadf0af80b60p-48},  // m from 1.3945312500
    {0x1.6c16c00000000p-1, 0x1.5d1bdff581000p-2, -0x1.856bdc9726ce2p-44},  // m from 1.4023437500
    {0x1.6a13c00000000p-1, 0x1.62c8542b9d000p-2, 0x1.2397d8a9bce27p-45},  // m from 1.4101562500
    {0x1.6816800000000p-1, 0x1.686c85e9b1000p-2, 0x1.33b110b4d95a9p-44},  // m from 1.4179687500
    {0x1.661ec00000000p-1, 0x1.6e08fda2ba000p-2, 0x1.2d6307205b931p-44},  // m from 1.4257812500
    {0x1.642c800000000p-1, 0x1.739d8f6bbd000p-2, 0x1.034e73d0d4b01p-45},  // m from 1.4335937500
    {0x1.623fa00000000p-1, 0x1.792a6b7dd5000p-2, -0x1.3040f74d3b49bp-44},  // m from 1.4414062500
    {0x1.6058200000000p-1, 0x1.7eaf66b82b000p-2, 0x1.955924f90f6dbp-44},  // m from 1.4492187500
    {0x1.5e75c00000000p-1, 0x1.842d10a1e9000p-2, -0x1.cb5b63e3f7b6ap-45},  // m from 1.4570312500
    {0x1.5c98800000000p-1, 0x1.89a3406c14000p-2, 0x1.6d5ad3e195ddfp-45},  // m from 1.4648437500
    {0x1.5ac0600000000p-1, 0x1.8f11ccf367000p-2, -0x1.d40080ea9d2d6p-44},  // m from 1.4726562500
    {0x1.58ed200000000p-1, 0x1.94794ac211000p-2, 0x1.e72e9374051fbp-44},  // m from 1.4804687500
    {0x1.571ee00000000p-1, 0x1.99d933917f000p-2, -0x1.432d2588872c7p-44},  // m from 1.4882812500
};
// r = m/c - 1 lies in [2^-8.011 (negative), 2^-8.000]
// ln(1+r) - r + r^2/2 over that range: max error 2^-63.0 relative to r
inline constexpr double kLogC3 = 0x1.5555555555553p-2;
inline constexpr double kLogC4 = -0x1.ffffffffb1444p-3;
inline constexpr double kLogC5 = 0x1.9999999ca3729p-3;
inline constexpr double kLogC6 = -0x1.555692c815baep-3;
inline constexpr double kLogC7 = 0x1.248eca41ba4a2p-3;

// ---- Sin and cos ----
inline constexpr double kPiO2Hi = 0x1.921fb54442d18p+0;  // pi / 2 = hi + lo + lo2
inline constexpr double kPiO2Lo = 0x1.1a62633145c07p-54;
inline constexpr double kPiO2Lo2 = -0x1.f1976b7ed8fbcp-110;
inline constexpr double kPiO4 = 0x1.921fb54442d18p-1;
// sin y on |y| <= pi/4: max error 2^-62.6 relative
inline constexpr double kSinC3b = -0x1.5555555555555p-7;  // -1/6 + 5/32
inline constexpr double kSinC5 = 0x1.1111111111105p-7;
inline constexpr double kSinC7 = -0x1.a01a01a0179e3p-13;
inline constexpr double kSinC9 = 0x1.71de3a51e4a4ep-19;
inline constexpr double kSinC11 = -0x1.ae6450eacf535p-26;
inline constexpr double kSinC13 = 0x1.611f89990367cp-33;
inline constexpr double kSinC15 = -0x1.aa25bd8e11944p-41;
// cos y on |y| <= pi/4: max error 2^-62.7 relative
inline constexpr double kCosC4b = 0x1.5555555555555p-7;  // 1/24 - 1/32
inline constexpr double kCosC6 = -0x1.6c16c16c16304p-10;
inline constexpr double kCosC8 = 0x1.a01a019e2eb59p-16;
inline constexpr double kCosC10 = -0x1.27e4f8fea8e21p-22;
inline constexpr double kCosC12 = 0x1.1eea8242fe68cp-29;
inline constexpr double kCosC14 = -0x1.8ff5dd98b4c1fp-37;
// clang-format on

inline constexpr double kExpShift = 0x1.8p52;  // x + 1.5 * 2^52 rounds x to an integer
inline constexpr double kSinC3 = -0.15625 + kSinC3b;
inline constexpr double kCosC4 = 0.03125 + kCosC4b;
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

// ---- The same code on a double, on two lanes and on four ----

inline std::uint64_t BitsOf(double v) noexcept { return std::bit_cast<std::uint64_t>(v); }
inline Bits2 BitsOf(Double2 v) noexcept { return (Bits2)v; }
[[gnu::always_inline]] inline Bits4 BitsOf(Double4 v) noexcept { return (Bits4)v; }
inline double DoubleOf(std::uint64_t b) noexcept { return std::bit_cast<double>(b); }
inline Double2 DoubleOf(Bits2 b) noexcept { return (Double2)b; }
[[gnu::always_inline]] inline Double4 DoubleOf(Bits4 b) noexcept { return (Double4)b; }

template <class V>
using BitsType = decltype(BitsOf(V{}));

// A comparison's result in the lanes: all ones where it holds, zero elsewhere.
template <class M>
[[gnu::always_inline]] inline auto Mask(M m) noexcept {
  if constexpr (sizeof(M) == sizeof(Bits2))
    return (Bits2)m;
  else
    return (Bits4)m;
}

// a where the mask holds, b elsewhere.
inline Double2 Select(Bits2 m, Double2 a, Double2 b) noexcept { return (Double2)((m & (Bits2)a) | (~m & (Bits2)b)); }
[[gnu::always_inline]] inline Double4 Select(Bits4 m, Double4 a, Double4 b) noexcept { return (Double4)((m & (Bits4)a) | (~m & (Bits4)b)); }

// Whether the mask holds in both lanes.
inline bool AllLanes(Bits2 m) noexcept {
#if defined(__SSE2__)
  return _mm_movemask_pd((__m128d)m) == 3;
#else
  return (m[0] & m[1]) != 0;
#endif
}

[[gnu::always_inline]] inline bool AllLanes(Bits4 m) noexcept { return (m[0] & m[1] & m[2] & m[3]) != 0; }

// Each lane through the scalar form f, out of line: the rare path.
template <class F>
[[gnu::noinline, gnu::cold]] Double2 EachLane(F f, Double2 x) noexcept {
  return Double2{f(x[0]), f(x[1])};
}
// On four lanes the rare path takes its values through memory: an
// out-of-line function cannot take or return a Double4 in the registers of
// the AVX2 code that calls it.
template <class F>
[[gnu::noinline, gnu::cold]] void EachValue(F f, const double* in, double* out, int n) noexcept {
  for (int k = 0; k < n; ++k) out[k] = f(in[k]);
}
template <class F>
[[gnu::always_inline]] inline Double4 EachLane(F f, Double4 x) noexcept {
  const double in[4] = {x[0], x[1], x[2], x[3]};
  double out[4];
  EachValue(f, in, out, 4);
  return Double4{out[0], out[1], out[2], out[3]};
}

inline void ReadExp(std::uint64_t j, double& hi, double& lo) noexcept {
  hi = kExpTable[j].hi;
  lo = kExpTable[j].lo;
}
inline void ReadExp(Bits2 j, Double2& hi, Double2& lo) noexcept {
  const ExpEntry& a = kExpTable[j[0]];
  const ExpEntry& b = kExpTable[j[1]];
  hi = Double2{a.hi, b.hi};
  lo = Double2{a.lo, b.lo};
}

[[gnu::always_inline]] inline void ReadExp(Bits4 j, Double4& hi, Double4& lo) noexcept {
  for (int k = 0; k < 4; ++k) {
    hi[k] = kExpTable[j[k]].hi;
    lo[k] = kExpTable[j[k]].lo;
  }
}

inline void ReadLog(std::uint64_t i, double& invC, double& logCHi, double& logCLo) noexcept {
  const LogEntry& a = kLogTable[i];
  invC = a.invC;
  logCHi = a.logCHi;
  logCLo = a.logCLo;
}
inline void ReadLog(Bits2 i, Double2& invC, Double2& logCHi, Double2& logCLo) noexcept {
  const LogEntry& a = kLogTable[i[0]];
  const LogEntry& b = kLogTable[i[1]];
  invC = Double2{a.invC, b.invC};
  logCHi = Double2{a.logCHi, b.logCHi};
  logCLo = Double2{a.logCLo, b.logCLo};
}

[[gnu::always_inline]] inline void ReadLog(Bits4 i, Double4& invC, Double4& logCHi, Double4& logCLo) noexcept {
  for (int k = 0; k < 4; ++k) {
    invC[k] = kLogTable[i[k]].invC;
    logCHi[k] = kLogTable[i[k]].logCHi;
    logCLo[k] = kLogTable[i[k]].logCLo;
  }
}

// ---- Exp ----

// e^x = 2^k (hi + tail), with n = 128 k + j as a 64-bit integer; |x| <= 746.
template <class V>
struct ExpParts {
  V hi, tail;
  BitsType<V> n;
};

template <class V>
[[gnu::always_inline]] inline ExpParts<V> ExpReduce(V x) noexcept {
  const V shifted = x * kExpInvLn2N + kExpShift;
  const BitsType<V> n = BitsOf(shifted) - BitsOf(kExpShift);
  const V nd = shifted - kExpShift;
  const V r = (x - nd * kExpLn2NHi) - nd * kExpLn2NLo;
  V hi, lo;
  ReadExp(n & 127, hi, lo);
  const V r2 = r * r;
  const V p = r + r2 * ((kExpC2 + kExpC3 * r) + r2 * (kExpC4 + kExpC5 * r));
  return {hi, hi * p + lo, n};
}

// The result while it is normal: k added to the exponent field of hi + tail.
template <class V>
[[gnu::always_inline]] inline V ExpScale(const ExpParts<V>& e) noexcept {
  return DoubleOf(BitsOf(e.hi + e.tail) + ((e.n & ~std::uint64_t{127}) << 45));
}

// |x| > 708 and NaN: results near overflow, subnormal results, the limits.
inline double ExpRare(double x) noexcept {
  if (x != x) return x + x;
  if (x < -746.0) return 0.0;  // below half the smallest subnormal
  if (x > 710.0) return kInfinity;
  const ExpParts<double> e = ExpReduce(x);
  const double y = e.hi + e.tail;
  const std::int64_t k = static_cast<std::int64_t>(e.n) >> 7;
  const std::int64_t exponent = static_cast<std::int64_t>(BitsOf(y) >> 52) + k;  // the result's, biased
  if (exponent > 2000) return DoubleOf(BitsOf(y) + (static_cast<std::uint64_t>(k - 1) << 52)) * 2.0;
  if (exponent >= 1) return DoubleOf(BitsOf(y) + (static_cast<std::uint64_t>(k) << 52));
  // Subnormal: 2^-1022 v with v = 2^(k+1022) (hi + tail) < 1, rounded on the
  // grid of 2^-52 as the fraction of 1 + v; 1 + a is split exactly (a < 1, or
  // a = 1 when k = -1022).
  const double scale = DoubleOf(static_cast<std::uint64_t>(k + 2045) << 52);  // 2^(k+1022), k >= -1077
  const double a = e.hi * scale;
  const double b = e.tail * scale;
  const double h = 1.0 + a;
  const double w = h + (((1.0 - h) + a) + b);
  return (w - 1.0) * 0x1p-1022;
}

// ---- Log ----

// ln x = e ln2 + ln c + ln(1 + r + rErr), where r + rErr = m/c - 1 exactly;
// 1/(2^e c) = invC scale.
template <class V>
struct LogReduced {
  V e, logCHi, logCLo, r, rErr, invC, scale;
};

// x positive and normal; the logarithm is that of 2^-scaledBy x.
template <class V>
[[gnu::always_inline]] inline LogReduced<V> LogReduce(V x, int scaledBy = 0) noexcept {
  using U = BitsType<V>;
  const U t = BitsOf(x) - kLogBase;
  const V m = DoubleOf((t & 0x000FFFFFFFFFFFFFull) + kLogBase);
  // e + 2048 in the low bits of the double 2^52 + e + 2048.
  const U biased = (t + (static_cast<std::uint64_t>(2048 - scaledBy) << 52)) >> 52;
  LogReduced<V> q;
  q.e = DoubleOf(biased | BitsOf(0x1p52)) - (0x1p52 + 2048.0);
  q.scale = DoubleOf((3071 - biased) << 52);  // 2^-e, for -1022 <= e <= 1023
  ReadLog((t >> 45) & 127, q.invC, q.logCHi, q.logCLo);
  const V invC = q.invC;
  const V mh = DoubleOf(BitsOf(m) & ~std::uint64_t{0xFFFFF});
  const V ml = m - mh;
  const V r1 = mh * invC - 1.0;
  const V r2 = ml * invC;
  q.r = r1 + r2;
  q.rErr = (r1 - q.r) + r2;
  return q;
}

// The sum, rounded once: e ln2_hi + ln c_hi + r = s + sErr exactly, and the
// rest is below 2^-8 of s.
template <class V>
[[gnu::always_inline]] inline V LogFinish(const LogReduced<V>& q) noexcept {
  const V hi = q.e * kLn2Hi + q.logCHi;
  const V s = hi + q.r;
  const V sErr = (hi - s) + q.r;
  const V r = q.r;
  const V rr = r * r;
  const V poly = rr * (r * ((kLogC3 + kLogC4 * r) + rr * ((kLogC5 + kLogC6 * r) + rr * kLogC7)) - 0.5);  // ln(1+r) - r
  return s + (((q.e * kLn2Lo + q.logCLo) + (sErr + q.rErr)) + poly);
}

// Zero, negative, subnormal, infinite and NaN arguments.
inline double LogRare(double x) noexcept {
  if (x != x) return x + x;
  if (x == 0.0) return -kInfinity;
  if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (x == kInfinity) return x;
  return LogFinish(LogReduce(x * 0x1p52, 52));
}

// ln(a + b) for a positive normal a and |b| <= ulp(a): the reduced argument
// of a + b is r + rErr + b', b' = b/(2^e c) (to 2^-53 of itself). r + b' is
// split by Fast2Sum: exact where it matters, for c = 1 and e = 0, where r is
// zero or at least ulp(a) >= 2 |b| (and r + b' = u for ln(1 + u)); elsewhere
// the result is above 2^-8 and an inexact split costs far less than its ulp.
template <class V>
[[gnu::always_inline]] inline V LogOfSum(LogReduced<V> q, V bScaled) noexcept {
  const V r = q.r + bScaled;
  q.rErr = q.rErr + ((q.r - r) + bScaled);
  q.r = r;
  return LogFinish(q);
}

// u outside (-1, 1].
inline double Log1pRare(double u) noexcept {
  if (u != u) return u + u;
  if (u == -1.0) return -kInfinity;
  if (u < -1.0) return std::numeric_limits<double>::quiet_NaN();
  if (u == kInfinity) return u;
  // u > 1: u is the larger part of the sum. 2^-e may be below the normal
  // range, so b/(2^e c) is taken as (b/a) (1 + r).
  const double a = 1.0 + u;
  const LogReduced<double> q = LogReduce(a);
  return LogOfSum(q, ((1.0 - (a - u)) / a) * (1.0 + q.r));
}

// ---- Sin and cos ----

// sin(y + z) and cos(y + z) for |y| <= pi/4 and |z| <= ulp(y).
template <class V>
[[gnu::always_inline]] inline void SinCosKernel(V y, V z, V& sine, V& cosine) noexcept {
  const V yh = DoubleOf(BitsOf(y) & ~std::uint64_t{0xFFFFFFFFFF});  // 13 bits
  const V yl = y - yh;
  const V yy = y * y;
  const V y4 = yy * yy;
  const V yh2 = yh * yh;  // exact, as are yh3, yh4 and 5 yh3 / 32
  const V yh3 = yh2 * yh;
  const V yh4 = yh2 * yh2;
  const V d2 = yl * (y + yh);  // y^2 - yh^2, y^3 - yh^3, y^4 - yh^4, each below 2^-10 of its power
  const V d3 = yl * ((yy + yh2) + y * yh);
  const V d4 = d2 * (yy + yh2);

  // sin y = s1 + sTail with s1 + e1 = y - 5 yh^3 / 32.
  const V t1 = -0.15625 * yh3;
  const V s1 = y + t1;
  const V e1 = (y - s1) + t1;
  const V sinP = (kSinC5 + kSinC7 * yy) + y4 * ((kSinC9 + kSinC11 * yy) + y4 * (kSinC13 + kSinC15 * yy));
  const V sTail = e1 + ((kSinC3b * yh3 + kSinC3 * d3) + ((yh3 + d3) * yy) * sinP);

  // cos y = c2 + cTail with c1 + e2 = 1 - yh^2 / 2, c2 + e3 = c1 + yh^4 / 32.
  const V hh = 0.5 * yh2;
  const V c1 = 1.0 - hh;
  const V e2 = (1.0 - c1) - hh;
  const V q4 = 0.03125 * yh4;
  const V c2 = c1 + q4;
  const V e3 = (c1 - c2) + q4;
  const V cosQ = (kCosC6 + kCosC8 * yy) + y4 * ((kCosC10 + kCosC12 * yy) + y4 * kCosC14);
  const V cTail = ((e2 + e3) - 0.5 * d2) + ((kCosC4b * yh4 + kCosC4 * d4) + (y4 * yy) * cosQ);

  // The tail z: sin(y + z) = sin y + z cos y, cos(y + z) = cos y - z sin y.
  const V s0 = s1 + sTail;
  const V c0 = c2 + cTail;
  sine = s1 + (sTail + z * c0);
  cosine = c2 + (cTail - z * s0);
}

}  // namespace ramp_math

// ---- The functions ----
// Pure functions of their arguments, for any thread. The Double2 forms give
// each lane the bits of the double form.

// e^x.
inline double Exp(double x) noexcept {
  if (x >= -708.0 && x <= 708.0) return ramp_math::ExpScale(ramp_math::ExpReduce(x));
  if (x < -746.0) return 0.0;
  return ramp_math::ExpRare(x);
}

inline Double2 Exp(Double2 x) noexcept {
  using ramp_math::Mask;
  const Bits2 zero = Mask(x < -746.0);
  if (!ramp_math::AllLanes((Mask(x >= -708.0) & Mask(x <= 708.0)) | zero)) [[unlikely]]
    return ramp_math::EachLane([](double v) { return Exp(v); }, x);
  return ramp_math::Select(zero, Double2{0.0, 0.0}, ramp_math::ExpScale(ramp_math::ExpReduce(x)));
}

// ln x.
inline double Log(double x) noexcept {
  if (x >= 0x1p-1022 && x < ramp_math::kInfinity) return ramp_math::LogFinish(ramp_math::LogReduce(x));
  return ramp_math::LogRare(x);
}

inline Double2 Log(Double2 x) noexcept {
  using ramp_math::Mask;
  if (!ramp_math::AllLanes(Mask(x >= 0x1p-1022) & Mask(x < ramp_math::kInfinity))) [[unlikely]]
    return ramp_math::EachLane([](double v) { return Log(v); }, x);
  return ramp_math::LogFinish(ramp_math::LogReduce(x));
}

// ln(1 + u).
inline double Log1p(double u) noexcept {
  if (u > -1.0 && u <= 1.0) {
    const double a = 1.0 + u;
    const ramp_math::LogReduced<double> q = ramp_math::LogReduce(a);
    return ramp_math::LogOfSum(q, (u - (a - 1.0)) * (q.invC * q.scale));
  }
  return ramp_math::Log1pRare(u);
}

inline Double2 Log1p(Double2 u) noexcept {
  using ramp_math::Mask;
  if (!ramp_math::AllLanes(Mask(u > -1.0) & Mask(u <= 1.0))) [[unlikely]]
    return ramp_math::EachLane([](double v) { return Log1p(v); }, u);
  const Double2 a = 1.0 + u;
  const ramp_math::LogReduced<Double2> q = ramp_math::LogReduce(a);
  return ramp_math::LogOfSum(q, (u - (a - 1.0)) * (q.invC * q.scale));
}

// The same on four lanes (Exp, Log and Log1p), for functions compiled for
// AVX2 that inline them (ramp_path.h).
[[gnu::always_inline]] inline Double4 Exp(Double4 x) noexcept {
  using ramp_math::Mask;
  const Bits4 zero = Mask(x < -746.0);
  if (!ramp_math::AllLanes((Mask(x >= -708.0) & Mask(x <= 708.0)) | zero)) [[unlikely]]
    return ramp_math::EachLane([](double v) { return Exp(v); }, x);
  return ramp_math::Select(zero, Double4{}, ramp_math::ExpScale(ramp_math::ExpReduce(x)));
}

[[gnu::always_inline]] inline Double4 Log(Double4 x) noexcept {
  using ramp_math::Mask;
  if (!ramp_math::AllLanes(Mask(x >= 0x1p-1022) & Mask(x < ramp_math::kInfinity))) [[unlikely]]
    return ramp_math::EachLane([](double v) { return Log(v); }, x);
  return ramp_math::LogFinish(ramp_math::LogReduce(x));
}

[[gnu::always_inline]] inline Double4 Log1p(Double4 u) noexcept {
  using ramp_math::Mask;
  if (!ramp_math::AllLanes(Mask(u > -1.0) & Mask(u <= 1.0))) [[unlikely]]
    return ramp_math::EachLane([](double v) { return Log1p(v); }, u);
  const Double4 a = 1.0 + u;
  const ramp_math::LogReduced<Double4> q = ramp_math::LogReduce(a);
  return ramp_math::LogOfSum(q, (u - (a - 1.0)) * (q.invC * q.scale));
}

// sin x and cos x, for -pi/4 <= x <= 3 pi/4.
inline void SinCos(double x, double& sine, double& cosine) noexcept {
  if (x <= ramp_math::kPiO4) {
    ramp_math::SinCosKernel(x, 0.0, sine, cosine);
  } else {
    const double t = ramp_math::kPiO2Hi - x;
    const double y = t + ramp_math::kPiO2Lo;
    ramp_math::SinCosKernel(y, ((t - y) + ramp_math::kPiO2Lo) + ramp_math::kPiO2Lo2, cosine, sine);
  }
}

inline void SinCos(Double2 x, Double2& sine, Double2& cosine) noexcept {
  const Bits2 near = ramp_math::Mask(x <= ramp_math::kPiO4);
  const Double2 t = ramp_math::kPiO2Hi - x;
  const Double2 y = t + ramp_math::kPiO2Lo;
  const Double2 z = ((t - y) + ramp_math::kPiO2Lo) + ramp_math::kPiO2Lo2;
  Double2 s, c;
  ramp_math::SinCosKernel(ramp_math::Select(near, x, y), ramp_math::Select(near, Double2{0.0, 0.0}, z), s, c);
  sine = ramp_math::Select(near, s, c);
  cosine = ramp_math::Select(near, c, s);
}

}  // namespace qvx
