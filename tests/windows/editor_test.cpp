// The Win32 editor of the built DLLs, driven as a Windows host drives it: a
// window of ours as the parent for effEditOpen, mouse messages sent to the
// editor's window, effEditClose. Runs under Wine.
//   editor_test PLUGIN_DIR
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "check.h"
#include "host_window.h"
#include "core/parameters.h"
#include "core/programs.h"
#include "editor/panel_layout.h"
#include "host/vst_host.h"
#include "tests/support/editor_menu.h"

namespace {

using namespace qvx;
using namespace qvx::editor;
using qvxhost::PluginInstance;
using qvxhost::PluginLibrary;
using qvxwintest::At;
using qvxwintest::HostWindow;
using qvxwintest::Pump;

struct Build {
  const char* name;
  ChannelLayout layout;
};
constexpr Build kBuilds[] = {{"QVX1", ChannelLayout::Stereo},
                             {"QVX1_SC", ChannelLayout::StereoSideChain},
                             {"QVX1_SCM", ChannelLayout::MonoSideChain}};

int ChildCount(HWND parent) {
  int n = 0;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

// Which of the two cursors the editor sets with the mouse at a panel point.
bool HandAt(HWND editor, int x, int y) {
  POINT p{x, y};
  ClientToScreen(editor, &p);
  SetCursorPos(p.x, p.y);
  SendMessageW(editor, WM_SETCURSOR, reinterpret_cast<WPARAM>(editor), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  return GetCursor() == LoadCursorA(nullptr, IDC_HAND);
}

void TestOneBuild(const std::string& dir, const Build& build) {
  const std::string name = build.name;
  PluginLibrary library(dir + "\\" + name + ".dll");
  auto plugin = std::make_unique<PluginInstance>(library);
  const PanelLayout& layout = PanelLayoutOf(build.layout);
  HWND parent = HostWindow();

  vst2::ERect* rect = nullptr;
  CHECK(plugin->Dispatch(vst2::effEditGetRect, 0, 0, &rect) == 1 && rect, name);
  CHECK(plugin->Dispatch(vst2::effEditOpen, 0, 0, parent) == 1, name);
  HWND editor = GetWindow(parent, GW_CHILD);
  CHECK(editor != nullptr, name + ": no child window");
  if (!editor) return;

  // A borderless child of the host's window, 560 x 330 at (0, 0).
  const LONG style = GetWindowLongW(editor, GWL_STYLE);
  CHECK((style & WS_CHILD) && (style & WS_VISIBLE), name);
  CHECK(!(style & (WS_BORDER | WS_CAPTION | WS_THICKFRAME)), name);
  CHECK(GetParent(editor) == parent, name);
  RECT client{}, placed{};
  GetClientRect(editor, &client);
  CHECK_EQ(client.right - client.left, kPanelWidth, name);
  CHECK_EQ(client.bottom - client.top, kPanelHeight, name);
  GetWindowRect(editor, &placed);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&placed), 2);
  CHECK(placed.left == 0 && placed.top == 0, name);
  CHECK(rect && rect->right - rect->left == kPanelWidth && rect->bottom - rect->top == kPanelHeight, name);

  // A second open makes no second window.
  CHECK(plugin->Dispatch(vst2::effEditOpen, 0, 0, parent) == 1, name);
  CHECK_EQ(ChildCount(parent), 1, name);
  plugin->Dispatch(vst2::effEditIdle);
  Pump();

  // A drag on the Threshold knob: the mouse is captured while the button is
  // down, and 10 pixels down take the value from 1.0 to 0.95.
  const Point knob = layout.controls[param::Threshold].pos;
  const int x = knob.left + kKnobSize / 2, y = knob.top + kKnobSize / 2;
  CHECK(std::fabs(plugin->GetParameter(param::Threshold) - 1.0f) < 1e-6f, name);
  SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  CHECK(GetCapture() == editor, name + ": no capture during the drag");
  SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, At(x, y + 10));
  CHECK(std::fabs(plugin->GetParameter(param::Threshold) - 0.95f) < 1e-6f, name);
  const auto& automations = plugin->Host().automations;
  CHECK(!automations.empty() && automations.back().index == param::Threshold, name + ": not sent to the host");
  SendMessageW(editor, WM_LBUTTONUP, 0, At(x, y + 10));
  CHECK(GetCapture() != editor, name + ": capture kept after the release");

  // Moving on after the release, or after the capture was taken away mid-drag, changes nothing.
  SendMessageW(editor, WM_MOUSEMOVE, 0, At(x, y + 30));
  SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  ReleaseCapture();
  SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, At(x, y + 40));
  CHECK(std::fabs(plugin->GetParameter(param::Threshold) - 0.95f) < 1e-6f, name + ": the drag outlived its capture");
  SendMessageW(editor, WM_LBUTTONUP, 0, At(x, y + 40));

  // The hand over the manual and the logo, the arrow elsewhere.
  CHECK(HandAt(editor, layout.usersManual.left + 20, layout.usersManual.top + 20), name + ": manual");
  CHECK(HandAt(editor, layout.logo.left + 50, layout.logo.top + 24), name + ": logo");
  CHECK(!HandAt(editor, x, y), name + ": knob");

  // Close destroys the window; a second close does nothing; open works again.
  plugin->Dispatch(vst2::effEditClose);
  CHECK(!IsWindow(editor), name + ": window left after close");
  CHECK_EQ(ChildCount(parent), 0, name);
  plugin->Dispatch(vst2::effEditClose);
  CHECK(plugin->Dispatch(vst2::effEditOpen, 0, 0, parent) == 1, name + ": reopen");
  editor = GetWindow(parent, GW_CHILD);
  CHECK(editor != nullptr, name + ": reopen");

  // Closing the plug-in with its editor open takes the window with it.
  plugin.reset();
  CHECK(!IsWindow(editor), name + ": window left after effClose");
  DestroyWindow(parent);
}

// Two deliverables in one process, both editors open; the first is unloaded
// and the second goes on working. Then a host that destroys its window
// before it closes the editor.
void TestSideBySide(const std::string& dir) {
  auto first = std::make_unique<PluginLibrary>(dir + "\\QVX1.dll");
  auto firstPlugin = std::make_unique<PluginInstance>(*first);
  PluginLibrary second(dir + "\\QVX1_SC.dll");
  PluginInstance secondPlugin(second);
  HWND parentA = HostWindow(), parentB = HostWindow();
  CHECK(firstPlugin->Dispatch(vst2::effEditOpen, 0, 0, parentA) == 1, "first");
  CHECK(secondPlugin.Dispatch(vst2::effEditOpen, 0, 0, parentB) == 1, "second");
  HWND editorB = GetWindow(parentB, GW_CHILD);
  firstPlugin->Dispatch(vst2::effEditClose);
  firstPlugin.reset();
  first.reset();  // FreeLibrary

  const Point knob = PanelLayoutOf(ChannelLayout::StereoSideChain).controls[param::Threshold].pos;
  const int x = knob.left + kKnobSize / 2, y = knob.top + kKnobSize / 2;
  secondPlugin.Dispatch(vst2::effEditIdle);  // the knobs take the plug-in's values
  InvalidateRect(editorB, nullptr, FALSE);
  UpdateWindow(editorB);
  SendMessageW(editorB, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  SendMessageW(editorB, WM_MOUSEMOVE, MK_LBUTTON, At(x, y + 20));
  SendMessageW(editorB, WM_LBUTTONUP, 0, At(x, y + 20));
  secondPlugin.Dispatch(vst2::effEditIdle);
  Pump();
  CHECK(std::fabs(secondPlugin.GetParameter(param::Threshold) - 0.9f) < 1e-6f, "second after the first was unloaded");

  DestroyWindow(parentB);  // the editor's window goes with it
  CHECK(!IsWindow(editorB), "destroyed with its parent");
  secondPlugin.Dispatch(vst2::effEditIdle);
  secondPlugin.Dispatch(vst2::effEditClose);
  HWND parentC = HostWindow();
  CHECK(secondPlugin.Dispatch(vst2::effEditOpen, 0, 0, parentC) == 1, "open after the parent was destroyed");
  CHECK_EQ(ChildCount(parentC), 1, "open after the parent was destroyed");
  secondPlugin.Dispatch(vst2::effEditClose);
  DestroyWindow(parentA);
  DestroyWindow(parentC);
}

// The editor at the display's scale: the size the host is told and the
// window's, and a drag of the same distance for the hand moving the same.
void TestDisplayScale(const std::string& dir, int scale) {
  PluginLibrary library(dir + "\\QVX1_SC.dll");
  PluginInstance plugin(library);
  const auto S = [scale](int units) { return ScaledPx(units, scale); };
  vst2::ERect* rect = nullptr;
  CHECK(plugin.Dispatch(vst2::effEditGetRect, 0, 0, &rect) == 1 && rect, "getRect");
  if (!rect) return;
  CHECK_EQ(rect->right - rect->left, S(kPanelWidth), "getRect width");
  CHECK_EQ(rect->bottom - rect->top, S(kPanelHeight), "getRect height");
  HWND parent = HostWindow();
  CHECK(plugin.Dispatch(vst2::effEditOpen, 0, 0, parent) == 1, "open");
  HWND editor = GetWindow(parent, GW_CHILD);
  plugin.Dispatch(vst2::effEditIdle);  // the knobs take the plug-in's values
  Pump();
  RECT client{};
  GetClientRect(editor, &client);
  CHECK_EQ(client.right, S(kPanelWidth), "window width");
  CHECK_EQ(client.bottom, S(kPanelHeight), "window height");
  const Point knob = PanelLayoutOf(ChannelLayout::StereoSideChain).controls[param::Threshold].pos;
  const int x = S(knob.left) + S(kKnobSize) / 2, y = S(knob.top) + S(kKnobSize) / 2;
  SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, At(x, y + S(20)));
  SendMessageW(editor, WM_LBUTTONUP, 0, At(x, y + S(20)));
  CHECK(std::fabs(plugin.GetParameter(param::Threshold) - 0.9f) < 1e-6f, "20 panel units of drag at every size");
  plugin.Dispatch(vst2::effEditClose);
  DestroyWindow(parent);
}

// What the editor's menu shows where, from the same panel without a window.
class StillLink final : public EditorLink {
 public:
  float Value(int index) const override { return kFactoryPrograms[0].values[index]; }
  int Program() const override { return 0; }
  float FactoryValue(int program, int index) const override { return kFactoryPrograms[program].values[index]; }
  const char* ProgramName(int program) const override { return kFactoryPrograms[program].name; }
  void ChooseProgram(int) override {}
  MeterLevels Meters() const override { return {}; }
  bool TakeValuesChanged() override { return false; }
  void BeginEdit(int) override {}
  void Edit(int, float) override {}
  void EndEdit(int) override {}
};

POINT MenuItemCentre(int scale, int id, int x, int y) {
  StillLink link;
  const widgets::Rect r = test::MenuItemBounds(ChannelLayout::StereoSideChain, link, scale, x, y, id);
  return {r.left + r.width / 2, r.top + r.height / 2};
}

std::wstring SavedSize() {
  wchar_t data[64] = {};
  DWORD size = sizeof(data);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Tolvane Audio\\QVX-1", L"EditorSize", RRF_RT_REG_SZ, nullptr, data,
                   &size) != ERROR_SUCCESS)
    return L"";
  return data;
}

// The menu of a right click on the background: a size the host makes room
// for, remembered for the user under HKEY_CURRENT_USER; a program. Then a
// value typed into a read-out: the field takes the keyboard focus and gives
// it back.
void TestMenuAndTyping(const std::string& dir) {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Tolvane Audio\\QVX-1", L"EditorSize");
  PluginLibrary library(dir + "\\QVX1_SC.dll");
  PluginInstance plugin(library);
  HWND parent = HostWindow();
  int asked = 0;
  plugin.Host().sizeWindow = [&](int width, int height) {
    ++asked;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(parent, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    return true;
  };
  CHECK(plugin.Dispatch(vst2::effEditOpen, 0, 0, parent) == 1, "open");
  HWND editor = GetWindow(parent, GW_CHILD);
  plugin.Dispatch(vst2::effEditIdle);
  Pump();
  const auto Choose = [&](int scale, int id) {
    SendMessageW(editor, WM_RBUTTONDOWN, MK_RBUTTON, At(300, 20));
    SendMessageW(editor, WM_RBUTTONUP, 0, At(300, 20));
    const POINT item = MenuItemCentre(scale, id, 300, 20);
    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, At(item.x, item.y));
    SendMessageW(editor, WM_LBUTTONUP, 0, At(item.x, item.y));
    Pump();
  };
  Choose(100, 150);
  RECT client{};
  GetClientRect(editor, &client);
  CHECK_EQ(asked, 1, "the host was asked once");
  CHECK_EQ(client.right, 840, "the editor took 150 %");
  CHECK(SavedSize() == L"150", "remembered");
  Choose(150, 1000 + 4);
  CHECK_EQ(plugin.Program(), 4, "a program from the menu");
  CHECK_EQ(plugin.Host().displayUpdates, 1, "the host is told of the program");

  // Typing at 150 %: a double click on the Threshold read-out.
  const Point readout = PanelLayoutOf(ChannelLayout::StereoSideChain).readouts[param::Threshold];
  const LPARAM on = At(ScaledPx(readout.left + 10, 150), ScaledPx(readout.top + 7, 150));
  SetFocus(parent);
  SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, on);
  SendMessageW(editor, WM_LBUTTONUP, 0, on);
  SendMessageW(editor, WM_LBUTTONDBLCLK, MK_LBUTTON, on);
  SendMessageW(editor, WM_LBUTTONUP, 0, on);
  CHECK(GetFocus() == editor, "the field takes the keyboard");
  for (char c : std::string("-18")) SendMessageW(editor, WM_CHAR, static_cast<WPARAM>(c), 0);
  SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
  CHECK(plugin.ParamDisplay(param::Threshold) == "-18.0 dB", "typed: " + plugin.ParamDisplay(param::Threshold));
  CHECK(GetFocus() == parent, "and gives it back");
  plugin.Dispatch(vst2::effEditClose);
  DestroyWindow(parent);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Tolvane Audio\\QVX-1", L"EditorSize");
}

}  // namespace

// editor_test PLUGIN_DIR [SCALE]: with SCALE, only the size the display
// gives (the script sets the prefix's dots per inch to match).
int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::printf("usage: editor_test PLUGIN_DIR [SCALE]\n");
    return 2;
  }
  try {
    if (argc == 3) {
      TestDisplayScale(argv[1], std::atoi(argv[2]));
      return qvxwintest::Finish("editor_test");
    }
    for (const Build& build : kBuilds) TestOneBuild(argv[1], build);
    TestSideBySide(argv[1]);
    TestMenuAndTyping(argv[1]);
  } catch (const std::exception& error) {
    CHECK(false, std::string("exception: ") + error.what());
  }
  return qvxwintest::Finish("editor_test");
}
