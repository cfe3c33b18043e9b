// What every test that drives an editor on X11 sets up the same way: one
// private X server for the test program (xvfb.h), a display connection with
// the XTest extension for each test, host windows to embed the editor in,
// and the mouse and keyboard as a user works them. Base is the GoogleTest
// fixture to build on (::testing::Test, or TestWithParam<...>).
// Include it last: Xlib's macros (None, Bool, ...) clash with names in other
// headers.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/panel_layout.h"
#include "tests/editor/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace qvx::test {

template <class Base = ::testing::Test>
class X11Fixture : public Base {
 public:
  static void SetUpTestSuite() {
    if (server) return;
    server = new Xvfb;
    if (!server->Start(startError)) {
      delete server;
      server = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

 protected:
  void SetUp() override {
    if (!server) {
      if (Xvfb::RequiredHere()) FAIL() << "no X server for the editor tests: " << startError;
      GTEST_SKIP() << "no X server for the editor tests: " << startError;
    }
    display = XOpenDisplay(server->DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    int event, error, major, minor;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
  }

  // A host window at a root position, unmanaged, white, as big as the editor
  // unless told otherwise.
  Window HostWindow(int x = 0, int y = 0, int width = editor::kPanelWidth, int height = editor::kPanelHeight) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = WhitePixel(display, DefaultScreen(display));
    const Window w = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(display, w);
    XSync(display, False);
    return w;
  }
  std::vector<Window> Children(Window w) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    std::vector<Window> list;
    if (XQueryTree(display, w, &root, &parent, &children, &n)) list.assign(children, children + n);
    if (children) XFree(children);
    return list;
  }
  XWindowAttributes Geometry(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, w, &a);
    return a;
  }

  void Move(int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
  }
  void Button(bool down, unsigned button = 1) {
    XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
    XSync(display, False);
  }
  void Key(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
  }
  // What X clients read as the user's resources (Xft.dpi among them).
  void SetResources(const std::string& text) {
    const Atom property = XInternAtom(display, "RESOURCE_MANAGER", False);
    XChangeProperty(display, DefaultRootWindow(display), property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XSync(display, False);
  }

  // The window's pixels at the panel's size, the editor's included, as
  // 0xRRGGBB row by row.
  std::vector<std::uint32_t> Screenshot(Window w) {
    XSync(display, False);
    XImage* image = XGetImage(display, w, 0, 0, editor::kPanelWidth, editor::kPanelHeight, AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    if (!image) return pixels;
    pixels.resize(std::size_t(editor::kPanelWidth) * editor::kPanelHeight);
    for (int y = 0; y < editor::kPanelHeight; ++y)
      for (int x = 0; x < editor::kPanelWidth; ++x)
        pixels[std::size_t(y) * editor::kPanelWidth + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return pixels;
  }
  static bool Reddish(std::uint32_t p) { return ((p >> 16) & 255) > 180 && ((p >> 8) & 255) < 140 && (p & 255) < 140; }

  static inline Xvfb* server = nullptr;
  static inline std::string startError;
  Display* display = nullptr;
};

}  // namespace qvx::test
