// Where the editor's own menu, opened by a right click at (x, y), shows an
// item: worked out on the same panel without a window, for tests that click
// it in a real one.
#pragma once

#include "editor/editor_panel.h"

namespace qvx::test {

inline widgets::Rect MenuItemBounds(ChannelLayout layout, EditorLink& link, int scale, int x, int y, int id) {
  editor::EditorPanel panel(layout, link, nullptr, scale);
  widgets::MouseEvent e;
  e.x = x;
  e.y = y;
  e.button = widgets::MouseButton::Right;
  panel.Container().MouseDown(e);
  return panel.Menu() ? panel.Menu()->ItemBounds(id) : widgets::Rect{};
}

}  // namespace qvx::test
