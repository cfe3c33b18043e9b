// The editor's host window on X11: a top-level window on a display
// connection of our own, or, without a display, on a private Xvfb started for
// the command and stopped with it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "host/editor_window.h"

// Last: Xlib's macros (None, Bool, Status) clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qvxhost {
namespace {

std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start < dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/' && ::access((dir + "/Xvfb").c_str(), X_OK) == 0) return dir + "/Xvfb";
    start = end + 1;
  }
  return {};
}

// An X server on a free display number, stopped when it is destroyed.
class PrivateXServer {
 public:
  // Starts Xvfb with one screen of the given size; throws std::runtime_error
  // if it is not installed or does not come up.
  PrivateXServer(int width, int height);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& DisplayName() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

PrivateXServer::PrivateXServer(int width, int height) {
  const std::string program = FindXvfb();
  if (program.empty()) throw std::runtime_error("no display, and Xvfb is not installed (Debian package xvfb)");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot start Xvfb: no pipe");
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(fds[1]);
  std::vector<const char*> argv = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                                   screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::fcntl(fds[1], F_SETFD, 0);  // the one file Xvfb keeps: where it reports its display
    ::execv(program.c_str(), const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  if (null >= 0) ::close(null);
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    throw std::runtime_error("cannot start Xvfb");
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (::poll(&p, 1, 20000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("Xvfb did not start");
  }
  display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

class X11Window final : public EditorWindow {
 public:
  X11Window(Display* display, int width, int height, const std::string& title)
      : display_(display), width_(width), height_(height) {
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
  ~X11Window() override {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }

  void* Parent() const override { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_)); }

  // The editor has a connection of its own; ours only needs its requests done.
  void Pump() override { XSync(display_, False); }

  bool CloseRequested() override {
    XEvent event;
    while (XCheckTypedWindowEvent(display_, window_, ClientMessage, &event))
      if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) return true;
    while (XCheckWindowEvent(display_, window_, StructureNotifyMask, &event)) {
    }
    return false;
  }

  RgbImage Capture() override {
    XSync(display_, False);
    XImage* image = XGetImage(display_, window_, 0, 0, width_, height_, AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("cannot read the window's pixels");
    RgbImage result{width_, height_, {}};
    result.rgb.reserve(std::size_t(width_) * height_ * 3);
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
  int width_, height_;
};

class X11Display final : public EditorDisplay {
 public:
  explicit X11Display(bool visible) {
    const char* env = std::getenv("DISPLAY");
    if (!env || !*env) {
      if (visible) throw std::runtime_error("--stay needs a display (DISPLAY is not set)");
      server_ = std::make_unique<PrivateXServer>(1024, 768);
      ::setenv("DISPLAY", server_->DisplayName().c_str(), 1);  // the plug-in opens its own connection
    }
    display_ = XOpenDisplay(nullptr);
    if (!display_) throw std::runtime_error("cannot open the X display");
  }
  ~X11Display() override { XCloseDisplay(display_); }

  std::unique_ptr<EditorWindow> OpenWindow(int width, int height, const std::string& title) override {
    return std::make_unique<X11Window>(display_, width, height, title);
  }

 private:
  std::unique_ptr<PrivateXServer> server_;  // first, so that it stops last
  Display* display_ = nullptr;
};

std::atomic<bool>* gInterrupted = nullptr;
void (*gPreviousHandler)(int) = nullptr;

}  // namespace

std::unique_ptr<EditorDisplay> EditorDisplay::Connect(bool visible) { return std::make_unique<X11Display>(visible); }

InterruptWatch::InterruptWatch(std::atomic<bool>& flag) {
  gInterrupted = &flag;
  gPreviousHandler = std::signal(SIGINT, [](int) {
    if (gInterrupted) gInterrupted->store(true);
  });
}

InterruptWatch::~InterruptWatch() {
  std::signal(SIGINT, gPreviousHandler);
  gInterrupted = nullptr;
}

}  // namespace qvxhost
