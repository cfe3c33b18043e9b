/*
 * Opens the window-system frame the build selects and settles the editor's size. A saved user
 * setting wins over the display's scale only when it names a listed size. A size chosen in the
 * panel's menu is saved, then applied now only if there is no host or the host makes room.
 */
#include "editor/platform/editor_frame.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "util/user_settings.h"

#ifdef QVX_EDITOR_X11
#include "editor/platform/x11/x11_frame.h"
#endif
#ifdef QVX_EDITOR_WIN32
#include "editor/platform/win32/win32_frame.h"
#endif

namespace qvx::editor {

std::unique_ptr<EditorFrame> EditorFrame::Open(void* parent, ChannelLayout layout, EditorLink& link, int scale,
                                               EditorHost* host, HelpLinks* links) {
#ifdef QVX_EDITOR_X11
  return X11Frame::Create(reinterpret_cast<std::uintptr_t>(parent), layout, link, scale, host, links);
#elif defined(QVX_EDITOR_WIN32)
  return Win32Frame::Create(parent, layout, link, scale, host, links);
#else
  // With no window system compiled in, no editor window can be made.
  return nullptr;
#endif
}

int NearestEditorScale(double percent) {
  int best = kEditorScales[0];
  // Strict less keeps the smaller size on a tie: 112.5 is 12.5 from both 100 and 125, so 100 wins.
  for (int scale : kEditorScales)
    if (std::fabs(scale - percent) < std::fabs(best - percent)) best = scale;
  return best;
}

// A saved size counts only as the plain number of a listed size.
int EditorFrame::PreferredScale(void* parent) {
  std::string saved;
  // At most three digits keeps atoi from overflowing; "+125" or "125 " fall back to the display.
  if (util::ReadUserSetting(kEditorSizeSetting, saved) && saved.size() <= 3 &&
      saved.find_first_not_of("0123456789") == std::string::npos) {
    const int scale = std::atoi(saved.c_str());
    if (EditorScaleIndex(scale) >= 0) return scale;
  }
  return DisplayScale(parent);
}

#if !defined(QVX_EDITOR_X11) && !defined(QVX_EDITOR_WIN32)
int EditorFrame::DisplayScale(void*) { return 100; }
#endif

void EditorFrame::ApplyChosenScale() {
  const int scale = Panel().TakeChosenScale();
  // Zero means nothing was chosen since the last call.
  if (scale == 0 || scale == Panel().Scale()) return;
  util::WriteUserSetting(kEditorSizeSetting, std::to_string(scale));
  if (!host_ || host_->ResizeEditor(ScaledPx(kPanelWidth, scale), ScaledPx(kPanelHeight, scale))) Resize(scale);
}

}  // namespace qvx::editor
