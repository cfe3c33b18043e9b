// The ramp path's exp, log, log1p and sin/cos (core/engine/ramp_math.h)
// against the C library's, over arrays of the arguments the engine passes:
//   Exp     -1/(t fs) for t from 0.1 ms to 5 s, and -|d| of the curve's
//           softplus for |d| up to 40;
//   Log     levels and thresholds from 1e-6 to 1;
//   Log1p   exp(-|d|) for |d| up to 40;
//   SinCos  pi f / fs for f from 20 Hz to 20 kHz at 44.1 kHz.
// Each function runs as Libm (the std:: functions), Scalar and Lanes (two
// values at a time in a Double2); time_per_value is the time for one value
// (sine and cosine together for SinCos).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/engine/ramp_math.h"

namespace {

constexpr int kCount = 1024;

enum class Fn { Exp, Log, Log1p, SinCos };

std::vector<double> Arguments(Fn f) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> xs(kCount);
  for (int i = 0; i < kCount; ++i) {
    const double v = u(random);
    switch (f) {
      case Fn::Exp: xs[i] = i % 2 ? -1.0 / (1e-4 * std::pow(5e4, v) * 44100.0) : -40.0 * v; break;
      case Fn::Log: xs[i] = std::pow(1e-6, v); break;
      case Fn::Log1p: xs[i] = std::exp(-40.0 * v); break;
      case Fn::SinCos: xs[i] = std::numbers::pi * 20.0 * std::pow(1000.0, v) / 44100.0; break;
    }
  }
  return xs;
}

void Report(benchmark::State& state, int values) {
  state.counters["time_per_value"] =
      benchmark::Counter(values, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Scalar>
void RunScalar(benchmark::State& state, Fn f, Scalar scalar) {
  const std::vector<double> xs = Arguments(f);
  std::vector<double> out(2 * kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) scalar(xs[i], &out[2 * i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Report(state, kCount);
}

template <class Lanes>
void RunLanes(benchmark::State& state, Fn f, Lanes lanes) {
  const std::vector<double> xs = Arguments(f);
  std::vector<double> out(2 * kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; i += 2) lanes(qvx::Double2{xs[i], xs[i + 1]}, &out[2 * i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Report(state, kCount);
}

void ExpLibm(benchmark::State& s) {
  RunScalar(s, Fn::Exp, [](double x, double* o) { o[0] = std::exp(x); });
}
void ExpScalar(benchmark::State& s) {
  RunScalar(s, Fn::Exp, [](double x, double* o) { o[0] = qvx::Exp(x); });
}
void ExpLanes(benchmark::State& s) {
  RunLanes(s, Fn::Exp, [](qvx::Double2 x, double* o) {
    const qvx::Double2 y = qvx::Exp(x);
    o[0] = y[0], o[2] = y[1];
  });
}

void LogLibm(benchmark::State& s) {
  RunScalar(s, Fn::Log, [](double x, double* o) { o[0] = std::log(x); });
}
void LogScalar(benchmark::State& s) {
  RunScalar(s, Fn::Log, [](double x, double* o) { o[0] = qvx::Log(x); });
}
void LogLanes(benchmark::State& s) {
  RunLanes(s, Fn::Log, [](qvx::Double2 x, double* o) {
    const qvx::Double2 y = qvx::Log(x);
    o[0] = y[0], o[2] = y[1];
  });
}

void Log1pLibm(benchmark::State& s) {
  RunScalar(s, Fn::Log1p, [](double x, double* o) { o[0] = std::log1p(x); });
}
void Log1pScalar(benchmark::State& s) {
  RunScalar(s, Fn::Log1p, [](double x, double* o) { o[0] = qvx::Log1p(x); });
}
void Log1pLanes(benchmark::State& s) {
  RunLanes(s, Fn::Log1p, [](qvx::Double2 x, double* o) {
    const qvx::Double2 y = qvx::Log1p(x);
    o[0] = y[0], o[2] = y[1];
  });
}

void SinCosLibm(benchmark::State& s) {
  RunScalar(s, Fn::SinCos, [](double x, double* o) {
    o[0] = std::sin(x);
    o[1] = std::cos(x);
  });
}
void SinCosScalar(benchmark::State& s) {
  RunScalar(s, Fn::SinCos, [](double x, double* o) { qvx::SinCos(x, o[0], o[1]); });
}
void SinCosLanes(benchmark::State& s) {
  RunLanes(s, Fn::SinCos, [](qvx::Double2 x, double* o) {
    qvx::Double2 sine, cosine;
    qvx::SinCos(x, sine, cosine);
    o[0] = sine[0], o[1] = cosine[0], o[2] = sine[1], o[3] = cosine[1];
  });
}

BENCHMARK(ExpLibm);
BENCHMARK(ExpScalar);
BENCHMARK(ExpLanes);
BENCHMARK(LogLibm);
BENCHMARK(LogScalar);
BENCHMARK(LogLanes);
BENCHMARK(Log1pLibm);
BENCHMARK(Log1pScalar);
BENCHMARK(Log1pLanes);
BENCHMARK(SinCosLibm);
BENCHMARK(SinCosScalar);
BENCHMARK(SinCosLanes);

}  // namespace

BENCHMARK_MAIN();
