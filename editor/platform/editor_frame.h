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

// What the editor asks of the host beyond the window it lives in.
class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // The editor wants to be width x height pixels: true if the host made
  // room (resized its window), false if it did not or cannot.
  virtual bool ResizeEditor(int width, int height) = 0;
};

// The name of the user's setting that holds the editor's size (percent).
inline constexpr const char* kEditorSizeSetting = "EditorSize";

class EditorFrame {
 public:
  virtual ~EditorFrame() = default;

  // A borderless child window at (0, 0) of the host's window parent (on X11
  // the parent's window id, passed as the pointer value; on Windows its
  // HWND), showing the panel of the plug-in behind link at the given size
  // (percent, one of kEditorScales). host, when given, is asked before the
  // editor changes size. Null if no window could be made there.
  static std::unique_ptr<EditorFrame> Open(void* parent, ChannelLayout layout, EditorLink& link, int scale,
                                           EditorHost* host = nullptr, HelpLinks* links = nullptr);

  // The size an editor opens at: the one the user chose last (the user's
  // setting), or, without a valid one, the display's (DisplayScale, for the
  // parent window when there is one).
  static int PreferredScale(void* parent = nullptr);
  // The display's scale as the nearest size of kEditorScales: on X11 from
  // the Xft.dpi resource (96 dots per inch being 100 %), then $GDK_SCALE; on
  // Windows from the dots per inch of the window's monitor (parent, or the
  // primary monitor without one).
  static int DisplayScale(void* parent = nullptr);

  // The host's idle: what the window system has sent since the last call
  // (mouse presses, drags and releases, keys, exposure), a size chosen in
  // the panel's menu, the keyboard focus, then the panel refreshed from the
  // plug-in, then every changed area put on the screen.
  void Idle() {
    ProcessEvents();
    ApplyChosenScale();
    FollowTyping();
    Panel().Refresh();
    Present();
  }

  // A key the host passes on (VST 2: effEditKeyDown): true if the editor
  // used it (a value being typed).
  bool KeyDown(const widgets::KeyEvent& key) {
    const bool used = Panel().KeyDown(key);
    if (used) {
      FollowTyping();
      Present();
    }
    return used;
  }

  virtual EditorPanel& Panel() = 0;
  virtual void ProcessEvents() = 0;
  // The file descriptor that becomes readable when the window system sends
  // the editor something, for a host that waits on it and then idles the
  // editor; -1 where events come another way (Windows).
  virtual int EventFd() const { return -1; }
  // Idles the editor every `ms` milliseconds from a timer of the window
  // system's own, for a host that offers no timer (VST 3 on Windows); false
  // where the window system has none for us (X11: the host's run loop).
  virtual bool IdleItself(int ms) { return false; }
  virtual void Present() = 0;

 protected:
  explicit EditorFrame(EditorHost* host) : host_(host) {}
  // A size chosen in the panel's menu is remembered for the user and asked
  // of the host; if the host makes room, the window and the panel take it
  // now, otherwise at the next opening.
  void ApplyChosenScale();
  // Makes the window and the panel the given size.
  virtual void Resize(int scale) = 0;
  // While a value is typed the editor's window has the keyboard focus, taken
  // from the host's window; once the field closes the focus goes back.
  virtual void FollowTyping() {}

 private:
  EditorHost* host_;
};

// The size of kEditorScales nearest to a percentage (the smaller of two
// equally near).
int NearestEditorScale(double percent);

}  // namespace qvx::editor
