// The per-sample compressor path, frame by frame: input stage, detector,
// gain, mix, output, listen and meters. Included by engine.cpp only.

#include "core/engine/gain_computer.h"
#include "core/engine/path_steps.h"

namespace qvx {

// What the editor shows; safe to read from any thread.
template <ChannelLayout L>
MeterLevels Engine<L>::Meters() const noexcept {
  MeterLevels m;
  m.inL = inLevel_[0].load(std::memory_order_relaxed);
  m.inR = inLevel_[kChannels - 1].load(std::memory_order_relaxed);
  m.outL = outLevel_[0].load(std::memory_order_relaxed);
  m.outR = outLevel_[kChannels - 1].load(std::memory_order_relaxed);
  m.gain = gainMeter_.load(std::memory_order_relaxed);
  return m;
}

template <ChannelLayout L>
typename Engine<L>::MeterState Engine<L>::LoadMeters() const noexcept {
  MeterState m;
  for (int c = 0; c < kChannels; ++c) {
    m.in[c] = inLevel_[c].load(std::memory_order_relaxed);
    m.out[c] = outLevel_[c].load(std::memory_order_relaxed);
  }
  m.gain = gainMeter_.load(std::memory_order_relaxed);
  return m;
}

template <ChannelLayout L>
void Engine<L>::PublishMeters(const MeterState& m) noexcept {
  for (int c = 0; c < kChannels; ++c) {
    inLevel_[c].store(m.in[c], std::memory_order_relaxed);
    outLevel_[c].store(m.out[c], std::memory_order_relaxed);
  }
  gainMeter_.store(m.gain, std::memory_order_relaxed);
}

// Power off: the samples pass untouched, the level meters fall towards the
// floor and the gain meter returns to 1. No filter or envelope state moves.
template <ChannelLayout L>
void Engine<L>::BypassInput(MeterState& m) const noexcept {
  for (float& level : m.in) level = FallTowards(level, 1e-20, coefMeter_);
}

template <ChannelLayout L>
void Engine<L>::BypassOutput(MeterState& m) const noexcept {
  for (float& level : m.out) level = FallTowards(level, 1e-20, coefMeter_);
  m.gain = FallTowards(m.gain, 1.0, coefMeter_);
}

template <ChannelLayout L>
bool Engine<L>::DetectSample(const RampedFrame& r, FrameState& s, float* x, const float* sc, float* y,
                             float& D) const noexcept {
  const float* p = r.current;
  PathState& path = s.path;
  MeterState& m = s.meters;
  // Power switches without a cross-fade: the path runs until the ramped
  // value is exactly 0.
  if (p[param::Power] == 0.0f) {
    BypassInput(m);
    return false;
  }

  // Input gain and balance (the mono layout has no balance).
  const double G = p[param::InputGain];
  const double B = p[param::Balance];
  const double share[2] = {1.0 - B, B};
  for (int c = 0; c < kChannels; ++c) x[c] = InputGain<kChannels>(x[c], G, share[c]);

  // 20 Hz input high-pass, cross-faded by its switch; frozen while fully off.
  const double f = p[param::InputFilter];
  if (f > 0)
    for (int c = 0; c < kChannels; ++c) x[c] = InputFilter(inputHP_, path.inputHP[c].w1, path.inputHP[c].w2, x[c], f);

  for (int c = 0; c < kChannels; ++c) m.in[c] = FollowPeak(m.in[c], x[c], coefMeter_);

  // Detector signal: main and side chain mixed, then low-cut and hi-cut.
  const double S = p[param::SideChain];
  float detector[kChannels];
  for (int c = 0; c < kChannels; ++c) {
    const float d = DetectorInput(sc[c], x[c], S);
    const float lowCut = Filter(r.lowCut, path.lowCut[c].w1, path.lowCut[c].w2, d);
    detector[c] = y[c] = Filter(r.hiCut, path.hiCut[c].w1, path.hiCut[c].w2, lowCut);
  }
  D = PeakLevel<kChannels>(detector);
  return true;
}

template <ChannelLayout L>
void Engine<L>::ApplyGain(const RampedFrame& r, FrameState& s, float* x, const float* y, float F,
                          float Ga) const noexcept {
  const float* p = r.current;
  MeterState& m = s.meters;
  const float Gc = StepEnvelopes(s.path.env, r.coefs, SwitchesOf(p), F);
  m.gain = FollowGain(m.gain, Gc, coefMeter_);

  const float M = f32(Gc * AutoGain(Ga, p[param::AutoGain]));
  const double W = p[param::Mix], O = p[param::OutputGain], Ph = p[param::PhaseInv], Ls = p[param::SCListen];
  for (int c = 0; c < kChannels; ++c) {
    x[c] = OutputStage(x[c], y[c], M, W, O, Ph, Ls);
    m.out[c] = FollowPeak(m.out[c], x[c], coefMeter_);
  }
}

}  // namespace qvx
