// qvxhost editor: opens a plug-in's editor in a window of our own, as a
// Linux host does (the window's X id is the parent handed to effEditOpen),
// runs a little audio through the plug-in so that its meters move, and saves
// a screenshot of the editor; with --stay it keeps running in real time until
// the window is closed. Without a display it starts a private Xvfb.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/atomic_file.h"
#include "host/commands.h"
#include "host/editor_xserver.h"
#include "host/errors.h"
#include "host/options.h"
#include "host/processor.h"
#include "host/render_job.h"
#include "host/settings.h"
#include "host/signal.h"
#include "host/signal_source.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Last: Xlib's macros (None, Bool, Status) clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qvxhost {
namespace {

constexpr int kBlock = 512;
std::atomic<bool> interrupted{false};

// A top-level window to host the editor in, closed with the program.
class HostWindow {
 public:
  HostWindow(Display* display, int width, int height, const std::string& title) : display_(display) {
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                  BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window_, title.c_str());
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display, window_, &hints);
    deleteWindow_ = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window_, &deleteWindow_, 1);
    XSelectInput(display, window_, StructureNotifyMask);
    XMapWindow(display, window_);
    XEvent event;
    do XWindowEvent(display, window_, StructureNotifyMask, &event);
    while (event.type != MapNotify);
  }
  ~HostWindow() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  Window Id() const { return window_; }
  // True once the user has asked the window manager to close the window.
  bool CloseRequested() {
    XEvent event;
    while (XCheckTypedWindowEvent(display_, window_, ClientMessage, &event))
      if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) return true;
    while (XCheckWindowEvent(display_, window_, StructureNotifyMask, &event)) {
    }
    return false;
  }

 private:
  Display* display_;
  Window window_;
  Atom deleteWindow_;
};

class DisplayConnection {
 public:
  explicit DisplayConnection(const char* name) : display_(XOpenDisplay(name)) {
    if (!display_) throw std::runtime_error("cannot open the X display");
  }
  ~DisplayConnection() { XCloseDisplay(display_); }
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;
  Display* Get() const { return display_; }

 private:
  Display* display_;
};

void SaveScreenshot(Display* display, Window window, int width, int height, const std::string& path) {
  AtomicFile out(path);
  XSync(display, False);
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) throw std::runtime_error("cannot read the window's pixels");
  std::vector<unsigned char> rgb;
  rgb.reserve(size_t(width) * height * 3);
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      rgb.push_back(static_cast<unsigned char>(channel(p, image->red_mask)));
      rgb.push_back(static_cast<unsigned char>(channel(p, image->green_mask)));
      rgb.push_back(static_cast<unsigned char>(channel(p, image->blue_mask)));
    }
  XDestroyImage(image);
  std::vector<unsigned char> png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<unsigned char>*>(context);
        bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &png, width, height, 3, rgb.data(), width * 3);
  if (png.empty()) throw std::runtime_error("cannot encode the screenshot");
  size_t written = 0;
  while (written < png.size()) {
    const ssize_t n = ::write(out.Fd(), png.data() + written, png.size() - written);
    if (n < 0) throw std::runtime_error("cannot write " + path);
    written += static_cast<size_t>(n);
  }
  out.Commit();
}

}  // namespace

int RunEditor(int argc, char** argv) {
  const Options options(argc, argv,
                        {{"screenshot", 'o'}, {"program"}, {"set", 0, true, true}, {"seconds"}, {"stay", 0, false}});
  if (options.Positional().size() != 1) throw UsageError("give one plug-in");
  const auto screenshot = options.Get("screenshot");
  const bool stay = options.Has("stay");
  if (!screenshot && !stay) throw UsageError("give --screenshot FILE, --stay, or both");
  const double seconds = options.Get("seconds") ? ParseReal(*options.Get("seconds"), "--seconds", 0, 3600) : 1.0;
  PluginSettings settings;
  if (auto program = options.Get("program")) settings.program = *program;
  for (const std::string& s : options.All("set")) settings.parameters.push_back(ParseSetting(s));

  // Declared first, so that it stops last.
  std::unique_ptr<PrivateXServer> server;
  const char* env = std::getenv("DISPLAY");
  if (!env || !*env) {
    if (stay) throw std::runtime_error("--stay needs a display (DISPLAY is not set)");
    server = std::make_unique<PrivateXServer>(1024, 768);
    ::setenv("DISPLAY", server->DisplayName().c_str(), 1);  // the plug-in opens its own connection
  }
  const DisplayConnection connection(nullptr);
  Display* display = connection.Get();

  const auto library = LoadPluginLibrary(options.Positional()[0]);
  auto plugin = std::make_unique<PluginInstance>(*library);
  if (!(plugin->Effect()->flags & vst2::effFlagsHasEditor)) throw std::runtime_error("the plug-in has no editor");
  PreparePlugin(*plugin, kDefaultRate, kBlock);
  ApplySettings(*plugin, settings);

  vst2::ERect* rect = nullptr;
  int width = 560, height = 330;
  if (plugin->Dispatch(vst2::effEditGetRect, 0, 0, &rect) && rect) {
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
  }
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
    throw std::runtime_error("the plug-in reports an editor of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels");
  HostWindow window(display, width, height, "qvxhost editor: " + plugin->EffectName());
  if (plugin->Dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(window.Id())) == 0)
    throw std::runtime_error("the plug-in could not open its editor");

  SignalSource source(*plugin, kDefaultRate, kBlock);
  {
    BlockProcessor processor(*plugin, kBlock);
    // As fast as it goes, with an idle call per block, then let the editor settle.
    const auto total = static_cast<std::int64_t>(seconds * kDefaultRate);
    for (std::int64_t done = 0; done < total; done += kBlock) {
      source.Run(processor, static_cast<int>(std::min<std::int64_t>(kBlock, total - done)));
      plugin->Dispatch(vst2::effEditIdle);
    }
    for (int i = 0; i < 5; ++i) {
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      plugin->Dispatch(vst2::effEditIdle);
    }
    if (screenshot) {
      SaveScreenshot(display, window.Id(), width, height, *screenshot);
      std::printf("wrote %s (%d x %d, %s)\n", screenshot->c_str(), width, height,
                  DescribeSettings(*plugin, settings).c_str());
    }

    if (stay) {
      // Real time: one block of audio per block period, idle about 60 times a second.
      auto previous = std::signal(SIGINT, [](int) { interrupted = true; });
      std::printf("the editor stays open; close its window or press Ctrl-C to end\n");
      std::fflush(stdout);
      const auto period = std::chrono::duration<double>(kBlock / kDefaultRate);
      auto next = std::chrono::steady_clock::now();
      auto nextIdle = next;
      while (!interrupted && !window.CloseRequested()) {
        source.Run(processor, kBlock);
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextIdle) {
          plugin->Dispatch(vst2::effEditIdle);
          nextIdle = now + std::chrono::milliseconds(16);
        }
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(next);
      }
      std::signal(SIGINT, previous);
    }
  }
  plugin->Dispatch(vst2::effEditClose);
  plugin.reset();
  return 0;
}

}  // namespace qvxhost
