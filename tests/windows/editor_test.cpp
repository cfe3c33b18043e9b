// The Win32 editor of the built DLLs, driven as a Windows host drives it: a
// window of ours as the parent for effEditOpen, mouse messages sent to the
// editor's window, effEditClose. Runs under Wine.
//   editor_test PLUGIN_DIR
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cmath>
#include <memory>
#include <string>

#include "check.h"
#include "core/parameters.h"
#include "editor/panel_layout.h"
#include "host/vst_host.h"

namespace {

using namespace qvx;
using namespace qvx::editor;
using qvxhost::PluginInstance;
using qvxhost::PluginLibrary;

struct Build {
  const char* name;
  ChannelLayout layout;
};
constexpr Build kBuilds[] = {{"QVX1", ChannelLayout::Stereo},
                             {"QVX1_SC", ChannelLayout::StereoSideChain},
                             {"QVX1_SCM", ChannelLayout::MonoSideChain}};

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A host's top-level window, larger than the editor.
HWND HostWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvxEditorTestHost";
    RegisterClassW(&wc);
    registered = true;
  }
  HWND w = CreateWindowExW(0, L"QvxEditorTestHost", L"editor test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 700, 450,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  Pump();
  return w;
}

int ChildCount(HWND parent) {
  int n = 0;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: editor_test PLUGIN_DIR\n");
    return 2;
  }
  try {
    for (const Build& build : kBuilds) TestOneBuild(argv[1], build);
    TestSideBySide(argv[1]);
  } catch (const std::exception& error) {
    CHECK(false, std::string("exception: ") + error.what());
  }
  return qvxwintest::Finish("editor_test");
}
