// A host that loads and unloads a plug-in library over and over, as hosts do
// when they scan, reopen a project, or add and remove an instance:
//
//   load_cycles LIBRARY CYCLES [--process] [--editor] [--report N ...]
//
// Each cycle loads the library, creates an instance through its entry point,
// with --process switches it on and runs a few blocks, with --editor opens
// its editor in a window of ours and closes it again, then destroys the
// instance and unloads the library. After the cycles named by --report (and
// after the last) it prints the process's memory as one line. On Linux:
//   cycle N: data KB
// with the private data of the process (VmData); on Windows:
//   cycle N: data KB, heaps BYTES bytes, next thread-local slot SLOT
// with its committed private memory (private bytes), the bytes in use in its
// heaps, and the lowest thread-local slot still free. --editor on Linux
// without DISPLAY starts a private Xvfb.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/vst_host.h"
#if !defined(_WIN32)
#include "host/xvfb_server.h"
#endif

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <X11/Xlib.h>
#endif

namespace {

long long DataKilobytes() {
#if defined(_WIN32)
  // The committed private memory, region by region (what the system reports
  // as private bytes; Wine's process counters leave that figure empty).
  unsigned long long bytes = 0;
  MEMORY_BASIC_INFORMATION region{};
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof(region)) == sizeof(region);) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) bytes += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return static_cast<long long>(bytes / 1024);
#else
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmData:", 0) == 0) return std::atoll(line.c_str() + 7);
  return -1;
#endif
}

#if defined(_WIN32)
// The bytes in use in every heap of the process, block by block.
long long HeapBytes() {
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  long long bytes = 0;
  for (DWORD h = 0; h < count && h < 64; ++h) {
    if (!HeapLock(heaps[h])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[h], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    HeapUnlock(heaps[h]);
  }
  return bytes;
}
#endif

// A window of ours to be the editor's parent, for as long as it lives.
class ParentWindow {
 public:
  ParentWindow() {
#if defined(_WIN32)
    window_ = CreateWindowExA(0, "STATIC", "load_cycles", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
#else
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 600, 400, 0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, False);
#endif
  }
  ~ParentWindow() {
#if defined(_WIN32)
    if (window_) DestroyWindow(window_);
#else
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
#endif
  }
  bool Ready() const { return window_ != 0; }
  void* Handle() const {
#if defined(_WIN32)
    return window_;
#else
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_));
#endif
  }
  // Lets the window system deliver what is pending.
  void Pump() {
#if defined(_WIN32)
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
#else
    XSync(display_, False);
#endif
  }

 private:
#if defined(_WIN32)
  HWND window_ = nullptr;
#else
  Display* display_ = nullptr;
  Window window_ = 0;
#endif
};

void Cycle(const std::string& path, bool process, ParentWindow* parent) {
  qvxhost::PluginLibrary library(path);
  qvxhost::HostState state;
  state.recordOpcodes = false;
  {
    qvxhost::PluginInstance plugin(library, qvxhost::PluginLibrary::Entry::Any, state);
    if (process) {
      const vst2::AEffect& e = *plugin.Effect();
      std::vector<std::vector<float>> in(e.numInputs, std::vector<float>(256)), out(e.numOutputs, in[0]);
      for (auto& channel : in)
        for (std::size_t j = 0; j < channel.size(); ++j) channel[j] = float(((j / 20) % 2) ? 0.5 : -0.5);
      std::vector<float*> inPtr, outPtr;
      for (auto& c : in) inPtr.push_back(c.data());
      for (auto& c : out) outPtr.push_back(c.data());
      plugin.SetSampleRate(48000);
      plugin.SetBlockSize(256);
      plugin.Resume();
      for (int block = 0; block < 8; ++block) {
        plugin.SetParameter(block % 20, 0.25f * float(block % 4));
        plugin.ProcessReplacing(inPtr.data(), outPtr.data(), 256);
      }
      plugin.Suspend();
    }
    if (parent) {
      if (plugin.Dispatch(vst2::effEditOpen, 0, 0, parent->Handle()) != 1) {
        std::fprintf(stderr, "the editor did not open\n");
        std::exit(1);
      }
      for (int i = 0; i < 2; ++i) {
        parent->Pump();
        plugin.Dispatch(vst2::effEditIdle);
      }
      plugin.Dispatch(vst2::effEditClose);
      parent->Pump();
    }
  }  // effClose, then the library is unloaded
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: load_cycles LIBRARY CYCLES [--process] [--editor] [--report N ...]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int cycles = std::atoi(argv[2]);
  bool process = false, editor = false;
  std::set<int> report;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--process") == 0) {
      process = true;
    } else if (std::strcmp(argv[i], "--editor") == 0) {
      editor = true;
    } else if (std::strcmp(argv[i], "--report") == 0 && i + 1 < argc) {
      report.insert(std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  report.insert(cycles);
#if !defined(_WIN32)
  std::unique_ptr<qvxhost::PrivateXServer> server;
  const char* display = std::getenv("DISPLAY");
  if (editor && (!display || !*display)) {
    try {
      server = std::make_unique<qvxhost::PrivateXServer>(1024, 768);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    ::setenv("DISPLAY", server->DisplayName().c_str(), 1);
  }
#endif
  std::optional<ParentWindow> parent;
  if (editor) {
    parent.emplace();
    if (!parent->Ready()) {
      std::fprintf(stderr, "no window for the editor (is there a display?)\n");
      return 1;
    }
  }
  try {
    for (int cycle = 1; cycle <= cycles; ++cycle) {
      Cycle(path, process, parent ? &*parent : nullptr);
      if (report.count(cycle)) {
#if defined(_WIN32)
        const DWORD slot = TlsAlloc();  // the lowest free thread-local slot
        TlsFree(slot);
        std::printf("cycle %d: data %lld KB, heaps %lld bytes, next thread-local slot %lu\n", cycle, DataKilobytes(),
                    HeapBytes(), static_cast<unsigned long>(slot));
#else
        std::printf("cycle %d: data %lld KB\n", cycle, DataKilobytes());
#endif
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fflush(stdout);
  return 0;
}
