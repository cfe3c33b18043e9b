// The LV2 user interface library loaded and unloaded over and over, as a host
// does each time it opens and closes a plug-in's interface: each cycle loads
// qvx-1_ui.so, opens an interface of one of the layouts in a window of ours
// (a private X server), idles it, cleans it up and unloads the library. The
// library must really go at each unload, and what the process holds must not
// grow from cycle to cycle. A program of its own: nothing else may keep the
// library loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "formats/lv2/ports.h"
#include "tests/editor/xvfb.h"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

using namespace qvx;
using namespace qvx::test;

long long DataKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmData:", 0) == 0) return std::atoll(line.c_str() + 7);
  return -1;
}

void IgnoreWrite(LV2UI_Controller, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {}

// One cycle; false with a message if a step fails.
bool Cycle(int n, Window parent, std::string& error) {
  void* library = dlopen(QVX_LV2_UI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    error = dlerror();
    return false;
  }
  const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
  const ChannelLayout layout = kChannelLayouts[n % 3];
  const LV2UI_Descriptor* descriptor = entry ? entry(static_cast<std::uint32_t>(layout)) : nullptr;
  const auto* idle = descriptor
                         ? static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface))
                         : nullptr;
  bool ok = idle != nullptr;
  if (ok) {
    const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(std::uintptr_t{parent})};
    const LV2_Feature* features[] = {&parentFeature, nullptr};
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle ui =
        descriptor->instantiate(descriptor, lv2::IdentityOf(layout).uri, "/", IgnoreWrite, nullptr, &widget, features);
    ok = ui != nullptr;
    if (ok) {
      const float level = -6;
      descriptor->port_event(ui, static_cast<std::uint32_t>(lv2::PortLayoutOf(layout).firstMeter), sizeof(float), 0,
                             &level);
      idle->idle(ui);
      idle->idle(ui);
      descriptor->cleanup(ui);
    }
  }
  if (!ok) error = "no interface in cycle " + std::to_string(n);
  dlclose(library);
  if (dlopen(QVX_LV2_UI_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
    error = "the library stays loaded after cycle " + std::to_string(n);
    return false;
  }
  return ok;
}

TEST(Lv2UiUnload, NothingStaysBehind) {
  Xvfb server;
  std::string error;
  if (!server.Start(error)) {
    if (Xvfb::RequiredHere()) FAIL() << "no X server: " << error;
    GTEST_SKIP() << "no X server: " << error;
  }
  Display* display = XOpenDisplay(server.DisplayName().c_str());
  ASSERT_NE(display, nullptr);
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 600, 400, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);

  // The first cycles settle what the process keeps once (the X library's
  // tables, the allocator's arenas); after them nothing may grow.
  constexpr int kSettle = 10, kCycles = 150;
  long long settled = 0;
  int files = 0;
  for (int n = 1; n <= kCycles; ++n) {
    ASSERT_TRUE(Cycle(n, parent, error)) << error;
    if (n == kSettle) {
      settled = DataKilobytes();
      files = OpenFileCount();
    }
  }
  EXPECT_LE(DataKilobytes() - settled, 8) << "KB of data more after " << kCycles << " cycles than after " << kSettle;
  EXPECT_EQ(OpenFileCount(), files);
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
}

}  // namespace
