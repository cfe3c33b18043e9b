// An LV2 plug-in (lilv) as the commands' Plugin (Linux only).
//
// Every port is connected: control inputs to the values the host keeps
// (the parameters), control outputs to values it reads (meters, latency),
// audio ports to the blocks' buffers, CV ports to buffers of silence or
// scratch, atom ports to empty sequences (inputs) and to room for the
// plug-in's (outputs). The instance is made at the rate and block size that
// Prepare gives, with the features a plug-in may need for that: the URID
// map and unmap, options with the sample rate and the nominal and largest
// block, bounded block lengths and a log. A plug-in that needs any other
// feature, or has a port of another kind, is described but not run.
//
// Parameters are the control inputs, in port order. A normalized value maps
// onto a port's range as plain_range.h says; presets are the programs.
#pragma once

#include <lilv/lilv.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/lv2_world.h"
#include "host/plugin.h"

namespace qvxhost {

class Lv2Plugin final : public Plugin {
 public:
  enum class PortKind { ControlIn, ControlOut, AudioIn, AudioOut, CvIn, CvOut, AtomIn, AtomOut, Other };
  struct Port {
    PortKind kind = PortKind::Other;
    std::string symbol, name;
    bool sideChain = false;  // an audio input marked lv2:isSideChain
    bool optional = false;   // lv2:connectionOptional
    PlainRange range;        // control ports
    std::size_t atomBytes = 0;
  };
  struct Preset {
    std::string uri, label;
  };

  // Reads the plug-in's description; `label` is how reports name it.
  Lv2Plugin(std::shared_ptr<Lv2World> world, const LilvPlugin* plugin, std::string label);
  ~Lv2Plugin() override;

  // Why qvxhost cannot run the plug-in (a feature it lacks, a port it cannot
  // connect), or empty.
  const std::string& Problem() const { return problem_; }
  const LilvPlugin* Description() const { return plugin_; }
  std::string Uri() const;
  const std::vector<Port>& Ports() const { return ports_; }
  // Port indexes: the input pins (main, then side chain), the outputs, the
  // parameters; and the port that reports the latency, or -1.
  const std::vector<int>& InputPorts() const { return inputPorts_; }
  const std::vector<int>& OutputPorts() const { return outputPorts_; }
  const std::vector<int>& ParameterPorts() const { return parameterPorts_; }
  int LatencyPort() const { return latencyPort_; }
  const std::vector<Preset>& Presets() const { return presets_; }

  std::string Name() const override { return name_; }
  std::string Label() const override { return label_; }
  PinLayout Pins() const override { return pins_; }
  int Latency() const override;

  int NumParameters() const override { return static_cast<int>(parameterPorts_.size()); }
  std::string ParameterName(int index) const override { return ports_[parameterPorts_[index]].name; }
  std::string ParameterSymbol(int index) const override { return ports_[parameterPorts_[index]].symbol; }
  float GetParameter(int index) const override;
  void SetParameter(int index, float value) override;
  std::string ParameterDisplay(int index) const override;
  std::string ParameterLabel(int index) const override;
  const PlainRange* Plain(int index) const override { return &ports_[parameterPorts_[index]].range; }
  void SetPlainValue(int index, float value) override { values_[parameterPorts_[index]] = value; }
  // The number a port holds.
  float PortValue(int port) const { return values_[port]; }

  int NumPrograms() const override { return static_cast<int>(presets_.size()); }
  bool ProgramName(int index, std::string& name) const override;
  // Sets the port values the preset holds (its other state is not read).
  void SetProgram(int index) override;
  bool HasProgram() const override { return program_ >= 0; }
  int Program() const override { return program_; }
  std::string CurrentProgramName() const override;

  // Makes the instance at this rate and block size, anew if either changed;
  // throws std::runtime_error if the plug-in cannot run or will not start.
  void Prepare(double rate, int blockSize) override;
  void Resume() override;
  void Suspend() override;
  void Process(float* const* inputs, float* const* outputs, int frames) override;

 private:
  void ReadPorts();
  void ReadPresets();
  void CheckFeatures();
  void Instantiate();
  void Release();
  void ResetAtomPorts();
  static void SetPresetValue(const char* symbol, void* self, const void* value, std::uint32_t size, std::uint32_t type);
  static int LogPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
  static int LogVprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args);

  std::shared_ptr<Lv2World> world_;
  const LilvPlugin* plugin_;
  std::string label_, name_, problem_;
  std::vector<Port> ports_;
  std::vector<int> inputPorts_, outputPorts_, parameterPorts_;
  int latencyPort_ = -1;
  PinLayout pins_;
  std::vector<Preset> presets_;
  int program_ = -1;

  // What the ports are connected to, by port index.
  std::vector<float> values_;                      // control ports
  std::vector<std::vector<float>> buffers_;        // CV ports, and audio ports until a block connects them
  std::vector<std::vector<std::uint64_t>> atoms_;  // atom ports, 8-byte aligned
  std::vector<const void*> connected_;             // audio ports: the buffer connected now

  // The instance and what it was made with.
  LilvInstance* instance_ = nullptr;
  bool active_ = false;
  double rate_ = 0;
  int blockSize_ = 0;
  float rateOption_ = 0;
  std::int32_t blockOption_ = 0, minBlockOption_ = 1;
  std::vector<LV2_Options_Option> options_;
  LV2_Log_Log log_{};
  std::vector<LV2_Feature> features_;
  std::vector<const LV2_Feature*> featureList_;
  LV2_URID sequenceType_ = 0, chunkType_ = 0;
};

}  // namespace qvxhost
