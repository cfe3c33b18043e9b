// Driving a plug-in over audio in blocks, as a host's audio thread does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/plugin.h"

namespace qvxhost {

// A file's channels laid onto `pins` pins: as they are if the counts match,
// one channel copied to every pin, or all channels averaged into one pin.
// Throws std::runtime_error naming `what` for any other combination.
std::vector<std::vector<float>> FitChannels(const Audio& audio, int pins, const std::string& what);

// The same audio on the main pins and on the side-chain pins (if any), in pin
// order: the side chain keyed by the signal itself.
std::vector<std::vector<float>> FitAllInputs(const Audio& audio, const PinLayout& pins, const std::string& what);

// Resumes a prepared plug-in (Plugin::Prepare) on construction and suspends
// it on destruction; in between, Process() runs audio through it in blocks
// of the prepared size.
class BlockProcessor {
 public:
  BlockProcessor(Plugin& plugin, int blockSize);
  ~BlockProcessor();
  BlockProcessor(const BlockProcessor&) = delete;
  BlockProcessor& operator=(const BlockProcessor&) = delete;

  // inputs: one pointer per input pin (null feeds silence), each `frames`
  // long; outputs: one pointer per output pin (null discards it). The last
  // block may be shorter.
  void Process(const float* const* inputs, float* const* outputs, std::int64_t frames);

 private:
  Plugin& plugin_;
  PinLayout pins_;
  int blockSize_;
  std::vector<std::vector<float>> in_, out_;
  std::vector<float*> inPtr_, outPtr_;
};

// Renders whole signals: main and side-chain channels already fitted to the
// pins (sideChain may be empty: silence). `progress` is called after each
// block with the frames done. Returns one channel per output pin.
Audio Render(Plugin& plugin, const std::vector<std::vector<float>>& main,
             const std::vector<std::vector<float>>& sideChain, double rate, int blockSize,
             const std::function<void(std::int64_t done, std::int64_t total)>& progress = {});

}  // namespace qvxhost
