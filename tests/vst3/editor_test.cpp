// The VST 3 module's editor as a Linux host drives it: the view embedded in
// a window of ours on a private X server, driven through the run loop the
// host's frame offers (the file descriptor the view registers, watched with
// poll, and its timer), the mouse moved with XTest; the edits come back to
// the host's component handler as gestures.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/parameters.h"
#include "editor/panel_layout.h"
#include "tests/vst3/vst3_fixture.h"

// Last: Xlib's macros (None, Bool, ...) clash with names in the headers above.
#include "tests/editor/x11_fixture.h"

namespace qvx::test {
namespace {

using editor::kPanelHeight;
using editor::kPanelWidth;

// The host's frame, with or without a run loop, that keeps the timers and the
// file descriptors the view registers.
class HostFrame final : public IPlugFrame, public IRunLoop {
 public:
  explicit HostFrame(bool offerRunLoop) : offerRunLoop_(offerRunLoop) {}
  tresult QVX_VST3_API queryInterface(const TUID iid, void** obj) override {
    *obj = nullptr;
    if (SameUid(iid, kIPlugFrameIid)) *obj = static_cast<IPlugFrame*>(this);
    if (offerRunLoop_ && SameUid(iid, kIRunLoopIid)) *obj = static_cast<IRunLoop*>(this);
    return *obj ? kResultOk : kNoInterface;
  }
  uint32 QVX_VST3_API addRef() override { return 1; }
  uint32 QVX_VST3_API release() override { return 1; }
  tresult QVX_VST3_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }
  tresult QVX_VST3_API registerEventHandler(IEventHandler* handler, FileDescriptor fd) override {
    handlers.push_back({handler, fd});
    return kResultOk;
  }
  tresult QVX_VST3_API unregisterEventHandler(IEventHandler* handler) override {
    std::erase_if(handlers, [&](const auto& h) { return h.first == handler; });
    return kResultOk;
  }
  tresult QVX_VST3_API registerTimer(ITimerHandler* handler, TimerInterval) override {
    timers.push_back(handler);
    return kResultOk;
  }
  tresult QVX_VST3_API unregisterTimer(ITimerHandler* handler) override {
    std::erase(timers, handler);
    return kResultOk;
  }
  std::vector<ITimerHandler*> timers;
  std::vector<std::pair<IEventHandler*, FileDescriptor>> handlers;

 private:
  bool offerRunLoop_;
};

IPlugView* CreateView(Instance& plugin, const char* name = "editor") { return plugin.controller()->createView(name); }

// What the view answers without a window.
TEST(Vst3Editor, ViewWithoutAWindow) {
  Instance plugin(kClasses[1].cid);
  ASSERT_TRUE(plugin.Ok());
  EXPECT_EQ(CreateView(plugin, "another"), nullptr);
  EXPECT_EQ(CreateView(plugin, nullptr), nullptr);
  IPlugView* view = CreateView(plugin);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID "), kResultFalse);
  ViewRect size{};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.right - size.left, kPanelWidth);
  EXPECT_EQ(size.bottom - size.top, kPanelHeight);
  EXPECT_EQ(view->canResize(), kResultFalse);
  ViewRect wanted{10, 10, 900, 900};
  ASSERT_EQ(view->checkSizeConstraint(&wanted), kResultTrue);
  EXPECT_EQ(wanted.right - wanted.left, kPanelWidth);
  EXPECT_EQ(wanted.bottom - wanted.top, kPanelHeight);

  // No frame, or a frame without a run loop: the X11 editor could never
  // move, so there is none.
  void* someWindow = reinterpret_cast<void*>(std::uintptr_t(0x123));
  EXPECT_EQ(view->attached(someWindow, kPlatformTypeX11EmbedWindowID), kResultFalse);
  HostFrame loopless(false);
  view->setFrame(&loopless);
  EXPECT_EQ(view->attached(someWindow, kPlatformTypeX11EmbedWindowID), kResultFalse);
  view->setFrame(nullptr);
  EXPECT_EQ(view->release(), 0u);
}

class Vst3X11Editor : public X11Fixture<> {
 protected:
  // Lets the server deliver, then fires the view's timers as the host's run
  // loop would.
  void Idle(const HostFrame& frame, int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      for (ITimerHandler* timer : frame.timers) timer->onTimer();
    }
  }
  // As a run loop waits on the registered descriptors: each handler is called
  // once its descriptor is readable, and the timers never fire.
  void WaitForEvents(const HostFrame& frame, int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
      XSync(display, False);
      for (const auto& [handler, fd] : frame.handlers) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) == 1) handler->onFDIsSet(fd);
      }
    }
  }
};

// Embedded in the host's window and driven by its run loop; a drag of the
// Threshold knob 10 pixels down (1.0 becomes 0.95 in two steps), seen through
// the view's file descriptor alone, reaches the component handler as a
// gesture with its values; keys the host passes on type a value; removed
// takes the window, the timer and the descriptor away.
TEST_F(Vst3X11Editor, DragReachesTheComponentHandler) {
  Instance plugin(kClasses[1].cid);
  ASSERT_TRUE(plugin.Ok());
  Handler handler;
  ASSERT_EQ(plugin.controller()->setComponentHandler(&handler), kResultOk);
  IPlugView* view = CreateView(plugin);
  ASSERT_NE(view, nullptr);
  HostFrame frame(true);
  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  const Window parent = HostWindow();
  void* parentId = reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent));
  EXPECT_EQ(view->attached(parentId, kPlatformTypeHWND), kResultFalse) << "a window of another system";
  ASSERT_EQ(view->attached(parentId, kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(frame.timers.size(), 1u);
  ASSERT_EQ(frame.handlers.size(), 1u);
  EXPECT_EQ(view->attached(parentId, kPlatformTypeX11EmbedWindowID), kResultFalse) << "attached already";
  Idle(frame);
  const std::vector<Window> children = Children(parent);
  ASSERT_EQ(children.size(), 1u);
  XWindowAttributes a{};
  XGetWindowAttributes(display, children[0], &a);
  EXPECT_EQ(a.width, kPanelWidth);
  EXPECT_EQ(a.height, kPanelHeight);
  EXPECT_EQ(a.map_state, IsViewable);

  ASSERT_EQ(plugin.controller()->getParamNormalized(param::Threshold), 1.0);
  const editor::Point knob = editor::PanelLayoutOf(ChannelLayout::StereoSideChain).controls[param::Threshold].pos;
  Move(knob.left + 24, knob.top + 24);
  Button(true);
  WaitForEvents(frame, 2);
  Move(knob.left + 24, knob.top + 29);
  WaitForEvents(frame, 2);
  Move(knob.left + 27, knob.top + 34);
  WaitForEvents(frame, 2);
  Button(false);
  WaitForEvents(frame);
  EXPECT_FLOAT_EQ(float(plugin.controller()->getParamNormalized(param::Threshold)), 0.95f);
  EXPECT_EQ(handler.log, "[4v4v4]4");
  ASSERT_EQ(handler.values.size(), 2u);
  EXPECT_FLOAT_EQ(float(handler.values[1]), 0.95f);

  // A double click on the read-out opens its field; the host passes keys on.
  EXPECT_EQ(view->onKeyDown('5', 0, 0), kResultFalse) << "no field open: not our key";
  const editor::Point readout = editor::PanelLayoutOf(ChannelLayout::StereoSideChain).readouts[param::Threshold];
  Move(readout.left + 10, readout.top + 7);
  for (int i = 0; i < 2; ++i) {
    Button(true);
    Button(false);
  }
  WaitForEvents(frame);
  for (char16 c : std::u16string(u"-12")) EXPECT_EQ(view->onKeyDown(c, 0, 0), kResultTrue);
  EXPECT_EQ(view->onKeyDown(0, KEY_RETURN, 0), kResultTrue);
  String128 text{};
  ASSERT_EQ(plugin.controller()->getParamStringByValue(
                param::Threshold, plugin.controller()->getParamNormalized(param::Threshold), text),
            kResultOk);
  EXPECT_EQ(std::u16string(text), u"-12.0");

  ASSERT_EQ(view->removed(), kResultOk);
  XSync(display, False);
  EXPECT_TRUE(Children(parent).empty());
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_TRUE(frame.handlers.empty());
  view->setFrame(nullptr);
  view->release();
  plugin.controller()->setComponentHandler(nullptr);
  XDestroyWindow(display, parent);
}

}  // namespace
}  // namespace qvx::test
