// Floating-point control of the constructing thread: every exception masked,
// round to nearest. Denormals stay denormals (no flush-to-zero): results must
// not depend on the thread a host happens to process on.
#pragma once

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
#endif

namespace qvx {

inline void MaskFloatingPointExceptions() noexcept {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
  constexpr unsigned kExceptionMasks = 0x1F80;  // invalid, denormal, divide, overflow, underflow, precision
  constexpr unsigned kRoundingBits = 0x6000;    // 00 = round to nearest
  _mm_setcsr((_mm_getcsr() | kExceptionMasks) & ~kRoundingBits);
#if defined(__GNUC__)
  // The x87 unit too (long double and 32-bit code): all masked, 64-bit
  // precision, round to nearest.
  unsigned short control = 0x037F;
  __asm__ volatile("fldcw %0" : : "m"(control));
#endif
#endif
}

}  // namespace qvx
