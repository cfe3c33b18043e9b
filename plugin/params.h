// Parameter indexes and the lock-free hand-over of parameter values between
// setParameter (any host or editor thread) and the block driver (audio thread).
#pragma once

#include <atomic>
#include <cstdint>

namespace qvx {

inline constexpr int kNumParams = 20;
inline constexpr int kNumPrograms = 25;

enum ParamIndex : int {
  parPower,
  parInputGain,
  parBalance,
  parInputFilter,
  parThreshold,
  parRatio,
  parAttack,
  parRelease,
  parPDE,
  parSmooth,
  parOpto,
  parSideChain,
  parSCListen,
  parSCLowCut,
  parSCHiCut,
  parAutoGain,
  parOutputGain,
  parMix,
  parPhaseInv,
  parReserved,
};

// Written by setParameter: the value first (release), then its flag (release).
// Read by the block driver: the flag is exchanged to false (acquire) before
// the value is loaded, so a change arriving meanwhile is picked up next block.
struct ParamExchange {
  std::atomic<float> FParams[kNumParams] = {};
  std::atomic<bool> FChanged[kNumParams] = {};

  void Store(int index, float value) noexcept {
    FParams[index].store(value, std::memory_order_release);
    FChanged[index].store(true, std::memory_order_release);
  }
  float Load(int index) const noexcept { return FParams[index].load(std::memory_order_acquire); }
  // True if the parameter was flagged; clears the flag.
  bool TakeChange(int index) noexcept {
    if (!FChanged[index].load(std::memory_order_relaxed)) return false;
    return FChanged[index].exchange(false, std::memory_order_acquire);
  }
  void FlagAll() noexcept {
    for (auto& flag : FChanged) flag.store(true, std::memory_order_release);
  }
};

}  // namespace qvx
