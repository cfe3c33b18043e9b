// The editor window on X11: a child window of the host's window on a display
// connection of its own, drawn with XPutImage, with events handled when the
// host idles the editor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/platform/editor_frame.h"

namespace qvx::editor {

// The display's scale from the resources an X server holds for its clients
// (the RESOURCE_MANAGER text, "Xft.dpi:\t144" lines), or from $GDK_SCALE when
// they name none; nothing of either is 100 %.
int X11DisplayScale(const char* resources, const char* gdkScale);

class X11Frame final : public EditorFrame {
 public:
  // parent: the host's window id. Null if the display cannot be opened or the
  // parent does not exist.
  static std::unique_ptr<X11Frame> Create(std::uintptr_t parent, ChannelLayout layout, EditorLink& link,
                                          int scale = 100, EditorHost* host = nullptr, HelpLinks* links = nullptr);
  ~X11Frame() override;

  EditorPanel& Panel() override { return *panel_; }
  void ProcessEvents() override;
  void Present() override;
  int EventFd() const override;

  // The native window's id, for tests and tools.
  std::uintptr_t NativeWindow() const { return window_; }

 private:
  struct Native;
  X11Frame(std::unique_ptr<Native> native, std::unique_ptr<EditorPanel> panel, EditorHost* host);
  void Resize(int scale) override;
  void FollowTyping() override;
  void Put(int left, int top, int width, int height);
  void SetHandCursor(bool hand);

  std::unique_ptr<Native> native_;
  std::unique_ptr<EditorPanel> panel_;
  std::uintptr_t window_ = 0;
  bool handShown_ = false;
  // The last press, for double clicks: button, server time, position.
  unsigned lastButton_ = 0;
  unsigned long lastPressTime_ = 0;
  int lastPressX_ = 0, lastPressY_ = 0;
  // While a value is typed: the window that had the focus before.
  bool focused_ = false;
  unsigned long previousFocus_ = 0;
};

}  // namespace qvx::editor
