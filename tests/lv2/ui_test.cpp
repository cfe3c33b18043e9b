// The built LV2 user interface library (qvx-1_ui.so), loaded with dlopen and
// driven as an LV2 host drives an X11 interface: a parent window of ours on a
// private X server, the features ui:parent, ui:resize and ui:touch, a write
// function that records what the interface sends, port_event with what the
// plug-in's ports hold, idle from our loop. The mouse is moved with XTest and
// the result read back from the ports written and from the screen.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/ui/ui.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/display_value.h"
#include "core/parameters.h"
#include "core/programs.h"
#include "editor/panel_layout.h"
#include "formats/lv2/ports.h"
#include "tests/editor/panel_fixture.h"
#include "tests/support/editor_menu.h"

// Last: Xlib's macros (None, Bool, ...) clash with names in the headers above.
#include "tests/editor/x11_fixture.h"

namespace qvx {
inline std::string LayoutName(ChannelLayout layout) {
  switch (layout) {
    case ChannelLayout::Stereo: return "Stereo";
    case ChannelLayout::StereoSideChain: return "StereoSideChain";
    case ChannelLayout::MonoSideChain: return "MonoSideChain";
  }
  return "Unknown";
}
inline void PrintTo(ChannelLayout layout, std::ostream* os) { *os << LayoutName(layout); }
}  // namespace qvx

namespace {

using namespace qvx;
using namespace qvx::editor;
using namespace qvx::test;

constexpr int kProgramItem = 1000;  // the editor's menu: program p is item 1000 + p

// What the fake host heard from the interface, in order.
struct HostEvent {
  enum Kind { Grab, Write, Release } kind;
  std::uint32_t port;
  float value;  // for writes
};

// An LV2 host's side of one interface: its features and its records.
class FakeHost {
 public:
  explicit FakeHost(std::uintptr_t parent, bool withTouch = true, bool withResize = true) : parent_(parent) {
    features_ = {{LV2_UI__parent, reinterpret_cast<void*>(parent_)}};
    if (withResize) features_.push_back({LV2_UI__resize, &resize_});
    if (withTouch) features_.push_back({LV2_UI__touch, &touch_});
  }
  std::vector<const LV2_Feature*> Features() const {
    std::vector<const LV2_Feature*> list;
    for (const LV2_Feature& f : features_) list.push_back(&f);
    list.push_back(nullptr);
    return list;
  }

  // The gestures since a point, as text: "[4" a grab of port 4, "4" a write
  // to it, "]4" its release.
  std::string Gestures(std::size_t from = 0) const {
    std::string text;
    for (std::size_t i = from; i < events.size(); ++i) {
      const HostEvent& e = events[i];
      if (!text.empty()) text += ' ';
      if (e.kind != HostEvent::Write) text += e.kind == HostEvent::Grab ? '[' : ']';
      text += std::to_string(e.port);
    }
    return text;
  }
  const HostEvent* LastWrite() const {
    for (auto e = events.rbegin(); e != events.rend(); ++e)
      if (e->kind == HostEvent::Write) return &*e;
    return nullptr;
  }

  std::vector<HostEvent> events;
  int badWrites = 0;  // writes of another size or protocol than one float
  std::vector<std::pair<int, int>> sizes;
  std::function<int(int, int)> onResize = [](int, int) { return 0; };

  static void WriteEntry(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                         const void* buffer) {
    FakeHost& host = *static_cast<FakeHost*>(controller);
    if (size != sizeof(float) || protocol != 0 || !buffer) {
      ++host.badWrites;
      return;
    }
    host.events.push_back({HostEvent::Write, port, *static_cast<const float*>(buffer)});
  }

 private:
  static void TouchEntry(LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed) {
    static_cast<FakeHost*>(handle)->events.push_back({grabbed ? HostEvent::Grab : HostEvent::Release, port, 0});
  }
  static int ResizeEntry(LV2UI_Feature_Handle handle, int width, int height) {
    FakeHost& host = *static_cast<FakeHost*>(handle);
    host.sizes.emplace_back(width, height);
    return host.onResize(width, height);
  }

  std::uintptr_t parent_;
  LV2UI_Resize resize_{this, ResizeEntry};
  LV2UI_Touch touch_{this, TouchEntry};
  std::vector<LV2_Feature> features_;
};

// The library, loaded once as a host keeps it loaded.
const LV2UI_Descriptor* LoadedDescriptor(std::uint32_t index) {
  static void* library = dlopen(QVX_LV2_UI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
  return entry ? entry(index) : nullptr;
}

// One interface instance, cleaned up when it goes.
class Ui {
 public:
  Ui(ChannelLayout layout, FakeHost& host) : descriptor_(LoadedDescriptor(static_cast<std::uint32_t>(layout))) {
    if (!descriptor_) return;
    const std::vector<const LV2_Feature*> features = host.Features();
    handle_ = descriptor_->instantiate(descriptor_, lv2::IdentityOf(layout).uri, QVX_LV2_BUNDLE_DIR "/",
                                       FakeHost::WriteEntry, &host, &widget_, features.data());
    if (const void* idle = descriptor_->extension_data(LV2_UI__idleInterface))
      idle_ = static_cast<const LV2UI_Idle_Interface*>(idle);
  }
  ~Ui() {
    if (handle_) descriptor_->cleanup(handle_);
  }
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  explicit operator bool() const { return handle_ != nullptr && idle_ != nullptr; }
  Window Widget() const { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(widget_)); }
  LV2UI_Handle Handle() const { return handle_; }
  const LV2UI_Descriptor& Descriptor() const { return *descriptor_; }

  void Send(std::uint32_t port, float value) { descriptor_->port_event(handle_, port, sizeof(float), 0, &value); }
  int Idle() { return idle_->idle(handle_); }

 private:
  const LV2UI_Descriptor* descriptor_;
  LV2UI_Handle handle_ = nullptr;
  LV2UI_Widget widget_ = nullptr;
  const LV2UI_Idle_Interface* idle_ = nullptr;
};

class Lv2UiTest : public X11Fixture<::testing::TestWithParam<ChannelLayout>> {
 protected:
  void SetUp() override {
    X11Fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(LoadedDescriptor(0), nullptr) << "cannot load " << QVX_LV2_UI_LIBRARY << ": " << dlerror();
  }

  const PanelLayout& Layout() const { return PanelLayoutOf(GetParam()); }
  lv2::PortLayout Ports() const { return lv2::PortLayoutOf(GetParam()); }

  // Lets the server deliver, then idles the interface as a host's timer would.
  void IdleAll(Ui& ui, int rounds = 4) {
    for (int i = 0; i < rounds; ++i) {
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      EXPECT_EQ(ui.Idle(), 0);
    }
  }
  void Click(Ui& ui, int x, int y, unsigned button = 1) {
    Move(x, y);
    Button(true, button);
    Button(false, button);
    IdleAll(ui);
  }
  // A knob of the 100 % panel grabbed at its centre and pulled down.
  void Drag(Ui& ui, int param, int down) {
    const Point knob = Layout().controls[param].pos;
    const int x = knob.left + kKnobSize / 2, y = knob.top + kKnobSize / 2;
    Move(x, y);
    Button(true);
    IdleAll(ui, 2);
    Move(x, y + down / 2);
    IdleAll(ui, 2);
    Move(x, y + down);
    IdleAll(ui, 2);
    Button(false);
    IdleAll(ui);
  }
  void ChooseFromMenu(Ui& ui, int id) {
    Click(ui, 300, 20, 3);
    FakeLink link;
    const widgets::Rect r = MenuItemBounds(GetParam(), link, 100, 300, 20, id);
    ASSERT_GT(r.width, 0) << "no menu item " << id;
    Click(ui, r.left + r.width / 2, r.top + r.height / 2);
  }

  static std::uint32_t At(const std::vector<std::uint32_t>& s, Point p, int dx, int dy) {
    return s[size_t(p.top + dy) * kPanelWidth + size_t(p.left + dx)];
  }
};

// Each layout's interface opens as a child of the host's window at the
// display's scale, tells the host its size, and goes with cleanup.
TEST_P(Lv2UiTest, OpensInTheHostsWindowAtTheDisplaysSize) {
  const LV2UI_Descriptor* descriptor = LoadedDescriptor(static_cast<std::uint32_t>(GetParam()));
  ASSERT_NE(descriptor, nullptr);
  EXPECT_STREQ(descriptor->URI, lv2::IdentityOf(GetParam()).uiUri);
  EXPECT_EQ(LoadedDescriptor(3), nullptr);
  EXPECT_NE(descriptor->extension_data(LV2_UI__idleInterface), nullptr);
  EXPECT_NE(descriptor->extension_data(LV2_UI__resize), nullptr);
  EXPECT_EQ(descriptor->extension_data(LV2_UI__showInterface), nullptr);

  struct Case {
    const char* resources;
    int width, height;
  };
  const Case cases[] = {{"Xft.dpi:\t96\n", 560, 330}, {"Xft.dpi:\t144\n", 840, 495}};
  const int files = OpenFileCount();
  for (const Case& c : cases) {
    SetResources(c.resources);
    const Window parent = HostWindow(0, 0, c.width, c.height);
    {
      FakeHost host(parent);
      Ui ui(GetParam(), host);
      ASSERT_TRUE(ui) << c.resources;
      IdleAll(ui);
      ASSERT_EQ(Children(parent), std::vector<Window>{ui.Widget()}) << c.resources;
      const XWindowAttributes a = Geometry(ui.Widget());
      EXPECT_EQ(a.x, 0);
      EXPECT_EQ(a.y, 0);
      EXPECT_EQ(a.width, c.width) << c.resources;
      EXPECT_EQ(a.height, c.height) << c.resources;
      EXPECT_EQ(a.map_state, IsViewable);
      EXPECT_EQ(host.sizes, (std::vector<std::pair<int, int>>{{c.width, c.height}})) << c.resources;
      EXPECT_TRUE(host.events.empty()) << "opening writes nothing: " << host.Gestures();
    }
    XSync(display, False);
    EXPECT_TRUE(Children(parent).empty()) << "cleanup destroys the window";
    EXPECT_EQ(OpenFileCount(), files) << "and closes the display connection";
    XDestroyWindow(display, parent);
  }
  SetResources("");
}

// A drag and a click end up on the parameter's port as numbers in its
// range, framed by ui:touch; without ui:touch the values still go.
TEST_P(Lv2UiTest, EditsReachThePortsAsGestures) {
  for (const bool withTouch : {true, false}) {
    SCOPED_TRACE(withTouch ? "with ui:touch" : "without ui:touch");
    const Window parent = HostWindow();
    FakeHost host(parent, withTouch);
    Ui ui(GetParam(), host);
    ASSERT_TRUE(ui);
    IdleAll(ui);

    // Threshold starts at the top (program 0): 10 units down is 0.95.
    Drag(ui, param::Threshold, 10);
    const std::string t = std::to_string(param::Threshold);
    EXPECT_EQ(host.Gestures(), withTouch ? "[" + t + " " + t + " " + t + " ]" + t : t + " " + t);
    const DisplayRange range = DisplayRangeOf(param::Threshold);
    for (const HostEvent& e : host.events) {
      if (e.kind != HostEvent::Write) continue;
      EXPECT_GE(e.value, range.min);
      EXPECT_LE(e.value, range.max);
    }
    ASSERT_NE(host.LastWrite(), nullptr);
    EXPECT_EQ(host.LastWrite()->value, ToDisplay(param::Threshold, 0.95f));

    // PDE is on in program 0: a click switches it off.
    const std::size_t mark = host.events.size();
    const Point pde = Layout().controls[param::PDE].pos;
    Click(ui, pde.left + 6, pde.top + 6);
    const std::string p = std::to_string(param::PDE);
    EXPECT_EQ(host.Gestures(mark), withTouch ? "[" + p + " " + p + " ]" + p : p);
    EXPECT_EQ(host.LastWrite()->value, 0.0f);
    EXPECT_EQ(host.badWrites, 0);
    XDestroyWindow(display, parent);
  }
}

// What the host sends to the ports shows on the panel: switches, knobs (a
// drag goes on from the value sent) and meters.
TEST_P(Lv2UiTest, PortValuesAndMetersShow) {
  const Window parent = HostWindow();
  FakeHost host(parent);
  Ui ui(GetParam(), host);
  ASSERT_TRUE(ui);
  IdleAll(ui);
  const PanelLayout& layout = Layout();
  const Point autoGain = layout.controls[param::AutoGain].pos, power = layout.controls[param::Power].pos;
  const Point inL = layout.meters[meter::InL], gain = layout.meters[meter::Gain];
  std::vector<std::uint32_t> screen = Screenshot(parent);
  ASSERT_FALSE(screen.empty());
  EXPECT_TRUE(Reddish(At(screen, autoGain, 7, 7))) << "Auto Gain is on in program 0";
  EXPECT_FALSE(Reddish(At(screen, inL, 2, 4))) << "the meters start at rest";
  EXPECT_FALSE(Reddish(At(screen, gain, 2, 2)));

  // Auto Gain off, Threshold at 0.7, the input at full scale, 39 dB of gain
  // reduction (the last meter port).
  ui.Send(param::AutoGain, 0.0f);
  ui.Send(param::Threshold, ToDisplay(param::Threshold, 0.7f));
  const lv2::PortLayout ports = Ports();
  ui.Send(static_cast<std::uint32_t>(ports.firstMeter), 0.0f);
  ui.Send(static_cast<std::uint32_t>(ports.firstMeter + ports.numMeters - 1), 39.0f);
  IdleAll(ui);
  screen = Screenshot(parent);
  EXPECT_FALSE(Reddish(At(screen, autoGain, 7, 7))) << "the host switched Auto Gain off";
  EXPECT_TRUE(Reddish(At(screen, power, 7, 7))) << "Power stays on";
  EXPECT_TRUE(Reddish(At(screen, inL, 2, 4))) << "the input meter reaches its top segment";
  EXPECT_TRUE(Reddish(At(screen, gain, 2, 150))) << "a full bar of gain reduction";
  EXPECT_TRUE(host.events.empty()) << "values from the host are not sent back: " << host.Gestures();

  Drag(ui, param::Threshold, 10);
  ASSERT_NE(host.LastWrite(), nullptr);
  EXPECT_EQ(host.LastWrite()->value, ToDisplay(param::Threshold, 0.65f));

  // The meters at rest again.
  float rest[5];
  const int n = lv2::MeterPortValues(GetParam(), MeterLevels{0, 0, 0, 0, 1}, rest);
  for (int i = 0; i < n; ++i) ui.Send(static_cast<std::uint32_t>(ports.firstMeter + i), rest[i]);
  IdleAll(ui);
  screen = Screenshot(parent);
  EXPECT_FALSE(Reddish(At(screen, inL, 2, 4)));
  EXPECT_FALSE(Reddish(At(screen, gain, 2, 150)));
  XDestroyWindow(display, parent);
}

// Events a host should not send, or sends for ports we do not read, change
// nothing: the panel looks the same and edits go on from the values held.
TEST_P(Lv2UiTest, WhatIsNotAPortValueIsIgnored) {
  const Window parent = HostWindow();
  FakeHost host(parent);
  Ui ui(GetParam(), host);
  ASSERT_TRUE(ui);
  const lv2::PortLayout ports = Ports();
  ui.Send(static_cast<std::uint32_t>(ports.firstMeter), 0.0f);  // a full input meter, which NaN would empty
  IdleAll(ui);
  const std::vector<std::uint32_t> before = Screenshot(parent);
  ASSERT_TRUE(Reddish(At(before, Layout().meters[meter::InL], 2, 4)));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float twoFloats[2] = {0.0f, 0.0f};
  struct Case {
    const char* what;
    std::uint32_t port, size, format;
    const void* buffer;
  };
  const Case cases[] = {
      {"PDE off in another format", param::PDE, sizeof(float), 1, &twoFloats[0]},
      {"PDE off, too long", param::PDE, sizeof(twoFloats), 0, twoFloats},
      {"PDE, too short", param::PDE, 2, 0, twoFloats},
      {"PDE without a buffer", param::PDE, sizeof(float), 0, nullptr},
      {"Threshold NaN", param::Threshold, sizeof(float), 0, &nan},
      {"input meter NaN", static_cast<std::uint32_t>(ports.firstMeter), sizeof(float), 0, &nan},
      {"audio input", static_cast<std::uint32_t>(ports.firstAudioIn), sizeof(float), 0, &twoFloats[0]},
      {"audio output", static_cast<std::uint32_t>(ports.firstAudioOut), sizeof(float), 0, &twoFloats[0]},
      {"one past the last port", static_cast<std::uint32_t>(ports.numPorts), sizeof(float), 0, &twoFloats[0]},
      {"far beyond", 0xFFFFFFFFu, sizeof(float), 0, &twoFloats[0]},
  };
  for (const Case& c : cases) ui.Descriptor().port_event(ui.Handle(), c.port, c.size, c.format, c.buffer);
  IdleAll(ui);
  EXPECT_EQ(Screenshot(parent), before);

  // PDE is still on and Threshold still at the top.
  const Point pde = Layout().controls[param::PDE].pos;
  Click(ui, pde.left + 6, pde.top + 6);
  ASSERT_NE(host.LastWrite(), nullptr);
  EXPECT_EQ(host.LastWrite()->port, std::uint32_t(param::PDE));
  EXPECT_EQ(host.LastWrite()->value, 0.0f);
  Drag(ui, param::Threshold, 10);
  EXPECT_EQ(host.LastWrite()->port, std::uint32_t(param::Threshold));
  EXPECT_EQ(host.LastWrite()->value, ToDisplay(param::Threshold, 0.95f));
  XDestroyWindow(display, parent);
}

// A program from the editor's menu writes all its values in one gesture;
// Recall returns to the program last chosen, or to program 0 before any.
TEST_P(Lv2UiTest, ProgramsAndRecall) {
  const Point recall = Layout().recallButton;
  const std::string threshold = std::to_string(param::Threshold);
  for (const int chosen : {-1, 2}) {
    SCOPED_TRACE("program chosen: " + std::to_string(chosen));
    const Window parent = HostWindow();
    FakeHost host(parent);
    Ui ui(GetParam(), host);
    ASSERT_TRUE(ui);
    IdleAll(ui);
    const int program = chosen < 0 ? 0 : chosen;
    if (chosen >= 0) {
      ChooseFromMenu(ui, kProgramItem + chosen);
      std::string expected;
      for (const char* mark : {"[", "", "]"}) {
        for (int i = 0; i < kNumParams; ++i) {
          if (!expected.empty()) expected += ' ';
          expected += mark;
          expected += std::to_string(i);
        }
      }
      ASSERT_EQ(host.Gestures(), expected) << "all grabbed, all written, all released";
      for (const HostEvent& e : host.events) {
        if (e.kind != HostEvent::Write) continue;
        EXPECT_EQ(e.value, ToDisplay(int(e.port), kFactoryPrograms[chosen].values[e.port])) << "port " << e.port;
      }
    }

    // Threshold 10 units down from the program's value, then Recall.
    Drag(ui, param::Threshold, 10);
    ASSERT_NE(host.LastWrite(), nullptr);
    EXPECT_NE(host.LastWrite()->value, ToDisplay(param::Threshold, kFactoryPrograms[program].values[param::Threshold]));
    const std::size_t mark = host.events.size();
    Click(ui, recall.left + 6, recall.top + 6);
    EXPECT_EQ(host.Gestures(mark), "[" + threshold + " " + threshold + " ]" + threshold);
    ASSERT_NE(host.LastWrite(), nullptr);
    EXPECT_EQ(host.LastWrite()->value, ToDisplay(param::Threshold, kFactoryPrograms[program].values[param::Threshold]));
    XDestroyWindow(display, parent);
  }
}

// A size from the editor's menu is asked of the host and taken where the host
// agrees; the host's own resize request leaves the editor's size alone.
TEST_P(Lv2UiTest, SizesFromTheMenuAndFromTheHost) {
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("qvx-lv2-ui-sizes-" + std::to_string(getpid()));
  struct Case {
    const char* host;
    bool withResize;
    int answer;  // of the host's ui:resize
    int width, height;
  };
  const Case cases[] = {
      {"agrees", true, 0, 840, 495}, {"refuses", true, 1, 560, 330}, {"has no ui:resize", false, 0, 560, 330}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("the host ") + c.host);
    std::filesystem::remove_all(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);  // the size chosen is saved there
    const Window parent = HostWindow();
    FakeHost host(parent, true, c.withResize);
    host.onResize = [&](int width, int height) {
      if (c.answer == 0) XResizeWindow(display, parent, static_cast<unsigned>(width), static_cast<unsigned>(height));
      return c.answer;
    };
    Ui ui(GetParam(), host);
    ASSERT_TRUE(ui);
    IdleAll(ui);
    host.sizes.clear();
    ChooseFromMenu(ui, 150);
    if (c.withResize) {
      EXPECT_EQ(host.sizes, (std::vector<std::pair<int, int>>{{840, 495}}));
    }
    EXPECT_EQ(Geometry(ui.Widget()).width, c.width);
    EXPECT_EQ(Geometry(ui.Widget()).height, c.height);

    const auto* resize = static_cast<const LV2UI_Resize*>(ui.Descriptor().extension_data(LV2_UI__resize));
    ASSERT_NE(resize, nullptr);
    EXPECT_EQ(resize->ui_resize(ui.Handle(), 1000, 700), 0);
    IdleAll(ui);
    EXPECT_EQ(Geometry(ui.Widget()).width, c.width) << "the editor keeps its own size";
    EXPECT_TRUE(host.events.empty()) << host.Gestures();
    XDestroyWindow(display, parent);
  }
  std::filesystem::remove_all(config);
  setenv("XDG_CONFIG_HOME", "/nonexistent/qvx-tests/config", 1);
}

// Without a parent window, or where the window cannot be made, instantiate
// gives null and leaves nothing behind; a host that destroys its window
// before cleanup does not end the process.
TEST_P(Lv2UiTest, FailsCleanlyWithoutAWindow) {
  const Window parent = HostWindow();
  const int files = OpenFileCount();
  const LV2UI_Descriptor* descriptor = LoadedDescriptor(static_cast<std::uint32_t>(GetParam()));
  ASSERT_NE(descriptor, nullptr);
  FakeHost host(parent);
  const LV2_Feature resize{LV2_UI__resize, nullptr}, noParent{LV2_UI__parent, nullptr},
      goneParent{LV2_UI__parent, reinterpret_cast<void*>(std::uintptr_t{0x7fffff0})},
      parentFeature{LV2_UI__parent, reinterpret_cast<void*>(std::uintptr_t{parent})};
  struct Case {
    const char* what;
    std::vector<const LV2_Feature*> features;  // null-terminated
    bool display;
  };
  const std::vector<Case> cases = {
      {"no features at all", {nullptr}, true},          {"no ui:parent", {&resize, nullptr}, true},
      {"a null parent", {&noParent, nullptr}, true},    {"a parent that does not exist", {&goneParent, nullptr}, true},
      {"no display", {&parentFeature, nullptr}, false},
  };
  const std::string displayName = server->DisplayName();
  for (const Case& c : cases) {
    if (!c.display) unsetenv("DISPLAY");
    LV2UI_Widget widget = nullptr;
    const LV2UI_Handle handle = descriptor->instantiate(descriptor, lv2::IdentityOf(GetParam()).uri, "/",
                                                        FakeHost::WriteEntry, &host, &widget, c.features.data());
    setenv("DISPLAY", displayName.c_str(), 1);
    EXPECT_EQ(handle, nullptr) << c.what;
    if (handle) descriptor->cleanup(handle);
  }
  EXPECT_EQ(descriptor->instantiate(descriptor, lv2::IdentityOf(GetParam()).uri, "/", FakeHost::WriteEntry, &host,
                                    nullptr, nullptr),
            nullptr)
      << "null features";
  XSync(display, False);
  EXPECT_TRUE(Children(parent).empty());
  EXPECT_EQ(OpenFileCount(), files);
  EXPECT_TRUE(host.sizes.empty());

  {
    Ui ui(GetParam(), host);
    ASSERT_TRUE(ui);
    IdleAll(ui);
    XDestroyWindow(display, parent);  // the editor's window goes with it
    XSync(display, False);
    ui.Send(param::Threshold, -20.0f);
    IdleAll(ui);
  }
  EXPECT_EQ(OpenFileCount(), files);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Lv2UiTest, ::testing::ValuesIn(kChannelLayouts),
                         [](const ::testing::TestParamInfo<ChannelLayout>& info) { return LayoutName(info.param); });

}  // namespace
