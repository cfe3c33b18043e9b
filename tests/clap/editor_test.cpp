// The CLAP module's editor as a Linux host drives it: the gui extension
// embedded in a window of ours on a private X server, idled by the timer the
// plug-in registers with the host, the mouse moved with XTest; the edits come
// back to the host as gesture and value events from flush or process.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "editor/panel_layout.h"
#include "tests/clap/clap_fixture.h"

// Last: Xlib's macros (None, Bool, ...) clash with names in the headers above.
#include "tests/editor/x11_fixture.h"

namespace qvx::test {
namespace {

using editor::kPanelHeight;
using editor::kPanelWidth;

// What the gui extension answers without a window.
TEST(ClapEditor, WindowSystemsAndTimers) {
  TestHost host;
  Instance plugin(ChannelLayout::Stereo, host);
  ASSERT_TRUE(plugin.Valid());
  const clap_plugin* p = plugin.Plugin();
  EXPECT_TRUE(plugin.gui->is_api_supported(p, CLAP_WINDOW_API_X11, false));
  for (const char* api : {CLAP_WINDOW_API_WAYLAND, CLAP_WINDOW_API_WIN32, CLAP_WINDOW_API_COCOA, "x11 "})
    EXPECT_FALSE(plugin.gui->is_api_supported(p, api, false)) << api;
  EXPECT_FALSE(plugin.gui->is_api_supported(p, CLAP_WINDOW_API_X11, true)) << "embedded only";
  EXPECT_FALSE(plugin.gui->is_api_supported(p, nullptr, false));
  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(plugin.gui->get_preferred_api(p, &api, &floating));
  EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
  EXPECT_FALSE(floating);

  std::uint32_t width = 0, height = 0;
  EXPECT_FALSE(plugin.gui->get_size(p, &width, &height)) << "before create";
  EXPECT_FALSE(plugin.gui->create(p, CLAP_WINDOW_API_WAYLAND, false));
  EXPECT_FALSE(plugin.gui->create(p, CLAP_WINDOW_API_X11, true));
  ASSERT_TRUE(plugin.gui->create(p, CLAP_WINDOW_API_X11, false));
  EXPECT_EQ(host.timers.size(), 1u);
  EXPECT_FALSE(plugin.gui->create(p, CLAP_WINDOW_API_X11, false)) << "created already";
  ASSERT_TRUE(plugin.gui->get_size(p, &width, &height));
  EXPECT_EQ(width, std::uint32_t(kPanelWidth));
  EXPECT_EQ(height, std::uint32_t(kPanelHeight));
  EXPECT_FALSE(plugin.gui->can_resize(p));
  EXPECT_TRUE(plugin.gui->set_size(p, width, height));
  EXPECT_FALSE(plugin.gui->set_size(p, width + 1, height));
  EXPECT_FALSE(plugin.gui->set_scale(p, 2.0));
  plugin.gui->destroy(p);
  EXPECT_TRUE(host.timers.empty());

  // A host without timers could never idle the X11 editor: it gets none.
  TestHost timerless;
  timerless.offerTimers = false;
  Instance other(ChannelLayout::Stereo, timerless);
  ASSERT_TRUE(other.Valid());
  EXPECT_TRUE(other.gui->is_api_supported(other.Plugin(), CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(other.gui->create(other.Plugin(), CLAP_WINDOW_API_X11, false));
}

class ClapX11Editor : public X11Fixture<> {
 protected:
  // Lets the server deliver, then fires the plug-in's timer as the host would.
  void Idle(Instance& plugin, const TestHost& host, int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      for (clap_id id : host.timers) plugin.timers->on_timer(plugin.Plugin(), id);
    }
  }
  // Drags the Threshold knob 10 pixels down, as x11_editor_test does: 1.0
  // becomes 0.95 in two steps.
  void DragThreshold(Instance& plugin, const TestHost& host) {
    const editor::Point knob = editor::PanelLayoutOf(ChannelLayout::StereoSideChain).controls[param::Threshold].pos;
    Move(knob.left + 24, knob.top + 24);
    Button(true);
    Idle(plugin, host, 2);
    Move(knob.left + 24, knob.top + 29);
    Idle(plugin, host, 2);
    Move(knob.left + 27, knob.top + 34);
    Idle(plugin, host, 2);
    Button(false);
    Idle(plugin, host);
  }
};

// Embedded in the host's window; a drag becomes a gesture with its values,
// handed out by flush while the plug-in is not processing and by process
// while it is, held back while the host's list is full; destroy takes the
// window and the timer away.
TEST_F(ClapX11Editor, DragReachesTheHostAsAGesture) {
  TestHost host;
  Instance plugin(ChannelLayout::StereoSideChain, host);
  ASSERT_TRUE(plugin.Valid());
  const clap_plugin* p = plugin.Plugin();
  ASSERT_TRUE(plugin.gui->create(p, CLAP_WINDOW_API_X11, false));
  const Window parent = HostWindow();
  clap_window window{};
  window.api = CLAP_WINDOW_API_WAYLAND;
  window.x11 = parent;
  EXPECT_FALSE(plugin.gui->set_parent(p, &window)) << "a window of another system";
  window.api = CLAP_WINDOW_API_X11;
  ASSERT_TRUE(plugin.gui->set_parent(p, &window));
  EXPECT_TRUE(plugin.gui->show(p));
  Idle(plugin, host);
  const std::vector<Window> children = Children(parent);
  ASSERT_EQ(children.size(), 1u);
  XWindowAttributes a{};
  XGetWindowAttributes(display, children[0], &a);
  EXPECT_EQ(a.width, kPanelWidth);
  EXPECT_EQ(a.height, kPanelHeight);
  EXPECT_EQ(a.map_state, IsViewable);

  // Not processing: flush hands the gesture out.
  ASSERT_EQ(plugin.Value(param::Threshold), 1.0);
  DragThreshold(plugin, host);
  EXPECT_FLOAT_EQ(plugin.Value(param::Threshold), 0.95f);
  EXPECT_GT(host.flushRequests, 0);
  OutputEvents flushed;
  plugin.Flush({}, &flushed);
  EXPECT_EQ(flushed.Summary(), "[4v4v4]4");
  EXPECT_FLOAT_EQ(flushed.Value(2), 0.95f);
  OutputEvents again;
  plugin.Flush({}, &again);
  EXPECT_EQ(again.Summary(), "") << "each event once";

  // Processing: the next block hands it out, as far as the host's list takes
  // it; the rest comes with the block after.
  ASSERT_TRUE(plugin.Activate());
  plugin.Flush({ValueEvent(0, param::Threshold, 1.0)});
  DragThreshold(plugin, host);
  OutputEvents first, second;
  first.capacity = 2;
  std::vector<float> audio;
  EXPECT_EQ(plugin.Process(0, 64, {}, audio, &first), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(plugin.Process(64, 64, {}, audio, &second), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(first.Summary() + second.Summary(), "[4v4v4]4");
  EXPECT_EQ(first.Summary(), "[4v4");

  plugin.gui->destroy(p);
  XSync(display, False);
  EXPECT_TRUE(Children(parent).empty());
  EXPECT_TRUE(host.timers.empty());
  EXPECT_FALSE(plugin.gui->set_parent(p, &window)) << "destroyed";
  XDestroyWindow(display, parent);
}

}  // namespace
}  // namespace qvx::test
