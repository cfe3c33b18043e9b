// The built-in signal played through a plug-in while its editor is open:
// the signal on the plug-in's main pins, the same programme on its
// side-chain pins, from any position, wrapping around.
#pragma once

#include <cstdint>
#include <vector>

#include "host/plugin.h"
#include "host/processor.h"
#include "host/signal.h"

namespace qvxhost {

class SignalSource {
 public:
  SignalSource(const Plugin& plugin, double rate, int block) : signal_(MakeDefaultSignal(rate)) {
    const PinLayout pins = plugin.Pins();
    channels_ = FitAllInputs(signal_, pins, "the built-in signal");
    outputs_.assign(pins.outputs, std::vector<float>(block));
  }

  // Runs `frames` frames (at most one block) from the current position.
  void Run(BlockProcessor& processor, int frames) {
    const std::int64_t length = signal_.Frames();
    if (position_ + frames > length) position_ = 0;
    std::vector<const float*> in;
    for (const auto& c : channels_) in.push_back(c.data() + position_);
    std::vector<float*> out;
    for (auto& c : outputs_) out.push_back(c.data());
    processor.Process(in.data(), out.data(), frames);
    position_ += frames;
  }

 private:
  Audio signal_;
  std::vector<std::vector<float>> channels_;
  std::vector<std::vector<float>> outputs_;
  std::int64_t position_ = 0;
};

}  // namespace qvxhost
