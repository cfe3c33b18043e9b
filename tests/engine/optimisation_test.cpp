// The optimised engine computes exactly what the same sources compute at
// -O1: no optimisation may move a float rounding.
#include <gtest/gtest.h>

#include <cstring>

#include "core/parameters.h"
#include "tests/engine/render.h"

namespace {

TEST(Optimisation, BitExactAgainstMinusO1) {
  for (int layout = 0; layout < 3; ++layout) {
    for (int program = 0; program < 17; ++program) {
      const auto fast = RenderOptimised(layout, program);
      const auto reference = RenderReference(layout, program);
      ASSERT_EQ(fast.size(), reference.size());
      size_t first = 0;
      while (first < fast.size() && std::memcmp(&fast[first], &reference[first], sizeof(float)) == 0) ++first;
      EXPECT_EQ(first, fast.size()) << "layout " << layout << ", program " << program << ": first difference at "
                                    << first << " (" << fast[first] << " vs " << reference[first] << ")";
    }
  }
}

}  // namespace
