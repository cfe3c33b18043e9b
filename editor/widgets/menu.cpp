/*
 * Lays out a popup menu as columns of fixed-height cells, paints it, and turns mouse events into a
 * choice or a dismissal. The constructor records each item's cell relative to the menu. Hit tests,
 * lighting and painting all offset those cells by the menu's bounds, which PlaceAt sets.
 */
#include "editor/widgets/menu.h"

#include <algorithm>

namespace qvx::widgets {

Menu::Menu(const Font& font, const MenuStyle& style, std::vector<std::vector<MenuItem>> columns)
    : Control({}), font_(font), style_(style), columns_(std::move(columns)) {
  int x = style_.padding, height = 0;
  for (const auto& column : columns_) {
    int width = 0;
    // A column is as wide as its widest text plus the room for the mark.
    for (const MenuItem& item : column) width = std::max(width, style_.markWidth + TextWidth(font_, item.text));
    int y = style_.padding;
    for (const MenuItem& item : column) {
      // Cells hold pointers into columns_, which is not touched again after construction.
      cells_.push_back({&item, {x, y, width, style_.rowHeight}});
      y += style_.rowHeight;
    }
    height = std::max(height, y + style_.padding);
    x += width + style_.padding;
  }
  // With padding 6 and rowHeight 15, columns 50 and 40 wide give a width of 108, and three rows
  // give a height of 6 + 45 + 6 = 57.
  SetBounds({0, 0, x, height});
}

void Menu::PlaceAt(int x, int y, const Rect& area) {
  Rect r = Bounds();
  // The max is applied last, so a menu wider than area sticks to its left edge; with area 0..200,
  // width 108 and x 150, left becomes 92.
  r.left = std::max(area.left, std::min(x, area.Right() - r.width));
  r.top = std::max(area.top, std::min(y, area.Bottom() - r.height));
  SetBounds(r);
}

int Menu::CellAt(int x, int y) const {
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const Rect& b = cells_[i].bounds;
    // Headings are never hit, so they can be neither lit nor chosen.
    if (!cells_[i].item->heading && b.Contains(x - Bounds().left, y - Bounds().top)) return static_cast<int>(i);
  }
  return -1;
}

const MenuItem* Menu::ItemAt(int x, int y) const {
  const int cell = CellAt(x, y);
  return cell < 0 ? nullptr : cells_[cell].item;
}

Rect Menu::ItemBounds(int id) const {
  // Returns the first non-heading cell with the id, in container coordinates; if there is none,
  // the result is an empty rectangle.
  for (const Cell& cell : cells_)
    if (!cell.item->heading && cell.item->id == id)
      return {Bounds().left + cell.bounds.left, Bounds().top + cell.bounds.top, cell.bounds.width, cell.bounds.height};
  return {};
}

void Menu::Light(int cell) {
  if (cell == lit_) return;
  auto invalidate = [this](int c) {
    if (c < 0) return;
    const Rect& b = cells_[c].bounds;
    Invalidate({Bounds().left + b.left, Bounds().top + b.top, b.width, b.height});
  };
  invalidate(lit_);
  lit_ = cell;
  invalidate(lit_);
}

void Menu::Paint(Bitmap& target, const Rect& clip) const {
  const Rect area = clip.Intersect(Bounds());
  if (area.Empty()) return;
  const Rect& b = Bounds();
  target.Fill(area, style_.border);
  // Filling everything with the border colour and then the one-pixel inset with the background
  // leaves a one-pixel frame.
  target.Fill(Rect{b.left + 1, b.top + 1, b.width - 2, b.height - 2}.Intersect(area), style_.background);
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const MenuItem& item = *cells_[i].item;
    const Rect cell{b.left + cells_[i].bounds.left, b.top + cells_[i].bounds.top, cells_[i].bounds.width,
                    cells_[i].bounds.height};
    if (cell.Intersect(area).Empty()) continue;
    if (static_cast<int>(i) == lit_) target.Fill(cell.Intersect(area), style_.lit);
    if (item.marked) {
      // The mark square is centred in the row and in the markWidth room before the text.
      const int top = cell.top + (cell.height - style_.markSize) / 2;
      const int left = cell.left + (style_.markWidth - style_.markSize) / 2;
      target.Fill(Rect{left, top, style_.markSize, style_.markSize}.Intersect(area), style_.text);
    }
    DrawText(target, font_, item.text, cell.left + style_.markWidth, cell.top + style_.baseline,
             item.heading ? style_.heading : style_.text, area);
  }
}

void Menu::MouseDown(const MouseEvent& event) {
  pressedInside_ = Bounds().Contains(event.x, event.y);
  if (pressedInside_) return;
  if (onClose) onClose();
}

void Menu::MouseMove(const MouseEvent& event) { Light(CellAt(event.x, event.y)); }

// Only a release that follows a press on the menu chooses: the release of
// the press that opened it does not.
void Menu::MouseUp(const MouseEvent& event) {
  if (!pressedInside_) return;
  pressedInside_ = false;
  const int cell = CellAt(event.x, event.y);
  if (cell < 0) return;
  const int id = cells_[cell].item->id;
  if (onClose) onClose();
  if (onChoose) onChoose(id);
}

}  // namespace qvx::widgets
