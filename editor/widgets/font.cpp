/*
 * Measures and draws text with a baked glyph font, advancing a pen kept in 1/64 pixels; characters
 * without a glyph are skipped.
 */
#include "editor/widgets/font.h"

namespace qvx::widgets {

int TextWidth(const Font& font, std::string_view text) {
  int pen = 0;  // 1/64 pixel
  for (char c : text)
    if (const Glyph* g = font.Find(c)) pen += g->advance;
  // The total is rounded up: two advances of 480 give (960 + 63) / 64 = 15 pixels.
  return (pen + 63) / 64;
}

void DrawText(Bitmap& dst, const Font& font, std::string_view text, int x, int baseline, Pixel colour,
              const Rect& clip) {
  const Rect area = clip.Intersect(dst.Bounds());
  int pen = 0;
  for (char c : text) {
    const Glyph* g = font.Find(c);
    if (!g) continue;
    // Each glyph starts at the pen rounded to the nearest pixel; coverage 0 leaves the target
    // pixel unchanged.
    const int gx = x + (pen + 32) / 64 + g->xoff;
    const int gy = baseline + g->yoff;
    const std::uint8_t* cov = font.coverage + g->offset;
    for (int row = 0; row < g->height; ++row) {
      const int py = gy + row;
      if (py < area.top || py >= area.Bottom()) continue;
      for (int col = 0; col < g->width; ++col) {
        const int px = gx + col;
        if (px < area.left || px >= area.Right()) continue;
        Pixel& d = dst.At(px, py);
        d = BlendOver(d, colour, cov[row * g->width + col]);
      }
    }
    pen += g->advance;
  }
}

}  // namespace qvx::widgets
