// Steady-state blocks: while no parameter moves, the frame loop is split into
// three passes over a chunk of frames, so that the processor can overlap the
// long per-frame chains of neighbouring frames:
//   1. input stage and detector, for every frame of the chunk;
//   2. gain computer and gain meter (the one chain carried from frame to frame);
//   3. auto gain, mix, output gain, phase, listen and output meters.
// The arithmetic is that of the frame-by-frame path (ProcessSample and
// ComputeGain), store point for store point; only the order in which
// independent work is done differs. States, meters and parameter values live
// in local variables for the chunk and go back to the members at its end.
// Included by engine.cpp only.

#include <cmath>

namespace qvx {

// Frames per pass: the intermediate rows stay in the first-level cache.
inline constexpr int kPassFrames = 256;

template <ChannelLayout L>
void Engine<L>::RunSteadyFrames(const float* const* inputs, float* const* outputs, int32_t frames,
                                NoiseSequence& noise) noexcept {
  for (int32_t done = 0; done < frames; done += kPassFrames) {
    const int32_t n = frames - done < kPassFrames ? frames - done : kPassFrames;
    const float* in[kInputs];
    float* out[kOutputs];
    for (int p = 0; p < kInputs; ++p) in[p] = inputs[p] + done;
    for (int p = 0; p < kOutputs; ++p) out[p] = outputs[p] + done;
    RunSteadyChunk(in, out, n, noise);
  }
}

template <ChannelLayout L>
void Engine<L>::RunSteadyChunk(const float* const* inputs, float* const* outputs, int32_t frames,
                               NoiseSequence& noise) noexcept {
  const float* p = FCurrent;
  float xs[kChannels][kPassFrames];  // main samples after the input stage
  float ys[kChannels][kPassFrames];  // filtered detector signal
  float Ds[kPassFrames];             // detector level
  float Ms[kPassFrames];             // gain to apply, auto gain included

  // Pass 1: input stage and detector.
  {
    const double G = p[parInputGain];
    const double B = p[parBalance];
    const double f = p[parInputFilter];
    const double S = p[parSideChain];
    const BiquadCoefs inputHP = FInputHP, lowCut = FLowCut, hiCut = FHiCut;
    BiquadState inputHPState[kChannels], lowCutState[kChannels], hiCutState[kChannels];
    float inLevel[kChannels];
    for (int c = 0; c < kChannels; ++c) {
      inputHPState[c] = FInputHPState[c];
      lowCutState[c] = FLowCutState[c];
      hiCutState[c] = FHiCutState[c];
      inLevel[c] = FInLevel[c].load(std::memory_order_relaxed);
    }
    const float coefMeter = FCoefMeter;
    NoiseSequence z = noise;
    for (int32_t j = 0; j < frames; ++j) {
      const float zj = z.Next();
      float x[kChannels], sc[kChannels];
      for (int c = 0; c < kChannels; ++c) x[c] = f32(double(Admit(inputs[c][j])) + zj);
      if constexpr (kSideChain)
        for (int c = 0; c < kChannels; ++c) sc[c] = f32(double(Admit(inputs[kChannels + c][j])) + zj);

      if constexpr (kChannels == 2) {
        x[0] = f32(x[0] * G * (1.0 - B) * 2.0);
        x[1] = f32(x[1] * G * B * 2.0);
      } else {
        x[0] = f32(x[0] * G);
      }
      if (f > 0) {
        for (int c = 0; c < kChannels; ++c) {
          const double y = RunBiquad(inputHP, inputHPState[c], x[c]);
          x[c] = f32(y * f + (1.0 - f) * x[c]);
        }
      }
      for (int c = 0; c < kChannels; ++c) inLevel[c] = FollowPeak(inLevel[c], x[c], coefMeter);
      if constexpr (!kSideChain)
        for (int c = 0; c < kChannels; ++c) sc[c] = x[c];

      float y[kChannels];
      for (int c = 0; c < kChannels; ++c) {
        const float d = f32(sc[c] * S + (1.0 - S) * x[c]);
        const float low = f32(RunBiquad(lowCut, lowCutState[c], d));
        y[c] = f32(RunBiquad(hiCut, hiCutState[c], low));
      }
      double level = std::fabs(double(y[0])) + 1e-20;
      for (int c = 1; c < kChannels; ++c) {
        const double other = std::fabs(double(y[c])) + 1e-20;
        if (other > level) level = other;
      }
      Ds[j] = f32(level);
      for (int c = 0; c < kChannels; ++c) {
        xs[c][j] = x[c];
        ys[c][j] = y[c];
      }
    }
    noise = z;
    for (int c = 0; c < kChannels; ++c) {
      FInputHPState[c] = inputHPState[c];
      FLowCutState[c] = lowCutState[c];
      FHiCutState[c] = hiCutState[c];
      FInLevel[c].store(inLevel[c], std::memory_order_relaxed);
    }
  }

  // Pass 2: the gain computer, with the switches fixed for the loop.
  const EnvelopeSwitches on = Switches();
  if (on.smooth) {
    if (on.opto)
      on.pde ? RunGainPass<true, true, true>(Ds, Ms, frames) : RunGainPass<true, true, false>(Ds, Ms, frames);
    else
      on.pde ? RunGainPass<true, false, true>(Ds, Ms, frames) : RunGainPass<true, false, false>(Ds, Ms, frames);
  } else {
    if (on.opto)
      on.pde ? RunGainPass<false, true, true>(Ds, Ms, frames) : RunGainPass<false, true, false>(Ds, Ms, frames);
    else
      on.pde ? RunGainPass<false, false, true>(Ds, Ms, frames) : RunGainPass<false, false, false>(Ds, Ms, frames);
  }

  // Pass 3: auto gain, mix, output gain, phase, listen and output meters.
  {
    const double W = p[parMix];
    const double O = p[parOutputGain];
    const double Ph = p[parPhaseInv];
    const double Ls = p[parSCListen];
    const float coefMeter = FCoefMeter;
    for (int c = 0; c < kChannels; ++c) {
      float outLevel = FOutLevel[c].load(std::memory_order_relaxed);
      float* out = outputs[c];
      for (int32_t j = 0; j < frames; ++j) {
        float x = xs[c][j];
        x = f32((1.0 - W) * x + double(x) * Ms[j] * W);
        x = f32(x * O * Ph);
        x = f32(ys[c][j] * Ls + (1.0 - Ls) * x);
        outLevel = FollowPeak(outLevel, x, coefMeter);
        out[j] = x;
      }
      FOutLevel[c].store(outLevel, std::memory_order_relaxed);
    }
  }
}

// From the detector levels D to the gains M that the output stage applies.
template <ChannelLayout L>
template <bool kSmooth, bool kOpto, bool kPde>
void Engine<L>::RunGainPass(const float* D, float* M, int32_t frames) noexcept {
  const EnvelopeCoefs k = EnvelopeCoefficients();
  const EnvelopeSwitches on{kSmooth, kOpto, kPde};
  EnvelopeState env = Envelopes();
  const float* table = FGainTable;
  const float Ga = f32(1.0 / FGainTable[1000]);
  const double autoGain = (Ga - 1.0) * FCurrent[parAutoGain] + 1.0;
  const float coefMeter = FCoefMeter;
  float gainMeter = FGainMeter.load(std::memory_order_relaxed);
  for (int32_t j = 0; j < frames; ++j) {
    // As in ComputeGain: the table up to full scale, 1/D above it.
    const float E = D[j] < 1.0f ? D[j] : 1.0f;
    const float V = D[j] > 1.0f ? D[j] : 1.0f;
    const float b = CurveFromTable(table, E);
    const float F = f32(b / V);
    const float Gc = StepEnvelopes(env, k, on, F);
    gainMeter = FollowGain(gainMeter, Gc, coefMeter);
    M[j] = f32(Gc * autoGain);
  }
  SetEnvelopes(env);
  FGainMeter.store(gainMeter, std::memory_order_relaxed);
}

}  // namespace qvx
