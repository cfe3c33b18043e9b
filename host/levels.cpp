/*
 * Turns rendered audio into the numbers of a report. MeasureLevels scans every sample of every
 * channel for peak and mean power. LevelEnvelope cuts a signal into overlapping windows of RMS
 * level, GainChange subtracts an input envelope from an output one, and SummarizeGain finds the
 * lowest and highest of those differences with their times. AnalyseRender runs these steps in that
 * order on an input and its output, skipping the plug-in's latency in the output so both envelopes
 * cover the same sound. FormatReport prints the result.
 */
#include "host/levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qvxhost {

// Amplitude to dB as 20·log10, raised to kSilenceDb at the bottom: 0.5 gives about -6.0 dB, and
// 1e-12 would give -240, so it reads -200.
double ToDb(double linear) { return linear > 0 ? std::max(kSilenceDb, 20.0 * std::log10(linear)) : kSilenceDb; }

namespace {

// Mean square is power, so 10·log10: a mean square of 0.25 (RMS 0.5) also gives about -6.0 dB.
double PowerDb(double meanSquare) {
  return meanSquare > 0 ? std::max(kSilenceDb, 10.0 * std::log10(meanSquare)) : kSilenceDb;
}

}  // namespace

Levels MeasureLevels(const Audio& audio) {
  Levels levels;
  double peak = 0, sum = 0;
  std::int64_t count = 0;
  for (const auto& channel : audio.channels) {
    for (float x : channel) {
      // A NaN or infinite sample is counted but kept out of peak, sum and count, so one bad sample
      // cannot turn both levels into NaN.
      if (!std::isfinite(x)) {
        ++levels.nonFinite;
        continue;
      }
      peak = std::max(peak, static_cast<double>(std::abs(x)));
      sum += static_cast<double>(x) * x;
      ++count;
    }
  }
  levels.peakDb = ToDb(peak);
  // With no finite sample the mean is never taken, so 0/0 does not occur.
  levels.rmsDb = count ? PowerDb(sum / count) : kSilenceDb;
  return levels;
}

std::vector<double> LevelEnvelope(const Audio& audio, std::int64_t window, std::int64_t hop, std::int64_t delay) {
  std::vector<double> envelope;
  if (window < 1 || hop < 1 || audio.Channels() == 0) return envelope;
  // Frames left once the delay is skipped; windows read channel[delay + j], so they stop at the
  // audio's end, and a delay as long as the audio leaves no windows.
  const std::int64_t frames = audio.Frames() - delay;
  // Only whole windows: 48000 frames with window 2400 and hop 480 give starts 0, 480, ..., 45600,
  // which is 96 windows.
  for (std::int64_t start = 0; start + window <= frames; start += hop) {
    double sum = 0;
    for (const auto& channel : audio.channels)
      for (std::int64_t j = start; j < start + window; ++j) {
        const double x = channel[delay + j];
        sum += x * x;
      }
    // Divided by frames times channels, so a mono and a stereo copy of the same signal read the
    // same level.
    envelope.push_back(PowerDb(sum / (static_cast<double>(window) * audio.Channels())));
  }
  return envelope;
}

std::vector<double> GainChange(const std::vector<double>& inDb, const std::vector<double>& outDb, double floorDb) {
  // Only windows present in both envelopes; the output's can be shorter because its delay frames
  // were skipped.
  std::vector<double> gain(std::min(inDb.size(), outDb.size()));
  for (std::size_t k = 0; k < gain.size(); ++k)
    gain[k] = inDb[k] > floorDb ? outDb[k] - inDb[k] : std::numeric_limits<double>::quiet_NaN();
  return gain;
}

GainSummary SummarizeGain(const std::vector<double>& gainDb, double hopSeconds) {
  GainSummary summary;
  for (std::size_t k = 0; k < gainDb.size(); ++k) {
    const double g = gainDb[k];
    if (std::isnan(g)) continue;
    // The first measured value sets both extremes, since the zero defaults are not measurements;
    // on a tie the earlier time is kept.
    if (!summary.measured || g < summary.lowestDb) {
      summary.lowestDb = g;
      // k counts windows, so window 25 at a 10 ms hop lies at 0.25 s.
      summary.lowestAtSeconds = k * hopSeconds;
    }
    if (!summary.measured || g > summary.highestDb) {
      summary.highestDb = g;
      summary.highestAtSeconds = k * hopSeconds;
    }
    summary.measured = true;
  }
  return summary;
}

Report AnalyseRender(const Audio& input, const Audio& output, int latency) {
  Report report;
  report.rate = input.rate;
  report.seconds = input.Seconds();
  report.latency = latency;
  report.input = MeasureLevels(input);
  report.output = MeasureLevels(output);
  // Window and hop in frames, at least 1 each: at 48000 Hz they are 2400 and 480.
  const auto window = std::max<std::int64_t>(1, std::llround(kEnvelopeSeconds * input.rate));
  const auto hop = std::max<std::int64_t>(1, std::llround(kEnvelopeHopSeconds * input.rate));
  const auto in = LevelEnvelope(input, window, hop);
  // A negative latency is treated as none.
  const auto out = LevelEnvelope(output, window, hop, std::max(0, latency));
  report.gain = SummarizeGain(GainChange(in, out, kGainFloorDb), static_cast<double>(hop) / input.rate);
  return report;
}

std::string FormatReport(const Report& r) {
  auto level = [](double db) {
    char text[32];
    // Levels at the silence floor print as a word rather than -200.0.
    if (db <= kSilenceDb) return std::string("  silent");
    std::snprintf(text, sizeof(text), "%6.1f dBFS", db);
    return std::string(text);
  };
  // The title as long as it is: settings and paths make it longer than any
  // line buffer.
  std::string text = r.title;
  char line[256];
  std::snprintf(line, sizeof(line), ": %.0f Hz, %.2f s, blocks of %d frames", r.rate, r.seconds, r.blockSize);
  text += line;
  if (r.latency > 0) text += ", latency " + std::to_string(r.latency) + " frames";
  text += "\n";
  text += "  input   peak " + level(r.input.peakDb) + "   RMS " + level(r.input.rmsDb) + "\n";
  text += "  output  peak " + level(r.output.peakDb) + "   RMS " + level(r.output.rmsDb) +
          (r.output.peakDb > 0 ? "   (above full scale: kept in float files, clipped in FLAC)" : "") + "\n";
  if (r.output.nonFinite > 0)
    text += "  warning " + std::to_string(r.output.nonFinite) + " output samples are not numbers (NaN or infinite)\n";
  if (r.gain.measured) {
    std::snprintf(line, sizeof(line),
                  "  gain    output against input (50 ms RMS): lowest %+.1f dB at %.2f s, highest %+.1f dB at %.2f s,"
                  " range %.1f dB\n",
                  r.gain.lowestDb, r.gain.lowestAtSeconds, r.gain.highestDb, r.gain.highestAtSeconds,
                  r.gain.highestDb - r.gain.lowestDb);
    text += line;
  } else {
    text += "  gain    not measured: the input stays below -60 dBFS\n";
  }
  return text;
}

}  // namespace qvxhost
