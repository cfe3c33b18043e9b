// The audio thread neither allocates nor locks. The plug-in's own libraries
// are linked into this program (one program per channel layout, QVX_LAYOUT),
// so that its calls can be watched: operator new is replaced for the whole
// process, and the plug-in's references to malloc and its relatives, to the
// pthread lock calls and to the guard of function-local statics are routed
// through counting wrappers (-Wl,--wrap, see CMakeLists.txt). Only calls on
// a thread inside a watched section count.
#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <random>
#include <vector>

#include "core/parameters.h"
#include "core/programs.h"
#include "formats/vst2/plugin.h"

namespace {

thread_local bool tWatched = false;
std::atomic<int> gAllocations{0};
std::atomic<int> gLocks{0};

inline void CountAllocation() {
  if (tWatched) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
inline void CountLock() {
  if (tWatched) gLocks.fetch_add(1, std::memory_order_relaxed);
}

// Counts what happens on this thread while it lives.
class Watch {
 public:
  Watch() {
    gAllocations = 0;
    gLocks = 0;
    tWatched = true;
  }
  ~Watch() { tWatched = false; }
  int Allocations() const { return gAllocations.load(); }
  int Locks() const { return gLocks.load(); }
};

}  // namespace

extern "C" void* __real_malloc(std::size_t);

// ---- Replaced global allocation functions (the whole process) ----
// They pair operator new with malloc and delete with free, which the
// compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  CountAllocation();
  if (void* p = __real_malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  CountAllocation();
  return __real_malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// ---- Wrapped C calls (references from the objects linked into this program) ----

extern "C" {
void* __real_calloc(std::size_t, std::size_t);
void* __real_realloc(void*, std::size_t);
int __real_posix_memalign(void**, std::size_t, std::size_t);
void* __real_aligned_alloc(std::size_t, std::size_t);
int __real_pthread_mutex_lock(pthread_mutex_t*);
int __real_pthread_mutex_trylock(pthread_mutex_t*);
int __real_pthread_rwlock_rdlock(pthread_rwlock_t*);
int __real_pthread_rwlock_wrlock(pthread_rwlock_t*);
int __real_pthread_spin_lock(pthread_spinlock_t*);
int __real_sem_wait(sem_t*);
int __real___cxa_guard_acquire(long long*);

void* __wrap_malloc(std::size_t n) {
  CountAllocation();
  return __real_malloc(n);
}
void* __wrap_calloc(std::size_t n, std::size_t m) {
  CountAllocation();
  return __real_calloc(n, m);
}
void* __wrap_realloc(void* p, std::size_t n) {
  CountAllocation();
  return __real_realloc(p, n);
}
int __wrap_posix_memalign(void** p, std::size_t a, std::size_t n) {
  CountAllocation();
  return __real_posix_memalign(p, a, n);
}
void* __wrap_aligned_alloc(std::size_t a, std::size_t n) {
  CountAllocation();
  return __real_aligned_alloc(a, n);
}
int __wrap_pthread_mutex_lock(pthread_mutex_t* m) {
  CountLock();
  return __real_pthread_mutex_lock(m);
}
int __wrap_pthread_mutex_trylock(pthread_mutex_t* m) {
  CountLock();
  return __real_pthread_mutex_trylock(m);
}
int __wrap_pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  CountLock();
  return __real_pthread_rwlock_rdlock(l);
}
int __wrap_pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  CountLock();
  return __real_pthread_rwlock_wrlock(l);
}
int __wrap_pthread_spin_lock(pthread_spinlock_t* l) {
  CountLock();
  return __real_pthread_spin_lock(l);
}
int __wrap_sem_wait(sem_t* s) {
  CountLock();
  return __real_sem_wait(s);
}
int __wrap___cxa_guard_acquire(long long* g) {
  CountLock();
  return __real___cxa_guard_acquire(g);
}
}

namespace {

using namespace qvx;
constexpr ChannelLayout kLayout = static_cast<ChannelLayout>(QVX_LAYOUT);

vst2::VstIntPtr VST_CALL Host(vst2::AEffect*, vst2::VstInt32 opcode, vst2::VstInt32, vst2::VstIntPtr, void*, float) {
  return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

// The watch itself: allocations and a lock inside a watched section are
// seen, a lock outside is not.
TEST(AudioThreadWatch, SeesAllocationsAndLocks) {
  std::mutex mutex;
  std::vector<int>* list = nullptr;
  void* volatile raw = nullptr;
  int allocations = 0, locks = 0;
  {
    Watch watch;
    list = new std::vector<int>(3);
    { std::lock_guard<std::mutex> lock(mutex); }
    raw = std::malloc(16);
    allocations = watch.Allocations();
    locks = watch.Locks();
  }
  std::free(raw);
  delete list;
  { std::lock_guard<std::mutex> lock(mutex); }
  const int locksAfter = gLocks.load();
  EXPECT_EQ(allocations, 3);  // the vector, its elements, the malloc
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(locksAfter, 1) << "a lock outside the watched section counted";
}

class AudioThread : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    effect = CreateVst2Effect<kLayout>(Host);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0);
    effect->dispatcher(effect, vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, vst2::effSetBlockSize, 0, 65536, nullptr, 0);
    effect->dispatcher(effect, vst2::effMainsChanged, 0, 1, nullptr, 0);
    for (auto& b : buffers) b.assign(65536, 0.0f);
    for (int c = 0; c < 4; ++c) in[c] = buffers[c].data();
    for (int c = 0; c < 2; ++c) out[c] = buffers[4 + c].data();
    for (int j = 0; j < 65536; ++j)
      for (int c = 0; c < 4; ++c) buffers[c][j] = float(((j / (40 + c)) % 2) ? 0.7 : -0.7);
  }
  void TearDown() override {
    if (effect) effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0);
  }

  vst2::AEffect* effect = nullptr;
  std::vector<float> buffers[6];
  float* in[4] = {};
  float* out[2] = {};
};

// What a host does on its audio thread: process in both forms with any block
// size, and play automation and program changes between blocks. Every
// parameter ramps (the coefficient and filter redesigns run), Threshold and
// Ratio changes rebuild the curve table, Power and Listen switch.
TEST_P(AudioThread, NeitherAllocatesNorLocks) {
  const int blocks[] = {0, 1, 2, 3, 17, 256, 257, 4096, 65536};
  std::mt19937 random{unsigned(GetParam())};
  Watch watch;
  for (int round = 0; round < 60; ++round) {
    const int frames = blocks[round % 9];
    if (round % 7 == 3) effect->dispatcher(effect, vst2::effSetProgram, 0, round % kNumPrograms, nullptr, 0);
    for (int k = 0; k < 4; ++k)
      effect->setParameter(effect, int(random() % kNumParams), float(random() % 1001) / 1000.0f);
    if (round % 5 == 0) effect->setParameter(effect, param::Threshold, float(random() % 100) / 100.0f);
    (void)effect->getParameter(effect, round % kNumParams);
    if (round % 2)
      effect->process(effect, in, out, frames);
    else
      effect->processReplacing(effect, in, out, frames);
  }
  const int allocations = watch.Allocations(), locks = watch.Locks();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(locks, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, AudioThread, ::testing::Values(1, 2));

}  // namespace
