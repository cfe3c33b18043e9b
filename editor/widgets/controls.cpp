/*
 * Implements the controls and the container that composes them. Controls report changed areas to
 * their parent, which merges them into a short dirty list. Redraw fills each of those areas black
 * and repaints the children in the order they were added, then the popup. Mouse events go to a
 * captured control or to the popup until every button is up.
 */
#include "editor/widgets/controls.h"

#include <cmath>

#include "core/rounding.h"

namespace qvx::widgets {

// ---- Control ----

void Control::SetBounds(const Rect& bounds) {
  // The old and new rectangles are both invalidated, so the vacated area is repainted too.
  if (bounds == bounds_) return;
  Invalidate(bounds_);
  bounds_ = bounds;
  Invalidate(bounds_);
}

void Control::SetOpacity(int opacity) {
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == opacity_) return;
  opacity_ = opacity;
  Invalidate();
}

void Control::Invalidate(const Rect& area) {
  if (parent_) parent_->Invalidate(area);
}

// ---- ImageControl ----

void ImageControl::SetPicture(const Bitmap* picture, bool hasTransparentColour, Pixel transparentColour) {
  picture_ = picture;
  hasTransparentColour_ = hasTransparentColour;
  transparentColour_ = transparentColour;
  Invalidate();
}

void ImageControl::SetHeight(int height) {
  Rect r = Bounds();
  r.height = height;
  SetBounds(r);
}

void ImageControl::Paint(Bitmap& target, const Rect& clip) const {
  if (!picture_) return;
  BlitOptions options;
  options.opacity = Opacity();
  options.hasTransparentColour = hasTransparentColour_;
  options.transparentColour = transparentColour_;
  Blit(target, *picture_, Bounds().left, Bounds().top, clip.Intersect(Bounds()), options);
}

void ImageControl::MouseDown(const MouseEvent& event) {
  pressed_ = event.button == MouseButton::Left;
  if (onPress) onPress(*this, event);
}

void ImageControl::MouseUp(const MouseEvent& event) {
  // A click needs a left press and a left release inside the bounds; pressed_ is cleared first, so
  // one press clicks at most once.
  const bool click = pressed_ && event.button == MouseButton::Left && Bounds().Contains(event.x, event.y);
  pressed_ = false;
  if (click && onClick) onClick(*this);
}

// ---- Dial ----

Dial::Dial(const Rect& bounds, const Bitmap* body, const Bitmap* pointer, int pointerRadius)
    : Control(bounds), body_(body), pointer_(pointer), pointerRadius_(pointerRadius) {}

void Dial::SetPosition(int position) {
  position = std::clamp(position, min_, max_);
  if (position != position_) {
    if (pointer_) Invalidate(PointerRect());
    position_ = position;
    if (pointer_) Invalidate(PointerRect());
  }
  if (onChange) onChange(*this);
}

void Dial::SetMax(int max) {
  if (max < min_) max = min_;
  if (max == max_) return;
  // The pointer angle depends on max, so the pointer's place is repainted before and after; a
  // position above the new max goes through SetPosition.
  if (pointer_) Invalidate(PointerRect());
  max_ = max;
  if (pointer_) Invalidate(PointerRect());
  if (position_ > max_) SetPosition(max_);
}

int Dial::PointerAngle() const {
  // With min 0 and max 200, position 0 gives 210 degrees, 100 gives 360, which fmod makes 0, and
  // 200 gives 150; a zero span counts as 1.
  const double span = max_ > min_ ? double(max_ - min_) : 1.0;
  const double angle = std::fmod(210.0 + 300.0 * double(position_ - min_) / span, 360.0);
  return static_cast<int>(RoundHalfEven(angle)) % 360;
}

Rect Dial::PointerRect() const {
  if (!pointer_) return {};
  // Screen y grows downward, which is why y uses minus cos.
  const double rad = PointerAngle() * 3.14159265358979323846 / 180.0;
  const double cx = Bounds().left + Bounds().width / 2.0 + pointerRadius_ * std::sin(rad);
  const double cy = Bounds().top + Bounds().height / 2.0 - pointerRadius_ * std::cos(rad);
  // floor(v + 0.5) rounds to the nearest pixel: a 40-pixel dial at the origin with radius 10,
  // angle 0 and a 6-pixel pointer gives centre (20, 10), so left 17 and top 7.
  const int left = static_cast<int>(std::floor(cx - pointer_->Width() / 2.0 + 0.5));
  const int top = static_cast<int>(std::floor(cy - pointer_->Height() / 2.0 + 0.5));
  return {left, top, pointer_->Width(), pointer_->Height()};
}

void Dial::Paint(Bitmap& target, const Rect& clip) const {
  if (Opacity() <= 0) return;
  BlitOptions options;
  options.opacity = Opacity();
  options.hasTransparentColour = true;
  if (body_) {
    options.transparentColour = bodyKey_;
    Blit(target, *body_, Bounds().left, Bounds().top, clip, options);
  }
  if (pointer_) {
    const Rect r = PointerRect();
    options.transparentColour = pointerKey_;
    Blit(target, *pointer_, r.left, r.top, clip, options);
  }
}

void Dial::MouseDown(const MouseEvent& event) {
  if (onPress) onPress(*this, event);
  // onPress runs first, so dragStartPosition_ takes any position the handler set; other buttons
  // and a disabled dial start no drag.
  if (event.button != MouseButton::Left || !Enabled()) return;
  dragging_ = true;
  dragStartY_ = event.y;
  dragStartPosition_ = position_;
}

void Dial::MouseMove(const MouseEvent& event) {
  if (!dragging_) return;
  // Whole steps, the nearest to the pointer's travel; clamped before the
  // addition, so that no travel can overflow.
  const long long travel = (static_cast<long long>(dragStartY_) - event.y) * 100;
  // Rounds travel / dragScale_ to the nearest step, with halves going away from zero: 3 pixels up
  // gives 3 steps at scale 100, and (300 + 100) / 200 = 2 at scale 200.
  const long long steps =
      travel >= 0 ? (travel + dragScale_ / 2) / dragScale_ : -((-travel + dragScale_ / 2) / dragScale_);
  const long long target = dragStartPosition_ + steps;
  SetPosition(static_cast<int>(std::clamp<long long>(target, min_, max_)));
}

void Dial::MouseUp(const MouseEvent& event) {
  if (event.button == MouseButton::Left) dragging_ = false;
  if (onRelease) onRelease(*this, event);
}

// ---- Label ----

Label::Label(int left, int top, int height, const Font& font, Pixel textColour, Pixel background, int baseline)
    : Control({left, top, 0, height}),
      font_(font),
      textColour_(textColour),
      background_(background),
      baseline_(baseline) {}

void Label::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Rect r = Bounds();
  // The explicit Invalidate below covers new text of the same width, for which SetBounds returns
  // early.
  r.width = TextWidth(font_, text_);
  SetBounds(r);
  Invalidate();
}

void Label::Paint(Bitmap& target, const Rect& clip) const {
  if (Opacity() <= 0) return;
  const Rect area = clip.Intersect(Bounds());
  if (area.Empty()) return;
  target.Fill(area, background_);
  DrawText(target, font_, text_, Bounds().left, Bounds().top + baseline_, textColour_, area);
}

// ---- Container ----

Container::Container(int width, int height) : surface_(width, height, Rgb(0, 0, 0)) { InvalidateAll(); }

void Container::Add(Control& control) {
  control.parent_ = this;
  children_.push_back(&control);
  Invalidate(control.Bounds());
}

void Container::Invalidate(const Rect& area) {
  Rect r = area.Intersect(Bounds());
  if (r.Empty()) return;
  // Merge with every area it touches, until it touches none.
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = dirty_.begin(); it != dirty_.end(); ++it) {
      // The area is grown by one pixel, so rectangles that only share an edge merge too:
      // {0,0,10,10} and a new {10,0,5,10} become {0,0,15,10}.
      const Rect grown{it->left - 1, it->top - 1, it->width + 2, it->height + 2};
      if (!grown.Intersect(r).Empty()) {
        r = r.Union(*it);
        dirty_.erase(it);
        merged = true;
        break;
      }
    }
  }
  dirty_.push_back(r);
  // Past 16 areas, the list collapses to one bounding rectangle.
  if (dirty_.size() > 16) {
    Rect all;
    for (const Rect& d : dirty_) all = all.Union(d);
    dirty_.assign(1, all);
  }
}

std::vector<Rect> Container::Redraw() {
  std::vector<Rect> areas;
  // The swap leaves dirty_ empty and hands the areas to the caller to copy out.
  areas.swap(dirty_);
  for (const Rect& area : areas) Compose(area);
  return areas;
}

void Container::Compose(const Rect& area) {
  surface_.Fill(area, Rgb(0, 0, 0));
  for (const Control* child : children_) child->Paint(surface_, area);
  if (popup_) popup_->Paint(surface_, area);
}

void Container::OpenPopup(Control& popup) {
  // The popup gets a parent for Invalidate but is not a child, so ControlAt never returns it.
  ClosePopup();
  popup.parent_ = this;
  popup_ = &popup;
  Invalidate(popup.Bounds());
}

void Container::ClosePopup() {
  if (!popup_) return;
  Invalidate(popup_->Bounds());
  popup_ = nullptr;
}

Control* Container::ControlAt(int x, int y) const {
  // The last added control is checked first, since it is drawn on top; opacity and the enabled
  // state are not consulted.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if ((*it)->Bounds().Contains(x, y)) return *it;
  return nullptr;
}

Cursor Container::CursorAt(int x, int y) const {
  const Control* c = ControlAt(x, y);
  return c ? c->cursor : Cursor::Arrow;
}

void Container::MouseDown(const MouseEvent& event) {
  // While a button is held, the captured control keeps every press; otherwise the popup takes it,
  // or else the control under the pointer.
  if (popup_ && !captured_) captured_ = popup_;
  if (!captured_) captured_ = ControlAt(event.x, event.y);
  buttonsDown_ |= 1u << static_cast<int>(event.button);
  if (captured_) captured_->MouseDown(event);
}

void Container::MouseMove(const MouseEvent& event) {
  if (captured_)
    captured_->MouseMove(event);
  else if (popup_)
    popup_->MouseMove(event);
}

void Container::MouseUp(const MouseEvent& event) {
  // The target is read before the capture ends, which happens only once no button remains down.
  Control* target = captured_;
  buttonsDown_ &= ~(1u << static_cast<int>(event.button));
  if (buttonsDown_ == 0) captured_ = nullptr;
  if (popup_ && target != popup_) target = popup_;  // a popup opened by the press takes its release
  if (target) target->MouseUp(event);
}

}  // namespace qvx::widgets
