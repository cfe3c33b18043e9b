// The start-up of a plug-in instance as a host drives it, for every rig and
// bench: the processor is built (states at rest, program 0 in force), the
// given values are set, then the host's sample rate and resume. The
// process's dither noise then starts from the given seed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/parameters.h"
#include "core/processor.h"
#include "core/programs.h"

namespace qvx::test {

using Program = std::array<float, kNumParams>;

inline Program FactoryProgramValues(int index) {
  Program p{};
  for (int i = 0; i < kNumParams; ++i) p[i] = kFactoryPrograms[index].values[i];
  return p;
}

template <ChannelLayout L>
std::unique_ptr<Processor<L>> StartProcessor(const Program& values, float rate = 44100.0f, bool resume = true,
                                             std::uint32_t noiseSeed = 7) {
  auto processor = std::make_unique<Processor<L>>();
  for (int i = 0; i < kNumParams; ++i) processor->SetParameter(i, values[i]);
  if (rate != 44100.0f) processor->SetSampleRate(rate);
  if (resume) processor->Resume();
  Engine<L>::SeedNoise(noiseSeed);
  return processor;
}

}  // namespace qvx::test
