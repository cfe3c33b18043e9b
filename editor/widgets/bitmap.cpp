/*
 * Fills rectangles of a bitmap and composites one bitmap onto another, clipping each write to the
 * destination's bounds.
 */
#include "editor/widgets/bitmap.h"

namespace qvx::widgets {

void Bitmap::Fill(const Rect& area, Pixel colour) {
  const Rect r = area.Intersect(Bounds());
  for (int y = r.top; y < r.Bottom(); ++y) std::fill_n(Row(y) + r.left, r.width, colour);
}

void Blit(Bitmap& dst, const Bitmap& src, int x, int y, const Rect& clip, const BlitOptions& options) {
  if (options.opacity <= 0 || src.Empty()) return;
  const int rows = options.rows < 0 ? src.Height() : std::min(options.rows, src.Height());
  // This is the destination area; row - y and area.left - x map it back into src, so a clipped
  // left or top edge starts drawing mid-picture.
  const Rect area = Rect{x, y, src.Width(), rows}.Intersect(clip).Intersect(dst.Bounds());
  if (area.Empty()) return;
  const Pixel key = options.transparentColour & 0xFFFFFFu;
  for (int row = area.top; row < area.Bottom(); ++row) {
    const Pixel* s = src.Row(row - y) + (area.left - x);
    Pixel* d = dst.Row(row) + area.left;
    for (int i = 0; i < area.width; ++i) {
      const Pixel p = s[i];
      if (options.hasTransparentColour && (p & 0xFFFFFFu) == key) continue;
      // The pixel's alpha is scaled by opacity: 255 at opacity 128 gives 128, a half blend, and
      // only a result of 255 copies the pixel opaquely.
      const int a = Alpha(p) * options.opacity / 255;
      if (a >= 255)
        d[i] = p | 0xFF000000u;
      else
        d[i] = BlendOver(d[i], p, a);
    }
  }
}

}  // namespace qvx::widgets
