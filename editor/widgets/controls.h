// The editor's widget layer: a container that composes a background and its
// child controls into a pixel buffer, bitmap images and switches with a click
// event, bitmap dials dragged vertically, and text labels. Nothing here knows
// of a window system; a backend feeds mouse events in and copies the redrawn
// areas out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editor/widgets/bitmap.h"
#include "editor/widgets/font.h"

namespace qvx::widgets {

enum class MouseButton { Left, Middle, Right };

struct MouseEvent {
  int x = 0, y = 0;  // in container pixels
  MouseButton button = MouseButton::Left;
  bool shift = false;
  bool ctrl = false;
  int clicks = 1;  // 2 for the second press of a double click
};

// A key as the editor uses it: a character, or one of the editing keys.
struct KeyEvent {
  enum class Special { None, Enter, Escape, Backspace, Delete, Left, Right, Home, End };
  Special special = Special::None;
  char character = 0;  // printable ASCII when special is None
};

enum class Cursor { Arrow, Hand };

class Container;

class Control {
 public:
  explicit Control(const Rect& bounds) : bounds_(bounds) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const Rect& Bounds() const { return bounds_; }
  void SetBounds(const Rect& bounds);
  // 0 = not drawn (the control still takes the mouse), 255 = fully drawn.
  int Opacity() const { return opacity_; }
  void SetOpacity(int opacity);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  Cursor cursor = Cursor::Arrow;

  virtual void Paint(Bitmap& target, const Rect& clip) const {}
  virtual void MouseDown(const MouseEvent& event) {}
  virtual void MouseMove(const MouseEvent& event) {}
  virtual void MouseUp(const MouseEvent& event) {}

 protected:
  void Invalidate() { Invalidate(bounds_); }
  void Invalidate(const Rect& area);

 private:
  friend class Container;
  Container* parent_ = nullptr;
  Rect bounds_;
  int opacity_ = 255;
  bool enabled_ = true;
};

// A picture drawn unscaled from the control's top-left corner and clipped to
// the control: a control lower than its picture shows only the top rows. A
// click (left button pressed and released over the control) fires onClick.
class ImageControl : public Control {
 public:
  ImageControl(const Rect& bounds, const Bitmap* picture = nullptr) : Control(bounds), picture_(picture) {}

  void SetPicture(const Bitmap* picture, bool hasTransparentColour = false, Pixel transparentColour = 0);
  const Bitmap* Picture() const { return picture_; }
  void SetHeight(int height);

  std::function<void(ImageControl&)> onClick;
  // Any button pressed over the control, before anything else happens.
  std::function<void(ImageControl&, const MouseEvent&)> onPress;

  void Paint(Bitmap& target, const Rect& clip) const override;
  void MouseDown(const MouseEvent& event) override;
  void MouseUp(const MouseEvent& event) override;

 private:
  const Bitmap* picture_ = nullptr;
  bool hasTransparentColour_ = false;
  Pixel transparentColour_ = 0;
  bool pressed_ = false;
};

// A bitmap dial: integer minimum, maximum and position; the body picture does
// not turn, a pointer picture is placed on a circle around the centre. Every
// assignment of the position fires onChange, whoever makes it. A press fires
// onPress first; a left-button drag then moves the position by one per pixel
// of vertical movement (up raises it; at a drag scale of s percent, one per
// s / 100 pixels), from the position the press handler left. A button's
// release fires onRelease.
class Dial : public Control {
 public:
  Dial(const Rect& bounds, const Bitmap* body, const Bitmap* pointer, int pointerRadius);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetPosition(int position);  // clamped to min..max
  void SetMax(int max);            // moves the position inside the new range
  void SetDragScale(int scalePercent) { dragScale_ = scalePercent > 0 ? scalePercent : 100; }
  // Angle of the pointer in whole degrees clockwise from straight up:
  // 210 + 300 * position / max, modulo 360.
  int PointerAngle() const;
  bool Dragging() const { return dragging_; }

  void SetBodyTransparentColour(Pixel colour) { bodyKey_ = colour; }
  void SetPointerTransparentColour(Pixel colour) { pointerKey_ = colour; }

  std::function<void(Dial&)> onChange;
  std::function<void(Dial&, const MouseEvent&)> onPress;
  std::function<void(Dial&, const MouseEvent&)> onRelease;

  void Paint(Bitmap& target, const Rect& clip) const override;
  void MouseDown(const MouseEvent& event) override;
  void MouseMove(const MouseEvent& event) override;
  void MouseUp(const MouseEvent& event) override;

 private:
  Rect PointerRect() const;

  const Bitmap* body_;
  const Bitmap* pointer_;
  int pointerRadius_;
  Pixel bodyKey_ = 0, pointerKey_ = 0;
  int min_ = 0, max_ = 200, position_ = 0;
  int dragScale_ = 100;
  bool dragging_ = false;
  int dragStartY_ = 0, dragStartPosition_ = 0;
};

// One line of text on a filled background; the width follows the text.
class Label : public Control {
 public:
  Label(int left, int top, int height, const Font& font, Pixel textColour, Pixel background, int baseline);

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);

  // Any button pressed over the label.
  std::function<void(Label&, const MouseEvent&)> onPress;

  void Paint(Bitmap& target, const Rect& clip) const override;
  void MouseDown(const MouseEvent& event) override {
    if (onPress) onPress(*this, event);
  }

 private:
  const Font& font_;
  Pixel textColour_, background_;
  int baseline_;  // from the top
  std::string text_;
};

// Owns the pixel buffer. Children are drawn in the order they were added and
// hit-tested in the reverse order; the first child normally draws the whole
// background. A press captures the control under the pointer until release.
// A popup (a menu) is drawn over all children and takes every mouse event,
// movements without a button included, for as long as it is open.
class Container {
 public:
  Container(int width, int height);

  void Add(Control& control);
  const Bitmap& Surface() const { return surface_; }
  Rect Bounds() const { return surface_.Bounds(); }

  void Invalidate(const Rect& area);
  void InvalidateAll() { Invalidate(Bounds()); }
  bool NeedsRedraw() const { return !dirty_.empty(); }
  const std::vector<Rect>& DirtyAreas() const { return dirty_; }
  // Composes every invalidated area and returns those areas.
  std::vector<Rect> Redraw();

  void OpenPopup(Control& popup);
  void ClosePopup();
  Control* Popup() const { return popup_; }

  Control* ControlAt(int x, int y) const;
  Cursor CursorAt(int x, int y) const;
  void MouseDown(const MouseEvent& event);
  void MouseMove(const MouseEvent& event);
  void MouseUp(const MouseEvent& event);

 private:
  void Compose(const Rect& area);

  Bitmap surface_;
  std::vector<Control*> children_;
  std::vector<Rect> dirty_;
  Control* captured_ = nullptr;
  Control* popup_ = nullptr;
  unsigned buttonsDown_ = 0;
};

}  // namespace qvx::widgets
