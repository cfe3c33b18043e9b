// A bitmap font baked from a TrueType face at build time: one coverage
// picture per printable ASCII character, drawn in a single colour.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor/widgets/bitmap.h"

namespace qvx::widgets {

struct Glyph {
  std::int16_t xoff, yoff;  // top-left of the coverage picture relative to the pen on the baseline
  std::int16_t width, height;
  std::int16_t advance;  // in 1/64 pixel
  std::uint32_t offset;  // into Font::coverage
};

struct Font {
  int firstChar = 32;
  int numChars = 0;
  const Glyph* glyphs = nullptr;
  const std::uint8_t* coverage = nullptr;  // 0..255 per pixel
  int ascent = 0;                          // pixels above the baseline
  int descent = 0;                         // pixels below it

  const Glyph* Find(char c) const {
    const int i = static_cast<unsigned char>(c) - firstChar;
    return i >= 0 && i < numChars ? &glyphs[i] : nullptr;
  }
};

// Width in whole pixels of text set from pen position 0.
int TextWidth(const Font& font, std::string_view text);

// Draws text with its pen starting at x on the baseline y.
void DrawText(Bitmap& dst, const Font& font, std::string_view text, int x, int baseline, Pixel colour,
              const Rect& clip);

}  // namespace qvx::widgets
