// Pixel buffers of the editor's widget layer: 32-bit 0xAARRGGBB pixels, row
// by row, and the compositing operations the controls draw with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qvx::widgets {

using Pixel = std::uint32_t;  // 0xAARRGGBB

constexpr Pixel Rgb(int r, int g, int b, int a = 255) {
  return (Pixel(a & 255) << 24) | (Pixel(r & 255) << 16) | (Pixel(g & 255) << 8) | Pixel(b & 255);
}
constexpr int Red(Pixel p) { return int(p >> 16) & 255; }
constexpr int Green(Pixel p) { return int(p >> 8) & 255; }
constexpr int Blue(Pixel p) { return int(p) & 255; }
constexpr int Alpha(Pixel p) { return int(p >> 24) & 255; }

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;

  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Contains(int x, int y) const { return x >= left && y >= top && x < Right() && y < Bottom(); }
  Rect Intersect(const Rect& o) const {
    const int l = std::max(left, o.left), t = std::max(top, o.top);
    const int r = std::min(Right(), o.Right()), b = std::min(Bottom(), o.Bottom());
    return r > l && b > t ? Rect{l, t, r - l, b - t} : Rect{};
  }
  Rect Union(const Rect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    const int l = std::min(left, o.left), t = std::min(top, o.top);
    return {l, t, std::max(Right(), o.Right()) - l, std::max(Bottom(), o.Bottom()) - t};
  }
  bool operator==(const Rect&) const = default;
};

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, Pixel fill = 0)
      : width_(width), height_(height), pixels_(size_t(width) * height, fill) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }
  Rect Bounds() const { return {0, 0, width_, height_}; }
  Pixel At(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
  Pixel& At(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
  const Pixel* Row(int y) const { return pixels_.data() + size_t(y) * width_; }
  Pixel* Row(int y) { return pixels_.data() + size_t(y) * width_; }
  const std::vector<Pixel>& Pixels() const { return pixels_; }

  void Fill(const Rect& area, Pixel colour);

 private:
  int width_ = 0, height_ = 0;
  std::vector<Pixel> pixels_;
};

// Draws src (or its top-left part of size area) onto dst with its top-left
// corner at (x, y), only inside clip. Pixels of the transparent colour (when
// one is given) are skipped; the others are blended by their alpha scaled
// with opacity (0..255).
struct BlitOptions {
  int opacity = 255;
  bool hasTransparentColour = false;
  Pixel transparentColour = 0;  // compared on red, green and blue
  int rows = -1;                // rows of src to draw; -1 for all
};
void Blit(Bitmap& dst, const Bitmap& src, int x, int y, const Rect& clip, const BlitOptions& options = {});

// dst = src over dst with the given coverage (0..255) of colour.
inline Pixel BlendOver(Pixel dst, Pixel colour, int coverage) {
  if (coverage <= 0) return dst;
  const int a = coverage >= 255 ? 255 : coverage;
  const int ia = 255 - a;
  const int r = (Red(colour) * a + Red(dst) * ia + 127) / 255;
  const int g = (Green(colour) * a + Green(dst) * ia + 127) / 255;
  const int b = (Blue(colour) * a + Blue(dst) * ia + 127) / 255;
  return Rgb(r, g, b, 255);
}

}  // namespace qvx::widgets
