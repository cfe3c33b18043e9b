#!/usr/bin/env python3
"""Derives the constants of core/engine/ramp_math.h and prints them as C++.

Everything is computed with mpmath at 60 significant digits and rounded to
double only at the end:
  - the reduction constants: ln 2 / 128 and ln 2 in two parts whose high
    parts are short enough that their products with the reduction's integer
    are exact; pi / 2 in three parts;
  - the tables: 2^(j/128) in two parts for Exp; for Log, 1/c of 20 bits and
    -ln(1/c) in two parts for each of 128 intervals of the mantissa;
  - the polynomials: minimax fits (Remez exchange) of the part that the
    header evaluates as a polynomial, with the leading coefficients fixed
    first where the header needs them in a special form.
The comments printed with the constants give each polynomial's error as the
header's formula makes it, with the coefficients rounded to double. The
exactness conditions that the header relies on for the tables are checked
here; the script stops if one fails.

Usage: python3 scripts/derive_ramp_math.py > constants.txt
"""

import sys

import mpmath as mp

mp.mp.dps = 60

# ---- Rounding helpers ----


def to_double(v):
    """Nearest double (ties to even) of an mpf."""
    return float(mp.mpf(v))


def round_bits(v, bits):
    """v rounded to `bits` significant bits (nearest), as an exact mpf."""
    v = mp.mpf(v)
    if v == 0:
        return v
    m, e = mp.frexp(v)  # v = m 2^e, 0.5 <= |m| < 1
    return mp.ldexp(mp.nint(mp.ldexp(m, bits)), e - bits)


def round_to_multiple(v, quantum):
    return mp.nint(mp.mpf(v) / quantum) * quantum


def hexf(x):
    """A C++ hex-float literal of a double."""
    x = float(x)
    if x == 0:
        return "0.0"
    return x.hex()


def log2_of(v):
    v = abs(mp.mpf(v))
    return float(mp.log(v, 2)) if v != 0 else float("-inf")


# ---- Remez exchange ----


def remez(target, basis, weight, a, b, grid=2000, iterations=40):
    """Coefficients c minimising max |weight(x) (target(x) - sum c_k basis_k(x))|
    over [a, b]. target and weight are evaluated once on a grid (Chebyshev
    spaced, dense at the ends); the extrema of the error are found on it and
    then refined locally."""
    n = len(basis)
    a = mp.mpf(a)
    b = mp.mpf(b)
    xs = [(a + b) / 2 - (b - a) / 2 * mp.cos(mp.pi * i / grid) for i in range(grid + 1)]
    fx = [target(x) for x in xs]
    wx = [weight(x) for x in xs]
    bx = [[phi(x) for phi in basis] for x in xs]

    def err_at(i, c):
        return wx[i] * (fx[i] - mp.fsum(ck * bk for ck, bk in zip(c, bx[i])))

    def err_x(x, c):
        return weight(x) * (target(x) - mp.fsum(ck * phi(x) for ck, phi in zip(c, basis)))

    # First reference: n + 1 grid points spread evenly over the grid indexes,
    # nudged off points where the weight vanishes.
    ref = [round(i * grid / n) for i in range(n + 1)]
    ref_x = []
    for i in ref:
        j = i
        while wx[j] == 0:
            j = j + 1 if j < grid else j - 1
        ref_x.append(xs[j])

    best = None
    for _ in range(iterations):
        A = mp.matrix(n + 1, n + 1)
        rhs = mp.matrix(n + 1, 1)
        for i, x in enumerate(ref_x):
            w = weight(x)
            for k in range(n):
                A[i, k] = w * basis[k](x)
            A[i, n] = (-1) ** i
            rhs[i] = w * target(x)
        sol = mp.lu_solve(A, rhs)
        c = [sol[k] for k in range(n)]
        level = abs(sol[n])
        e = [err_at(i, c) for i in range(grid + 1)]
        # One extremum per run of equal sign.
        runs = []
        for i, v in enumerate(e):
            if v == 0:
                continue
            s = 1 if v > 0 else -1
            if runs and runs[-1][0] == s:
                if abs(v) > abs(e[runs[-1][1]]):
                    runs[-1][1] = i
            else:
                runs.append([s, i])
        # Refine each extremum between its grid neighbours (golden section).
        ext = []
        for s, i in runs:
            lo = xs[max(i - 1, 0)]
            hi = xs[min(i + 1, grid)]
            f = lambda x: -abs(err_x(x, c))
            g = (mp.sqrt(5) - 1) / 2
            x1 = hi - g * (hi - lo)
            x2 = lo + g * (hi - lo)
            f1, f2 = f(x1), f(x2)
            for _ in range(40):
                if f1 < f2:
                    lo, x1, f1 = x1, x2, f2
                    x2 = lo + g * (hi - lo)
                    f2 = f(x2)
                else:
                    hi, x2, f2 = x2, x1, f1
                    x1 = hi - g * (hi - lo)
                    f1 = f(x1)
            xm = (lo + hi) / 2
            cand = [(abs(err_x(xm, c)), xm), (abs(e[i]), xs[i])]
            ext.append(max(cand, key=lambda t: t[0]))
        if len(ext) < n + 1:
            raise RuntimeError("Remez: too few alternations")
        # The window of n + 1 consecutive alternating extrema with the largest
        # smallest error.
        start = max(range(len(ext) - n), key=lambda s: min(t[0] for t in ext[s : s + n + 1]))
        window = ext[start : start + n + 1]
        top = max(t[0] for t in ext)
        best = (c, top)
        ref_x = [t[1] for t in window]
        if top <= level * (1 + mp.mpf("1e-8")):
            break
    return best[0]


def max_error(target, basis, weight, coefs, a, b, points=20000):
    a = mp.mpf(a)
    b = mp.mpf(b)
    worst = mp.mpf(0)
    for i in range(points + 1):
        x = (a + b) / 2 - (b - a) / 2 * mp.cos(mp.pi * i / points)
        v = abs(weight(x) * (target(x) - mp.fsum(mp.mpf(ck) * phi(x) for ck, phi in zip(coefs, basis))))
        worst = max(worst, v)
    return worst


def power(k):
    return lambda x: x**k


def series(terms):
    """A function summing terms(x) -> list of mpf (for targets whose closed
    forms cancel)."""
    return lambda x: mp.fsum(terms(x))


out = []


def emit(line=""):
    out.append(line)


def emit_array(name, ctype, rows, per_line_comment=None):
    emit(f"inline constexpr {ctype} {name}[{len(rows)}] = {{")
    for i, row in enumerate(rows):
        text = "{" + ", ".join(hexf(v) for v in row) + "},"
        emit(f"    {text}  // {i}" if per_line_comment is None else f"    {text}  // {per_line_comment(i)}")
    emit("};")


def check(cond, what):
    if not cond:
        sys.exit("check failed: " + what)


LN2 = mp.log(2)

# ---- Exp ----
# x = n ln2/128 + r, n = k 128 + j, exp(x) = 2^k 2^(j/128) e^r.
N = 128
emit("// ---- Exp ----")
inv_ln2_n = to_double(N / LN2)
# |n| <= 746 * 128 / ln 2 < 2^18: ln2/128 high part with 35 bits makes n C_hi exact.
c_hi = round_bits(LN2 / N, 35)
c_lo = to_double(LN2 / N - c_hi)
check(mp.mpf(to_double(c_hi)) == c_hi, "ln2/128 high part is a double")
emit(f"inline constexpr double kExpInvLn2N = {hexf(inv_ln2_n)};  // 128 / ln 2")
emit(f"inline constexpr double kExpLn2NHi = {hexf(c_hi)};  // ln 2 / 128, 35 bits")
emit(f"inline constexpr double kExpLn2NLo = {hexf(c_lo)};")
emit("// 2^(j/128) = hi + lo")
rows = []
for j in range(N):
    v = mp.mpf(2) ** (mp.mpf(j) / N)
    hi = to_double(v)
    lo = to_double(v - mp.mpf(hi))
    rows.append((hi, lo))
emit_array("kExpTable", "ExpEntry", rows)

# e^r - 1 = r + r^2 (c2 + c3 r + c4 r^2 + c5 r^3), |r| <= ln2/256 and a
# margin for the rounding of n. The fit is of (e^r - 1 - r) / r^2; the error
# that counts, reported below, is r^2 times its error.
R = LN2 / (2 * N) * (1 + mp.mpf(2) ** -20)
exp_quotient = series(lambda r: [r**k / mp.factorial(k + 2) for k in range(0, 40)])
basis = [power(k) for k in range(4)]
coefs = [to_double(c) for c in remez(exp_quotient, basis, lambda r: 1, -R, R)]
err = max_error(exp_quotient, basis, lambda r: r * r, coefs, -R, R)
emit(f"// e^r - 1 - r on |r| <= ln2/256: max error 2^{log2_of(err):.1f} (absolute)")
for k, c in zip(range(2, 6), coefs):
    emit(f"inline constexpr double kExpC{k} = {hexf(c)};")
emit()

# ---- Log ----
# x = 2^e m, m in [0.75 - 2^-9, 1.5 - 2^-8), cut into 128 intervals by the top
# seven bits of (bits(x) - bits(kLogBase)): 64 of width 2^-8 below 1, one of
# [1 - 2^-9, 1 + 2^-8) around 1, 63 of width 2^-7 above it.
emit("// ---- Log ----")
base_bits = 0x3FE8000000000000 - (1 << 44)
emit(f"inline constexpr std::uint64_t kLogBase = 0x{base_bits:016X};  // bits of 0.75 - 2^-9")


def bits_to_mpf(b):
    sign = b >> 63
    exp = (b >> 52) & 0x7FF
    frac = b & ((1 << 52) - 1)
    check(sign == 0 and 0 < exp < 0x7FF, "positive normal")
    return mp.ldexp(mp.mpf((1 << 52) + frac), exp - 1075)


INV_BITS = 20
ln2_hi = round_to_multiple(LN2, mp.mpf(2) ** -42)
ln2_lo = to_double(LN2 - ln2_hi)
check(mp.mpf(to_double(ln2_hi)) == ln2_hi, "ln2 high part is a double")
emit(f"inline constexpr double kLn2Hi = {hexf(ln2_hi)};  // ln 2, a multiple of 2^-42")
emit(f"inline constexpr double kLn2Lo = {hexf(ln2_lo)};")
rows = []
r_min = mp.mpf(0)
r_max = mp.mpf(0)
for i in range(128):
    lo_bits = base_bits + (i << 45)
    hi_bits = base_bits + ((i + 1) << 45)  # the next interval's start: an upper bound
    m_lo = bits_to_mpf(lo_bits)
    m_hi = bits_to_mpf(hi_bits)
    if m_lo <= 1 < m_hi:
        inv_c = mp.mpf(1)
    else:
        inv_c = round_bits(2 / (m_lo + m_hi), INV_BITS)
    lo_r = m_lo * inv_c - 1
    hi_r = m_hi * inv_c - 1
    r_min = min(r_min, lo_r)
    r_max = max(r_max, hi_r)
    log_c = -mp.log(inv_c)
    lc_hi = round_to_multiple(log_c, mp.mpf(2) ** -42)
    lc_lo = to_double(log_c - lc_hi)
    check(mp.mpf(to_double(lc_hi)) == lc_hi and mp.mpf(to_double(inv_c)) == inv_c, "table entries are doubles")
    # Fast2Sum of hi + r needs |hi| >= |r| (or hi = 0); for e = 0, hi = lc_hi.
    check(lc_hi == 0 or abs(lc_hi) >= max(abs(lo_r), abs(hi_r)), f"interval {i}: |log c| >= |r|")
    check(lc_hi != 0 or inv_c == 1, f"interval {i}: log c = 0 only for c = 1")
    rows.append((to_double(inv_c), to_double(lc_hi), lc_lo))
emit(f"// 1/c ({INV_BITS} bits), -ln(1/c) = hi + lo with hi a multiple of 2^-42")
emit_array(
    "kLogTable",
    "LogEntry",
    rows,
    lambda i: f"m from {float(bits_to_mpf(base_bits + (i << 45))):.10f}",
)
emit(f"// r = m/c - 1 lies in [2^{log2_of(r_min):.3f} (negative), 2^{log2_of(r_max):.3f}]")

# ln(1 + r) = r - r^2/2 + r^3 (c3 + c4 r + c5 r^2 + c6 r^3 + c7 r^4), fitted
# for the error relative to r (the result near x = 1, where it is r).
# The fit is of (ln(1+r) - r + r^2/2) / r^3; the error that counts, relative
# to r, is r^2 times its error.
lo_r, hi_r = r_min * (1 + mp.mpf(2) ** -30), r_max * (1 + mp.mpf(2) ** -30)
log_quotient = series(lambda r: [(-1) ** k * r**k / (k + 3) for k in range(0, 40)])
basis = [power(k) for k in range(5)]
coefs = [to_double(c) for c in remez(log_quotient, basis, lambda r: 1, lo_r, hi_r)]
err = max_error(log_quotient, basis, lambda r: r * r, coefs, lo_r, hi_r)
emit(f"// ln(1+r) - r + r^2/2 over that range: max error 2^{log2_of(err):.1f} relative to r")
for k, c in zip(range(3, 8), coefs):
    emit(f"inline constexpr double kLogC{k} = {hexf(c)};")
emit()

# ---- Sin and cos ----
emit("// ---- Sin and cos ----")
pio2 = mp.pi / 2
pio2_hi = to_double(pio2)
pio2_lo = to_double(pio2 - mp.mpf(pio2_hi))
pio2_lo2 = to_double(pio2 - mp.mpf(pio2_hi) - mp.mpf(pio2_lo))
emit(f"inline constexpr double kPiO2Hi = {hexf(pio2_hi)};  // pi / 2 = hi + lo + lo2")
emit(f"inline constexpr double kPiO2Lo = {hexf(pio2_lo)};")
emit(f"inline constexpr double kPiO2Lo2 = {hexf(pio2_lo2)};")
emit(f"inline constexpr double kPiO4 = {hexf(to_double(mp.pi / 4))};")
Y = (mp.pi / 4) * (1 + mp.mpf(2) ** -20)

# sin y = y + s3 y^3 + y^5 (s5 + s7 y^2 + ...) with s3 = -5/32 + s3b, s3b a
# double (5/32 yh^3 is exact for a short yh); the rest fitted with s3 fixed,
# for the error relative to sin y.
s3b = to_double(mp.mpf(-1) / 6 + mp.mpf(5) / 32)
s3 = mp.mpf(-5) / 32 + mp.mpf(s3b)
sin_minus = series(lambda y: [(-1) ** k * y ** (2 * k + 1) / mp.factorial(2 * k + 1) for k in range(1, 30)])


def sin_target(y):
    return sin_minus(y) - s3 * y**3


sin_weight = lambda y: 1 / mp.sin(y)
SIN_TERMS = 6
basis = [power(2 * k + 5) for k in range(SIN_TERMS)]
coefs = remez(sin_target, basis, sin_weight, Y * mp.mpf(2) ** -10, Y)
coefs = [to_double(c) for c in coefs]
err = max_error(sin_target, basis, sin_weight, coefs, Y * mp.mpf(2) ** -10, Y)
emit(f"// sin y on |y| <= pi/4: max error 2^{log2_of(err):.1f} relative")
emit(f"inline constexpr double kSinC3b = {hexf(s3b)};  // -1/6 + 5/32")
for k, c in zip(range(5, 5 + 2 * SIN_TERMS, 2), coefs):
    emit(f"inline constexpr double kSinC{k} = {hexf(c)};")

# cos y = 1 - y^2/2 + c4 y^4 + y^6 (c6 + c8 y^2 + ...) with c4 = 1/32 + c4b,
# c4b a double (yh^4/32 is exact), the rest fitted for the error relative to
# cos y.
c4b = to_double(mp.mpf(1) / 24 - mp.mpf(1) / 32)
c4 = mp.mpf(1) / 32 + mp.mpf(c4b)
cos_minus = series(lambda y: [(-1) ** k * y ** (2 * k) / mp.factorial(2 * k) for k in range(2, 30)])


def cos_target(y):
    return cos_minus(y) - c4 * y**4


cos_weight = lambda y: 1 / mp.cos(y)
COS_TERMS = 5
basis = [power(2 * k + 6) for k in range(COS_TERMS)]
coefs = remez(cos_target, basis, cos_weight, Y * mp.mpf(2) ** -10, Y)
coefs = [to_double(c) for c in coefs]
err = max_error(cos_target, basis, cos_weight, coefs, 0, Y)
emit(f"// cos y on |y| <= pi/4: max error 2^{log2_of(err):.1f} relative")
emit(f"inline constexpr double kCosC4b = {hexf(c4b)};  // 1/24 - 1/32")
for k, c in zip(range(6, 6 + 2 * COS_TERMS, 2), coefs):
    emit(f"inline constexpr double kCosC{k} = {hexf(c)};")

print("// Generated by scripts/derive_ramp_math.py.")
print("\n".join(out))
