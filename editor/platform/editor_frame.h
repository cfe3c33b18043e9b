// The editor as a format adaptor uses it: the panel inside a native child
// window of the host's window. The adaptor opens one at the host's
// editor-open, destroys it at editor-close, and drives it from the host's
// idle calls. All on the host's user-interface thread.
#pragma once

#include <memory>

#include "core/channel_layout.h"
#include "core/editor_link.h"
#include "editor/editor_panel.h"
#include "editor/help_links.h"

namespace qvx::editor {

class EditorFrame {
 public:
  virtual ~EditorFrame() = default;

  // A borderless 560 x 330 child window at (0, 0) of the host's window
  // parent (on X11 the parent's window id, passed as the pointer value; on
  // Windows its HWND), showing the panel of the plug-in behind link. Null if
  // no window could be made there.
  static std::unique_ptr<EditorFrame> Open(void* parent, ChannelLayout layout, EditorLink& link,
                                           HelpLinks* links = nullptr);

  // The host's idle: what the window system has sent since the last call
  // (mouse presses, drags and releases, exposure), then the panel refreshed
  // from the plug-in, then every changed area put on the screen.
  void Idle() {
    ProcessEvents();
    Panel().Refresh();
    Present();
  }

  virtual EditorPanel& Panel() = 0;
  virtual void ProcessEvents() = 0;
  virtual void Present() = 0;
};

}  // namespace qvx::editor
