#include "core/processor.h"

#include <chrono>

namespace qvx {
namespace {

std::uint32_t ClockSeed() noexcept {
  return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

template <ChannelLayout L>
Processor<L>::Processor(EditListener* listener) noexcept : listener_(listener) {
  Engine<L>::SeedNoise(ClockSeed());
  engine_.Suspend();
  SelectProgram(0);
  MaskFloatingPointExceptions();
  // 44100 Hz with every parameter flagged and a reset-all pending: the first
  // block applies all values at once.
  engine_.SetSampleRate(44100.0f);
}

template <ChannelLayout L>
void Processor<L>::SetParameter(int index, float value) noexcept {
  value = ClampNormalized(value);
  if (index < 0 || index >= kNumParams) return;
  exchange_.Store(index, value);
  bank_.Store(index, value);
  valuesChanged_.store(true, std::memory_order_release);
}

template <ChannelLayout L>
void Processor<L>::SelectProgram(int n) noexcept {
  // The program number changes first, so that the values written through
  // below land in the new program and the previous one keeps its edits.
  if (!bank_.Select(n)) return;
  for (int i = 0; i < kNumParams; ++i) SetParameter(i, bank_.Value(n, i));
}

template <ChannelLayout L>
void Processor<L>::ChooseProgram(int program) {
  if (!ProgramBank::Valid(program)) return;
  SelectProgram(program);
  if (listener_) listener_->ProgramChosen(program);
}

template <ChannelLayout L>
void Processor<L>::BeginEdit(int index) {
  if (listener_) listener_->EditBegun(index);
}

template <ChannelLayout L>
void Processor<L>::Edit(int index, float value) {
  SetParameter(index, value);
  if (listener_) listener_->Edited(index, value);
}

template <ChannelLayout L>
void Processor<L>::EndEdit(int index) {
  if (listener_) listener_->EditEnded(index);
}

template class Processor<ChannelLayout::Stereo>;
template class Processor<ChannelLayout::StereoSideChain>;
template class Processor<ChannelLayout::MonoSideChain>;

}  // namespace qvx
