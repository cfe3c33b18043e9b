// The tests' own noise: a 32-bit linear congruential generator whose top 24
// bits give a value in [-1, 1). Deterministic, the same on every machine, so
// that recorded results stay valid.
#pragma once

#include <cstdint>
#include <vector>

namespace qvx::test {

class WhiteNoise {
 public:
  explicit WhiteNoise(std::uint32_t seed) : seed_(seed) {}
  // The next value in [-1, 1).
  double Next() {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 8) * (2.0 / 16777216.0) - 1.0;
  }
  // The next sample in [-amp, amp).
  float Next(double amp) { return float(amp * Next()); }

 private:
  std::uint32_t seed_;
};

// frames samples of white noise in [-amp, amp).
inline std::vector<float> Noise(std::uint32_t seed, double amp, int frames) {
  WhiteNoise noise(seed);
  std::vector<float> s(frames);
  for (auto& v : s) v = noise.Next(amp);
  return s;
}

}  // namespace qvx::test
