// A VST 2 instance (vst_host.h) as the commands' Plugin.
#pragma once

#include <memory>
#include <string>

#include "host/plugin.h"
#include "host/vst_host.h"

namespace qvxhost {

// VST 2 has no pin role for side chains; the convention the plug-ins follow
// (ours included) is that the inputs beyond the number of outputs are the
// side-chain pins: main = min(inputs, outputs), side chain = the rest.
PinLayout PinLayoutOf(const vst2::AEffect& effect);

// Tells the host state and the plug-in both the rate and the largest block.
void PreparePlugin(PluginInstance& plugin, double rate, int blockSize);

class Vst2Plugin final : public Plugin {
 public:
  // Owns the instance (opened already) and keeps its library loaded.
  Vst2Plugin(std::shared_ptr<PluginLibrary> library, std::unique_ptr<PluginInstance> instance, std::string label);
  // Lends an instance that the caller keeps.
  explicit Vst2Plugin(PluginInstance& instance, std::string label = "");

  PluginInstance& Instance() const { return *instance_; }

  std::string Name() const override { return instance_->EffectName(); }
  std::string Label() const override { return label_; }
  PinLayout Pins() const override { return PinLayoutOf(*instance_->Effect()); }
  int Latency() const override { return instance_->Effect()->initialDelay; }

  int NumParameters() const override { return instance_->Effect()->numParams; }
  std::string ParameterName(int index) const override { return instance_->ParamName(index); }
  float GetParameter(int index) const override { return instance_->GetParameter(index); }
  void SetParameter(int index, float value) override { instance_->SetParameter(index, value); }
  std::string ParameterDisplay(int index) const override { return instance_->ParamDisplay(index); }
  std::string ParameterLabel(int index) const override { return instance_->ParamLabel(index); }

  int NumPrograms() const override { return instance_->Effect()->numPrograms; }
  bool ProgramName(int index, std::string& name) const override { return instance_->ProgramNameIndexed(index, name); }
  void SetProgram(int index) override { instance_->SetProgram(index); }
  bool HasProgram() const override { return NumPrograms() > 0; }
  int Program() const override { return instance_->Program(); }
  std::string CurrentProgramName() const override { return instance_->ProgramName(); }

  void Prepare(double rate, int blockSize) override { PreparePlugin(*instance_, rate, blockSize); }
  // effMainsChanged and effStartProcess, and the other way round. Resume
  // throws std::runtime_error for a plug-in without a processing entry.
  void Resume() override;
  void Suspend() override;
  // processReplacing, or the accumulating process on cleared outputs.
  void Process(float* const* inputs, float* const* outputs, int frames) override;

 private:
  std::shared_ptr<PluginLibrary> library_;
  std::unique_ptr<PluginInstance> owned_;
  PluginInstance* instance_;
  std::string label_;
  bool replacing_ = true;
};

}  // namespace qvxhost
