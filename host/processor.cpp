/*
 * Lays audio onto a plug-in's pins and runs it through the plug-in. Render wraps whole signals in
 * per-pin pointers and hands them over in slices to a BlockProcessor. The BlockProcessor copies
 * each slice into its own fixed buffers one block at a time and calls the plug-in. Constructing a
 * BlockProcessor resumes the plug-in and destroying it suspends it, so the plug-in must already be
 * prepared.
 */
#include "host/processor.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qvxhost {

// The cases are tried in order: no pins gives no channels, equal counts copy the channels, a mono
// file goes to every pin, and several channels into one pin are averaged frame by frame.
std::vector<std::vector<float>> FitChannels(const Audio& audio, int pins, const std::string& what) {
  const int have = audio.Channels();
  if (pins == 0) return {};
  if (have == pins) return audio.channels;
  if (pins > 0 && have == 1) return std::vector<std::vector<float>>(pins, audio.channels[0]);
  if (pins == 1 && have > 1) {
    std::vector<float> sum(static_cast<std::size_t>(audio.Frames()));
    for (std::size_t j = 0; j < sum.size(); ++j) {
      double s = 0;
      for (const auto& channel : audio.channels) s += channel[j];
      // The average is taken in double: left 0.5 and right 0.1 give 0.3 on the one pin.
      sum[j] = static_cast<float>(s / have);
    }
    return {std::move(sum)};
  }
  throw std::runtime_error(what + " has " + std::to_string(have) + " channels; the plug-in takes " +
                           std::to_string(pins) + " (give it 1 or " + std::to_string(pins) + ")");
}

std::vector<std::vector<float>> FitAllInputs(const Audio& audio, const PinLayout& pins, const std::string& what) {
  auto channels = FitChannels(audio, pins.main, what);
  // The side-chain channels follow the main ones, the same layout Render uses when it fills its
  // pointer slots.
  for (auto& channel : FitChannels(audio, pins.sideChain, what)) channels.push_back(std::move(channel));
  return channels;
}

BlockProcessor::BlockProcessor(Plugin& plugin, int blockSize)
    : plugin_(plugin), pins_(plugin.Pins()), blockSize_(blockSize) {
  // This is checked before Resume, so a bad size throws without the plug-in ever being resumed.
  if (blockSize < 1) throw std::invalid_argument("block size below 1");
  const int inputs = pins_.Inputs();
  const int outputs = pins_.outputs;
  // One spare pin each way: a plug-in that reads a pointer too far finds
  // silence instead of a stray address.
  in_.assign(inputs + 1, std::vector<float>(blockSize, 0.0f));
  out_.assign(outputs + 1, std::vector<float>(blockSize, 0.0f));
  // The pointers are taken after the buffers have their final size, and nothing resizes the
  // buffers later, so the pointers stay valid.
  for (auto& buffer : in_) inPtr_.push_back(buffer.data());
  for (auto& buffer : out_) outPtr_.push_back(buffer.data());
  plugin_.Resume();
}

BlockProcessor::~BlockProcessor() { plugin_.Suspend(); }

void BlockProcessor::Process(const float* const* inputs, float* const* outputs, std::int64_t frames) {
  const int numIn = pins_.Inputs(), numOut = pins_.outputs;
  for (std::int64_t done = 0; done < frames;) {
    // 1300 frames with a block size of 512 run as blocks of 512, 512 and 276.
    const int n = static_cast<int>(std::min<std::int64_t>(blockSize_, frames - done));
    for (int p = 0; p < numIn; ++p) {
      if (inputs && inputs[p])
        std::memcpy(in_[p].data(), inputs[p] + done, n * sizeof(float));
      else
        std::memset(in_[p].data(), 0, n * sizeof(float));
    }
    // The plug-in always gets the full buffers but is told n, so only their first n frames are
    // copied out.
    plugin_.Process(inPtr_.data(), outPtr_.data(), n);
    for (int p = 0; p < numOut; ++p)
      if (outputs && outputs[p]) std::memcpy(outputs[p] + done, out_[p].data(), n * sizeof(float));
    done += n;
  }
}

Audio Render(Plugin& plugin, const std::vector<std::vector<float>>& main,
             const std::vector<std::vector<float>>& sideChain, double rate, int blockSize,
             const std::function<void(std::int64_t, std::int64_t)>& progress) {
  const PinLayout pins = plugin.Pins();
  const std::int64_t frames = main.empty() ? 0 : static_cast<std::int64_t>(main[0].size());
  // There is at least one slot, so data() points at a real array even for a plug-in without pins.
  // Slots of pins that have no channel stay null and are fed silence.
  std::vector<const float*> inputs(std::max(1, pins.main + pins.sideChain), nullptr);
  for (int p = 0; p < pins.main && p < static_cast<int>(main.size()); ++p) inputs[p] = main[p].data();
  for (int p = 0; p < pins.sideChain && p < static_cast<int>(sideChain.size()); ++p)
    inputs[pins.main + p] = sideChain[p].data();

  Audio out;
  out.rate = rate;
  out.channels.assign(pins.outputs, std::vector<float>(static_cast<std::size_t>(frames)));
  std::vector<float*> outputs(std::max(1, pins.outputs), nullptr);
  for (int p = 0; p < pins.outputs; ++p) outputs[p] = out.channels[p].data();

  BlockProcessor processor(plugin, blockSize);
  // Whole blocks at a time, so that progress can be shown between them.
  const std::int64_t step = std::max<std::int64_t>(blockSize, (65536 / blockSize) * blockSize);
  std::vector<const float*> in(inputs.size());
  std::vector<float*> o(outputs.size());
  for (std::int64_t done = 0; done < frames;) {
    const std::int64_t n = std::min(step, frames - done);
    // Each slot is offset by the frames done; a null slot stays null, so silence and discarding
    // carry through.
    for (std::size_t p = 0; p < in.size(); ++p) in[p] = inputs[p] ? inputs[p] + done : nullptr;
    for (std::size_t p = 0; p < o.size(); ++p) o[p] = outputs[p] ? outputs[p] + done : nullptr;
    processor.Process(in.data(), o.data(), n);
    done += n;
    if (progress) progress(done, frames);
  }
  return out;
}

}  // namespace qvxhost
