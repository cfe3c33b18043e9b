/*
 * Adapts a VST 2 PluginInstance to the Plugin interface. Pins come from the AEffect counts,
 * Prepare passes the rate and block size to both the host state and the plug-in, and Resume picks
 * the processing entry that Process then uses. Resume must therefore run before Process.
 */
#include "host/vst2_plugin.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qvxhost {

PinLayout PinLayoutOf(const vst2::AEffect& effect) {
  PinLayout pins;
  pins.outputs = std::max(0, effect.numOutputs);
  // For 4 inputs and 2 outputs this gives main 2 and side chain 2; for 1 input and 2 outputs, main
  // 1 and side chain 0. Negative counts are read as 0.
  pins.main = std::clamp(effect.numInputs, 0, pins.outputs);
  pins.sideChain = std::max(0, effect.numInputs) - pins.main;
  return pins;
}

void PreparePlugin(PluginInstance& plugin, double rate, int blockSize) {
  plugin.Host().sampleRate = static_cast<float>(rate);
  plugin.Host().blockSize = blockSize;
  plugin.SetSampleRate(static_cast<float>(rate));
  plugin.SetBlockSize(blockSize);
}

Vst2Plugin::Vst2Plugin(std::shared_ptr<PluginLibrary> library, std::unique_ptr<PluginInstance> instance,
                       std::string label)
    : library_(std::move(library)), owned_(std::move(instance)), instance_(owned_.get()), label_(std::move(label)) {}

Vst2Plugin::Vst2Plugin(PluginInstance& instance, std::string label) : instance_(&instance), label_(std::move(label)) {}

void Vst2Plugin::Resume() {
  const vst2::AEffect* effect = instance_->Effect();
  // processReplacing is used only if the flag is set and the entry exists; otherwise the
  // accumulating process is used, and only when neither exists does Resume throw.
  replacing_ = (effect->flags & vst2::effFlagsCanReplacing) && effect->processReplacing;
  if (!replacing_ && !effect->process) throw std::runtime_error("the plug-in has no processing entry");
  instance_->Resume();
  instance_->Dispatch(kEffStartProcess);
}

void Vst2Plugin::Suspend() {
  instance_->Dispatch(kEffStopProcess);
  instance_->Suspend();
}

void Vst2Plugin::Process(float* const* inputs, float* const* outputs, int frames) {
  // The VST 2 entries take float**, so the const on the pointer arrays is cast away.
  auto** in = const_cast<float**>(inputs);
  auto** out = const_cast<float**>(outputs);
  if (replacing_) {
    instance_->ProcessReplacing(in, out, frames);
  } else {
    // The accumulating process adds into its outputs, so they are zeroed first.
    for (int p = 0; p < instance_->Effect()->numOutputs; ++p) std::memset(out[p], 0, frames * sizeof(float));
    instance_->Process(in, out, frames);
  }
}

}  // namespace qvxhost
