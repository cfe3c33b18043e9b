// Every plug-in library carries its own copy of the C++ run time, so that it
// cannot clash with the host's. A host loads and unloads a library many times
// in one process (when it scans, reopens a project, adds and removes an
// instance); what that copy takes when the library is loaded must go back
// when it is unloaded, or the host loses it every time. Built into every
// plug-in module, with QVX_STATIC_RUNTIME where the run time is linked in
// (not in the sanitizer builds, whose shared run time is the whole
// process's).
#include <cstddef>  // defines __GLIBCXX__ for the run time in use

#if defined(QVX_STATIC_RUNTIME) && defined(__GLIBCXX__)

// The run time sets aside an emergency pool for exceptions (about 70 kB on
// 64-bit systems, 19 kB on 32-bit Windows) when the library is loaded, and
// nothing frees it at unload. It offers a function that frees the pool, meant
// for memory checkers; it is called here as the library goes.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

struct ReleaseRuntimeAtUnload {
  ~ReleaseRuntimeAtUnload() { __gnu_cxx::__freeres(); }
} gReleaseRuntimeAtUnload;

}  // namespace

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// On Windows the run time's threads come from a POSIX layer linked into the
// library too. Its pthread_once makes a record of the calling thread (about
// 380 bytes, hung on a thread-local slot) that outlives the library: the
// thread is the host's and goes on running. The 32-bit unwinder calls
// pthread_once as it registers the library's frames at every load. The
// plug-in's link sends those calls here instead (-Wl,--wrap=pthread_once):
// the same promise, run once and finished before anyone returns, kept with
// one word.
extern "C" int __wrap_pthread_once(volatile long* once, void (*init)(void)) {
  // 0: not run; 2: running; 1: done.
  for (;;) {
    const long state = InterlockedCompareExchange(once, 2, 0);
    if (state == 1) return 0;
    if (state == 0) {
      init();
      InterlockedExchange(once, 1);
      return 0;
    }
    SwitchToThread();
  }
}

#if defined(__i386__)
// The 32-bit unwinder registers the library's frame tables as it loads,
// under a mutex of its own that starts as a plain static value; the first
// lock gives it about 20 bytes that no one frees (the unwinder never destroys
// the mutex). Such mutexes of this library are noted at their first lock
// (-Wl,--wrap=pthread_mutex_lock) and destroyed once the frame tables are
// gone (-Wl,--wrap=__deregister_frame_info, the last step of an unload).
#include <pthread.h>

extern "C" int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
extern "C" void* __real___deregister_frame_info(const void* begin);

namespace {

constexpr int kNotedMutexes = 8;
pthread_mutex_t* volatile gNotedMutexes[kNotedMutexes];

const void* ModuleOf(const void* address) {
  MEMORY_BASIC_INFORMATION region{};
  return VirtualQuery(address, &region, sizeof(region)) ? region.AllocationBase : nullptr;
}

void Note(pthread_mutex_t* mutex) {
  for (auto& slot : gNotedMutexes) {
    void* const held = InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&slot), mutex, nullptr);
    if (held == nullptr || held == mutex) return;
  }
  // More than this library has: the rest keep their 20 bytes.
}

}  // namespace

extern "C" int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex) {
  if (*mutex == PTHREAD_MUTEX_INITIALIZER && ModuleOf(mutex) == ModuleOf(&kNotedMutexes)) Note(mutex);
  return __real_pthread_mutex_lock(mutex);
}

extern "C" void* __wrap___deregister_frame_info(const void* begin) {
  void* const object = __real___deregister_frame_info(begin);
  for (auto& slot : gNotedMutexes)
    if (pthread_mutex_t* const mutex = slot) {
      pthread_mutex_destroy(mutex);
      slot = nullptr;
    }
  return object;
}
#endif
#endif

#endif
