// A VST 3 class of a module (vst3_module.h) as the commands' Plugin.
//
// The instance is the class's component, initialized with a host context
// that offers nothing more. Its audio processor is asked of the component,
// and so is its edit controller; a component that is not its own controller
// names the controller's class, which is made and initialized as well, and
// given the component's state. The controller gets qvxhost's component
// handler: edits the plug-in makes itself go to the processor at the next
// block; a restart for new values needs nothing, as values are always read
// from the controller, and one for new buses reads them again before the
// next activation.
//
// Audio: each bus takes the arrangement the plug-in gives it; the audio
// buses are all activated (the side chain, an auxiliary bus, is inactive
// until then). The channels of the first main input bus are the main pins,
// the other input buses' channels follow (the side chain); the outputs are
// the output buses' channels in order. Buffers are 32-bit; processing runs
// in real-time mode.
//
// Parameters are the controller's, in its order, as normalized values, but
// for a program-change list parameter ("Program"), which gives the programs
// instead: its steps are the programs, named by the texts of their values.
// A value set goes to the controller at once and to the processor as a
// change at frame 0 of the next block (values set while suspended reach it
// at the first block after Resume). A program chosen goes the same way;
// the controller's values are then those of the program. Changes the
// processor reports go back to a separate controller. The latency is read
// after each activation.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/vst3/abi.h"
#include "host/plugin.h"
#include "host/vst3_module.h"

namespace qvxhost {

class Vst3Plugin final : public Plugin {
 public:
  struct Bus {
    std::string name;
    vst3::int32 channels = 0;
    vst3::BusType type = vst3::kMain;
    vst3::uint32 flags = 0;
    vst3::SpeakerArrangement arrangement = 0;
    bool active = false;
    int firstPin = 0;  // the pin of its channel 0 (PinLayout order)
  };
  struct Parameter {
    vst3::ParamID id = 0;
    std::string title, shortTitle, units;
    vst3::int32 stepCount = 0;
    double defaultValue = 0;
    vst3::int32 flags = 0;
  };

  // Makes and initializes the class's component, its processor and
  // controller; `label` is how reports name it. Throws std::runtime_error
  // if the module will not make them or the plug-in cannot be run.
  Vst3Plugin(std::shared_ptr<Vst3Module> module, const Vst3Class& cls, std::string label);
  ~Vst3Plugin() override;  // stopped, terminated, released; the module let go
  Vst3Plugin(const Vst3Plugin&) = delete;
  Vst3Plugin& operator=(const Vst3Plugin&) = delete;

  const Vst3Module& Module() const { return *module_; }
  const Vst3Class& Class() const { return class_; }
  bool SeparateController() const { return separateController_; }
  const std::vector<Bus>& InputBuses() const { return inputs_; }
  const std::vector<Bus>& OutputBuses() const { return outputs_; }
  const Parameter& ParameterDescription(int index) const { return Shown(index); }
  // The program-change parameter, or null.
  const Parameter* ProgramParameter() const { return programParam_ < 0 ? nullptr : &params_[programParam_]; }

  std::string Name() const override { return class_.name; }
  std::string Label() const override { return label_; }
  PinLayout Pins() const override { return pins_; }
  int Latency() const override { return latency_; }

  int NumParameters() const override { return static_cast<int>(shown_.size()); }
  std::string ParameterName(int index) const override { return Shown(index).title; }
  float GetParameter(int index) const override;
  void SetParameter(int index, float value) override;
  std::string ParameterDisplay(int index) const override;
  std::string ParameterLabel(int index) const override { return Shown(index).units; }
  bool SetValueFromText(int index, const std::string& text) override;

  int NumPrograms() const override;
  bool ProgramName(int index, std::string& name) const override;
  void SetProgram(int index) override;
  bool HasProgram() const override { return programParam_ >= 0; }
  int Program() const override;
  std::string CurrentProgramName() const override;

  // Prepare only notes the rate and the largest block; Resume sets up
  // processing, activates and starts it; Suspend stops and deactivates.
  // Resume throws std::runtime_error if the plug-in will not start.
  void Prepare(double rate, int blockSize) override;
  void Resume() override;
  void Suspend() override;
  // One process call; throws std::runtime_error if the plug-in fails it.
  void Process(float* const* inputs, float* const* outputs, int frames) override;

  // One parameter's points of one block: at most `capacity`, kept without
  // allocating.
  class Queue final : public vst3::IParamValueQueue {
   public:
    Queue(vst3::ParamID id, std::size_t capacity) : id_(id), points_(capacity) {}
    vst3::tresult QVX_VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 QVX_VST3_API addRef() override { return 1; }
    vst3::uint32 QVX_VST3_API release() override { return 1; }
    vst3::ParamID QVX_VST3_API getParameterId() override { return id_; }
    vst3::int32 QVX_VST3_API getPointCount() override { return count_; }
    vst3::tresult QVX_VST3_API getPoint(vst3::int32 index, vst3::int32& offset, vst3::ParamValue& value) override;
    vst3::tresult QVX_VST3_API addPoint(vst3::int32 offset, vst3::ParamValue value, vst3::int32& index) override;

    vst3::ParamID Id() const { return id_; }
    void Clear() { count_ = 0; }
    // The last point's value; the queue has one.
    vst3::ParamValue Last() const { return points_[count_ - 1].value; }

   private:
    struct Point {
      vst3::int32 offset;
      vst3::ParamValue value;
    };
    vst3::ParamID id_;
    std::vector<Point> points_;
    vst3::int32 count_ = 0;
  };

  // One block's changes: a queue for each parameter, made beforehand.
  class Changes final : public vst3::IParameterChanges {
   public:
    Changes(const std::vector<Parameter>& params, std::size_t points);
    vst3::tresult QVX_VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 QVX_VST3_API addRef() override { return 1; }
    vst3::uint32 QVX_VST3_API release() override { return 1; }
    vst3::int32 QVX_VST3_API getParameterCount() override { return static_cast<vst3::int32>(used_.size()); }
    vst3::IParamValueQueue* QVX_VST3_API getParameterData(vst3::int32 index) override;
    vst3::IParamValueQueue* QVX_VST3_API addParameterData(const vst3::ParamID& id, vst3::int32& index) override;

    // The parameter's value at frame 0, in place of any set before.
    void Set(vst3::ParamID id, vst3::ParamValue value);
    // Whether the block has a queue of the parameter.
    bool Has(vst3::ParamID id) const;
    void Clear();
    bool Empty() const { return used_.empty(); }
    Queue& Used(std::size_t index) { return *used_[index]; }

   private:
    std::vector<Queue> queues_;
    std::map<vst3::ParamID, std::size_t> slot_;
    std::vector<Queue*> used_;
  };

 private:
  // The host's side for the controller: edits and restarts.
  class Handler final : public vst3::IComponentHandler {
   public:
    explicit Handler(Vst3Plugin& plugin) : plugin_(plugin) {}
    vst3::tresult QVX_VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 QVX_VST3_API addRef() override { return 1; }
    vst3::uint32 QVX_VST3_API release() override { return 1; }
    vst3::tresult QVX_VST3_API beginEdit(vst3::ParamID) override { return vst3::kResultOk; }
    vst3::tresult QVX_VST3_API performEdit(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult QVX_VST3_API endEdit(vst3::ParamID) override { return vst3::kResultOk; }
    vst3::tresult QVX_VST3_API restartComponent(vst3::int32 flags) override;

   private:
    Vst3Plugin& plugin_;
  };

  const Parameter& Shown(int index) const { return params_[shown_[index]]; }
  void Release();
  void ConnectController();
  void ReadBuses();
  void ReadParameters();
  std::string TextOf(const Parameter& p, double value) const;

  std::shared_ptr<Vst3Module> module_;
  Vst3Class class_;
  std::string label_;
  Handler handler_{*this};
  vst3::IComponent* component_ = nullptr;
  vst3::IAudioProcessor* processor_ = nullptr;
  vst3::IEditController* controller_ = nullptr;
  bool separateController_ = false;

  std::vector<Bus> inputs_, outputs_;
  PinLayout pins_;
  bool busesChanged_ = false;
  std::vector<Parameter> params_;
  std::vector<int> shown_;  // the parameters offered, by their index in params_
  int programParam_ = -1;
  std::unique_ptr<Changes> in_, out_;

  double rate_ = 0;
  int blockSize_ = 0;
  bool active_ = false, processing_ = false;
  int latency_ = 0;

  // One block's call: the buffers of each bus, their channels (the pins'
  // pointers).
  std::vector<vst3::AudioBusBuffers> inBuffers_, outBuffers_;
  std::vector<float*> inChannels_, outChannels_;
  vst3::ProcessData data_{};
};

}  // namespace qvxhost
