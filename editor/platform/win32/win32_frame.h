// The editor window on Windows: a borderless child window of the host's
// window, painted from the panel's pixel buffer. Mouse input arrives through
// the host's message loop at the window procedure; a drag keeps the mouse
// captured until the last button is released.
#pragma once

#include <memory>

#include "editor/platform/editor_frame.h"

namespace qvx::editor {

class Win32Frame final : public EditorFrame {
 public:
  // parent: the host's HWND. Null if it is not a window or no child window
  // could be made in it.
  static std::unique_ptr<Win32Frame> Create(void* parent, ChannelLayout layout, EditorLink& link, int scale = 100,
                                            EditorHost* host = nullptr, HelpLinks* links = nullptr);
  ~Win32Frame() override;

  EditorPanel& Panel() override { return *panel_; }
  // Messages reach the window procedure through the host's own loop.
  void ProcessEvents() override {}
  void Present() override;
  bool IdleItself(int ms) override;

  // The child window's HWND, for tests and tools.
  void* NativeWindow() const { return window_; }

 private:
  struct Native;
  explicit Win32Frame(EditorHost* host);
  void Resize(int scale) override;
  void FollowTyping() override;

  std::unique_ptr<Native> native_;
  std::unique_ptr<EditorPanel> panel_;
  void* window_ = nullptr;
};

}  // namespace qvx::editor
