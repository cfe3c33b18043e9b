// The editor window as the host sees it: the panel model inside a native
// child window of the host's window. The editor adaptor creates one at
// editor-open and destroys it at editor-close, and drives it from the host's
// idle calls: events in, model refresh, changed areas out.
#pragma once

#include <memory>

#include "editor/editor_plugin.h"
#include "editor/uEditor.h"
#include "plugin/layout.h"

namespace qvx::editor {

class EditorFrame {
 public:
  virtual ~EditorFrame() = default;

  // A borderless 560 x 330 child window at (0, 0) of the host's window
  // parent (on X11 the parent's window id, passed as the pointer value; on
  // Windows its HWND).
  // Null if no window could be made there.
  static std::unique_ptr<EditorFrame> Open(void* parent, ChannelLayout layout, EditorPlugin* plugin,
                                           HelpLinks* links = nullptr);

  virtual TPluginEditorWindow& Window() = 0;
  // Handles what the window system has sent since the last call: mouse
  // presses, drags and releases, exposure.
  virtual void ProcessEvents() = 0;
  // Puts every area of the panel that changed on the screen.
  virtual void Present() = 0;
};

}  // namespace qvx::editor
