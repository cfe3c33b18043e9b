// The built plug-ins under the calls a busy host makes: parameter and program
// changes from two threads while a third processes and the editor idles,
// every sample rate and block size, suspend and resume in every legal order,
// a thousand editor sessions, and two dozen instances at once.
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "tests/stress/stress_rig.h"
#include "tests/editor/xvfb.h"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

namespace {

using namespace qvx::test;
using qvx::kNumParams;
using qvx::kNumPrograms;

// One virtual X server for the whole program, started on first use.
class XServer {
 public:
  static XServer& Get() {
    static XServer server;
    return server;
  }
  bool Ready() const { return ready_; }
  const std::string& Error() const { return error_; }
  Display* Connection() const { return display_; }

  // A host window for an editor.
  Window HostWindow() {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    const Window w = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 560, 330, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWOverrideRedirect, &a);
    XMapRaised(display_, w);
    XSync(display_, False);
    return w;
  }

 private:
  XServer() {
    ready_ = xvfb_.Start(error_);
    if (ready_) {
      display_ = XOpenDisplay(xvfb_.DisplayName().c_str());
      ready_ = display_ != nullptr;
      if (!ready_) error_ = "cannot connect to Xvfb";
    }
  }
  ~XServer() {
    if (display_) XCloseDisplay(display_);
  }
  Xvfb xvfb_;
  Display* display_ = nullptr;
  bool ready_ = false;
  std::string error_;
};

#define REQUIRE_X_SERVER()                                                                     \
  if (!XServer::Get().Ready()) {                                                               \
    if (Xvfb::RequiredHere()) FAIL() << "no X server for the editor: " << XServer::Get().Error(); \
    GTEST_SKIP() << "no X server for the editor: " << XServer::Get().Error();                  \
  }

void* AsParent(Window w) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(w)); }

class HostStress : public ::testing::TestWithParam<Build> {};

// Two control threads change parameters and programs while the audio thread
// processes and the user-interface thread idles the open editor. Afterwards a
// program applied on a quiet instance sounds as it does on a fresh one: the
// hammering left no change lost and no state corrupted.
TEST_P(HostStress, ConcurrentControlAudioAndEditorThreads) {
  REQUIRE_X_SERVER();
  constexpr int kBlock = 512;
  Rig rig(GetParam(), kBlock);
  rig.Start(48000, kBlock);
  const Window host = XServer::Get().HostWindow();
  ASSERT_EQ(rig.Plugin().Dispatch(vst2::effEditOpen, 0, 0, AsParent(host)), 1);

  std::atomic<bool> done{false};
  std::atomic<int> badBlocks{0};
  auto control = [&](unsigned seed, bool programs) {
    std::mt19937 random(seed);
    while (!done.load(std::memory_order_relaxed)) {
      if (programs && random() % 8 == 0)
        rig.Plugin().SetProgram(int(random() % kNumPrograms));
      else
        rig.Plugin().SetParameter(int(random() % kNumParams), float(random() % 1001) / 1000.0f);
      if (random() % 16 == 0) std::this_thread::yield();
    }
  };
  std::thread automation(control, 1u, false);
  std::thread programs(control, 2u, true);
  std::thread audio([&] {
    std::vector<float> everything[2];
    for (int b = 0; b < 600; ++b) {
      rig.FillSignal(std::int64_t(b) * kBlock, kBlock);
      rig.Run(kBlock, b % 3 != 0);
      // Any settings at all: the widest bound.
      const float wide[kNumParams] = {1, 1, 0.5f, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0};
      if (!(rig.OutputPeak(kBlock) <= PeakBound({wide}, 0.9))) badBlocks.fetch_add(1);
    }
    done.store(true);
  });
  int idles = 0;
  char text[64];
  while (!done.load()) {
    rig.Plugin().Dispatch(vst2::effEditIdle);
    rig.Plugin().Dispatch(vst2::effGetParamDisplay, idles % kNumParams, 0, text);
    rig.Plugin().Dispatch(vst2::effGetProgramName, 0, 0, text);
    ++idles;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  audio.join();
  automation.join();
  programs.join();
  EXPECT_EQ(badBlocks.load(), 0) << "blocks with a sample that is not finite or beyond any setting's reach";
  EXPECT_GT(idles, 5);

  // The quiet instance and a fresh one, both on program 3 with the edits
  // that the threads left in it, compared after a reset of their states.
  rig.Plugin().SetProgram(3);
  const std::vector<float> values = rig.Values();
  Rig fresh(GetParam(), kBlock);
  fresh.Start(48000, kBlock);
  for (int i = 0; i < kNumParams; ++i) fresh.Plugin().SetParameter(i, values[i]);
  for (Rig* r : {&rig, &fresh}) {
    r->FillSignal(0, kBlock);
    for (int b = 0; b < 12; ++b) r->Run(kBlock);  // ramps end, the curve table follows
    r->Plugin().Suspend();
    r->Plugin().Resume();
  }
  double difference = 0;
  for (int b = 0; b < 40; ++b) {
    for (Rig* r : {&rig, &fresh}) {
      r->FillSignal(std::int64_t(b) * kBlock, kBlock);
      r->Run(kBlock);
    }
    for (int c = 0; c < GetParam().outputs; ++c)
      for (int j = 0; j < kBlock; ++j) difference = std::max(difference, double(std::fabs(rig.Out(c)[j] - fresh.Out(c)[j])));
  }
  EXPECT_LT(difference, 1e-3) << "the hammered instance sounds unlike a fresh one with the same values";

  rig.Plugin().Dispatch(vst2::effEditClose);
  XDestroyWindow(XServer::Get().Connection(), host);
  XSync(XServer::Get().Connection(), False);
}

// Every sample rate a host may run at, each with the awkward block sizes
// mixed, through both processing calls: every sample finite and within the
// settings' reach, and the signal still gets through.
TEST_P(HostStress, SampleRatesAndBlockSizes) {
  const float rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 705600, 768000};
  const int blocks[] = {0, 1, 2, 3, 17, 4096, 65536};
  Rig rig(GetParam(), 65536);
  rig.Start(44100, 65536);
  rig.Plugin().SetProgram(13);  // Mix It Hot: heavy compression, auto gain
  const std::vector<float> values = rig.Values();
  const double bound = PeakBound({values.data()}, 0.9);
  std::int64_t at = 0;
  int r = 0;
  for (float rate : rates) {
    rig.Plugin().Suspend();
    rig.Plugin().SetSampleRate(rate);
    rig.Plugin().Resume();
    double loudest = 0;
    for (int k = 0; k < 14; ++k) {
      const int frames = blocks[(k + r) % 7];
      rig.FillSignal(at, frames);
      rig.Run(frames, (k + r) % 2 == 0);
      const double peak = rig.OutputPeak(frames);
      ASSERT_LE(peak, bound) << rate << " Hz, block of " << frames;
      loudest = std::max(loudest, peak);
      at += frames;
    }
    EXPECT_GT(loudest, 0.05) << rate << " Hz: the signal does not get through";
    ++r;
  }
}

// A rate so low that the fixed 20 Hz input high-pass cannot exist (at or
// above half the rate) must not turn the output into NaN. The sound
// behaviour: such a rate is ignored like a rate that is not positive, and the
// previous one stays in force.
TEST_P(HostStress, RatesTooLowForTheInputFilterKeepTheOutputFinite) {
  for (float rate : {39.0f, 40.0f, 30.0f, 10.0f}) {
    Rig rig(GetParam(), 576);
    rig.Start(44100, 576);
    rig.Plugin().Suspend();
    rig.Plugin().SetSampleRate(rate);
    rig.Plugin().Resume();
    for (int b = 0; b < 4; ++b) {
      rig.FillSignal(std::int64_t(b) * 576, 576);
      rig.Run(576);
      ASSERT_TRUE(std::isfinite(rig.OutputPeak(576))) << rate << " Hz, block " << b;
    }
  }
}

// Host calls between processing calls in every order the interface allows:
// rate and block size only while suspended, processing only while resumed,
// suspend and resume repeated freely. Sequences of five calls, then a final
// resume and block.
TEST_P(HostStress, SuspendResumeInEveryLegalOrder) {
  enum Call { kRate, kBlockSize, kSuspend, kResume, kProcess, kCalls };
  constexpr int kLength = 5, kFrames = 64;
  const float values[] = {22050, 44100, 96000, 192000};
  int sequences = 0;
  std::vector<int> calls(kLength, 0);
  Rig rig(GetParam(), kFrames);
  const std::vector<float> settings = rig.Values();
  const double bound = PeakBound({settings.data()}, 0.9);
  for (int code = 0; code < 3125; ++code) {  // 5^5
    for (int k = 0, c = code; k < kLength; ++k, c /= kCalls) calls[k] = c % kCalls;
    bool resumed = false, legal = true;
    for (int call : calls) {
      if ((call == kRate || call == kBlockSize) && resumed) legal = false;
      if (call == kProcess && !resumed) legal = false;
      if (call == kSuspend) resumed = false;
      if (call == kResume) resumed = true;
    }
    if (!legal) continue;
    ++sequences;
    Rig fresh(GetParam(), kFrames);
    fresh.Plugin().Open();
    std::int64_t at = 0;
    for (int k = 0; k < kLength; ++k) {
      switch (calls[k]) {
        case kRate: fresh.Plugin().SetSampleRate(values[(code + k) % 4]); break;
        case kBlockSize: fresh.Plugin().SetBlockSize(1 + (code + k) % 4096); break;
        case kSuspend: fresh.Plugin().Suspend(); break;
        case kResume: fresh.Plugin().Resume(); break;
        case kProcess:
          fresh.FillSignal(at, kFrames);
          fresh.Run(kFrames, k % 2 == 0);
          ASSERT_LE(fresh.OutputPeak(kFrames), bound) << "sequence " << code << ", call " << k;
          at += kFrames;
          break;
      }
    }
    fresh.Plugin().Resume();
    fresh.FillSignal(at, kFrames);
    fresh.Run(kFrames);
    const double peak = fresh.OutputPeak(kFrames);
    ASSERT_LE(peak, bound) << "sequence " << code;
    ASSERT_GT(peak, 0.01) << "sequence " << code << ": no sound after resume";
  }
  EXPECT_GT(sequences, 100);
}

// Resident memory of this process, in bytes.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// What the X server holds for all its clients: the client count and the
// number of resources (windows, pixmaps, graphics contexts, ...).
std::pair<int, long> ServerResources(Display* display) {
  int count = 0;
  XResClient* clients = nullptr;
  long resources = 0;
  if (!XResQueryClients(display, &count, &clients)) return {-1, -1};
  for (int i = 0; i < count; ++i) {
    int types = 0;
    XResType* list = nullptr;
    if (XResQueryClientResources(display, clients[i].resource_base, &types, &list)) {
      for (int t = 0; t < types; ++t) resources += list[t].count;
      XFree(list);
    }
  }
  XFree(clients);
  return {count, resources};
}

// A thousand editor sessions on one instance: memory, open files and the X
// server's resources return to where they were.
TEST_P(HostStress, EditorOpenedAndClosedAThousandTimes) {
  REQUIRE_X_SERVER();
  Display* display = XServer::Get().Connection();
  int event, error;
  ASSERT_TRUE(XResQueryExtension(display, &event, &error));
  Rig rig(GetParam(), 64);
  rig.Start(44100, 64);
  const Window host = XServer::Get().HostWindow();
  auto session = [&] {
    if (rig.Plugin().Dispatch(vst2::effEditOpen, 0, 0, AsParent(host)) != 1) return false;
    rig.Plugin().Dispatch(vst2::effEditIdle);
    rig.Plugin().Dispatch(vst2::effEditClose);
    return true;
  };
  // Warm-up: libraries and caches that the first sessions load stay loaded.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(session());
  XSync(display, False);
  const long memory = ResidentBytes();
  const int files = OpenFileCount();
  const auto server = ServerResources(display);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(session()) << "session " << i;
  XSync(display, False);
  const long growth = ResidentBytes() - memory;
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed memory in quarantine, so resident memory
  // grows by design; LeakSanitizer checks for leaks in that build instead.
  (void)growth;
#else
  EXPECT_LT(growth, 2L << 20) << "resident memory grew by " << growth << " bytes";
#endif
  EXPECT_EQ(OpenFileCount(), files);
  const auto after = ServerResources(display);
  EXPECT_EQ(after.first, server.first) << "X clients";
  EXPECT_EQ(after.second, server.second) << "X resources";
  XDestroyWindow(display, host);
  XSync(display, False);
}

INSTANTIATE_TEST_SUITE_P(Builds, HostStress, ::testing::ValuesIn(Builds()), BuildName);

// Two dozen instances, eight of each build with programs of their own,
// processed by four threads at once: each sounds as it does alone.
TEST(HostStressInstances, ConcurrentTwoDozenInstances) {
  constexpr int kInstances = 24, kThreads = 4, kBlock = 256, kBlocks = 120;
  auto configure = [](Rig& rig, int n) {
    rig.Start(n % 2 ? 48000.0f : 44100.0f, kBlock);
    rig.Plugin().SetProgram(n % 17);
  };
  auto render = [](Rig& rig, int block, std::vector<float>& into) {
    rig.FillSignal(std::int64_t(block) * kBlock, kBlock);
    rig.Run(kBlock, block % 2 == 0);
    for (int c = 0; c < rig.BuildInfo().outputs; ++c) into.insert(into.end(), rig.Out(c).begin(), rig.Out(c).end());
  };
  std::vector<std::vector<float>> alone(kInstances), together(kInstances);
  for (int n = 0; n < kInstances; ++n) {
    Rig rig(Builds()[n % 3], kBlock);
    configure(rig, n);
    for (int b = 0; b < kBlocks; ++b) render(rig, b, alone[n]);
  }
  std::vector<std::unique_ptr<Rig>> rigs;
  for (int n = 0; n < kInstances; ++n) {
    rigs.push_back(std::make_unique<Rig>(Builds()[n % 3], kBlock));
    configure(*rigs.back(), n);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int b = 0; b < kBlocks; ++b)
        for (int n = t; n < kInstances; n += kThreads) render(*rigs[n], b, together[n]);
    });
  for (auto& thread : threads) thread.join();
  for (int n = 0; n < kInstances; ++n) {
    ASSERT_EQ(together[n].size(), alone[n].size());
    double difference = 0, peak = 0;
    for (size_t j = 0; j < alone[n].size(); ++j) {
      difference = std::max(difference, double(std::fabs(together[n][j] - alone[n][j])));
      peak = std::max(peak, double(std::fabs(alone[n][j])));
    }
    // Only the shared dither noise (|z| < 3e-10 before gain) may differ.
    EXPECT_LT(difference, 1e-4) << "instance " << n << " (" << Builds()[n % 3].name << ")";
    EXPECT_GT(peak, 0.01) << "instance " << n;
  }
}

}  // namespace
