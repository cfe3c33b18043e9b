// An hour of audio through each build as fast as it goes, with every
// parameter automated at random and random program changes: no sample that
// is not finite, and no block louder than its settings allow.
// QVX_LONG_RENDER_SECONDS shortens the hour (the instrumented builds use it).
#include <cstdlib>
#include <random>

#include "tests/stress/stress_rig.h"

namespace {

using namespace qvx::test;
using namespace qvx;

class LongRender : public ::testing::TestWithParam<Build> {};

TEST_P(LongRender, AnHourWithRandomAutomation) {
  constexpr float kRate = 44100;
  constexpr int kBlock = 2048;
  const char* seconds = std::getenv("QVX_LONG_RENDER_SECONDS");
  const std::int64_t frames = std::int64_t(kRate * (seconds ? std::atof(seconds) : 3600.0));
  Rig rig(GetParam(), kBlock);
  rig.Start(kRate, kBlock);
  std::mt19937 random(20240611u + GetParam().uniqueID);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);

  // A change every 0.2 s at most, so that at any frame at most the previous
  // and the current settings are in force (a ramp lasts 0.1 s).
  std::vector<float> previous = rig.Values(), current = previous;
  std::int64_t at = 0, changes = 0, programChanges = 0;
  int silentBlocks = 0;
  double loudest = 0;
  int sinceChange = 0;
  while (at < frames) {
    if (sinceChange * kBlock >= kRate / 5) {
      sinceChange = 0;
      previous = current;
      if (random() % 10 == 0) {
        rig.Plugin().SetProgram(int(random() % kNumPrograms));
        ++programChanges;
      } else {
        for (int k = 1 + int(random() % 4); k > 0; --k)
          rig.Plugin().SetParameter(int(random() % kNumParams), unit(random));
        // Keep Power on and Listen off most of the time, so the automation
        // is heard through the compressor.
        if (random() % 8) rig.Plugin().SetParameter(param::Power, 1.0f);
        if (random() % 8) rig.Plugin().SetParameter(param::SCListen, 0.0f);
      }
      ++changes;
      current = rig.Values();
    }
    const double level = (at / 441000) % 2 ? 0.9 : 0.1;  // loud and quiet stretches of 10 s
    rig.FillSignal(at, kBlock, level);
    rig.Run(kBlock, (at / kBlock) % 5 != 0);
    const double peak = rig.OutputPeak(kBlock);
    ASSERT_LE(peak, PeakBound({previous.data(), current.data()}, 0.9))
        << "at " << double(at) / kRate << " s; not finite if inf";
    if (peak < 1e-6) ++silentBlocks;
    loudest = std::max(loudest, peak);
    at += kBlock;
    ++sinceChange;
  }
  RecordProperty("changes", int(changes));
  EXPECT_GT(changes, frames / std::int64_t(kRate));
  EXPECT_GT(programChanges, 0);
  EXPECT_GT(loudest, 0.1);
  EXPECT_LT(silentBlocks, frames / kBlock / 2) << "most of the render was silent";
}

INSTANTIATE_TEST_SUITE_P(Builds, LongRender, ::testing::ValuesIn(Builds()), BuildName);

}  // namespace
