/*
 * Handles editing keys and painting for a one-line field with a caret and an all-or-nothing
 * selection. Every edit or caret move calls Changed, and Paint shows either the selection or the
 * caret.
 */
#include "editor/widgets/text_field.h"

namespace qvx::widgets {

TextField::TextField(const Rect& bounds, const Font& font, const TextFieldStyle& style, std::string text,
                     std::size_t maxLength)
    : Control(bounds), font_(font), style_(style), text_(std::move(text)), maxLength_(maxLength) {
  // Initial text longer than maxLength is cut to fit, and the caret starts at its end.
  if (text_.size() > maxLength_) text_.resize(maxLength_);
  caret_ = text_.size();
}

bool TextField::Key(const KeyEvent& key) {
  using S = KeyEvent::Special;
  switch (key.special) {
    case S::Enter:
      if (onEnter) onEnter(text_);
      return true;
    case S::Escape:
      if (onCancel) onCancel();
      return true;
    case S::Backspace:
    case S::Delete:
      // Deleting with a selection empties the whole field; Changed is called even when nothing was
      // erased.
      if (selected_) {
        text_.clear();
        caret_ = 0;
      } else if (key.special == S::Backspace && caret_ > 0) {
        text_.erase(--caret_, 1);
      } else if (key.special == S::Delete && caret_ < text_.size()) {
        text_.erase(caret_, 1);
      }
      selected_ = false;
      Changed();
      return true;
    case S::Home: caret_ = 0; break;
    case S::End: caret_ = text_.size(); break;
    case S::Left:
      // From a selection the caret goes to its start; else one back.
      if (selected_)
        caret_ = 0;
      else if (caret_ > 0)
        --caret_;
      break;
    case S::Right:
      if (selected_)
        caret_ = text_.size();
      else if (caret_ < text_.size())
        ++caret_;
      break;
    case S::None: break;
  }
  // Home, End, Left and Right land here and drop the selection.
  if (key.special != S::None) {  // a caret movement
    selected_ = false;
    Changed();
    return true;
  }
  // Only printable ASCII is inserted; anything else returns false, leaving the key unhandled.
  if (key.character < 0x20 || key.character > 0x7E) return false;
  if (selected_) {
    text_.clear();
    caret_ = 0;
    selected_ = false;
  }
  // At maxLength the character is dropped, yet the key still counts as handled.
  if (text_.size() < maxLength_) text_.insert(caret_++, 1, key.character);
  Changed();
  return true;
}

void TextField::Paint(Bitmap& target, const Rect& clip) const {
  const Rect area = clip.Intersect(Bounds());
  if (area.Empty()) return;
  const Rect& b = Bounds();
  target.Fill(area, style_.border);
  const Rect inner{b.left + 1, b.top + 1, b.width - 2, b.height - 2};
  target.Fill(inner.Intersect(area), style_.background);
  const int x = b.left + style_.padding;
  const int width = TextWidth(font_, text_);
  // The highlight spans the text width plus one pixel on each side, kept inside the border.
  if (selected_ && !text_.empty())
    target.Fill(Rect{x - 1, inner.top + 1, width + 2, inner.height - 2}.Intersect(inner).Intersect(area),
                style_.selection);
  DrawText(target, font_, text_, x, b.top + style_.baseline, style_.text, inner.Intersect(area));
  if (!selected_) {
    // The caret sits after the text before it: caret 2 in "abc" lies at x + TextWidth of "ab".
    const int caretX = x + TextWidth(font_, std::string_view(text_).substr(0, caret_));
    target.Fill(Rect{caretX, inner.top + 2, 1, inner.height - 4}.Intersect(inner).Intersect(area), style_.text);
  }
}

// A press outside the field cancels it; inside, it keeps the field open.
void TextField::MouseDown(const MouseEvent& event) {
  if (!Bounds().Contains(event.x, event.y) && onCancel) onCancel();
}

}  // namespace qvx::widgets
