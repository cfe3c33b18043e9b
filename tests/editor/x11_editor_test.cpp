// The built plug-ins' editors on a private X server, driven as a Linux host
// does: effEditOpen with a window of ours as parent, effEditIdle from our
// loop, the mouse moved with XTest, the result read back from the screen.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "core/parameters.h"
#include "editor/art/artwork.h"
#include "editor/panel_layout.h"
#include "tests/editor/panel_fixture.h"
#include "tests/support/editor_menu.h"
#include "tests/vst2/plugin_fixture.h"

// Last: Xlib's macros (None, Bool, ...) clash with names in the headers above.
#include "tests/editor/x11_fixture.h"

#include <X11/keysym.h>

namespace {

using namespace qvx::test;
using namespace qvx;
using namespace qvx::editor;
using qvxhost::PluginInstance;

class X11Editor : public X11Fixture<::testing::TestWithParam<Build>> {
 protected:
  static bool Open(PluginInstance& plugin, Window parent) {
    return plugin.Dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))) == 1;
  }

  // Lets the server deliver, then idles the editors as a host's timer would.
  void IdleAll(std::initializer_list<PluginInstance*> plugins, int rounds = 4) {
    for (int i = 0; i < rounds; ++i) {
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      for (PluginInstance* p : plugins) p->Dispatch(vst2::effEditIdle);
    }
  }

  static std::uint32_t At(const std::vector<std::uint32_t>& s, int x, int y) { return s[size_t(y) * kPanelWidth + x]; }

  ChannelLayout Layout() const {
    const std::string name = GetParam().name;
    return name == "QVX1" ? ChannelLayout::Stereo
                          : (name == "QVX1_SC" ? ChannelLayout::StereoSideChain : ChannelLayout::MonoSideChain);
  }
};

TEST_P(X11Editor, DragsClicksAutomationAndTheScreen) {
  const PanelLayout& layout = PanelLayoutOf(Layout());
  auto plugin = Instantiate(GetParam().name);
  vst2::ERect* rect = nullptr;
  ASSERT_EQ(plugin->Dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 560);
  EXPECT_EQ(rect->bottom - rect->top, 330);

  const Window host = HostWindow(0, 0);
  ASSERT_TRUE(Open(*plugin, host));
  IdleAll({plugin.get()});
  const std::vector<Window> children = Children(host);
  ASSERT_EQ(children.size(), 1u);
  XWindowAttributes a{};
  XGetWindowAttributes(display, children[0], &a);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(a.width, 560);
  EXPECT_EQ(a.height, 330);
  EXPECT_EQ(a.border_width, 0);
  EXPECT_EQ(a.map_state, IsViewable);

  // The host's view of the edits since a point: begin-edit (43), each
  // automated value (0) and end-edit (44), in order.
  const auto EditsSince = [&](std::size_t from) {
    std::string seen;
    const auto& opcodes = plugin->Host().opcodes;
    for (std::size_t i = from; i < opcodes.size(); ++i)
      if (opcodes[i] == vst2::audioMasterBeginEdit)
        seen += '[';
      else if (opcodes[i] == vst2::audioMasterAutomate)
        seen += 'a';
      else if (opcodes[i] == vst2::audioMasterEndEdit)
        seen += ']';
    return seen;
  };

  // Drag the Threshold knob 10 pixels down: 1.0 becomes 0.95, in one gesture.
  ASSERT_EQ(plugin->GetParameter(param::Threshold), 1.0f);
  std::size_t mark = plugin->Host().opcodes.size();
  const Point knob = layout.controls[param::Threshold].pos;
  Move(knob.left + 24, knob.top + 24);
  Button(true);
  IdleAll({plugin.get()}, 2);
  Move(knob.left + 24, knob.top + 29);
  IdleAll({plugin.get()}, 2);
  Move(knob.left + 27, knob.top + 34);
  IdleAll({plugin.get()}, 2);
  Button(false);
  IdleAll({plugin.get()});
  EXPECT_FLOAT_EQ(plugin->GetParameter(param::Threshold), 0.95f);
  const auto& automations = plugin->Host().automations;
  ASSERT_FALSE(automations.empty());
  EXPECT_EQ(automations.back().index, param::Threshold);
  EXPECT_FLOAT_EQ(automations.back().value, 0.95f);
  EXPECT_EQ(EditsSince(mark), "[aa]") << "one value per step of the drag, between begin and end";

  // Click the PDE switch: on in the first program, off now.
  ASSERT_EQ(plugin->GetParameter(param::PDE), 1.0f);
  const Point pde = layout.controls[param::PDE].pos;
  mark = plugin->Host().opcodes.size();
  Move(pde.left + 6, pde.top + 6);
  Button(true);
  Button(false);
  IdleAll({plugin.get()});
  EXPECT_EQ(plugin->GetParameter(param::PDE), 0.0f);
  EXPECT_EQ(automations.back().index, param::PDE);
  EXPECT_EQ(automations.back().value, 0.0f);
  EXPECT_EQ(EditsSince(mark), "[a]");

  // A change from the host shows at the next idle.
  plugin->SetParameter(param::AutoGain, 0.0f);
  IdleAll({plugin.get()});

  const std::vector<std::uint32_t> screen = Screenshot(host);
  ASSERT_FALSE(screen.empty());
  const Point power = layout.controls[param::Power].pos, autoGain = layout.controls[param::AutoGain].pos;
  EXPECT_TRUE(Reddish(At(screen, power.left + 7, power.top + 7))) << "Power is on";
  EXPECT_FALSE(Reddish(At(screen, pde.left + 7, pde.top + 7))) << "PDE was switched off";
  EXPECT_FALSE(Reddish(At(screen, autoGain.left + 7, autoGain.top + 7))) << "the host switched Auto Gain off";
  // The background is this build's own: the header's pixels match its picture.
  const widgets::Bitmap& chassis = Chassis(Layout());
  int same = 0, total = 0;
  for (int y = 5; y < 55; y += 3)
    for (int x = 130; x < 440; x += 5, ++total) same += (chassis.At(x, y) & 0xFFFFFF) == At(screen, x, y);
  EXPECT_EQ(same, total);
  // The level meters are covered (no audio has run): their top is dark.
  const Point inL = layout.meters[meter::InL];
  EXPECT_LT((At(screen, inL.left + 2, inL.top) >> 16) & 255, 100);

  plugin->Dispatch(vst2::effEditClose);
  XSync(display, False);
  EXPECT_TRUE(Children(host).empty());
  XDestroyWindow(display, host);
}

TEST_P(X11Editor, MetersMoveWithTheAudio) {
  const PanelLayout& layout = PanelLayoutOf(Layout());
  auto plugin = Instantiate(GetParam().name);
  plugin->SetSampleRate(44100);
  plugin->SetBlockSize(512);
  plugin->SetParameter(param::Threshold, 0.0f);  // -40 dB
  plugin->SetParameter(param::Ratio, 1.0f);      // limiting
  plugin->SetParameter(param::AutoGain, 0.0f);
  plugin->Resume();
  const Window host = HostWindow(0, 0);
  ASSERT_TRUE(Open(*plugin, host));
  IdleAll({plugin.get()});
  const Point inL = layout.meters[meter::InL], gain = layout.meters[meter::Gain];
  std::vector<std::uint32_t> screen = Screenshot(host);
  EXPECT_FALSE(Reddish(At(screen, inL.left + 2, inL.top + 4))) << "silence: the input meter is dark";
  EXPECT_FALSE(Reddish(At(screen, gain.left + 2, gain.top + 2))) << "silence: no gain reduction";

  // Half a second of a sine at 0.9 (-0.9 dBFS) on every input pin.
  const int inputs = plugin->Effect()->numInputs, outputs = plugin->Effect()->numOutputs;
  std::vector<float> in(512), out(512 * outputs);
  std::vector<float*> inPtrs(inputs, in.data()), outPtrs;
  for (int o = 0; o < outputs; ++o) outPtrs.push_back(out.data() + 512 * o);
  for (int block = 0, n = 0; block < 43; ++block) {
    for (float& x : in) x = 0.9f * static_cast<float>(std::sin(2 * 3.141592653589793 * 1000.0 * n++ / 44100.0));
    plugin->ProcessReplacing(inPtrs.data(), outPtrs.data(), 512);
  }
  IdleAll({plugin.get()});
  screen = Screenshot(host);
  EXPECT_TRUE(Reddish(At(screen, inL.left + 2, inL.top + 4))) << "the input meter reaches its top segment";
  EXPECT_TRUE(Reddish(At(screen, gain.left + 2, gain.top + 150))) << "about 39 dB of gain reduction: a full bar";
  plugin->Dispatch(vst2::effEditClose);
  XDestroyWindow(display, host);
}

TEST_P(X11Editor, OpenCloseAndTwoEditorsLeaveNothingBehind) {
  auto first = Instantiate(GetParam().name);
  auto second = Instantiate(GetParam().name);
  const Window hostA = HostWindow(0, 0), hostB = HostWindow(620, 0);
  const int files = OpenFileCount();

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Open(*first, hostA));
    EXPECT_EQ(first->Dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(hostA)), 1) << "second open: no-op";
    IdleAll({first.get()});
    EXPECT_EQ(Children(hostA).size(), 1u);
    first->Dispatch(vst2::effEditClose);
    first->Dispatch(vst2::effEditClose);
    first->Dispatch(vst2::effEditIdle);
    XSync(display, False);
    EXPECT_TRUE(Children(hostA).empty());
    EXPECT_EQ(OpenFileCount(), files) << "the editor's display connection is closed";
  }

  // Side by side: a drag in one changes only its own plug-in.
  ASSERT_TRUE(Open(*first, hostA));
  ASSERT_TRUE(Open(*second, hostB));
  IdleAll({first.get(), second.get()});
  const Point gain = PanelLayoutOf(Layout()).controls[param::OutputGain].pos;
  const float before = second->GetParameter(param::OutputGain);
  Move(620 + gain.left + 24, gain.top + 24);
  Button(true);
  IdleAll({first.get(), second.get()}, 2);
  Move(620 + gain.left + 24, gain.top + 4);
  IdleAll({first.get(), second.get()}, 2);
  Button(false);
  IdleAll({first.get(), second.get()});
  EXPECT_FLOAT_EQ(second->GetParameter(param::OutputGain), before + 0.1f);
  EXPECT_FLOAT_EQ(first->GetParameter(param::OutputGain), before);
  EXPECT_TRUE(first->Host().automations.empty());

  // Destroying a plug-in with its editor open closes the editor.
  second.reset();
  XSync(display, False);
  EXPECT_TRUE(Children(hostB).empty());
  first->Dispatch(vst2::effEditClose);
  XSync(display, False);
  EXPECT_EQ(OpenFileCount(), files);
  XDestroyWindow(display, hostA);
  XDestroyWindow(display, hostB);
}

TEST_P(X11Editor, AHostThatDestroysItsWindowFirstOrPassesNoneDoesNotEndTheProcess) {
  auto plugin = Instantiate(GetParam().name);
  const Window host = HostWindow(0, 0);
  ASSERT_TRUE(Open(*plugin, host));
  IdleAll({plugin.get()});
  XDestroyWindow(display, host);  // the editor's window goes with it
  XSync(display, False);
  plugin->SetParameter(param::Threshold, 0.2f);
  IdleAll({plugin.get()});
  plugin->Dispatch(vst2::effEditClose);

  EXPECT_EQ(plugin->Dispatch(vst2::effEditOpen, 0, 0, nullptr), 0);
  EXPECT_EQ(plugin->Dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t{0x7fffff0})), 0);
  plugin->Dispatch(vst2::effEditIdle);
  plugin->Dispatch(vst2::effEditClose);
}

// The editor opens at the display's scale (Xft.dpi) and a drag of the same
// distance for the hand moves a knob by the same amount at each size.
TEST_P(X11Editor, TheSizeFollowsTheDisplay) {
  const PanelLayout& layout = PanelLayoutOf(Layout());
  struct Case {
    const char* resources;
    int scale, width, height;
  };
  const Case cases[] = {{"Xft.dpi:\t96\n", 100, 560, 330},
                        {"Xft.antialias:\t1\nXft.dpi:\t144\n", 150, 840, 495},
                        {"Xft.dpi: 192\n", 200, 1120, 660}};
  for (const Case& c : cases) {
    SetResources(c.resources);
    auto plugin = Instantiate(GetParam().name);
    vst2::ERect* rect = nullptr;
    ASSERT_EQ(plugin->Dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right - rect->left, c.width) << c.resources;
    EXPECT_EQ(rect->bottom - rect->top, c.height) << c.resources;
    const Window host = HostWindow(0, 0, c.width, c.height);
    ASSERT_TRUE(Open(*plugin, host));
    IdleAll({plugin.get()});
    ASSERT_EQ(Children(host).size(), 1u);
    EXPECT_EQ(Geometry(Children(host)[0]).width, c.width);
    EXPECT_EQ(Geometry(Children(host)[0]).height, c.height);

    // 20 panel units down: 20 steps of the knob's 200, at every size.
    const Point knob = layout.controls[param::Threshold].pos;
    const int x = ScaledPx(knob.left, c.scale) + ScaledPx(kKnobSize, c.scale) / 2;
    const int y = ScaledPx(knob.top, c.scale) + ScaledPx(kKnobSize, c.scale) / 2;
    Move(x, y);
    Button(true);
    IdleAll({plugin.get()}, 2);
    Move(x, y + ScaledPx(20, c.scale));
    IdleAll({plugin.get()}, 2);
    Button(false);
    IdleAll({plugin.get()});
    EXPECT_FLOAT_EQ(plugin->GetParameter(param::Threshold), 0.9f) << c.resources;
    plugin->Dispatch(vst2::effEditClose);
    XDestroyWindow(display, host);
  }
  SetResources("");
}

// A size chosen in the editor's own menu (right click on the background):
// the host is asked to make room and the editor takes the size; every
// instance opens at it from then on. Where the host refuses, the size waits
// for the next opening.
TEST_P(X11Editor, TheSizeMenuResizesAndIsRemembered) {
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("qvx-x11-sizes-" + std::to_string(getpid()));
  std::filesystem::remove_all(config);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  const auto ItemCentre = [this](int scale, int id, int x, int y) {
    FakeLink link;
    const widgets::Rect r = MenuItemBounds(Layout(), link, scale, x, y, id);
    return std::pair<int, int>{r.left + r.width / 2, r.top + r.height / 2};
  };
  const auto Choose = [&](PluginInstance& plugin, int scale, int id) {
    Move(300, 20);
    Button(true, 3);
    Button(false, 3);
    IdleAll({&plugin});
    const auto [x, y] = ItemCentre(scale, id, 300, 20);
    Move(x, y);
    Button(true);
    Button(false);
    IdleAll({&plugin});
  };

  auto plugin = Instantiate(GetParam().name);
  const Window host = HostWindow(0, 0);
  std::vector<std::pair<int, int>> asked;
  plugin->Host().sizeWindow = [&](int width, int height) {
    asked.emplace_back(width, height);
    XResizeWindow(display, host, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
    return true;
  };
  ASSERT_TRUE(Open(*plugin, host));
  IdleAll({plugin.get()});
  Choose(*plugin, 100, 150);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{840, 495}}));
  ASSERT_EQ(Children(host).size(), 1u);
  EXPECT_EQ(Geometry(Children(host)[0]).width, 840);
  EXPECT_EQ(Geometry(Children(host)[0]).height, 495);
  vst2::ERect* rect = nullptr;
  plugin->Dispatch(vst2::effEditGetRect, 0, 0, &rect);
  EXPECT_EQ(rect->right, 840);

  // A program from the same menu: in force, and the host is told.
  Choose(*plugin, 150, 1000 + 4);
  EXPECT_EQ(plugin->Program(), 4);
  EXPECT_EQ(plugin->Host().displayUpdates, 1);
  plugin->Dispatch(vst2::effEditClose);

  // Another instance opens at the chosen size; its host refuses to resize.
  auto second = Instantiate(GetParam().name);
  second->Dispatch(vst2::effEditGetRect, 0, 0, &rect);
  EXPECT_EQ(rect->right - rect->left, 840);
  EXPECT_EQ(rect->bottom - rect->top, 495);
  ASSERT_TRUE(Open(*second, host));
  IdleAll({second.get()});
  Choose(*second, 150, 200);
  EXPECT_EQ(Geometry(Children(host)[0]).width, 840) << "the host made no room: the editor keeps its size";
  second->Dispatch(vst2::effEditClose);
  second->Dispatch(vst2::effEditGetRect, 0, 0, &rect);
  EXPECT_EQ(rect->right - rect->left, 1120) << "the next opening takes it";
  std::ifstream saved(config / "Tolvane Audio/QVX-1.conf");
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_EQ(text.str(), "EditorSize=200\n");

  // A damaged or foreign value counts as none: the display's size.
  for (const char* bad : {"EditorSize=130\n", "EditorSize=2OO\n", "EditorSize=\n", "\xFF\xFE garbage"}) {
    std::ofstream(config / "Tolvane Audio/QVX-1.conf", std::ios::trunc) << bad;
    auto third = Instantiate(GetParam().name);
    third->Dispatch(vst2::effEditGetRect, 0, 0, &rect);
    EXPECT_EQ(rect->right - rect->left, 560) << bad;
  }
  XDestroyWindow(display, host);
  std::filesystem::remove_all(config);
  setenv("XDG_CONFIG_HOME", "/nonexistent/qvx-tests/config", 1);
}

// A double click on a read-out, then keys from the X server or from the
// host (effEditKeyDown): the value typed is set; while the field is open
// the editor has the keyboard focus, and the host's window gets it back.
TEST_P(X11Editor, TypingAValue) {
  const PanelLayout& layout = PanelLayoutOf(Layout());
  auto plugin = Instantiate(GetParam().name);
  const Window host = HostWindow(0, 0);
  ASSERT_TRUE(Open(*plugin, host));
  IdleAll({plugin.get()});
  XSetInputFocus(display, host, RevertToParent, CurrentTime);
  const Point readout = layout.readouts[param::Threshold];
  const auto DoubleClick = [&] {
    Move(readout.left + 10, readout.top + 7);
    for (int i = 0; i < 2; ++i) {
      Button(true);
      Button(false);
    }
    IdleAll({plugin.get()});
  };
  const auto Focus = [&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
  };

  DoubleClick();
  EXPECT_EQ(Focus(), Children(host)[0]) << "the editor takes the keyboard";
  for (KeySym key : {XK_minus, XK_1, XK_8, XK_Return}) {
    Key(key);
    IdleAll({plugin.get()}, 1);
  }
  IdleAll({plugin.get()});
  EXPECT_EQ(plugin->ParamDisplay(param::Threshold), "-18.0 dB");
  EXPECT_EQ(Focus(), host) << "and gives it back";

  DoubleClick();
  for (char c : std::string("-12")) EXPECT_EQ(plugin->Dispatch(vst2::effEditKeyDown, c, 0), 1);
  EXPECT_EQ(plugin->Dispatch(vst2::effEditKeyDown, 0, vst2::VKEY_RETURN), 1);
  EXPECT_EQ(plugin->ParamDisplay(param::Threshold), "-12.0 dB");
  EXPECT_EQ(plugin->Dispatch(vst2::effEditKeyDown, '5', 0), -1) << "no field open: not our key";
  plugin->Dispatch(vst2::effEditClose);
  XDestroyWindow(display, host);
}

INSTANTIATE_TEST_SUITE_P(Builds, X11Editor, ::testing::ValuesIn(Builds()), BuildName);

}  // namespace
