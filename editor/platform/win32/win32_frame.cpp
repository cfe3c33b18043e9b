#include "editor/platform/win32/win32_frame.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <vector>

#include "util/manual_location.h"
#include "util/open_document.h"

namespace qvx::editor {
namespace {

// The window class is this module's own: every deliverable (and every copy a
// host loads) registers a class named after its module handle, so two of them
// in one process never share a window procedure, and the class goes away with
// its last window, before the module can be unloaded. The lock is the
// system's slim lock: it needs no set-up and nothing to give back when the
// module goes.
class WindowClass {
 public:
  static LPCWSTR Acquire(WNDPROC procedure);
  static void Release();

 private:
  class Lock {
   public:
    Lock() { AcquireSRWLockExclusive(&lock_); }
    ~Lock() { ReleaseSRWLockExclusive(&lock_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    static inline SRWLOCK lock_ = SRWLOCK_INIT;
  };
  static inline int users_ = 0;
  static inline wchar_t name_[64] = {};
  static inline HINSTANCE module_ = nullptr;
};

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

LPCWSTR WindowClass::Acquire(WNDPROC procedure) {
  const Lock lock;
  if (users_ == 0) {
    module_ = ThisModule();
    std::swprintf(name_, sizeof(name_) / sizeof(name_[0]), L"TolvaneQVX1Editor.%p", static_cast<void*>(module_));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;  // double clicks type a value
    wc.lpfnWndProc = procedure;
    wc.hInstance = module_;
    wc.lpszClassName = name_;  // no class cursor: WM_SETCURSOR chooses it
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  }
  ++users_;
  return name_;
}

void WindowClass::Release() {
  const Lock lock;
  if (users_ > 0 && --users_ == 0) UnregisterClassW(name_, module_);
}

// Posted to the window to take a size chosen in the panel's menu.
constexpr UINT kApplyChosenScale = WM_APP + 1;
// The window's own idle timer (IdleItself).
constexpr UINT_PTR kIdleTimer = 1;

// The system's manual lookup and opener, with the editor window as the owner
// of anything the shell shows.
class OwnedSystemLinks final : public HelpLinks {
 public:
  explicit OwnedSystemLinks(HWND* owner) : owner_(owner) {}
  bool ManualPath(std::string& path) override { return util::ReadInstalledSetting("Manual", path); }
  void Open(const std::string& target) override { util::OpenWithDefaultApplication(target, *owner_); }

 private:
  HWND* owner_;
};

}  // namespace

struct Win32Frame::Native {
  HWND window = nullptr;
  bool classHeld = false;
  unsigned buttons = 0;  // mouse buttons pressed in the window, bit per widgets::MouseButton
  bool focused = false;  // the window took the keyboard focus for typing
  HWND previousFocus = nullptr;
  OwnedSystemLinks links{&window};
  Win32Frame* frame = nullptr;

  ~Native() {
    if (window) DestroyWindow(window);
    if (classHeld) WindowClass::Release();
  }

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Mouse(UINT message, WPARAM wParam, LPARAM lParam);
  bool Key(UINT message, WPARAM wParam);
  void Paint();
};

LRESULT CALLBACK Win32Frame::Native::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* native = static_cast<Native*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    native->window = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(native));
  }
  auto* native = reinterpret_cast<Native*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!native || !native->frame) {
    if (message == WM_NCDESTROY && native) native->window = nullptr;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return native->Handle(message, wParam, lParam);
}

LRESULT Win32Frame::Native::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  widgets::Container& container = frame->panel_->Container();
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;  // the panel covers every pixel
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEMOVE: Mouse(message, wParam, lParam); return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
      if (Key(message, wParam)) return 0;
      break;
    case WM_CAPTURECHANGED:
      // Capture taken away mid-drag (a dialog, another window): the drag ends
      // where it is, and no switch counts it as a click.
      if (buttons != 0 && reinterpret_cast<HWND>(lParam) != window) {
        widgets::MouseEvent e;
        e.x = e.y = -1;
        for (widgets::MouseButton b :
             {widgets::MouseButton::Left, widgets::MouseButton::Middle, widgets::MouseButton::Right})
          if (buttons & (1u << static_cast<int>(b))) {
            buttons &= ~(1u << static_cast<int>(b));
            e.button = b;
            container.MouseUp(e);
          }
        frame->Present();
      }
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == window) {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        const bool hand = container.CursorAt(p.x, p.y) == widgets::Cursor::Hand;
        SetCursor(LoadCursorA(nullptr, hand ? IDC_HAND : IDC_ARROW));
        return TRUE;
      }
      break;
    case kApplyChosenScale: frame->ApplyChosenScale(); return 0;
    case WM_TIMER:
      if (wParam != kIdleTimer) break;
      try {
        frame->Idle();
      } catch (...) {  // out of memory while drawing: the next tick tries again
      }
      return 0;
    case WM_NCDESTROY:
      // The host destroyed its window, and ours with it, before closing the
      // editor: nothing is left to destroy.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window = nullptr;
      buttons = 0;
      return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Win32Frame::Native::Mouse(UINT message, WPARAM wParam, LPARAM lParam) {
  widgets::Container& container = frame->panel_->Container();
  widgets::MouseEvent e;
  e.x = GET_X_LPARAM(lParam);  // signed: outside the window while captured
  e.y = GET_Y_LPARAM(lParam);
  e.shift = (wParam & MK_SHIFT) != 0;
  e.ctrl = (wParam & MK_CONTROL) != 0;
  switch (message) {
    case WM_LBUTTONDBLCLK: e.clicks = 2; [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: e.button = widgets::MouseButton::Left; break;
    case WM_MBUTTONDBLCLK: e.clicks = 2; [[fallthrough]];
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: e.button = widgets::MouseButton::Middle; break;
    case WM_RBUTTONDBLCLK: e.clicks = 2; [[fallthrough]];
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: e.button = widgets::MouseButton::Right; break;
    default: break;
  }
  const unsigned bit = 1u << static_cast<int>(e.button);
  switch (message) {
    case WM_MOUSEMOVE: container.MouseMove(e); break;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      if (buttons == 0) SetCapture(window);
      buttons |= bit;
      container.MouseDown(e);
      break;
    default:
      // A button released; one pressed outside the window is not ours.
      if (!(buttons & bit)) break;
      buttons &= ~bit;
      if (buttons == 0) ReleaseCapture();
      container.MouseUp(e);
      break;
  }
  frame->FollowTyping();
  frame->Present();  // the knob follows the mouse without waiting for the host's idle
  // A size chosen in the menu: once this message has been handled, as the
  // panel is made anew for it.
  if (message != WM_MOUSEMOVE) PostMessageW(window, kApplyChosenScale, 0, 0);
}

// Keys reach the window while it has the focus, that is while a value is
// typed. Editing keys come as key presses, characters as characters.
bool Win32Frame::Native::Key(UINT message, WPARAM wParam) {
  widgets::KeyEvent key;
  using S = widgets::KeyEvent::Special;
  if (message == WM_KEYDOWN) {
    switch (wParam) {
      case VK_RETURN: key.special = S::Enter; break;
      case VK_ESCAPE: key.special = S::Escape; break;
      case VK_BACK: key.special = S::Backspace; break;
      case VK_DELETE: key.special = S::Delete; break;
      case VK_LEFT: key.special = S::Left; break;
      case VK_RIGHT: key.special = S::Right; break;
      case VK_HOME: key.special = S::Home; break;
      case VK_END: key.special = S::End; break;
      default: return false;  // its character follows as WM_CHAR
    }
  } else {
    if (wParam < 0x20 || wParam > 0x7E) return false;
    key.character = static_cast<char>(wParam);
  }
  const bool used = frame->panel_->KeyDown(key);
  frame->FollowTyping();
  frame->Present();
  return used;
}

void Win32Frame::Native::Paint() {
  // Compose what changed since the last paint, then copy the whole panel: the
  // paint DC clips it to the area that needs it.
  for (const widgets::Rect& r : frame->panel_->Container().Redraw()) {
    const RECT area{r.left, r.top, r.left + r.width, r.top + r.height};
    InvalidateRect(window, &area, FALSE);
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  const widgets::Bitmap& surface = frame->panel_->Container().Surface();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = surface.Width();
  info.bmiHeader.biHeight = -surface.Height();  // top-down rows, as the surface keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;  // 0xAARRGGBB in memory order is GDI's B, G, R, x
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(surface.Width()), static_cast<DWORD>(surface.Height()), 0, 0, 0,
                    static_cast<UINT>(surface.Height()), surface.Row(0), &info, DIB_RGB_COLORS);
  EndPaint(window, &ps);
}

int EditorFrame::DisplayScale(void* parent) {
  // Windows 10 (1607 on) knows each window's dots per inch, from its
  // monitor; before, there is one figure for the whole screen.
  using DpiForWindow = UINT(WINAPI*)(HWND);
  const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT dpi = 0;
  if (parent && dpiForWindow) dpi = dpiForWindow(static_cast<HWND>(parent));
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    dpi = screen ? static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX)) : 96;
    if (screen) ReleaseDC(nullptr, screen);
  }
  return NearestEditorScale(dpi / 96.0 * 100.0);
}

Win32Frame::Win32Frame(EditorHost* host) : EditorFrame(host) {}

std::unique_ptr<Win32Frame> Win32Frame::Create(void* parent, ChannelLayout layout, EditorLink& link, int scale,
                                               EditorHost* host, HelpLinks* links) {
  HWND parentWindow = static_cast<HWND>(parent);
  if (!parentWindow || !IsWindow(parentWindow)) return nullptr;
  std::unique_ptr<Win32Frame> frame(new Win32Frame(host));
  frame->native_ = std::make_unique<Native>();
  Native& n = *frame->native_;
  frame->panel_ = std::make_unique<EditorPanel>(layout, link, links ? links : &n.links, scale);

  const LPCWSTR className = WindowClass::Acquire(&Native::Procedure);
  if (!className) return nullptr;
  n.classHeld = true;
  n.frame = frame.get();
  // Sized from the outside in: no border, so the client area is the panel.
  CreateWindowExW(0, className, L"Tolvane Audio", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, frame->panel_->Width(),
                  frame->panel_->Height(), parentWindow, nullptr, ThisModule(), &n);
  if (!n.window) return nullptr;
  frame->window_ = n.window;
  return frame;
}

Win32Frame::~Win32Frame() {
  // The window goes first, while it no longer reaches the panel.
  if (native_) native_->frame = nullptr;
  native_.reset();
}

void Win32Frame::Resize(int scale) {
  panel_->SetScale(scale);
  HWND window = native_->window;
  if (!window) return;
  SetWindowPos(window, nullptr, 0, 0, panel_->Width(), panel_->Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  panel_->InvalidateAll();
  InvalidateRect(window, nullptr, FALSE);
}

void Win32Frame::FollowTyping() {
  Native& n = *native_;
  if (!n.window || panel_->Typing() == n.focused) return;
  if (panel_->Typing()) {
    n.previousFocus = SetFocus(n.window);
    n.focused = true;
  } else {
    n.focused = false;
    if (GetFocus() == n.window && n.previousFocus && IsWindow(n.previousFocus)) SetFocus(n.previousFocus);
  }
}

// The timer goes with the window.
bool Win32Frame::IdleItself(int ms) {
  return native_->window && SetTimer(native_->window, kIdleTimer, static_cast<UINT>(ms), nullptr) != 0;
}

void Win32Frame::Present() {
  HWND window = native_->window;
  if (!window) return;
  std::vector<widgets::Rect> areas = panel_->Container().Redraw();
  if (areas.empty()) return;
  for (const widgets::Rect& r : areas) {
    const RECT area{r.left, r.top, r.left + r.width, r.top + r.height};
    InvalidateRect(window, &area, FALSE);
  }
  UpdateWindow(window);  // paints now, from the surface just composed
}

}  // namespace qvx::editor
