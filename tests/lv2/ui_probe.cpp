// A small X client for the test of the LV2 user interface in a host written
// by others (ui_jalv_test.sh), on the display named in $DISPLAY:
//   ui_probe find NAME WIDTH HEIGHT SECONDS
//       waits for a viewable window of that name and size anywhere below the
//       root; prints its id, its position on the root window and the class of
//       the top-level window it is in ("0x400001 0 25 jalv.gtk3"); exit 1 if
//       none comes.
//   ui_probe grab WINDOW FILE.png
//       the window's pixels, its children's included, as an 8-bit RGB PNG.
//   ui_probe drag X Y DOWN
//       the left button pressed at (X, Y) of the root window, moved DOWN
//       pixels down in steps, released.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string NameOf(Display* d, Window w) {
  char* name = nullptr;
  std::string text;
  if (XFetchName(d, w, &name) && name) text = name;
  if (name) XFree(name);
  return text;
}

// The class of the top-level window that holds w (the child of the root).
std::string TopLevelClass(Display* d, Window w) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return "";
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    w = parent;
  }
  XClassHint hint{};
  std::string text;
  if (XGetClassHint(d, w, &hint)) {
    if (hint.res_name) text = hint.res_name;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return text.empty() ? "-" : text;
}

// Depth first from w: the first viewable window of the name and size.
Window Find(Display* d, Window w, const std::string& name, int width, int height) {
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width == width && a.height == height &&
      NameOf(d, w) == name)
    return w;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n))
    for (unsigned i = 0; i < n && !found; ++i) found = Find(d, children[i], name, width, height);
  if (children) XFree(children);
  return found;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // windows come and go while we look

int RunFind(Display* d, const std::string& name, int width, int height, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (const Window w = Find(d, DefaultRootWindow(d), name, width, height)) {
      int x = 0, y = 0;
      Window child = 0;
      XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
      std::printf("0x%lx %d %d %s\n", w, x, y, TopLevelClass(d, w).c_str());
      return 0;
    }
    Pause(100);
  } while (std::chrono::steady_clock::now() < end);
  std::fprintf(stderr, "no window \"%s\" of %d x %d\n", name.c_str(), width, height);
  return 1;
}

int RunGrab(Display* d, Window w, const char* path) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return 1;
  XImage* image =
      XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!image) return 1;
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask && !((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<unsigned char>(max ? ((pixel & mask) >> shift) * 255 / max : 0);
  };
  std::vector<unsigned char> rgb;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      rgb.push_back(channel(p, image->red_mask));
      rgb.push_back(channel(p, image->green_mask));
      rgb.push_back(channel(p, image->blue_mask));
    }
  XDestroyImage(image);
  return stbi_write_png(path, a.width, a.height, 3, rgb.data(), a.width * 3) ? 0 : 1;
}

int RunDrag(Display* d, int x, int y, int down) {
  int event, error, major, minor;
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) return 1;
  const auto Sync = [d](int ms) {
    XSync(d, False);
    Pause(ms);
  };
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  Sync(100);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  Sync(100);
  const int steps = 5;
  for (int i = 1; i <= steps; ++i) {
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y + down * i / steps, CurrentTime);
    Sync(60);
  }
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  Sync(100);
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: ui_probe find NAME WIDTH HEIGHT SECONDS | grab WINDOW FILE.png | drag X Y DOWN\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  int status = 2;
  if (command == "find" && argc == 6)
    status = RunFind(d, argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atof(argv[5]));
  else if (command == "grab" && argc == 4)
    status = RunGrab(d, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), argv[3]);
  else if (command == "drag" && argc == 5)
    status = RunDrag(d, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  else
    Usage();
  XCloseDisplay(d);
  return status;
}
