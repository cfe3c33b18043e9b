// A popup menu drawn by the editor itself: columns of items under optional
// headings, the pointed-at item lit, chosen items marked. Shown with
// Container::OpenPopup; a click on an item chooses it, a press anywhere else
// dismisses the menu. Either way onClose fires first, then onChoose with the
// item's id for a choice.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editor/widgets/controls.h"

namespace qvx::widgets {

struct MenuItem {
  std::string text;
  int id = 0;            // what onChoose receives
  bool marked = false;   // drawn with a mark before the text
  bool heading = false;  // a title: not chosen, drawn in the heading colour
};

// Sizes in pixels, and the colours.
struct MenuStyle {
  int rowHeight = 15;
  int padding = 6;     // around the items, and between columns
  int markWidth = 12;  // room for the mark before each text
  int markSize = 4;
  int baseline = 11;  // of the text, from the row's top
  Pixel background = Rgb(30, 31, 34);
  Pixel border = Rgb(96, 98, 104);
  Pixel text = Rgb(230, 230, 224);
  Pixel heading = Rgb(244, 166, 52);
  Pixel lit = Rgb(70, 72, 78);
};

class Menu : public Control {
 public:
  Menu(const Font& font, const MenuStyle& style, std::vector<std::vector<MenuItem>> columns);

  // Places the menu with its top-left corner at (x, y), moved as little as
  // needed to lie inside area.
  void PlaceAt(int x, int y, const Rect& area);

  std::function<void()> onClose;
  std::function<void(int id)> onChoose;

  // The item at a point, or null; for the tests.
  const MenuItem* ItemAt(int x, int y) const;
  Rect ItemBounds(int id) const;

  void Paint(Bitmap& target, const Rect& clip) const override;
  void MouseDown(const MouseEvent& event) override;
  void MouseMove(const MouseEvent& event) override;
  void MouseUp(const MouseEvent& event) override;

 private:
  struct Cell {
    const MenuItem* item;
    Rect bounds;  // relative to the menu's top-left corner
  };
  int CellAt(int x, int y) const;
  void Light(int cell);

  const Font& font_;
  MenuStyle style_;
  std::vector<std::vector<MenuItem>> columns_;
  std::vector<Cell> cells_;
  int lit_ = -1;
  bool pressedInside_ = false;
};

}  // namespace qvx::widgets
