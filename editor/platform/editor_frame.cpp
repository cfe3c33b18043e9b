#include "editor/platform/editor_frame.h"

#ifdef QVX_EDITOR_X11
#include "editor/platform/x11/x11_frame.h"
#endif
#ifdef QVX_EDITOR_WIN32
#include "editor/platform/win32/win32_frame.h"
#endif

namespace qvx::editor {

std::unique_ptr<EditorFrame> EditorFrame::Open(void* parent, ChannelLayout layout, EditorLink& link, HelpLinks* links) {
#ifdef QVX_EDITOR_X11
  return X11Frame::Create(reinterpret_cast<std::uintptr_t>(parent), layout, link, links);
#elif defined(QVX_EDITOR_WIN32)
  return Win32Frame::Create(parent, layout, link, links);
#else
  return nullptr;
#endif
}

}  // namespace qvx::editor
