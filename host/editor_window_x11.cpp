// The editor's host window on X11: a top-level window on a display
// connection of our own, or, without a display, on a private Xvfb started for
// the command and stopped with it.
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "host/editor_window.h"
#include "host/xvfb_server.h"

// Last: Xlib's macros (None, Bool, Status) clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qvxhost {
namespace {

// The constructor returns only after MapNotify, so the window is on the screen before its id is
// handed to the editor as its parent.
class X11Window final : public EditorWindow {
 public:
  X11Window(Display* display, int width, int height, const std::string& title)
      : display_(display), width_(width), height_(height) {
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                  BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window_, title.c_str());
    FixSize(width, height);
    deleteWindow_ = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window_, &deleteWindow_, 1);
    // ClientMessage events arrive without being selected. StructureNotifyMask adds MapNotify,
    // ConfigureNotify and the like.
    XSelectInput(display, window_, StructureNotifyMask);
    XMapWindow(display, window_);
    XEvent event;
    // XWindowEvent blocks until a matching event arrives. The loop skips other structure events
    // until the map is reported.
    do XWindowEvent(display, window_, StructureNotifyMask, &event);
    while (event.type != MapNotify);
  }
  ~X11Window() override {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }

  // The X window id, an integer, is carried as the pointer value.
  void* Parent() const override { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_)); }

  void Resize(int width, int height) override {
    width_ = width;
    height_ = height;
    FixSize(width, height);
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Makes the new size reach the server before the editor draws at it.
    XSync(display_, False);
  }

  // The editor has a connection of its own; ours only needs its requests done.
  void Pump() override { XSync(display_, False); }

  // WM_DELETE_WINDOW arrives as a ClientMessage. Structure events are drained so they do not pile
  // up in this connection's queue.
  bool CloseRequested() override {
    XEvent event;
    while (XCheckTypedWindowEvent(display_, window_, ClientMessage, &event))
      if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) return true;
    while (XCheckWindowEvent(display_, window_, StructureNotifyMask, &event)) {
    }
    return false;
  }

  RgbImage Capture() override {
    // Finishes this connection's pending requests before the pixels are read.
    XSync(display_, False);
    XImage* image = XGetImage(display_, window_, 0, 0, width_, height_, AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("cannot read the window's pixels");
    RgbImage result{width_, height_, {}};
    result.rgb.reserve(std::size_t(width_) * height_ * 3);
    // Scales a masked field to 0–255. For a mask of 0xF800: shift is 11, max is 31; a field of 31
    // gives 255, and 16 gives 16·255/31 = 131. A zero mask gives 0.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
      if (!mask) return 0;
      int shift = 0;
      while (!((mask >> shift) & 1)) ++shift;
      const unsigned long max = mask >> shift;
      return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
    };
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        result.rgb.push_back(static_cast<unsigned char>(channel(p, image->red_mask)));
        result.rgb.push_back(static_cast<unsigned char>(channel(p, image->green_mask)));
        result.rgb.push_back(static_cast<unsigned char>(channel(p, image->blue_mask)));
      }
    XDestroyImage(image);
    return result;
  }

 private:
  Display* display_;
  Window window_;
  Atom deleteWindow_;
  // The user cannot resize the window: it is the editor's size.
  void FixSize(int width, int height) {
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display_, window_, &hints);
  }

  int width_, height_;
};

class X11Display final : public EditorDisplay {
 public:
  explicit X11Display(bool visible) {
    const char* env = std::getenv("DISPLAY");
    // With no display set, a private Xvfb is started. Its name is exported so that both
    // XOpenDisplay(nullptr) and the plug-in's own connection find it.
    if (!env || !*env) {
      if (visible) throw std::runtime_error("--stay needs a display (DISPLAY is not set)");
      server_ = std::make_unique<PrivateXServer>(2560, 1600);  // room for the editor at 200 %
      ::setenv("DISPLAY", server_->DisplayName().c_str(), 1);  // the plug-in opens its own connection
    }
    display_ = XOpenDisplay(nullptr);
    if (!display_) throw std::runtime_error("cannot open the X display");
  }
  // display_ is closed here, in the body, before the server_ member is destroyed.
  ~X11Display() override { XCloseDisplay(display_); }

  std::unique_ptr<EditorWindow> OpenWindow(int width, int height, const std::string& title) override {
    return std::make_unique<X11Window>(display_, width, height, title);
  }

 private:
  std::unique_ptr<PrivateXServer> server_;  // first, so that it stops last
  Display* display_ = nullptr;
};

std::atomic<bool>* gInterrupted = nullptr;
// The handler that was in place before the watch, restored when the watch ends.
void (*gPreviousHandler)(int) = nullptr;

}  // namespace

std::unique_ptr<EditorDisplay> EditorDisplay::Connect(bool visible) { return std::make_unique<X11Display>(visible); }

InterruptWatch::InterruptWatch(std::atomic<bool>& flag) {
  gInterrupted = &flag;
  // A captureless lambda converts to the plain function pointer std::signal takes. It only stores
  // to the atomic flag.
  gPreviousHandler = std::signal(SIGINT, [](int) {
    if (gInterrupted) gInterrupted->store(true);
  });
}

InterruptWatch::~InterruptWatch() {
  std::signal(SIGINT, gPreviousHandler);
  gInterrupted = nullptr;
}

}  // namespace qvxhost
