// A plug-in instance as the commands see it, whatever its format: audio pins
// with their roles, parameters as normalized values with their texts,
// programs, and processing in blocks. One implementation per format:
// Vst2Plugin (vst2_plugin.h), ClapPlugin (clap_plugin.h), Vst3Plugin
// (vst3_plugin.h) and, on Linux, Lv2Plugin (lv2_plugin.h).
// Everything here is called from the command's one thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qvxhost {

// The audio pins in the order the commands fill them: the main inputs, then
// the side-chain inputs; and the outputs.
struct PinLayout {
  int main = 0;
  int sideChain = 0;
  int outputs = 0;

  int Inputs() const { return main + sideChain; }
};

// A parameter that the format carries as a plain number in its own unit
// (an LV2 control port), with what the user may type for it.
struct PlainRange {
  float min = 0, max = 1, defaultValue = 0;
  std::string unit;  // the unit's symbol ("dB", "ms", ":1"), or empty
  bool logarithmic = false;
  bool integer = false;
  bool toggled = false;
  bool enumeration = false;
  std::vector<std::pair<float, std::string>> labels;  // named values, by value
  // One of our own plug-ins' parameters: its index in the parameter table,
  // so that normalized values map as the core maps them; -1 for any other.
  int coreIndex = -1;
};

class Plugin {
 public:
  virtual ~Plugin() = default;

  // What the plug-in calls itself, and how reports name it (the library's
  // file name, or the LV2 plug-in's URI).
  virtual std::string Name() const = 0;
  virtual std::string Label() const = 0;

  virtual PinLayout Pins() const = 0;
  // Frames by which the output lags the input, as the plug-in reports it.
  virtual int Latency() const = 0;

  // Parameters by index, with values normalized to 0..1.
  virtual int NumParameters() const = 0;
  virtual std::string ParameterName(int index) const = 0;
  // A second name the user may give (an LV2 port's symbol), or empty.
  virtual std::string ParameterSymbol(int index) const { return {}; }
  virtual float GetParameter(int index) const = 0;
  virtual void SetParameter(int index, float value) = 0;
  // The value as the plug-in shows it, and its unit (may be empty).
  virtual std::string ParameterDisplay(int index) const = 0;
  virtual std::string ParameterLabel(int index) const = 0;
  // For a parameter carried as a plain number: its range, and the number
  // set directly. Null where values are normalized only (VST 2); there a
  // value is found by reading display texts (settings.h).
  virtual const PlainRange* Plain(int index) const { return nullptr; }
  virtual void SetPlainValue(int index, float value) {}
  // Sets the parameter to the value the plug-in itself reads in `text`
  // (CLAP's text_to_value); false, and nothing set, where the format has no
  // such reading or the plug-in takes no such text.
  virtual bool SetValueFromText(int index, const std::string& text) { return false; }

  virtual int NumPrograms() const = 0;
  virtual bool ProgramName(int index, std::string& name) const = 0;
  virtual void SetProgram(int index) = 0;
  // Whether a program is in force to name in a report, which, and its name.
  virtual bool HasProgram() const = 0;
  virtual int Program() const = 0;
  virtual std::string CurrentProgramName() const = 0;
  // Why there are no programs to choose, where the format says more than
  // that the plug-in has none; empty otherwise.
  virtual std::string NoProgramsReason() const { return {}; }

  // Ready to process at `rate` in blocks of at most `blockSize`; only while
  // suspended. Settings may follow before Resume.
  virtual void Prepare(double rate, int blockSize) = 0;
  virtual void Resume() = 0;
  virtual void Suspend() = 0;
  // One block, between Resume and Suspend: one pointer per input pin and per
  // output pin (PinLayout order), each `frames` long, frames at most the
  // prepared block size.
  virtual void Process(float* const* inputs, float* const* outputs, int frames) = 0;
};

}  // namespace qvxhost
