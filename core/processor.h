// One plug-in instance, whatever the format: the parameters and their
// hand-over to the engine, the program bank, the engine and its meters, and
// what the editor reaches of it. A format adaptor owns one per instance and
// turns its host's calls into the calls below.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/channel_layout.h"
#include "core/editor_link.h"
#include "core/engine/engine.h"
#include "core/float_environment.h"
#include "core/parameter_exchange.h"
#include "core/programs.h"

namespace qvx {

template <ChannelLayout L>
class Processor final : public EditorLink {
 public:
  static constexpr LayoutTraits kTraits = TraitsOf(L);

  // Starts as a plug-in instance starts: the states at rest, program 0 in
  // force, 44100 Hz, and every value taken at once by the first block. The
  // process's dither noise is reseeded from the clock. listener, if given,
  // hears of every edit made in the editor. Host's control thread.
  explicit Processor(EditListener* listener = nullptr) noexcept;
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  // Parameters, from any thread. A value is clamped to 0..1 (NaN becomes 0)
  // and written through into the current program; the engine takes it at its
  // next block, the editor at its next refresh. An index outside 0..19 is
  // ignored.
  void SetParameter(int index, float value) noexcept;
  float Parameter(int index) const noexcept { return exchange_.Load(index); }  // index in 0..19

  // Programs, from the host's control thread. Selecting a program (the
  // current one too) applies its values as parameter changes; a number
  // outside 0..24 is ignored.
  void SelectProgram(int n) noexcept;
  int CurrentProgram() const noexcept { return bank_.Current(); }
  void SetProgramName(const char* text) noexcept { bank_.SetName(text); }
  // Renames any program (0..24) without selecting it: a format's saved state.
  void SetProgramName(int n, const char* text) noexcept { bank_.SetName(n, text); }

  // From the host's control thread, while no processing call runs.
  void SetSampleRate(float rate) noexcept { engine_.SetSampleRate(rate); }
  void Suspend() noexcept { engine_.Suspend(); }
  void Resume() noexcept { engine_.Resume(); }

  // Audio thread: Process writes the outputs, ProcessAdding adds into them.
  void Process(const float* const* inputs, float* const* outputs, std::int32_t frames) noexcept {
    engine_.Process(inputs, outputs, frames);
  }
  void ProcessAdding(const float* const* inputs, float* const* outputs, std::int32_t frames) noexcept {
    engine_.ProcessAdding(inputs, outputs, frames);
  }

  // EditorLink: from the user-interface thread.
  float Value(int index) const override { return Parameter(index); }
  int Program() const override { return CurrentProgram(); }
  float FactoryValue(int program, int index) const override { return kFactoryPrograms[program].values[index]; }
  const char* ProgramName(int program) const noexcept override { return bank_.Name(program); }
  void ChooseProgram(int program) override;
  MeterLevels Meters() const override { return engine_.Meters(); }
  bool TakeValuesChanged() override { return valuesChanged_.exchange(false, std::memory_order_acquire); }
  void BeginEdit(int index) override;
  void Edit(int index, float value) override;
  void EndEdit(int index) override;

 private:
  friend class EngineProbe;

  ParamExchange exchange_;
  // The engine computes its default coefficients as it is built: the
  // floating-point exceptions are masked before, so that a host that left
  // them unmasked does not get a trap while it creates the plug-in.
  struct FloatingPointMask {
    FloatingPointMask() noexcept { MaskFloatingPointExceptions(); }
  } maskBeforeEngine_;
  Engine<L> engine_{exchange_};
  ProgramBank bank_;
  std::atomic<bool> valuesChanged_{false};  // raised by SetParameter, taken by the editor
  EditListener* listener_;
};

extern template class Processor<ChannelLayout::Stereo>;
extern template class Processor<ChannelLayout::StereoSideChain>;
extern template class Processor<ChannelLayout::MonoSideChain>;

}  // namespace qvx
