#include "host/signal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qvxhost {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBeat = 0.5;  // 120 beats per minute

// A small deterministic noise source, uniform in [-1, 1).
class Noise {
 public:
  double Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state_ >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

double Db(double db) { return std::pow(10.0, db / 20.0); }

// Level of each instrument group over time (linear).
struct Mix {
  double drums, bass, chord;
};

Mix MixAt(double t) {
  if (t < 2) return {1.0, 1.0, 1.0};
  if (t < 4) return {Db(-24), Db(-24), Db(-24)};
  if (t < 6) return {1.0, 1.0, 0.0};
  // The swell: -36 dB to 0 dB over 1.6 s, held, then a short fade at the end.
  const double swell = Db(-36.0 + 36.0 * std::min(1.0, (t - 6.0) / 1.6));
  const double fade = std::clamp((8.0 - t) / 0.05, 0.0, 1.0);
  return {0.0, 0.0, 1.3 * swell * fade};
}

}  // namespace

Audio MakeDefaultSignal(double rate) {
  const auto frames = static_cast<std::int64_t>(std::llround(kDefaultSignalSeconds * rate));
  Audio audio;
  audio.rate = rate;
  audio.channels.assign(2, std::vector<float>(static_cast<std::size_t>(frames)));
  std::vector<double> left(frames), right(frames);

  Noise noise;
  double snareHp = 0, hatHp = 0, lastSnare = 0, lastHat = 0;
  double kickPhase = 0;
  static constexpr double kBassNotes[8] = {55.0, 55.0, 65.41, 73.42, 55.0, 82.41, 73.42, 65.41};
  static constexpr double kChord[3] = {220.0, 261.63, 329.63};

  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double inBeat = std::fmod(t, kBeat);
    const auto beat = static_cast<int>(t / kBeat);
    const double inEighth = std::fmod(t, kBeat / 2);
    // Drums and bass take their level when they are struck and ring out
    // across a change of passage; the chord follows the mix continuously.
    const Mix hit = MixAt(beat * kBeat);
    const Mix hat8 = MixAt(t - inEighth);
    const Mix mix = MixAt(t);
    // Each beat's sounds fade out over its last 20 ms, so nothing is cut.
    const double beatEnd = std::min(1.0, (kBeat - inBeat) / 0.02);

    // Kick on every beat: a falling sine with a click at its start.
    const double kickFreq = 45.0 + 75.0 * std::exp(-inBeat / 0.03);
    kickPhase += 2 * kPi * kickFreq / rate;
    const double kick = std::sin(kickPhase) * std::exp(-inBeat / 0.15) + 0.3 * std::exp(-inBeat / 0.002);

    // Snare on beats 2 and 4: high-passed noise and a short tone.
    const double n1 = noise.Next();
    snareHp = 0.85 * (snareHp + n1 - lastSnare);
    lastSnare = n1;
    const double snare = (beat % 2 == 1) ? (0.7 * snareHp * std::exp(-inBeat / 0.07) +
                                            0.5 * std::sin(2 * kPi * 190.0 * inBeat) * std::exp(-inBeat / 0.04))
                                         : 0.0;

    // Hi-hat on every eighth: strongly high-passed noise, very short.
    const double n2 = noise.Next();
    hatHp = 0.3 * (hatHp + n2 - lastHat);
    lastHat = n2;
    const double hat = 0.35 * hatHp * std::exp(-inEighth / 0.015);

    // Bass: one note a beat, a few harmonics of a soft saw.
    const double f = kBassNotes[beat % 8];
    double bass = 0;
    for (int h = 1; h <= 4; ++h) bass += std::sin(2 * kPi * f * h * t) / h;
    bass *= 0.35 * (0.4 + 0.6 * std::exp(-inBeat / 0.2)) * std::min(1.0, inBeat / 0.005);

    // Sustained chord with a slow tremolo, slightly different on each side.
    double chordL = 0, chordR = 0;
    for (int k = 0; k < 3; ++k) {
      chordL += std::sin(2 * kPi * kChord[k] * t);
      chordR += std::sin(2 * kPi * kChord[k] * 1.002 * t + 0.7 * k);
    }
    const double tremolo = 1.0 + 0.15 * std::sin(2 * kPi * 0.5 * t);
    chordL *= 0.12 * tremolo;
    chordR *= 0.12 * tremolo;

    const double drums = hit.drums * beatEnd * (0.8 * kick + snare);
    const double bassPart = hit.bass * beatEnd * bass;
    left[i] = drums + bassPart + hat8.drums * 0.7 * hat + mix.chord * chordL;
    right[i] = drums + bassPart + hat8.drums * 1.0 * hat + mix.chord * chordR;
  }

  double peak = 0;
  for (std::int64_t i = 0; i < frames; ++i) peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
  const double scale = peak > 0 ? Db(kDefaultSignalPeakDb) / peak : 0;
  for (std::int64_t i = 0; i < frames; ++i) {
    audio.channels[0][i] = static_cast<float>(left[i] * scale);
    audio.channels[1][i] = static_cast<float>(right[i] * scale);
  }
  return audio;
}

}  // namespace qvxhost
