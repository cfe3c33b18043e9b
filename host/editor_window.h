// What `qvxhost editor` needs of the window system, as a host has it: a
// connection, a top-level window whose native handle becomes the editor's
// parent, a way to let the window system deliver, and the window's pixels.
// X11 (editor_window_x11.cpp) and Win32 (editor_window_win32.cpp) stand
// behind it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace qvxhost {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // 3 bytes a pixel, row by row from the top
};

class EditorWindow {
 public:
  virtual ~EditorWindow() = default;
  // What effEditOpen takes: the X window id as the pointer value, or the HWND.
  virtual void* Parent() const = 0;
  // Lets the window system deliver what is pending, to our window and the editor's.
  virtual void Pump() = 0;
  // True once the user has asked to close the window, or it is gone.
  virtual bool CloseRequested() = 0;
  // The client area as it is on the screen, the editor's pixels included.
  virtual RgbImage Capture() = 0;
  // Gives the client area a new size (the editor asked for it).
  virtual void Resize(int width, int height) = 0;
};

class EditorDisplay {
 public:
  virtual ~EditorDisplay() = default;
  // Connects to the window system. On X11 without $DISPLAY it starts a
  // private Xvfb, which a user cannot see: `visible` asks for a real display
  // and refuses to go on without one. Throws std::runtime_error.
  static std::unique_ptr<EditorDisplay> Connect(bool visible);
  // A top-level window with a client area of the given size.
  virtual std::unique_ptr<EditorWindow> OpenWindow(int width, int height, const std::string& title) = 0;
};

// Raises the flag when the user presses Ctrl-C, for as long as it lives.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::atomic<bool>& flag);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
};

}  // namespace qvxhost
