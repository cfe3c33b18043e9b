// The editor's host window on Windows: a top-level window with a client area
// of the editor's size. Closing it (WM_CLOSE) only raises a flag: the editor
// is closed before the window goes.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <stdexcept>

#include "host/editor_window.h"

namespace qvxhost {
namespace {

// The window procedure finds this object through GWLP_USERDATA, which is filled from the creation
// parameter. WM_CLOSE only sets closeRequested_, so the editor can be closed before the window
// goes. WM_NCDESTROY clears window_.
class Win32Window final : public EditorWindow {
  // Without a thick frame or maximize box the user cannot resize the window; only Resize changes
  // it, to the editor's size.
  static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

 public:
  Win32Window(int width, int height, const std::string& title) : width_(width), height_(height) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    // The class is registered once per process. Opening a second window finds
    // ERROR_CLASS_ALREADY_EXISTS, which is accepted.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      throw std::runtime_error("cannot register the host window's class");
    RECT frame{0, 0, width, height};
    // The rectangle grows by the frame and caption, so the client area comes out at exactly width
    // × height; frame.left and frame.top become negative.
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    // `this` travels as the creation parameter, which Procedure stores on WM_NCCREATE. The ANSI
    // class name must match kClassName.
    window_ = CreateWindowExA(0, "QvxHostEditor", title.c_str(), kStyle, 40, 40, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, wc.hInstance, this);
    if (!window_) throw std::runtime_error("cannot create the host window");
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
  }
  ~Win32Window() override {
    if (window_) DestroyWindow(window_);
  }

  void* Parent() const override { return window_; }

  void Resize(int width, int height) override {
    width_ = width;
    height_ = height;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // Dispatches every message waiting for this thread's windows, the editor's among them.
  void Pump() override {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  bool CloseRequested() override { return closeRequested_ || !window_; }

  // Copies the client area into a 32-bit DIB. The negative height makes it top-down, matching
  // RgbImage's row order. Each pixel is stored as blue, green, red and a fourth byte, and is
  // reordered here into red, green, blue.
  RgbImage Capture() override {
    GdiFlush();
    HDC source = GetDC(window_);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const bool copied =
        bitmap && bits && SelectObject(memory, bitmap) && BitBlt(memory, 0, 0, width_, height_, source, 0, 0, SRCCOPY);
    // Makes sure the BitBlt has finished before the bits are read.
    GdiFlush();
    RgbImage image{width_, height_, {}};
    if (copied) {
      image.rgb.reserve(std::size_t(width_) * height_ * 3);
      const auto* bgrx = static_cast<const unsigned char*>(bits);
      for (std::size_t i = 0; i < std::size_t(width_) * height_; ++i) {
        image.rgb.push_back(bgrx[4 * i + 2]);
        image.rgb.push_back(bgrx[4 * i + 1]);
        image.rgb.push_back(bgrx[4 * i]);
      }
    }
    // All GDI objects are released before a failed copy throws.
    DeleteDC(memory);
    if (bitmap) DeleteObject(bitmap);
    ReleaseDC(window_, source);
    if (!copied) throw std::runtime_error("cannot read the window's pixels");
    return image;
  }

 private:
  static constexpr const wchar_t* kClassName = L"QvxHostEditor";
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message that carries the CREATESTRUCT. Any message before it finds
    // self null and goes straight to DefWindowProcW.
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message == WM_CLOSE) {
      self->closeRequested_ = true;
      return 0;
    }
    // After WM_NCDESTROY the handle is invalid. Clearing it makes CloseRequested return true and
    // the destructor skip DestroyWindow.
    if (self && message == WM_NCDESTROY) self->window_ = nullptr;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  bool closeRequested_ = false;
  int width_, height_;
};

class Win32Display final : public EditorDisplay {
 public:
  std::unique_ptr<EditorWindow> OpenWindow(int width, int height, const std::string& title) override {
    return std::make_unique<Win32Window>(width, height, title);
  }
};

std::atomic<bool>* gInterrupted = nullptr;

// Runs on a thread the system creates, hence the atomic flag. Returning TRUE marks the event as
// handled, so the default handler, which ends the process, does not run.
BOOL WINAPI OnConsoleControl(DWORD) {
  if (gInterrupted) gInterrupted->store(true);
  return TRUE;
}

}  // namespace

// A visible window is always on the desktop, so the flag has nothing to choose.
std::unique_ptr<EditorDisplay> EditorDisplay::Connect(bool) { return std::make_unique<Win32Display>(); }

// There is one global pointer, so only one watch can be active at a time.
InterruptWatch::InterruptWatch(std::atomic<bool>& flag) {
  gInterrupted = &flag;
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

InterruptWatch::~InterruptWatch() {
  SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
  gInterrupted = nullptr;
}

}  // namespace qvxhost
