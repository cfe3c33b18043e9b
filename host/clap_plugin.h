// A CLAP plug-in of a module (clap_module.h) as the commands' Plugin.
//
// The instance is made by the module's factory with a host record of
// qvxhost's own, which offers the plug-in three extensions: thread-check,
// params (a rescan of values or of everything reads them again; clear does
// nothing; a flush asked for is done when the plug-in is next inactive) and
// log (warnings and worse on standard error). request_callback is answered
// with on_main_thread at the next pause (before activate, after
// deactivate); request_restart and request_process need nothing, as every
// render, curve and bench pass activates the plug-in afresh anyway.
//
// Threads: qvxhost runs everything on the command's one thread, which plays
// both parts in turn: the audio thread from start_processing to
// stop_processing, the main thread the rest of the time. The thread check
// answers so.
//
// Audio: the main input port's channels are the main pins, the channels of
// the other input ports (the side chain) follow; the outputs are the main
// output port's channels, then the others'. Buffers are 32-bit.
//
// Parameters are those params lists, in its order. The host keeps their
// values, as the plug-in's own numbers: a normalized value v is
// min + v * (max - min) of the parameter's range, rounded for a stepped one,
// so that for a range of 0..1 it is the value itself. A change reaches the
// plug-in as a value event: at frame 0 of the next block while processing,
// through the params flush before the next activation otherwise. Texts are
// the plug-in's value_to_text of the host's value; a text given with --set
// is read by its text_to_value first. The latency is read after each
// activation. qvxhost reads no presets: a CLAP plug-in has no programs here.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formats/clap/abi.h"
#include "host/clap_module.h"
#include "host/plugin.h"

namespace qvxhost {

class ClapPlugin final : public Plugin {
 public:
  struct Port {
    clap::clap_id id = 0;
    std::string name, type;
    std::uint32_t flags = 0, channels = 0;
    bool main = false;
    int firstPin = 0;  // the pin of its channel 0 (PinLayout order)
  };
  struct Parameter {
    clap::clap_id id = 0;
    std::uint32_t flags = 0;
    void* cookie = nullptr;
    std::string name, module;
    double min = 0, max = 1, defaultValue = 0;
  };

  // Makes and initialises the instance; `label` is how reports name it.
  // Throws std::runtime_error if the module will not make it or its init
  // fails.
  ClapPlugin(std::shared_ptr<ClapModule> module, const clap::clap_plugin_descriptor* descriptor, std::string label);
  ~ClapPlugin() override;  // deactivated, destroyed; the module is let go
  ClapPlugin(const ClapPlugin&) = delete;
  ClapPlugin& operator=(const ClapPlugin&) = delete;

  const ClapModule& Module() const { return *module_; }
  const clap::clap_plugin_descriptor& Descriptor() const { return *descriptor_; }
  const std::vector<Port>& InputPorts() const { return inputs_; }
  const std::vector<Port>& OutputPorts() const { return outputs_; }
  const Parameter& ParameterInfo(int index) const { return params_[index]; }
  // The extensions of the interface that qvxhost knows of and the plug-in
  // offers, comma-separated, or "none".
  std::string Extensions() const;

  std::string Name() const override;
  std::string Label() const override { return label_; }
  PinLayout Pins() const override { return pins_; }
  int Latency() const override { return latency_; }

  int NumParameters() const override { return static_cast<int>(params_.size()); }
  std::string ParameterName(int index) const override { return params_[index].name; }
  float GetParameter(int index) const override;
  void SetParameter(int index, float value) override;
  std::string ParameterDisplay(int index) const override;
  std::string ParameterLabel(int) const override { return ""; }  // the plug-in's text has its unit
  bool SetValueFromText(int index, const std::string& text) override;
  // The number the host holds for the parameter, in the plug-in's range.
  double Value(int index) const { return values_[index]; }

  int NumPrograms() const override { return 0; }
  bool ProgramName(int, std::string&) const override { return false; }
  void SetProgram(int) override;
  bool HasProgram() const override { return false; }
  int Program() const override { return -1; }
  std::string CurrentProgramName() const override { return ""; }
  std::string NoProgramsReason() const override;

  // Prepare only notes the rate and the largest block; Resume flushes the
  // values set meanwhile, activates and starts processing; Suspend stops
  // and deactivates. Resume throws std::runtime_error if the plug-in will
  // not start.
  void Prepare(double rate, int blockSize) override;
  void Resume() override;
  void Suspend() override;
  // One process call; throws std::runtime_error if the plug-in answers
  // CLAP_PROCESS_ERROR.
  void Process(float* const* inputs, float* const* outputs, int frames) override;

 private:
  template <class T>
  const T* Extension(const char* id) const;
  void ReadPorts();
  void ReadParameters();
  void ReadValues();
  double PlainOf(int index, float normalized) const;
  void MarkChanged(int index);
  // The changed values as events at frame 0, the changes forgotten.
  void TakeChanges();
  // What the plug-in asked for that waits for the main thread: the values
  // set while inactive (flush), on_main_thread.
  void ServiceRequests();

  // The host record's calls, made by the plug-in: the extensions, the
  // requests, the thread check, the log and request_flush from any thread;
  // rescan and clear on the main thread; the event lists' calls from
  // process or flush.
  static ClapPlugin* Of(const clap::clap_host* host) { return static_cast<ClapPlugin*>(host->host_data); }
  static const void* CLAP_ABI HostExtension(const clap::clap_host* host, const char* id) noexcept;
  static void CLAP_ABI RequestRestart(const clap::clap_host* host) noexcept;
  static void CLAP_ABI RequestProcess(const clap::clap_host* host) noexcept;
  static void CLAP_ABI RequestCallback(const clap::clap_host* host) noexcept;
  static bool CLAP_ABI IsMainThread(const clap::clap_host* host) noexcept;
  static bool CLAP_ABI IsAudioThread(const clap::clap_host* host) noexcept;
  static void CLAP_ABI Rescan(const clap::clap_host* host, std::uint32_t flags) noexcept;
  static void CLAP_ABI Clear(const clap::clap_host* host, clap::clap_id id, std::uint32_t flags) noexcept;
  static void CLAP_ABI RequestFlush(const clap::clap_host* host) noexcept;
  static void CLAP_ABI Log(const clap::clap_host* host, clap::clap_log_severity severity, const char* message) noexcept;
  static std::uint32_t CLAP_ABI EventCount(const clap::clap_input_events* list) noexcept;
  static const clap::clap_event_header* CLAP_ABI EventAt(const clap::clap_input_events* list,
                                                         std::uint32_t index) noexcept;
  static bool CLAP_ABI TryPush(const clap::clap_output_events* list, const clap::clap_event_header* event) noexcept;

  std::shared_ptr<ClapModule> module_;
  const clap::clap_plugin_descriptor* descriptor_;
  std::string label_;
  clap::clap_host host_{};
  const clap::clap_plugin* plugin_ = nullptr;
  const clap::clap_plugin_params* paramsExtension_ = nullptr;
  const clap::clap_plugin_latency* latencyExtension_ = nullptr;

  std::vector<Port> inputs_, outputs_;
  PinLayout pins_;
  std::vector<Parameter> params_;
  std::map<clap::clap_id, int> indexOf_;
  std::vector<double> values_;
  std::vector<char> changed_;
  std::vector<int> changes_;  // the indexes changed, in the order first changed

  double rate_ = 0;
  int blockSize_ = 0;
  bool active_ = false, processing_ = false;
  int latency_ = 0;
  std::thread::id thread_;              // the command's thread
  std::atomic<bool> audioPart_{false};  // it plays the audio thread now
  std::atomic<bool> callbackAsked_{false}, flushAsked_{false};

  // One block's call: the buffers of each port, their channels (the pins'
  // pointers), the events.
  std::vector<clap::clap_audio_buffer> inBuffers_, outBuffers_;
  std::vector<float*> inChannels_, outChannels_;
  std::vector<clap::clap_event_param_value> events_;
  clap::clap_input_events inEvents_{};
  clap::clap_output_events outEvents_{};
  clap::clap_process process_{};
  std::int64_t steadyTime_ = 0;
};

}  // namespace qvxhost
