// The lock-free hand-over of parameter values from whatever thread sets them
// (a host, the editor, a program change) to the block driver on the audio
// thread.
#pragma once

#include <atomic>

#include "core/parameters.h"

namespace qvx {

// Written by the setter: the value first (release), then its flag (release).
// Read by the block driver: the flag is exchanged to false (acquire) before
// the value is loaded, so a change arriving meanwhile is picked up next block.
class ParamExchange {
 public:
  // Any thread.
  void Store(int index, float value) noexcept {
    values_[index].store(value, std::memory_order_release);
    changed_[index].store(true, std::memory_order_release);
  }
  float Load(int index) const noexcept { return values_[index].load(std::memory_order_acquire); }

  // Audio thread: true if the parameter was flagged; clears the flag.
  bool TakeChange(int index) noexcept {
    if (!changed_[index].load(std::memory_order_relaxed)) return false;
    return changed_[index].exchange(false, std::memory_order_acquire);
  }
  // Flags every parameter: the next block takes all values again.
  void FlagAll() noexcept {
    for (auto& flag : changed_) flag.store(true, std::memory_order_release);
  }

 private:
  std::atomic<float> values_[kNumParams] = {};
  std::atomic<bool> changed_[kNumParams] = {};
};

}  // namespace qvx
