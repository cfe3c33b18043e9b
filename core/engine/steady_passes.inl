// Blocks in passes: the frame loop is split into passes over a chunk of
// frames, each pass one step of the signal path for every frame of the
// chunk. Steady blocks (no parameter moves) take every value as fixed for the
// chunk; blocks with ramps take the moving values from rows prepared ahead,
// one value per frame, as long as Power stays on and the envelope switches
// stand still (otherwise the block runs frame by frame). A step without memory (gain, mix, the detector's
// mix and level) runs over whole rows at once; a step with memory (a filter,
// a meter, the gain computer's envelopes) runs as a short loop that keeps its
// state in registers, and the processor overlaps its frames with the work
// around them.
// The steps are those of the frame-by-frame path (path_steps.h and
// gain_computer.h), store point for store point; only the order in which
// independent work is done differs. States, meters and parameter values live
// in local variables for the chunk and go back to the members at its end.
// Included by engine.cpp only.

#include <type_traits>

#include "core/engine/gain_computer.h"
#include "core/engine/lanes.h"
#include "core/engine/path_steps.h"
#include "core/engine/ramp_path.h"

namespace qvx {

namespace {

// A loop of stages skewed by kSpan frames: runs pass(j, edge) for the passes
// j = 0 .. frames + kSpan - 1, where a stage lagging l frames works on frame
// j - l. The first kSpan passes and those from `frames` on, where some stage
// has no frame, get edge = std::true_type and check; the passes in between,
// where every stage has one, get std::false_type and do not.
template <std::int32_t kSpan, class Pass>
inline void RunSkewed(std::int32_t frames, const Pass& pass) {
  const std::int32_t passes = frames + kSpan;
  const std::int32_t inner = frames > kSpan ? frames : kSpan;
  std::int32_t j = 0;
  for (; j < kSpan && j < passes; ++j) pass(j, std::true_type{});
  for (; j < inner; ++j) pass(j, std::false_type{});
  for (; j < passes; ++j) pass(j, std::true_type{});
}

// Calls fn.template operator()<b...>() with the switches given at run time as
// template arguments, so that each combination gets a loop of its own.
template <bool... kFixed, class Fn>
inline void WithSwitches(const Fn& fn) {
  fn.template operator()<kFixed...>();
}
template <bool... kFixed, class Fn, class... Rest>
inline void WithSwitches(const Fn& fn, bool next, Rest... rest) {
  if (next)
    WithSwitches<kFixed..., true>(fn, rest...);
  else
    WithSwitches<kFixed..., false>(fn, rest...);
}

// The curve read from the table for frame j: from the detector signal's
// level D to the gain F.
template <int kChannels>
[[gnu::always_inline]] inline float CurveAtFrame(const float* table, const float (*y)[kPassFrames], std::int32_t j) noexcept {
  float frame[kChannels];
  for (int c = 0; c < kChannels; ++c) frame[c] = y[c][j];
  float F, Ga;
  CurveGainFromTable(table, PeakLevel<kChannels>(frame), F, Ga);
  return F;
}

}  // namespace

template <ChannelLayout L>
void Engine<L>::RunSteadyFrames(const float* const* inputs, float* const* outputs, std::int32_t frames,
                                NoiseSequence& noise) noexcept {
  for (std::int32_t done = 0; done < frames; done += kPassFrames) {
    const std::int32_t n = frames - done < kPassFrames ? frames - done : kPassFrames;
    const float* in[kInputs];
    float* out[kOutputs];
    for (int p = 0; p < kInputs; ++p) in[p] = inputs[p] + done;
    for (int p = 0; p < kOutputs; ++p) out[p] = outputs[p] + done;
    SteadyValues v;
    for (int i = 0; i < kNumParams; ++i) v.p[i] = current_[i];
    v.k = coefs_;
    v.lowCut = lowCut_;
    v.hiCut = hiCut_;
    RunChunk(v, in, out, n, noise);
  }
}

template <ChannelLayout L>
template <class V>
void Engine<L>::RunChunk(const V v, const float* const* inputs, float* const* outputs, std::int32_t frames,
                         NoiseSequence& noise) noexcept {
  const std::int32_t n = frames;
  float zs[kPassFrames];                               // dither noise
  float xs[kChannels][kPassFrames];                    // main samples after the input stage
  float scs[kSideChain ? kChannels : 1][kPassFrames];  // side-chain samples with noise
  float ys[kChannels][kPassFrames];                    // detector signal, filtered in place

  // Noise: the sequence's states first, then the values. Four steps of the
  // generator are one step of the same form (multiplier a^4, increment
  // c (a^3 + a^2 + a + 1), modulo 2^32), so four interleaved sequences give
  // the same states with a quarter of the serial chain.
  {
    constexpr std::uint32_t a = NoiseSequence::kMultiplier, c = NoiseSequence::kIncrement;
    constexpr std::uint32_t a4 = a * a * a * a, c4 = c * (a * a * a + a * a + a + 1u);
    std::uint32_t states[kPassFrames];
    NoiseSequence z = noise;
    const std::int32_t head = n < 4 ? n : 4;
    for (std::int32_t j = 0; j < head; ++j) states[j] = z.state = z.state * a + c;
    for (std::int32_t j = 4; j < n; ++j) states[j] = states[j - 4] * a4 + c4;
    if (n > 0) noise.state = states[n - 1];
    for (std::int32_t j = 0; j < n; ++j) zs[j] = NoiseSequence::Value(states[j]);
  }

  // Input stage: noise, input gain and balance.
  {
    for (int c = 0; c < kChannels; ++c) {
      const float* in = inputs[c];
      float* x = xs[c];
      for (std::int32_t j = 0; j < n; ++j) {
        const double G = v.P(param::InputGain, j);
        const double B = v.P(param::Balance, j);
        const double side = c == 0 ? 1.0 - B : B;
        x[j] = InputGain<kChannels>(WithNoise(in[j], zs[j]), G, side);
      }
    }
    if constexpr (kSideChain) {
      for (int c = 0; c < kChannels; ++c) {
        const float* in = inputs[kChannels + c];
        for (std::int32_t j = 0; j < n; ++j) scs[c][j] = WithNoise(in[j], zs[j]);
      }
    }
  }

  // Input high-pass, cross-faded by its switch; frozen while fully off (a
  // moving switch is checked frame by frame).
  if (V::kMoving || v.P(param::InputFilter, 0) > 0) {
    const BiquadCoefs hp = inputHP_;
    if constexpr (kChannels == 2) {  // left and right in the two lanes
      BiquadState* s = path_.inputHP;
      Double2 w1 = {s[0].w1, s[1].w1}, w2 = {s[0].w2, s[1].w2};
      for (std::int32_t j = 0; j < n; ++j) {
        const double f = v.P(param::InputFilter, j);
        if (V::kMoving && !(f > 0)) continue;
        const Float2 x = InputFilter(hp, w1, w2, Float2{xs[0][j], xs[1][j]}, f);
        xs[0][j] = x[0];
        xs[1][j] = x[1];
      }
      for (int c = 0; c < 2; ++c) s[c] = {w1[c], w2[c]};
    } else {
      BiquadState s = path_.inputHP[0];
      for (std::int32_t j = 0; j < n; ++j) {
        const double f = v.P(param::InputFilter, j);
        if (V::kMoving && !(f > 0)) continue;
        xs[0][j] = InputFilter(hp, s.w1, s.w2, xs[0][j], f);
      }
      path_.inputHP[0] = s;
    }
  }

  // Detector signal: main and side chain mixed.
  {
    for (int c = 0; c < kChannels; ++c) {
      const float* sc = kSideChain ? scs[kSideChain ? c : 0] : xs[c];
      const float* x = xs[c];
      float* d = ys[c];
      for (std::int32_t j = 0; j < n; ++j) d[j] = DetectorInput(sc[j], x[j], v.P(param::SideChain, j));
    }
  }

  // Low-cut and hi-cut of every channel. The filters are skewed like the
  // envelopes (see RunEnvelopes): pass j runs the low-cut for frame j and the
  // hi-cut for frame j - 3, so that the channels' filter chains all run side
  // by side. In stereo, left and right share the two lanes of each operation.
  float Fs[kPassFrames], Gas[kPassFrames];
  const float* table = gainTable_;
  constexpr std::int32_t kLag = 3;
  // The switches stand still for the chunk.
  const EnvelopeSwitches on = {v.P(param::Smooth, 0) >= 0.5f, v.P(param::Opto, 0) >= 0.5f, v.P(param::PDE, 0) >= 0.5f};
  // With PDE on, the envelope loop is bound by its own release chain, and the
  // curve from the table runs here; otherwise it runs there, beside the
  // envelope chains. A curve evaluated directly runs in a pass of its own.
  const bool curveHere = on.pde && !v.Direct();
  if constexpr (kChannels == 2) {
    BiquadState* low = path_.lowCut;
    BiquadState* hi = path_.hiCut;
    Double2 low1 = {low[0].w1, low[1].w1}, low2 = {low[0].w2, low[1].w2};
    Double2 hi1 = {hi[0].w1, hi[1].w1}, hi2 = {hi[0].w2, hi[1].w2};
    Float2 lows[kPassFrames];
    RunSkewed<kLag>(n, [&](std::int32_t j, auto kEdge) {
      const auto has = [&](std::int32_t frame) { return !kEdge || (frame >= 0 && frame < n); };
      if (has(j)) lows[j] = Filter(v.LowCut(j), low1, low2, Float2{ys[0][j], ys[1][j]});
      if (const std::int32_t i = j - kLag; has(i)) {
        const Float2 y = Filter(v.HiCut(i), hi1, hi2, lows[i]);
        ys[0][i] = y[0];
        ys[1][i] = y[1];
        if (curveHere) Fs[i] = CurveAtFrame<2>(table, ys, i);
      }
    });
    for (int c = 0; c < 2; ++c) {
      low[c] = {low1[c], low2[c]};
      hi[c] = {hi1[c], hi2[c]};
    }
  } else {
    BiquadState lowState[kChannels], hiState[kChannels];
    for (int c = 0; c < kChannels; ++c) {
      lowState[c] = path_.lowCut[c];
      hiState[c] = path_.hiCut[c];
    }
    float lows[kChannels][kPassFrames];
    RunSkewed<kLag>(n, [&](std::int32_t j, auto kEdge) {
      const auto has = [&](std::int32_t frame) { return !kEdge || (frame >= 0 && frame < n); };
      for (int c = 0; c < kChannels; ++c) {
        if (has(j)) lows[c][j] = Filter(v.LowCut(j), lowState[c].w1, lowState[c].w2, ys[c][j]);
        if (const std::int32_t i = j - kLag; has(i))
          ys[c][i] = Filter(v.HiCut(i), hiState[c].w1, hiState[c].w2, lows[c][i]);
      }
      if (const std::int32_t i = j - kLag; curveHere && has(i)) Fs[i] = CurveAtFrame<kChannels>(table, ys, i);
    });
    for (int c = 0; c < kChannels; ++c) {
      path_.lowCut[c] = lowState[c];
      path_.hiCut[c] = hiState[c];
    }
  }

  // The curve evaluated directly, from the detector level of every frame.
  if constexpr (V::kMoving) {
    if (v.Direct()) {
      float D[kPassFrames];
      for (std::int32_t j = 0; j < n; ++j) {
        float frame[kChannels];
        for (int c = 0; c < kChannels; ++c) frame[c] = ys[c][j];
        D[j] = PeakLevel<kChannels>(frame);
      }
      RampCurveGains(v.curves, v.curveMask, D, Fs, Gas, n);
    }
  }

  // The envelopes and the output stage, with the switches fixed for the loop.
  WithSwitches(
      [&]<bool kSmooth, bool kOpto, bool kPde>() {
        RunEnvelopes<kSmooth, kOpto, kPde>(v, Fs, V::kMoving ? Gas : nullptr, xs, ys, outputs, n);
      },
      on.smooth, on.opto, on.pde);
}

// The envelope chain over a row of curve gains F (with PDE off and the curve
// from the table, read here for the detector signal y) and the gain meter, then auto
// gain, mix, output gain and phase, listen, and the input and output meters.
// Each stage of the chain carries its state from frame to frame, and within a
// frame every stage waits for the one before. So the loop is skewed: pass j
// runs the recovery for frame j, the attack for frame j - 3 and the low-pass
// stages for frames j - 6, j - 9 and j - 12, and the stages of one pass,
// independent of each other, run side by side. A lag of three frames between
// stages (rather than one) gives each stage's result time to arrive before
// the next stage reads it, and measured faster.
template <ChannelLayout L>
template <bool kSmooth, bool kOpto, bool kPde, class V>
void Engine<L>::RunEnvelopes(const V v, const float* F, const float* Gas, const float (*x)[kPassFrames],
                             const float (*y)[kPassFrames], float* const* outputs, std::int32_t frames) noexcept {
  constexpr std::int32_t kLag = 3;          // frames between neighbouring stages
  constexpr std::int32_t kSpan = 4 * kLag;  // lag of the last stage
  const EnvelopeSwitches on{kSmooth, kOpto, kPde};
  EnvelopeState env = path_.env;
  const bool direct = v.Direct();
  // The auto-gain factor from the table's value at full scale, or frame by
  // frame with a curve evaluated directly.
  const float Ga = f32(1.0 / gainTable_[1000]);
  const double autoGain = AutoGain(Ga, v.P(param::AutoGain, 0));  // while nothing moves
  const float coefMeter = coefMeter_;
  float gainMeter = gainMeter_.load(std::memory_order_relaxed);
  // Each stage's result, by frame.
  float H[kPassFrames], A[kPassFrames], P1[kPassFrames], P2[kPassFrames], M[kPassFrames];

  RunSkewed<kSpan>(frames, [&](std::int32_t j, auto kEdge) {
    const auto has = [&](std::int32_t frame) { return !kEdge || (frame >= 0 && frame < frames); };
    if (has(j))
      H[j] = StepRecovery(env, v.K(j), on, kPde || direct ? F[j] : CurveAtFrame<kChannels>(gainTable_, y, j));
    if (const std::int32_t i = j - kLag; has(i)) A[i] = StepAttack(env, v.K(i), H[i]);
    if (const std::int32_t i = j - 2 * kLag; has(i)) P1[i] = StepLowPass(env.lp1, A[i], v.K(i).gainLP);
    if (const std::int32_t i = j - 3 * kLag; has(i)) P2[i] = StepLowPass(env.lp2, P1[i], v.K(i).gainLP);
    if (const std::int32_t i = j - kSpan; has(i)) {
      const float Gc = StepLowPass(env.lp3, P2[i], v.K(i).gainLP);
      gainMeter = FollowGain(gainMeter, Gc, coefMeter);
      M[i] = f32(Gc * (V::kMoving ? AutoGain(direct ? Gas[i] : Ga, v.P(param::AutoGain, i)) : autoGain));
    }
  });
  path_.env = env;
  gainMeter_.store(gainMeter, std::memory_order_relaxed);

  // The output stage and the meters, frame by frame: the meters' followers
  // are a chain from frame to frame, and the output stage of the frames
  // ahead runs beside it. In stereo, left and right share the two lanes of
  // each operation.
  const auto W = [&](std::int32_t i) -> double { return v.P(param::Mix, i); };
  const auto O = [&](std::int32_t i) -> double { return v.P(param::OutputGain, i); };
  const auto Ph = [&](std::int32_t i) -> double { return v.P(param::PhaseInv, i); };
  const auto Ls = [&](std::int32_t i) -> double { return v.P(param::SCListen, i); };
  if constexpr (kChannels == 2) {
    float* const left = outputs[0];
    float* const right = outputs[1];
    Float2 level = {outLevel_[0].load(std::memory_order_relaxed), outLevel_[1].load(std::memory_order_relaxed)};
    Float2 inLevel = {inLevel_[0].load(std::memory_order_relaxed), inLevel_[1].load(std::memory_order_relaxed)};
    for (std::int32_t i = 0; i < frames; ++i) {
      const Float2 in = {x[0][i], x[1][i]};
      inLevel = FollowPeak(inLevel, in, coefMeter);
      const Float2 out = OutputStage(in, Float2{y[0][i], y[1][i]}, M[i], W(i), O(i), Ph(i), Ls(i));
      left[i] = out[0];
      right[i] = out[1];
      level = FollowPeak(level, out, coefMeter);
    }
    for (int c = 0; c < 2; ++c) {
      inLevel_[c].store(inLevel[c], std::memory_order_relaxed);
      outLevel_[c].store(level[c], std::memory_order_relaxed);
    }
  } else {
    float* const mono = outputs[0];
    float level = outLevel_[0].load(std::memory_order_relaxed);
    float inLevel = inLevel_[0].load(std::memory_order_relaxed);
    for (std::int32_t i = 0; i < frames; ++i) {
      inLevel = FollowPeak(inLevel, x[0][i], coefMeter);
      const float out = OutputStage(x[0][i], y[0][i], M[i], W(i), O(i), Ph(i), Ls(i));
      mono[i] = out;
      level = FollowPeak(level, out, coefMeter);
    }
    inLevel_[0].store(inLevel, std::memory_order_relaxed);
    outLevel_[0].store(level, std::memory_order_relaxed);
  }
}

}  // namespace qvx
