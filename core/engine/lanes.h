// Two lanes of floats or doubles, for two channels (or two frames) at a time.
// Every operation works lane by lane with the rounding of its scalar form, so
// a step of the signal path is written once, as a template over its value
// type, and runs on a scalar or on two lanes alike. Narrow is the store point
// f32 (engine.h) of a lane pair.
#pragma once

// Functions on four lanes pass them in registers only where AVX is enabled;
// they are always inlined into such functions (see Float4 below).
#pragma GCC diagnostic ignored "-Wpsabi"

#include <cmath>
#include <cstdint>

namespace qvx {

using Float2 = float __attribute__((vector_size(8)));
using Double2 = double __attribute__((vector_size(16)));
using Bits2 = std::uint64_t __attribute__((vector_size(16)));

// From a stored value to the double it is computed in, and back.
inline double Widen(float v) noexcept { return v; }
inline Double2 Widen(Float2 v) noexcept { return __builtin_convertvector(v, Double2); }
inline float Narrow(double v) noexcept { return static_cast<float>(v); }
inline Float2 Narrow(Double2 v) noexcept { return __builtin_convertvector(v, Float2); }

inline double Abs(double v) noexcept { return std::fabs(v); }
inline Double2 Abs(Double2 v) noexcept { return (Double2)((Bits2)v & 0x7fffffffffffffffull); }

// Four lanes, for the ramp path's curve on processors with AVX2
// (ramp_path.h): used only inside functions compiled for it, where each
// operation is one instruction. Every function that takes or returns them
// is always inlined: out of line, code without AVX would pass them in
// memory where the AVX2 code that calls it uses registers.
using Float4 = float __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
using Bits4 = std::uint64_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Double4 Widen(Float4 v) noexcept { return __builtin_convertvector(v, Double4); }
[[gnu::always_inline]] inline Float4 Narrow(Double4 v) noexcept { return __builtin_convertvector(v, Float4); }
[[gnu::always_inline]] inline Double4 Abs(Double4 v) noexcept { return (Double4)((Bits4)v & 0x7fffffffffffffffull); }

// The wider type of a stored value type: double for float, Double2 for Float2.
template <class F>
using WideOf = decltype(Widen(F{}));

}  // namespace qvx
