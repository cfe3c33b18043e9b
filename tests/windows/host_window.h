// A Windows host's side of an editor test: its top-level window, larger than
// the editor, and its message loop; mouse positions as messages carry them.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace qvxwintest {

inline void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

inline HWND HostWindow() {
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

inline LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

}  // namespace qvxwintest
