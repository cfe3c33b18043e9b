// A one-line text field for typing a value in place: it opens with its text
// selected, takes printable characters, Backspace, Delete, Left, Right, Home
// and End, and ends with Enter (onEnter with the text) or Escape (onCancel).
// Shown as a popup (Container::OpenPopup): a press anywhere outside it
// cancels it.
#pragma once

#include <functional>
#include <string>

#include "editor/widgets/controls.h"

namespace qvx::widgets {

struct TextFieldStyle {
  int baseline = 11;  // of the text, from the top
  int padding = 3;    // before the text
  Pixel text = Rgb(255, 255, 225);
  Pixel background = Rgb(17, 17, 17);
  Pixel border = Rgb(244, 166, 52);
  Pixel selection = Rgb(60, 90, 140);
};

class TextField : public Control {
 public:
  TextField(const Rect& bounds, const Font& font, const TextFieldStyle& style, std::string text, std::size_t maxLength);

  const std::string& Text() const { return text_; }
  bool AllSelected() const { return selected_; }
  // Takes a key; false for one the field does not use.
  bool Key(const KeyEvent& key);

  std::function<void(const std::string& text)> onEnter;
  std::function<void()> onCancel;

  void Paint(Bitmap& target, const Rect& clip) const override;
  void MouseDown(const MouseEvent& event) override;

 private:
  void Changed() { Invalidate(); }

  const Font& font_;
  TextFieldStyle style_;
  std::string text_;
  std::size_t maxLength_;
  std::size_t caret_ = 0;
  bool selected_ = true;  // the whole text, as it opens
};

}  // namespace qvx::widgets
