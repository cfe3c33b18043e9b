// Audio in memory: planar 32-bit float channels at one sample rate.
#pragma once

#include <cstdint>
#include <vector>

namespace qvxhost {

struct Audio {
  double rate = 0;
  std::vector<std::vector<float>> channels;  // all of the same length

  int Channels() const { return static_cast<int>(channels.size()); }
  std::int64_t Frames() const { return channels.empty() ? 0 : static_cast<std::int64_t>(channels[0].size()); }
  double Seconds() const { return rate > 0 ? static_cast<double>(Frames()) / rate : 0; }
};

}  // namespace qvxhost
