// Prints one 64-bit digest of the ramp maths' results (core/engine/ramp_math.h)
// over a fixed set of inputs, from the scalar forms and from the lanes. Every
// build prints the same: the Linux one is held against the digest recorded
// here (--check, run by ctest), the Windows x64 and x86 programs against the
// Linux one (scripts/test-windows.sh). The inputs are made with integer and
// IEEE double operations only, so they too are the same everywhere.
// On a processor with AVX2 it also runs Exp, Log and Log1p on four lanes,
// as the ramp path does there, and says whether they gave the bits of two.
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "core/engine/ramp_math.h"

namespace {

constexpr std::uint64_t kRecorded = 0xee249d8b29603679;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Digest {
 public:
  void Add(double v) {
    hash_ = Mix(hash_ ^ std::bit_cast<std::uint64_t>(v));
    ++count_;
  }
  void Add(qvx::Double2 v) {
    Add(v[0]);
    Add(v[1]);
  }
  std::uint64_t Value() const { return hash_; }
  long Count() const { return count_; }

  static std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t hash_ = 0x6a09e667f3bcc909ull;
  long count_ = 0;
};

// The inputs of one function: its edge points and 4096 points spread
// uniformly over [lo, hi].
struct Inputs {
  double values[4096 + 32];
  int count = 0;
};

Inputs Make(double lo, double hi, std::uint64_t seed, std::initializer_list<double> edges) {
  Inputs in;
  for (double e : edges) in.values[in.count++] = e;
  std::uint64_t state = seed;
  for (int i = 0; i < 4096; ++i) {
    state += 0x9e3779b97f4a7c15ull;
    const double u = double(Digest::Mix(state) >> 11) * 0x1p-53;
    in.values[in.count++] = lo + (hi - lo) * u;
  }
  return in;
}

// 16 hexadecimal digits.
struct Hex {
  explicit Hex(std::uint64_t v) {
    char digits[16];
    const long n = std::to_chars(digits, digits + 16, v, 16).ptr - digits;
    std::memset(text, '0', 16);
    std::memcpy(text + 16 - n, digits, n);
    text[16] = 0;
  }
  char text[17];
};

template <class Scalar, class Lanes>
void Run(Digest& digest, const Inputs& in, Scalar scalar, Lanes lanes) {
  for (int i = 0; i < in.count; ++i) scalar(digest, in.values[i]);
  for (int i = 0; i + 1 < in.count; i += 2) lanes(digest, qvx::Double2{in.values[i], in.values[i + 1]});
}

#if defined(__x86_64__) || defined(__i386__)
// The inputs four at a time through a function on four lanes, and the same
// inputs through its two-lane form, each into a digest of its own.
enum class Function { Exp, Log, Log1p };

[[gnu::target("avx2"), gnu::flatten]] void RunFour(Digest& four, const Inputs& in, Function f) {
  for (int i = 0; i + 3 < in.count; i += 4) {
    const qvx::Double4 x = {in.values[i], in.values[i + 1], in.values[i + 2], in.values[i + 3]};
    const qvx::Double4 y = f == Function::Exp ? qvx::Exp(x) : f == Function::Log ? qvx::Log(x) : qvx::Log1p(x);
    for (int k = 0; k < 4; ++k) four.Add(y[k]);
  }
}

void RunTwo(Digest& two, const Inputs& in, Function f) {
  for (int i = 0; i + 3 < in.count; i += 4) {
    for (int half : {0, 2}) {
      const qvx::Double2 x = {in.values[i + half], in.values[i + half + 1]};
      two.Add(f == Function::Exp ? qvx::Exp(x) : f == Function::Log ? qvx::Log(x) : qvx::Log1p(x));
    }
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  Digest digest;
  const auto one = [](auto f) { return [f](Digest& d, auto x) { d.Add(f(x)); }; };
  const auto exp = one([](auto x) { return qvx::Exp(x); });
  const auto log = one([](auto x) { return qvx::Log(x); });
  const auto log1p = one([](auto x) { return qvx::Log1p(x); });
  const auto sinCos = [](Digest& d, auto x) {
    decltype(x) s, c;
    qvx::SinCos(x, s, c);
    d.Add(s);
    d.Add(c);
  };
  Run(digest, Make(-750.0, 0.0, 1, {0.0, -0x1p-60, -708.0, -708.5, -745.0, -746.0, -5000.0, -kInf, kNaN}), exp, exp);
  Run(digest, Make(-746.0, 710.0, 2, {709.78, 709.79, 1.0, 0x1p-30, kInf}), exp, exp);
  Run(digest, Make(0.0, 1.0, 3, {1.0, 1e-25, 1e3, 0x1p-1074, 0x1p-1022, 1.7e308, 0.0, -1.0, kInf, kNaN}), log, log);
  Run(digest, Make(0.99, 1.01, 4, {}), log, log);
  Run(digest, Make(1.0, 1000.0, 5, {}), log, log);
  Run(digest, Make(0.0, 1.0, 6, {0.0, 0x1p-1074, 0x1p-60, 0x1p-53, 0.00390625, 1.0, -0.5, 3.0, -1.0, kNaN}), log1p,
      log1p);
  Run(digest, Make(0.0, 0.01, 7, {}), log1p, log1p);
  Run(digest, Make(0.0, 1.5, 8, {0.0, 0x1p-1074, 0x1p-30, 0.7853981633974483, 0.7853981633974484, 1.425, 1.5, kNaN}),
      sinCos, sinCos);

  std::printf("ramp math digest %s (%ld values)\n", Hex(digest.Value()).text, digest.Count());
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) {
    Digest two, four;
    const struct {
      Function f;
      Inputs in;
    } wide[] = {
        {Function::Exp, Make(-750.0, 0.0, 1, {0.0, -708.0, -708.5, -745.0, -746.0, -5000.0, -kInf, kNaN})},
        {Function::Exp, Make(-746.0, 710.0, 2, {709.78, 709.79, 1.0, kInf})},
        {Function::Log, Make(0.0, 1.0, 3, {1.0, 1e-25, 0x1p-1074, 0x1p-1022, 0.0, -1.0, kInf, kNaN})},
        {Function::Log, Make(0.99, 1.01, 4, {})},
        {Function::Log1p, Make(0.0, 1.0, 6, {0.0, 0x1p-1074, 0x1p-60, 0.00390625, 1.0, -0.5, 3.0, kNaN})},
    };
    for (const auto& w : wide) RunTwo(two, w.in, w.f), RunFour(four, w.in, w.f);
    if (two.Value() != four.Value() || two.Count() != four.Count()) {
      std::printf("four lanes differ from two\n");
      return 1;
    }
  }
#endif
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
    if (digest.Value() != kRecorded) {
      std::printf("differs from the recorded digest %s\n", Hex(kRecorded).text);
      return 1;
    }
    std::printf("as recorded\n");
  }
  return 0;
}
