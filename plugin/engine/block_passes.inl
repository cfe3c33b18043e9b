// Steady-state blocks: while no parameter moves, the frame loop is split into
// passes over a chunk of frames, each pass one step of the signal path for
// every frame of the chunk. A step without memory (gain, mix, the detector's
// mix and level) runs over whole rows at once; a step with memory (a filter,
// a meter, the gain computer's envelopes) runs as a short loop that keeps its
// state in registers, and the processor overlaps its frames with the work
// around them.
// The arithmetic is that of the frame-by-frame path (DetectSample, the curve
// and ApplyGain), store point for store point; only the order in which
// independent work is done differs. States, meters and parameter values live
// in local variables for the chunk and go back to the members at its end.
// Included by engine.cpp only.

#include <cmath>
#include <type_traits>

namespace qvx {

namespace {

// Two lanes, for two frames at a time. Every operation works lane by lane
// with the rounding of its scalar form; Narrow is the store point f32.
using Float2 = float __attribute__((vector_size(8)));
using Double2 = double __attribute__((vector_size(16)));
using Bits2 = uint64_t __attribute__((vector_size(16)));

inline Double2 Widen(Float2 v) noexcept { return __builtin_convertvector(v, Double2); }
inline Float2 Narrow(Double2 v) noexcept { return __builtin_convertvector(v, Float2); }
inline Double2 Abs(Double2 v) noexcept { return (Double2)((Bits2)v & 0x7fffffffffffffffull); }

// RunBiquad on two lanes, the state held as w1 and w2 of both.
inline Double2 RunBiquad(const BiquadCoefs& c, Double2& w1, Double2& w2, Double2 x) noexcept {
  const Double2 w0 = x - c.a1 * w1 - c.a2 * w2;
  const Double2 y = c.b0 * w0 + c.b1 * w1 + c.b2 * w2;
  w2 = w1;
  w1 = w0;
  return y;
}

// FollowPeak on two lanes.
inline Float2 FollowPeak(Float2 meter, Float2 x, float k) noexcept {
  const Double2 v = Abs(Widen(x)) + 1e-20;
  const Double2 m = Widen(meter);
  const Double2 fall = m + (v - m) * double(k);
  return Narrow(v >= m ? v : fall);
}

// The curve read from the table for frame j: from the detector signal's
// instantaneous peak level D, linked across the channels, to the gain F.
template <int kChannels>
inline float CurveAtFrame(const float* table, const float (*y)[kPassFrames], int32_t j) noexcept {
  double level = std::fabs(double(y[0][j])) + 1e-20;
  for (int c = 1; c < kChannels; ++c) {
    const double other = std::fabs(double(y[c][j])) + 1e-20;
    level = other > level ? other : level;
  }
  float F, Ga;
  CurveGainFromTable(table, f32(level), F, Ga);
  return F;
}

}  // namespace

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
  const int32_t n = frames;
  float zs[kPassFrames];                         // dither noise
  float xs[kChannels][kPassFrames];              // main samples after the input stage
  float scs[kSideChain ? kChannels : 1][kPassFrames];  // side-chain samples with noise
  float ys[kChannels][kPassFrames];              // detector signal, filtered in place

  // Noise: the sequence's states first, then the values. Four steps of the
  // generator are one step of the same form (multiplier a^4, increment
  // c (a^3 + a^2 + a + 1), modulo 2^32), so four interleaved sequences give
  // the same states with a quarter of the serial chain.
  {
    constexpr uint32_t a = NoiseSequence::kMultiplier, c = NoiseSequence::kIncrement;
    constexpr uint32_t a4 = a * a * a * a, c4 = c * (a * a * a + a * a + a + 1u);
    uint32_t states[kPassFrames];
    NoiseSequence z = noise;
    const int32_t head = n < 4 ? n : 4;
    for (int32_t j = 0; j < head; ++j) states[j] = z.state = z.state * a + c;
    for (int32_t j = 4; j < n; ++j) states[j] = states[j - 4] * a4 + c4;
    if (n > 0) noise.state = states[n - 1];
    for (int32_t j = 0; j < n; ++j) zs[j] = NoiseSequence::Value(states[j]);
  }

  // Input stage: noise, input gain and balance.
  {
    const double G = p[parInputGain];
    const double B = p[parBalance];
    const double balance[2] = {1.0 - B, B};
    for (int c = 0; c < kChannels; ++c) {
      const float* in = inputs[c];
      float* x = xs[c];
      if constexpr (kChannels == 2) {
        const double side = balance[c];
        for (int32_t j = 0; j < n; ++j) x[j] = f32(f32(double(Admit(in[j])) + zs[j]) * G * side * 2.0);
      } else {
        for (int32_t j = 0; j < n; ++j) x[j] = f32(f32(double(Admit(in[j])) + zs[j]) * G);
      }
    }
    if constexpr (kSideChain) {
      for (int c = 0; c < kChannels; ++c) {
        const float* in = inputs[kChannels + c];
        for (int32_t j = 0; j < n; ++j) scs[c][j] = f32(double(Admit(in[j])) + zs[j]);
      }
    }
  }

  // Input high-pass, cross-faded by its switch; frozen while fully off.
  const double f = p[parInputFilter];
  if (f > 0) {
    const BiquadCoefs hp = FInputHP;
    if constexpr (kChannels == 2) {  // left and right in the two lanes
      Double2 w1 = {FInputHPState[0].w1, FInputHPState[1].w1}, w2 = {FInputHPState[0].w2, FInputHPState[1].w2};
      for (int32_t j = 0; j < n; ++j) {
        const Double2 in = Widen(Float2{xs[0][j], xs[1][j]});
        const Float2 x = Narrow(RunBiquad(hp, w1, w2, in) * f + (1.0 - f) * in);
        xs[0][j] = x[0];
        xs[1][j] = x[1];
      }
      for (int c = 0; c < 2; ++c) FInputHPState[c] = {w1[c], w2[c]};
    } else {
      BiquadState state = FInputHPState[0];
      for (int32_t j = 0; j < n; ++j) xs[0][j] = f32(RunBiquad(hp, state, xs[0][j]) * f + (1.0 - f) * xs[0][j]);
      FInputHPState[0] = state;
    }
  }

  // Detector signal: main and side chain mixed.
  {
    const double S = p[parSideChain];
    for (int c = 0; c < kChannels; ++c) {
      const float* sc = kSideChain ? scs[kSideChain ? c : 0] : xs[c];
      const float* x = xs[c];
      float* d = ys[c];
      for (int32_t j = 0; j < n; ++j) d[j] = f32(sc[j] * S + (1.0 - S) * x[j]);
    }
  }

  // Low-cut and hi-cut of every channel. The filters are skewed like the
  // envelopes (see RunEnvelopes): pass j runs the low-cut for frame j and the
  // hi-cut for frame j - 3, so that the channels' filter chains all run side
  // by side. In stereo, left and right share the two lanes of each operation.
  float Fs[kPassFrames];
  const float* table = FGainTable;
  constexpr int32_t kLag = 3;
  // Passes 0 to n + kLag - 1; those at the ends, where a stage has no frame,
  // with the edge checks.
  const auto runSkewed = [&](const auto& pass) {
    const int32_t passes = n + kLag;
    const int32_t inner = n > kLag ? n : kLag;
    int32_t j = 0;
    for (; j < kLag && j < passes; ++j) pass(j, std::true_type{});
    for (; j < inner; ++j) pass(j, std::false_type{});
    for (; j < passes; ++j) pass(j, std::true_type{});
  };
  // With PDE on, the envelope loop is bound by its own release chain, and the
  // curve runs here; otherwise it runs there, beside the envelope chains.
  const bool curveHere = Switches().pde;
  if constexpr (kChannels == 2) {
    const BiquadCoefs lowCut = FLowCut, hiCut = FHiCut;
    Double2 low1 = {FLowCutState[0].w1, FLowCutState[1].w1}, low2 = {FLowCutState[0].w2, FLowCutState[1].w2};
    Double2 hi1 = {FHiCutState[0].w1, FHiCutState[1].w1}, hi2 = {FHiCutState[0].w2, FHiCutState[1].w2};
    Float2 lows[kPassFrames];
    const auto pass = [&](int32_t j, auto kEdge) {
      const auto has = [&](int32_t frame) { return !kEdge || (frame >= 0 && frame < n); };
      if (has(j)) lows[j] = Narrow(RunBiquad(lowCut, low1, low2, Widen(Float2{ys[0][j], ys[1][j]})));
      if (const int32_t i = j - kLag; has(i)) {
        const Float2 y = Narrow(RunBiquad(hiCut, hi1, hi2, Widen(lows[i])));
        ys[0][i] = y[0];
        ys[1][i] = y[1];
        if (curveHere) Fs[i] = CurveAtFrame<2>(table, ys, i);
      }
    };
    runSkewed(pass);
    for (int c = 0; c < 2; ++c) {
      FLowCutState[c] = {low1[c], low2[c]};
      FHiCutState[c] = {hi1[c], hi2[c]};
    }
  } else {
    const BiquadCoefs lowCut = FLowCut, hiCut = FHiCut;
    BiquadState lowState[kChannels], hiState[kChannels];
    for (int c = 0; c < kChannels; ++c) {
      lowState[c] = FLowCutState[c];
      hiState[c] = FHiCutState[c];
    }
    float lows[kChannels][kPassFrames];
    const auto pass = [&](int32_t j, auto kEdge) {
      const auto has = [&](int32_t frame) { return !kEdge || (frame >= 0 && frame < n); };
      for (int c = 0; c < kChannels; ++c) {
        if (has(j)) lows[c][j] = f32(RunBiquad(lowCut, lowState[c], ys[c][j]));
        if (const int32_t i = j - kLag; has(i)) ys[c][i] = f32(RunBiquad(hiCut, hiState[c], lows[c][i]));
      }
      if (const int32_t i = j - kLag; curveHere && has(i)) Fs[i] = CurveAtFrame<kChannels>(table, ys, i);
    };
    runSkewed(pass);
    for (int c = 0; c < kChannels; ++c) {
      FLowCutState[c] = lowState[c];
      FHiCutState[c] = hiState[c];
    }
  }

  // The envelopes and the output stage, with the switches fixed for the loop.
  const EnvelopeSwitches on = Switches();
  if (on.smooth) {
    if (on.opto)
      on.pde ? RunEnvelopes<true, true, true>(Fs, xs, ys, outputs, n)
             : RunEnvelopes<true, true, false>(Fs, xs, ys, outputs, n);
    else
      on.pde ? RunEnvelopes<true, false, true>(Fs, xs, ys, outputs, n)
             : RunEnvelopes<true, false, false>(Fs, xs, ys, outputs, n);
  } else {
    if (on.opto)
      on.pde ? RunEnvelopes<false, true, true>(Fs, xs, ys, outputs, n)
             : RunEnvelopes<false, true, false>(Fs, xs, ys, outputs, n);
    else
      on.pde ? RunEnvelopes<false, false, true>(Fs, xs, ys, outputs, n)
             : RunEnvelopes<false, false, false>(Fs, xs, ys, outputs, n);
  }
}

// The envelope chain over a row of curve gains F (with PDE off, read here
// from the table for the detector signal y) and the gain meter, then auto
// gain, mix, output gain and phase, listen, and the input and output meters.
// Each stage of the chain carries its state from frame to frame, and within a
// frame every stage waits for the one before. So the loop is skewed: pass j
// runs the recovery for frame j, the attack for frame j - 3 and the low-pass
// stages for frames j - 6, j - 9 and j - 12, and the stages of one pass,
// independent of each other, run side by side. A lag of three frames between
// stages (rather than one) gives each stage's result time to arrive before
// the next stage reads it, and measured faster.
template <ChannelLayout L>
template <bool kSmooth, bool kOpto, bool kPde>
void Engine<L>::RunEnvelopes(const float* F, const float (*x)[kPassFrames], const float (*y)[kPassFrames],
                             float* const* outputs, int32_t frames) noexcept {
  constexpr int32_t kLag = 3;            // frames between neighbouring stages
  constexpr int32_t kSpan = 4 * kLag;    // lag of the last stage
  const EnvelopeCoefs k = EnvelopeCoefficients();
  const EnvelopeSwitches on{kSmooth, kOpto, kPde};
  EnvelopeState env = Envelopes();
  const float Ga = f32(1.0 / FGainTable[1000]);
  const double autoGain = (Ga - 1.0) * FCurrent[parAutoGain] + 1.0;
  const float coefMeter = FCoefMeter;
  float gainMeter = FGainMeter.load(std::memory_order_relaxed);
  // Each stage's result, by frame.
  float H[kPassFrames], A[kPassFrames], P1[kPassFrames], P2[kPassFrames], M[kPassFrames];

  // One pass; with kEdge, the stages that have no frame in this pass (at the
  // start and the end of the chunk) are left out.
  const auto pass = [&](int32_t j, auto kEdge) {
    const auto has = [&](int32_t frame) { return !kEdge || (frame >= 0 && frame < frames); };
    if (has(j)) H[j] = StepRecovery(env, k, on, kPde ? F[j] : CurveAtFrame<kChannels>(FGainTable, y, j));
    if (const int32_t i = j - kLag; has(i)) A[i] = StepAttack(env, k, H[i]);
    if (const int32_t i = j - 2 * kLag; has(i)) P1[i] = StepLowPass(env.lp1, A[i], k.gainLP);
    if (const int32_t i = j - 3 * kLag; has(i)) P2[i] = StepLowPass(env.lp2, P1[i], k.gainLP);
    if (const int32_t i = j - kSpan; has(i)) {
      const float Gc = StepLowPass(env.lp3, P2[i], k.gainLP);
      gainMeter = FollowGain(gainMeter, Gc, coefMeter);
      M[i] = f32(Gc * autoGain);
    }
  };
  const int32_t passes = frames + kSpan;
  const int32_t inner = frames > kSpan ? frames : kSpan;  // passes below have every stage
  int32_t j = 0;
  for (; j < kSpan && j < passes; ++j) pass(j, std::true_type{});
  for (; j < inner; ++j) pass(j, std::false_type{});
  for (; j < passes; ++j) pass(j, std::true_type{});
  SetEnvelopes(env);
  FGainMeter.store(gainMeter, std::memory_order_relaxed);

  // The output stage and the output meters, frame by frame: the meters'
  // followers are a chain from frame to frame, and the output stage of the
  // frames ahead runs beside it. In stereo, left and right share the two
  // lanes of each operation.
  const double W = FCurrent[parMix];
  const double O = FCurrent[parOutputGain];
  const double Ph = FCurrent[parPhaseInv];
  const double Ls = FCurrent[parSCListen];
  if constexpr (kChannels == 2) {
    float* const left = outputs[0];
    float* const right = outputs[1];
    Float2 level = {FOutLevel[0].load(std::memory_order_relaxed), FOutLevel[1].load(std::memory_order_relaxed)};
    Float2 inLevel = {FInLevel[0].load(std::memory_order_relaxed), FInLevel[1].load(std::memory_order_relaxed)};
    for (int32_t i = 0; i < frames; ++i) {
      inLevel = FollowPeak(inLevel, Float2{x[0][i], x[1][i]}, coefMeter);
      const Double2 xd = Widen(Float2{x[0][i], x[1][i]});
      const Float2 mixed = Narrow((1.0 - W) * xd + xd * double(M[i]) * W);
      const Float2 scaled = Narrow(Widen(mixed) * O * Ph);
      const Float2 out = Narrow(Widen(Float2{y[0][i], y[1][i]}) * Ls + (1.0 - Ls) * Widen(scaled));
      left[i] = out[0];
      right[i] = out[1];
      level = FollowPeak(level, out, coefMeter);
    }
    for (int c = 0; c < 2; ++c) {
      FInLevel[c].store(inLevel[c], std::memory_order_relaxed);
      FOutLevel[c].store(level[c], std::memory_order_relaxed);
    }
  } else {
    float* const mono = outputs[0];
    float level = FOutLevel[0].load(std::memory_order_relaxed);
    float inLevel = FInLevel[0].load(std::memory_order_relaxed);
    for (int32_t i = 0; i < frames; ++i) {
      inLevel = FollowPeak(inLevel, x[0][i], coefMeter);
      const float mixed = f32((1.0 - W) * x[0][i] + double(x[0][i]) * M[i] * W);
      const float scaled = f32(mixed * O * Ph);
      const float out = f32(y[0][i] * Ls + (1.0 - Ls) * scaled);
      mono[i] = out;
      level = FollowPeak(level, out, coefMeter);
    }
    FInLevel[0].store(inLevel, std::memory_order_relaxed);
    FOutLevel[0].store(level, std::memory_order_relaxed);
  }
}

}  // namespace qvx
