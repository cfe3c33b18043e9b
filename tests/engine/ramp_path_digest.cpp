// Prints one 64-bit digest of the engine's output with parameters on the
// move: every scenario of ramp_render.h (each parameter ramping alone,
// several at once, a rate change) in the three layouts at 44.1, 48 and
// 96 kHz. Every build prints the same: the Linux one is held against the
// digest recorded here (--check, run by ctest), the Windows x64 and x86
// programs against the Linux one (scripts/test-windows.sh), so the ramp path
// gives the same bits on every platform, whichever lanes the processor runs.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tests/engine/ramp_render.h"

namespace {

constexpr std::uint64_t kRecorded = 0x9ba6e5abbe031451;

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t digest = 0xcbf29ce484222325ull;  // 64-bit FNV-1a over the floats' bytes
  long values = 0;
  for (int layout = 0; layout < 3; ++layout) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
      for (int scenario = 0; scenario < kRampScenarios; ++scenario) {
        for (float v : RenderRamps(layout, rate, scenario)) {
          unsigned char bytes[sizeof v];
          std::memcpy(bytes, &v, sizeof v);
          for (unsigned char b : bytes) digest = (digest ^ b) * 0x100000001b3ull;
          ++values;
        }
      }
    }
  }
  std::printf("ramp path digest %016llx (%ld values)\n", static_cast<unsigned long long>(digest), values);
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
    if (digest != kRecorded) {
      std::printf("differs from the recorded digest %016llx\n", static_cast<unsigned long long>(kRecorded));
      return 1;
    }
    std::printf("as recorded\n");
  }
  return 0;
}
