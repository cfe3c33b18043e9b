// Draws the editor's pictures and bakes its read-out font, at every editor
// size. Runs at build time:
//
//   generate_artwork FONT_REGULAR FONT_BOLD OUT_CPP [PNG_DIR]
//
// writes OUT_CPP (every picture as PNG bytes, and the baked font, per size;
// the tables of art/art_data.h) and, when PNG_DIR is given, each picture as a
// PNG file there for inspection, named Name@percent.png (KnobBody@150.png).
//
// Everything is drawn with signed distances (one sample per pixel, the edge
// blended over one pixel) in premultiplied floating-point RGBA, and text with
// stb_truetype at sub-pixel positions. Each size is drawn for itself, never
// enlarged from another: positions and sizes that the panel layout gives
// become whole device pixels by ScaledPx, exactly where the window places its
// controls, and what is drawn relative to them scales by the size's factor.
// At 100 % the factor is exactly 1 and every position a whole number, so
// that size is the panel drawn in its own units.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "editor/art/art_data.h"
#include "editor/panel_layout.h"

namespace {

using namespace qvx;
using namespace qvx::editor;

constexpr double kPi = 3.14159265358979323846;

// ---- Colours and canvas ----

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;
};

Colour C(int r, int g, int b, float a = 1) { return {r / 255.f, g / 255.f, b / 255.f, a}; }
Colour Mix(Colour x, Colour y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
Colour Scale(Colour c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Colour WithAlpha(Colour c, float a) { return {c.r, c.g, c.b, a}; }

float Clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }
float Smooth(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Premultiplied RGBA.
struct Canvas {
  int w, h;
  std::vector<float> px;
  Canvas(int width, int height, Colour fill = {0, 0, 0, 0}) : w(width), h(height), px(size_t(width) * height * 4) {
    for (int i = 0; i < w * h; ++i) {
      px[i * 4 + 0] = fill.r * fill.a;
      px[i * 4 + 1] = fill.g * fill.a;
      px[i * 4 + 2] = fill.b * fill.a;
      px[i * 4 + 3] = fill.a;
    }
  }
  // Paints colour over pixel (x, y) with the given coverage.
  void Over(int x, int y, Colour c, float coverage) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const float a = Clamp01(c.a * coverage);
    if (a <= 0) return;
    float* p = &px[(size_t(y) * w + x) * 4];
    p[0] = p[0] * (1 - a) + c.r * a;
    p[1] = p[1] * (1 - a) + c.g * a;
    p[2] = p[2] * (1 - a) + c.b * a;
    p[3] = p[3] * (1 - a) + a;
  }
  Colour Get(int x, int y) const {
    const float* p = &px[(size_t(y) * w + x) * 4];
    if (p[3] <= 0) return {0, 0, 0, 0};
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
  }
};

// Coverage of a shape given by its signed distance at the pixel centre.
float Coverage(float distance) { return Clamp01(0.5f - distance); }

using Shader = std::function<Colour(float x, float y)>;
using Distance = std::function<float(float x, float y)>;

// Fills the shape over the box [x0, x1) x [y0, y1) of pixels.
void Fill(Canvas& c, int x0, int y0, int x1, int y1, const Distance& sdf, const Shader& shade) {
  for (int y = std::max(0, y0); y < std::min(c.h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(c.w, x1); ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      const float cov = Coverage(sdf(fx, fy));
      if (cov > 0) c.Over(x, y, shade(fx, fy), cov);
    }
}
void Fill(Canvas& c, int x0, int y0, int x1, int y1, const Distance& sdf, Colour colour) {
  Fill(c, x0, y0, x1, y1, sdf, [colour](float, float) { return colour; });
}

Distance CircleSdf(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
Distance RingSdf(float cx, float cy, float r, float halfWidth) {
  return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - halfWidth; };
}
Distance RoundRectSdf(float x0, float y0, float x1, float y1, float radius) {
  return [=](float x, float y) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
    return outside + std::min(std::max(qx, qy), 0.f) - radius;
  };
}
// A line segment of the given half width with round ends.
Distance SegmentSdf(float ax, float ay, float bx, float by, float halfWidth) {
  return [=](float x, float y) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float t = Clamp01((px * dx + py * dy) / (dx * dx + dy * dy));
    return std::hypot(px - dx * t, py - dy * t) - halfWidth;
  };
}

void FillRect(Canvas& c, float x0, float y0, float x1, float y1, Colour colour) {
  Fill(c, int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, int(std::ceil(x1)) + 1, int(std::ceil(y1)) + 1,
       RoundRectSdf(x0, y0, x1, y1, 0), colour);
}
void FillRoundRect(Canvas& c, float x0, float y0, float x1, float y1, float r, const Shader& shade) {
  Fill(c, int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, int(std::ceil(x1)) + 1, int(std::ceil(y1)) + 1,
       RoundRectSdf(x0, y0, x1, y1, r), shade);
}
void FillRoundRect(Canvas& c, float x0, float y0, float x1, float y1, float r, Colour colour) {
  FillRoundRect(c, x0, y0, x1, y1, r, [colour](float, float) { return colour; });
}
void FillCircle(Canvas& c, float cx, float cy, float r, const Shader& shade) {
  Fill(c, int(cx - r) - 2, int(cy - r) - 2, int(cx + r) + 3, int(cy + r) + 3, CircleSdf(cx, cy, r), shade);
}
void FillCircle(Canvas& c, float cx, float cy, float r, Colour colour) {
  FillCircle(c, cx, cy, r, [colour](float, float) { return colour; });
}
void Line(Canvas& c, float ax, float ay, float bx, float by, float width, Colour colour) {
  const float hw = width / 2;
  Fill(c, int(std::min(ax, bx) - hw) - 2, int(std::min(ay, by) - hw) - 2, int(std::max(ax, bx) + hw) + 3,
       int(std::max(ay, by) + hw) + 3, SegmentSdf(ax, ay, bx, by, hw), colour);
}
// A soft shadow: a rounded rectangle whose edge fades over blur pixels.
void Shadow(Canvas& c, float x0, float y0, float x1, float y1, float r, float blur, float strength) {
  const Distance sdf = RoundRectSdf(x0, y0, x1, y1, r);
  for (int y = std::max(0, int(y0 - blur) - 1); y < std::min(c.h, int(y1 + blur) + 2); ++y)
    for (int x = std::max(0, int(x0 - blur) - 1); x < std::min(c.w, int(x1 + blur) + 2); ++x) {
      const float d = sdf(x + 0.5f, y + 0.5f);
      c.Over(x, y, C(0, 0, 0), strength * (1 - Smooth(-blur * 0.3f, blur, d)));
    }
}

// Deterministic noise.
float Hash(int x, int y, int seed) {
  std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / float(0xFFFFFF);  // 0..1
}

// ---- Text ----

struct Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};

  explicit Face(const char* path) {
    std::ifstream in(path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), {});
    if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
      std::fprintf(stderr, "generate_artwork: cannot read font %s\n", path);
      std::exit(1);
    }
  }
  float Scale(float px) const { return stbtt_ScaleForMappingEmToPixels(&info, px); }
};

struct TextStyle {
  const Face* face;
  float size;  // em size in pixels
  Colour colour;
  float tracking = 0;  // extra pixels after each character
};

float TextWidth(const TextStyle& s, const std::string& text) {
  const float scale = s.face->Scale(s.size);
  float w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int advance, lsb;
    stbtt_GetCodepointHMetrics(&s.face->info, static_cast<unsigned char>(text[i]), &advance, &lsb);
    w += advance * scale;
    if (i + 1 < text.size()) {
      w += stbtt_GetCodepointKernAdvance(&s.face->info, static_cast<unsigned char>(text[i]),
                                         static_cast<unsigned char>(text[i + 1])) *
           scale;
      w += s.tracking;
    }
  }
  return w;
}

enum class Align { Left, Centre, Right };

// Draws text on the baseline y; x is the left edge, centre or right edge.
void Text(Canvas& c, const TextStyle& s, const std::string& text, float x, float y, Align align = Align::Left) {
  const float width = TextWidth(s, text);
  float pen = align == Align::Left ? x : (align == Align::Centre ? x - width / 2 : x - width);
  const float scale = s.face->Scale(s.size);
  const float baseline = std::round(y);
  for (size_t i = 0; i < text.size(); ++i) {
    const int cp = static_cast<unsigned char>(text[i]);
    const float shift = pen - std::floor(pen);
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBoxSubpixel(&s.face->info, cp, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    if (gw > 0 && gh > 0) {
      std::vector<unsigned char> bitmap(size_t(gw) * gh);
      stbtt_MakeCodepointBitmapSubpixel(&s.face->info, bitmap.data(), gw, gh, gw, scale, scale, shift, 0, cp);
      for (int row = 0; row < gh; ++row)
        for (int col = 0; col < gw; ++col)
          c.Over(int(std::floor(pen)) + x0 + col, int(baseline) + y0 + row, s.colour, bitmap[row * gw + col] / 255.f);
    }
    int advance, lsb;
    stbtt_GetCodepointHMetrics(&s.face->info, cp, &advance, &lsb);
    pen += advance * scale + s.tracking;
    if (i + 1 < text.size())
      pen += stbtt_GetCodepointKernAdvance(&s.face->info, cp, static_cast<unsigned char>(text[i + 1])) * scale;
  }
}

// ---- Sizes ----

// The size being drawn. Px places what the panel layout gives (positions of
// controls, read-outs and meters, picture sizes, the panel's own lines) on
// whole device pixels, as the window does; s scales whatever is drawn
// relative to such a point (radii, offsets, line widths, font sizes).
struct Zoom {
  int percent;
  float s;

  explicit Zoom(int scalePercent) : percent(scalePercent), s(scalePercent / 100.0f) {}
  int Px(int units) const { return ScaledPx(units, percent); }
  // The panel unit that device pixel i, counted from a point placed by Px,
  // belongs to: unit u covers the pixels [Px(u), Px(u + 1)).
  int UnitAt(int i) const {
    int u = i * 100 / percent;
    while (u > 0 && Px(u) > i) --u;
    while (Px(u + 1) <= i) ++u;
    return u;
  }
};

// ---- Palette ----

const Colour kPanelTop = C(62, 64, 68);
const Colour kPanelBottom = C(44, 46, 50);
const Colour kHeader = C(26, 27, 30);
const Colour kRail = C(30, 31, 34);
const Colour kLegend = C(222, 222, 216);
const Colour kSubtle = C(150, 152, 156);
const Colour kAccent = C(244, 166, 52);
const Colour kReadoutBack = C(17, 17, 17);  // the read-outs' own background
const Colour kEngraveDark = C(18, 18, 20, 0.85f);
const Colour kEngraveLight = C(120, 122, 128, 0.35f);

struct Fonts {
  Face regular, bold;
  TextStyle Legend(const Zoom& z) const { return {&bold, 8.0f * z.s, kLegend, 0.7f * z.s}; }
  TextStyle Small(const Zoom& z) const { return {&bold, 7.0f * z.s, kSubtle, 0.4f * z.s}; }
  TextStyle Unit(const Zoom& z) const { return {&regular, 8.0f * z.s, kSubtle, 0.2f * z.s}; }
};

// ---- Panel elements ----

// An engraved line: a dark groove with a light lower edge, both one hairline
// (Px(1) device pixels) wide.
void Engrave(Canvas& c, const Zoom& z, float x0, float y0, float x1, float y1) {
  const float hair = z.Px(1);
  Line(c, x0, y0, x1, y1, hair, kEngraveDark);
  Line(c, x0 + (y0 == y1 ? 0 : hair), y0 + (y0 == y1 ? hair : 0), x1 + (y0 == y1 ? 0 : hair),
       y1 + (y0 == y1 ? hair : 0), hair, kEngraveLight);
}

// A recessed window: shadowed inside, a light edge below. The dark frame is
// a hairline of whole device pixels around the window.
void Recess(Canvas& c, const Zoom& z, float x0, float y0, float x1, float y1, float r, Colour fill) {
  const float hair = z.Px(1);
  FillRoundRect(c, x0 - hair, y0 - hair, x1 + hair, y1 + hair + 0.6f * z.s, r + hair, C(130, 132, 138, 0.35f));
  FillRoundRect(c, x0 - hair, y0 - hair, x1 + hair, y1 + hair, r + hair, C(10, 10, 12));
  FillRoundRect(c, x0, y0, x1, y1, r, fill);
}

// The unlit socket of a switch or button whose picture has its top-left
// corner at (left, top) in device pixels: centred where the picture is.
void SwitchSocket(Canvas& c, const Zoom& z, int left, int top, Colour lens) {
  const float s = z.s;
  const float cx = left + z.Px(kSwitchSize) / 2.0f, cy = top + z.Px(kSwitchSize) / 2.0f;
  FillCircle(c, cx, cy + 0.8f * s, 7.6f * s, C(0, 0, 0, 0.45f));
  FillCircle(c, cx, cy, 6.4f * s, [=](float x, float y) {
    const float t = Clamp01((y - (cy - 6.4f * s)) / (12.8f * s));
    return Mix(C(150, 152, 158), C(40, 41, 44), t);
  });
  FillCircle(c, cx, cy, 5.1f * s, [=](float x, float y) {
    const float d = std::hypot(x - (cx - 1.2f * s), y - (cy - 1.5f * s)) / (6.0f * s);
    return Mix(Scale(lens, 1.5f), Scale(lens, 0.55f), Clamp01(d));
  });
  FillCircle(c, cx - 1.6f * s, cy - 1.8f * s, 1.3f * s, C(255, 255, 255, 0.16f));
}

// Legend right of a switch, vertically centred on it.
void SwitchLegend(Canvas& c, const Fonts& f, const Zoom& z, int left, int top, const std::string& text) {
  Text(c, f.Legend(z), text, left + 18 * z.s, top + 10 * z.s);
}

// Scale of a large knob whose picture is at (left, top) in device pixels:
// ticks from 7 to 5 o'clock around the picture's centre, end values.
void KnobScale(Canvas& c, const Fonts& f, const Zoom& z, int left, int top, const std::string& minText,
               const std::string& maxText) {
  const float s = z.s;
  const float cx = left + z.Px(kKnobSize) / 2.0f, cy = top + z.Px(kKnobSize) / 2.0f;
  // Drop shadow and a dark well under the knob.
  FillCircle(c, cx + 0.8f * s, cy + 2.2f * s, 25.5f * s, C(0, 0, 0, 0.35f));
  FillCircle(c, cx + 0.4f * s, cy + 1.2f * s, 24.8f * s, C(0, 0, 0, 0.45f));
  for (int i = 0; i <= 10; ++i) {
    const double a = (210.0 + 30.0 * i) * kPi / 180.0;
    const float inner = 27.5f * s, outer = ((i % 5 == 0) ? 32.0f : 30.5f) * s;
    const float sx = std::sin(a), sy = -std::cos(a);
    Line(c, cx + inner * sx, cy + inner * sy, cx + outer * sx, cy + outer * sy, (i % 5 == 0 ? 1.4f : 1.0f) * s,
         C(200, 200, 196, i % 5 == 0 ? 0.95f : 0.7f));
  }
  const TextStyle style = f.Small(z);
  Text(c, style, minText, cx - 21 * s, cy + 33 * s, Align::Right);
  Text(c, style, maxText, cx + 21 * s, cy + 33 * s, Align::Left);
}

// The dark window behind a knob's read-out, with the unit after it; its
// edges are whole device pixels.
void ReadoutWindow(Canvas& c, const Fonts& f, const Zoom& z, int left, int top, int width, const std::string& unit) {
  Recess(c, z, left, top, left + width, top + z.Px(18), 2.5f * z.s, kReadoutBack);
  if (!unit.empty()) Text(c, f.Unit(z), unit, left + width + 4 * z.s, top + 12.5f * z.s);
}

// ---- Meters ----
//
// A meter column is drawn per device pixel from the panel unit the pixel
// belongs to (Zoom::UnitAt, counted from the column's top-left corner), so a
// segment of unit rows [a, b) lights the device rows [Px(a), Px(b)) and a bar
// of height Px(h) ends exactly where unit row h begins. The shaded edge
// columns are one hairline (Px(1) device pixels) wide on either side.

// Level meters: one 2-unit segment per dB with a 1-unit gap; red down to
// -3 dB, amber to -9 dB, green below. lit picks the lit or the unlit shade.
Colour LevelSegment(int row, float shade, bool lit) {
  if (row % 3 == 2) return C(12, 12, 13);
  const int db = row / 3;
  Colour on = db < 3 ? C(255, 52, 40) : (db < 9 ? C(255, 190, 40) : C(70, 230, 90));
  Colour off = db < 3 ? C(62, 22, 20) : (db < 9 ? C(60, 48, 18) : C(22, 52, 27));
  return Scale(lit ? on : off, shade);
}

// Gain meter: one 7-unit segment per dB with a 2-unit gap.
Colour GainSegment(int row, float shade, bool lit) {
  if (row % 9 >= 7) return C(12, 12, 13);
  return Scale(lit ? C(255, 48, 36) : C(72, 73, 78), shade);
}

// Device pixel (x, y) of a meter column: a level or the gain meter, lit or not.
Colour MeterPixel(const Zoom& z, int x, int y, bool gain, bool lit) {
  const int width = z.Px(kMeterWidth), edge = z.Px(1);
  const float shade = x < edge || x >= width - edge ? 0.78f : 1.0f;
  const int row = z.UnitAt(y);
  return gain ? GainSegment(row, shade, lit) : LevelSegment(row, shade, lit);
}

// ---- Pictures ----

// Pixels of the transparent colour are left out when drawn; the pictures'
// own pixels must never take that colour by accident.
struct Picture {
  Canvas canvas;
  bool keyed;
  Colour key;
};

std::vector<unsigned char> ToRgba(const Picture& p, bool opaque) {
  const Canvas& c = p.canvas;
  std::vector<unsigned char> out(size_t(c.w) * c.h * 4);
  const int kr = int(std::lround(p.key.r * 255)), kg = int(std::lround(p.key.g * 255)),
            kb = int(std::lround(p.key.b * 255));
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const Colour col = c.Get(x, y);
      int r = int(std::lround(Clamp01(col.r) * 255)), g = int(std::lround(Clamp01(col.g) * 255)),
          b = int(std::lround(Clamp01(col.b) * 255));
      int a = opaque ? 255 : int(std::lround(Clamp01(col.a) * 255));
      if (p.keyed) {
        if (a == 0) {
          r = kr, g = kg, b = kb;
        } else if (r == kr && g == kg && b == kb) {
          r += r < 255 ? 1 : -1;  // one step away from the transparent colour
        }
      }
      unsigned char* o = &out[(size_t(y) * c.w + x) * 4];
      o[0] = static_cast<unsigned char>(r);
      o[1] = static_cast<unsigned char>(g);
      o[2] = static_cast<unsigned char>(b);
      o[3] = static_cast<unsigned char>(a);
    }
  return out;
}

// The knob's pointer dot, centred on the picture's centre (size / 2.0 in both
// directions), which the dial places on its pointer circle.
Picture PointerPicture(const Zoom& z) {
  const float s = z.s;
  const int size = z.Px(kPointerSize);
  Picture p{Canvas(size, size), true, C(102, 102, 102)};
  Canvas& c = p.canvas;
  const float cx = size / 2.0f, cy = size / 2.0f;
  FillCircle(c, cx, cy, 3.6f * s, C(0, 0, 0, 0.55f));
  FillCircle(c, cx, cy, 2.6f * s, [=](float x, float y) {
    return Mix(C(255, 255, 250), C(206, 208, 204), Clamp01((y - (cy - 2.5f * s)) / (5.0f * s)));
  });
  return p;
}

Picture KnobPicture(const Zoom& z) {
  const float s = z.s;
  const int size = z.Px(kKnobSize);
  Picture p{Canvas(size, size), true, C(0, 0, 0)};
  Canvas& c = p.canvas;
  const float cx = size / 2.0f, cy = size / 2.0f;
  // Knurled skirt, lit from the top left.
  FillCircle(c, cx, cy, 23.6f * s, [=](float x, float y) {
    const float a = std::atan2(y - cy, x - cx);
    const float light = 0.5f + 0.5f * std::cos(a + 2.3f);  // brightest towards the top left
    const float knurl = 0.5f + 0.5f * std::sin(a * 48.0f);
    const float k = 0.62f + 0.55f * light + 0.12f * knurl;
    return Scale(C(44, 45, 49), k);
  });
  // A bevel between skirt and cap.
  FillCircle(c, cx, cy, 17.6f * s, [=](float x, float y) {
    const float t = Clamp01((y - (cy - 17.6f * s)) / (35.2f * s));
    return Mix(C(120, 122, 128), C(18, 18, 20), t);
  });
  // The cap: dark brushed metal with a conic sheen.
  FillCircle(c, cx, cy, 16.4f * s, [=](float x, float y) {
    const float a = std::atan2(y - cy, x - cx);
    const float r = std::hypot(x - cx, y - cy) / s;
    const float sheen = std::pow(std::fabs(std::cos(a - 0.8f)), 6.0f);
    const float rings = 0.03f * std::sin(r * 3.7f);
    return Scale(C(58, 60, 65), 0.9f + 0.55f * sheen + rings);
  });
  // Soft highlight on the upper half of the cap.
  FillCircle(c, cx - 3 * s, cy - 5 * s, 10.0f * s, [=](float x, float y) {
    const float d = std::hypot(x - (cx - 3 * s), y - (cy - 5 * s)) / (10.0f * s);
    return C(255, 255, 255, 0.07f * (1 - d));
  });
  return p;
}

Picture MicroswitchPicture(const Zoom& z, Colour core, Colour rim) {
  const float s = z.s;
  const int size = z.Px(kSwitchSize);
  Picture p{Canvas(size, size), true, C(0, 0, 0)};
  Canvas& c = p.canvas;
  const float cx = size / 2.0f, cy = size / 2.0f;
  const float top = cy - 6.5f * s;  // of the switch's 13 units, 0 at 100 %
  FillCircle(c, cx, cy, 6.4f * s, [=](float x, float y) {
    return Mix(C(150, 152, 158), C(40, 41, 44), Clamp01((y - (top + 0.1f * s)) / (12.8f * s)));
  });
  FillCircle(c, cx, cy, 5.1f * s, [=](float x, float y) {
    const float d = Clamp01(std::hypot(x - cx, y - cy) / (5.1f * s));
    return Mix(core, rim, d * d);
  });
  FillCircle(c, cx - 1.5f * s, cy - 1.8f * s, 1.5f * s, C(255, 255, 255, 0.55f));
  return p;
}

Picture StripDialPicture(const Zoom& z) {
  // All of it is the transparent colour (black): the strip dial is an
  // invisible drag area.
  return {Canvas(z.Px(kStripDialWidth), z.Px(kStripDialHeight), C(0, 0, 0)), false, {}};
}

// MeterCover: the unlit level scale, shown over the lit one down to the
// level; GainBar: the lit gain meter, shown down to the gain reduction.
Picture MeterPicture(const Zoom& z, bool gain) {
  Picture p{Canvas(z.Px(kMeterWidth), z.Px(kMeterHeight)), false, {}};
  for (int y = 0; y < p.canvas.h; ++y)
    for (int x = 0; x < p.canvas.w; ++x) p.canvas.Over(x, y, MeterPixel(z, x, y, gain, gain), 1);
  return p;
}

// The chassis's own meter column at (left, top) in device pixels: the lit
// level scale, or the unlit gain scale.
void MeterColumn(Canvas& c, const Zoom& z, int left, int top, bool levelScale) {
  for (int y = 0; y < z.Px(kMeterHeight); ++y)
    for (int x = 0; x < z.Px(kMeterWidth); ++x)
      c.Over(left + x, top + y, MeterPixel(z, x, y, !levelScale, levelScale), 1);
}

// ---- The chassis ----

void Screw(Canvas& c, const Zoom& z, float cx, float cy) {
  const float s = z.s;
  FillCircle(c, cx + 0.5f * s, cy + 0.8f * s, 4.4f * s, C(0, 0, 0, 0.5f));
  FillCircle(c, cx, cy, 3.9f * s, [=](float x, float y) {
    return Mix(C(170, 172, 176), C(70, 72, 76), Clamp01((y - cy + 4 * s) / (8 * s)));
  });
  Line(c, cx - 2.6f * s, cy + 1.2f * s, cx + 2.6f * s, cy - 1.2f * s, 1.1f * s, C(30, 30, 32));
}

void Logo(Canvas& c, const Fonts& f, const Zoom& z, Point at) {
  const float s = z.s;
  const int left = z.Px(at.left), top = z.Px(at.top);
  // An emblem: a ring with a compression curve, then the name.
  const float ex = left + 20.0f * s, ey = top + 24.0f * s;
  const int box = int(std::ceil(20 * s));
  FillCircle(c, ex, ey, 16.5f * s, C(0, 0, 0, 0.35f));
  Fill(c, int(ex) - box, int(ey) - box, int(ex) + box, int(ey) + box, RingSdf(ex, ey, 15.0f * s, 1.3f * s), kAccent);
  // Input/output curve: unity up to the knee, then flat.
  Line(c, ex - 9 * s, ey + 8 * s, ex + 1 * s, ey - 2 * s, 1.8f * s, kLegend);
  Line(c, ex + 1 * s, ey - 2 * s, ex + 10 * s, ey - 5 * s, 1.8f * s, kLegend);
  Text(c, {&f.bold, 15.0f * s, kLegend, 0.6f * s}, "TOLVANE", left + 41.0f * s, top + 24.0f * s);
  Text(c, {&f.bold, 8.0f * s, kAccent, 3.1f * s}, "AUDIO", left + 42.0f * s, top + 36.0f * s);
}

void ManualButton(Canvas& c, const Fonts& f, const Zoom& z, Point at) {
  const float s = z.s;
  const int left = z.Px(at.left), top = z.Px(at.top);
  const float cx = left + 20.0f * s, cy = top + 16.0f * s;
  FillCircle(c, cx + 0.5f * s, cy + 1.2f * s, 13.5f * s, C(0, 0, 0, 0.5f));
  FillCircle(c, cx, cy, 12.8f * s, [=](float x, float y) {
    return Mix(C(120, 122, 128), C(36, 37, 40), Clamp01((y - cy + 12.8f * s) / (25.6f * s)));
  });
  FillCircle(c, cx, cy, 11.2f * s, [=](float x, float y) {
    return Mix(C(54, 56, 60), C(34, 35, 38), Clamp01((y - cy + 11.2f * s) / (22.4f * s)));
  });
  Text(c, {&f.bold, 17.0f * s, kLegend, 0}, "?", cx, cy + 6.2f * s, Align::Centre);
  Text(c, {&f.bold, 6.5f * s, kSubtle, 0.6f * s}, "MANUAL", cx, top + 38.0f * s, Align::Centre);
}

const char* BuildBadge(ChannelLayout layout) {
  switch (layout) {
    case ChannelLayout::Stereo: return "STEREO";
    case ChannelLayout::StereoSideChain: return "STEREO  \xB7  SIDE CHAIN";
    case ChannelLayout::MonoSideChain: return "MONO  \xB7  SIDE CHAIN";
  }
  return "";
}

// Legends by parameter, as the parameters are named.
struct ControlLegend {
  const char* name;
  const char* unit;
  const char* minText;
  const char* maxText;
};

ControlLegend LegendOf(int param) {
  switch (param) {
    case param::Power: return {"POWER"};
    case param::InputGain: return {"INPUT GAIN", "dB"};
    case param::Balance: return {"BALANCE"};
    case param::InputFilter: return {"INPUT FILTER"};
    case param::Threshold: return {"THRESHOLD", "dB", "-40", "0"};
    case param::Ratio: return {"RATIO", ":1", "1", "oo"};
    case param::Attack: return {"ATTACK", "ms", "0.1", "1k"};
    case param::Release: return {"RELEASE", "ms", "5", "10k"};
    case param::PDE: return {"PDE"};
    case param::Smooth: return {"SMOOTH"};
    case param::Opto: return {"OPTO"};
    case param::SideChain: return {"SIDE CHAIN"};
    case param::SCListen: return {"S.C. LISTEN"};
    case param::SCLowCut: return {"S.C. LOW-CUT", "Hz"};
    case param::SCHiCut: return {"S.C. HI-CUT", "Hz"};
    case param::AutoGain: return {"AUTO GAIN"};
    case param::OutputGain: return {"OUTPUT GAIN", "dB", "-40", "+40"};
    case param::Mix: return {"MIX", ""};
    case param::PhaseInv: return {"PHASE INV."};
    default: return {""};
  }
}

// Numbers beside a meter whose column is at top (device pixels): dB values
// at the top edge of their segments, with a hairline tick.
void MeterScale(Canvas& c, const Fonts& f, const Zoom& z, int top, int unitsPerDb, const std::vector<int>& values,
                Align align, float x) {
  const TextStyle style = f.Small(z);
  const float hair = z.Px(1);
  for (int v : values) {
    const float y = top + z.Px(v * unitsPerDb);
    Text(c, style, v == 0 ? "0" : "-" + std::to_string(v), x, y + 3.5f * z.s, align);
    const float tx0 = align == Align::Left ? x - 4 * z.s : x + 1.5f * z.s;
    Line(c, tx0, y + hair / 2, tx0 + 2.5f * z.s, y + hair / 2, hair, C(170, 170, 170, 0.7f));
  }
}

Canvas Chassis(ChannelLayout layout, const Fonts& f, const Zoom& z) {
  const PanelLayout& p = PanelLayoutOf(layout);
  const float s = z.s;
  const int width = z.Px(kPanelWidth), height = z.Px(kPanelHeight);
  const float hair = z.Px(1);
  Canvas c(width, height, kPanelBottom);

  // Faceplate: a vertical gradient with fine horizontal brushing, per device
  // pixel; the streaks keep their length in panel units.
  for (int y = 0; y < height; ++y) {
    const float t = float(y) / height;
    const float rowNoise = (Hash(0, y, 7) - 0.5f) * 0.03f;
    for (int x = 0; x < width; ++x) {
      const int u = x * 100 / z.percent;
      const float streak = (Hash(u / 23, y, 3) - 0.5f) * 0.025f + (Hash(u / 7, y, 5) - 0.5f) * 0.012f;
      c.Over(x, y, Scale(Mix(kPanelTop, kPanelBottom, t), 1 + rowNoise + streak), 1);
    }
  }

  // Header band with the logo, the name and the manual button.
  const int header = z.Px(58);
  FillRect(c, 0, 0, width, header, kHeader);
  for (int y = 0; y < header; ++y)
    for (int x = 0; x < width; ++x) c.Over(x, y, C(255, 255, 255), 0.035f * (1 - y / float(header)));
  const float accentEnd = header + 1.2f * s;
  FillRect(c, 0, header, width, accentEnd, kAccent);
  FillRect(c, 0, accentEnd, width, z.Px(61), C(0, 0, 0, 0.45f));
  Logo(c, f, z, p.logo);
  Text(c, {&f.bold, 30.0f * s, kLegend, 1.0f * s}, "QVX-1", z.Px(176), z.Px(38));
  Text(c, {&f.bold, 7.5f * s, kSubtle, 2.4f * s}, "DYNAMICS PROCESSOR", z.Px(178), z.Px(50));
  Line(c, z.Px(298), z.Px(20), z.Px(298), z.Px(48), hair, C(90, 92, 96, 0.6f));
  Text(c, {&f.bold, 7.0f * s, kAccent, 1.6f * s}, BuildBadge(layout), z.Px(308), z.Px(31));
  Text(c, {&f.bold, 7.0f * s, kSubtle, 1.6f * s}, "UPWARD  \xB7  OPTO  \xB7  PDE", z.Px(308), z.Px(43));
  ManualButton(c, f, z, p.usersManual);
  Screw(c, z, z.Px(545), z.Px(15));
  Screw(c, z, z.Px(545), z.Px(44));

  // Bottom rail for the strip read-outs.
  const int rail = z.Px(290);
  FillRect(c, 0, rail, width, height, kRail);
  FillRect(c, 0, rail - hair, width, rail, C(0, 0, 0, 0.6f));
  FillRect(c, 0, rail, width, rail + hair, C(110, 112, 118, 0.4f));

  // Column separators of the main area.
  Engrave(c, z, z.Px(132), z.Px(66), z.Px(132), z.Px(282));
  Engrave(c, z, z.Px(404), z.Px(66), z.Px(404), z.Px(282));
  const int compareRule = z.Px(110 + (p.abButton.top - 126));
  Engrave(c, z, z.Px(8), compareRule, z.Px(86), compareRule);
  Engrave(c, z, z.Px(8), z.Px(212), z.Px(86), z.Px(212));

  // Meters: the lit scale of the level meters, the grey scale of the gain meter.
  const int meterWidth = z.Px(kMeterWidth), meterHeight = z.Px(kMeterHeight);
  auto at = [&](int m) { return Point{z.Px(p.meters[m].left), z.Px(p.meters[m].top)}; };
  auto meterWell = [&](int left, int top, int right) {
    Recess(c, z, left - z.Px(2), top - z.Px(2), right + z.Px(2), top + meterHeight + z.Px(2), 1.5f * s, C(8, 8, 9));
  };
  const Point inL = at(meter::InL), outL = at(meter::OutL), gain = at(meter::Gain);
  const int inRight = (p.hasMeter[meter::InR] ? at(meter::InR).left : inL.left) + meterWidth;
  const int outRight = (p.hasMeter[meter::OutR] ? at(meter::OutR).left : outL.left) + meterWidth;
  meterWell(inL.left, inL.top, inRight);
  meterWell(outL.left, outL.top, outRight);
  meterWell(gain.left, gain.top, gain.left + meterWidth);
  for (int m : {meter::InL, meter::InR, meter::OutL, meter::OutR})
    if (p.hasMeter[m]) MeterColumn(c, z, at(m).left, at(m).top, true);
  MeterColumn(c, z, gain.left, gain.top, false);
  const std::vector<int> levelMarks = {0, 6, 12, 20, 30, 40, 50};
  MeterScale(c, f, z, inL.top, 3, levelMarks, Align::Left, inRight + 9 * s);
  MeterScale(c, f, z, outL.top, 3, levelMarks, Align::Right, outL.left - 9 * s);
  MeterScale(c, f, z, gain.top, 9, {0, 3, 6, 9, 12, 15, 18}, Align::Left, gain.left + meterWidth + 9 * s);
  const TextStyle legend = f.Legend(z);
  const float meterLegendY = inL.top + meterHeight + 14 * s;
  Text(c, legend, "IN", (inL.left + inRight) / 2.0f, meterLegendY, Align::Centre);
  Text(c, legend, "OUT", (outL.left + outRight) / 2.0f, meterLegendY, Align::Centre);
  Text(c, legend, "GR", gain.left + meterWidth / 2.0f, meterLegendY, Align::Centre);
  if (layout != ChannelLayout::MonoSideChain) {
    const TextStyle tiny{&f.bold, 6.0f * s, kSubtle, 0};
    for (int m : {meter::InL, meter::InR, meter::OutL, meter::OutR})
      Text(c, tiny, m == meter::InL || m == meter::OutL ? "L" : "R", at(m).left + meterWidth / 2.0f, inL.top - 4.0f * s,
           Align::Centre);
  }
  Text(c, f.Small(z), "dB", gain.left + meterWidth + 9 * s, gain.top - 4.0f * s);

  // Switches: unlit sockets and legends.
  const int switchSize = z.Px(kSwitchSize);
  for (int i = 0; i < kNumParams; ++i) {
    const ParamControl& ctl = p.controls[i];
    if (ctl.kind == ControlKind::Switch) {
      const int left = z.Px(ctl.pos.left), top = z.Px(ctl.pos.top);
      SwitchSocket(c, z, left, top, C(92, 26, 22));
      if (i == param::PhaseInv)
        Text(c, legend, "PHASE", left + switchSize / 2.0f, z.Px(301), Align::Centre);
      else
        SwitchLegend(c, f, z, left, top, LegendOf(i).name);
    }
  }

  // Compare controls.
  struct CompareControl {
    Point pos;
    Colour lens;
    const char* legend;
  };
  Text(c, f.Small(z), "COMPARE", z.Px(13), z.Px(p.abButton.top) - 8.0f * s);
  for (const CompareControl& b :
       {CompareControl{p.abButton, C(26, 78, 34), "A / B"}, CompareControl{p.copyButton, C(70, 72, 78), "COPY"},
        CompareControl{p.recallButton, C(70, 72, 78), "RECALL"}}) {
    SwitchSocket(c, z, z.Px(b.pos.left), z.Px(b.pos.top), b.lens);
    SwitchLegend(c, f, z, z.Px(b.pos.left), z.Px(b.pos.top), b.legend);
  }
  Text(c, f.Small(z), "DETECTOR", z.Px(13), z.Px(221));

  // Large knobs: scale, read-out window, name.
  for (int i = 0; i < kNumParams; ++i) {
    const ParamControl& ctl = p.controls[i];
    if (ctl.kind != ControlKind::LargeKnob) continue;
    const ControlLegend l = LegendOf(i);
    const int left = z.Px(ctl.pos.left), top = z.Px(ctl.pos.top);
    KnobScale(c, f, z, left, top, l.minText, l.maxText);
    const int readoutLeft = z.Px(p.readouts[i].left), readoutTop = z.Px(p.readouts[i].top);
    ReadoutWindow(c, f, z, readoutLeft - z.Px(5), readoutTop - z.Px(2), z.Px(41), l.unit);
    Text(c, legend, l.name, left + z.Px(kKnobSize) / 2.0f, readoutTop + 27.0f * s, Align::Centre);
  }

  // Strip dials: a read-out window over the drag area, the name above.
  for (int i = 0; i < kNumParams; ++i) {
    const ParamControl& ctl = p.controls[i];
    if (ctl.kind != ControlKind::StripDial) continue;
    const ControlLegend l = LegendOf(i);
    const int left = z.Px(ctl.pos.left), top = z.Px(ctl.pos.top);
    const int windowWidth = z.Px(kStripDialWidth - 4);
    Recess(c, z, left, top - z.Px(2), left + windowWidth, top + z.Px(16), 2.5f * s, kReadoutBack);
    if (l.unit && *l.unit) Text(c, f.Unit(z), l.unit, left + z.Px(kStripDialWidth), top + 10.5f * s);
    Text(c, legend, l.name, left + windowWidth / 2.0f, z.Px(301), Align::Centre);
  }
  Screw(c, z, z.Px(8), z.Px(298));
  Screw(c, z, z.Px(552), z.Px(298));
  return c;
}

// ---- Output ----

std::vector<unsigned char> EncodePng(const std::vector<unsigned char>& rgba, int w, int h, int channels) {
  std::vector<unsigned char> png;
  std::vector<unsigned char> data;
  if (channels == 3) {
    data.reserve(size_t(w) * h * 3);
    for (size_t i = 0; i < size_t(w) * h; ++i) data.insert(data.end(), &rgba[i * 4], &rgba[i * 4] + 3);
  } else {
    data = rgba;
  }
  stbi_write_png_compression_level = 9;
  stbi_write_png_to_func(
      [](void* context, void* bytes, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(bytes), static_cast<unsigned char*>(bytes) + size);
      },
      &png, w, h, channels, data.data(), w * channels);
  return png;
}

// Bytes as one string literal, which a compiler reads far faster than a list
// of numbers: printable characters as they are, the rest as three-digit octal
// escapes (which never run into a following digit). The array has room for
// the literal's closing zero; sizeName holds the count without it.
void WriteBytes(std::ostream& out, const std::string& name, const std::string& sizeName,
                const std::vector<unsigned char>& bytes) {
  out << "constexpr unsigned int " << sizeName << " = " << bytes.size() << ";\n";
  out << "const unsigned char " << name << "[" << sizeName << " + 1] =";
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = bytes[i];
    if (b >= 32 && b < 127 && b != '"' && b != '\\' && b != '?') {
      line += static_cast<char>(b);
    } else {
      const char escape[] = {'\\', char('0' + (b >> 6)), char('0' + ((b >> 3) & 7)), char('0' + (b & 7)), 0};
      line += escape;
    }
    if (line.size() >= 100 || i + 1 == bytes.size()) {
      out << "\n    \"" << line << '"';
      line.clear();
    }
  }
  if (bytes.empty()) out << " \"\"";
  out << ";\n";
}

// The read-out font: Liberation Sans at 11 pixels to the em (Arial, height
// -11), times the size's factor. Writes its coverage and glyphs with the
// given suffix and returns the Font's initialiser.
std::string BakeReadoutFont(std::ostream& out, const Face& face, const Zoom& z, const std::string& suffix) {
  const float size = 11.0f * z.s;
  const float scale = face.Scale(size);
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &gap);
  std::vector<unsigned char> coverage;
  std::ostringstream glyphs;
  for (int cp = 32; cp < 127; ++cp) {
    int x0, y0, x1, y1, advance, lsb;
    stbtt_GetCodepointBitmapBox(&face.info, cp, scale, scale, &x0, &y0, &x1, &y1);
    stbtt_GetCodepointHMetrics(&face.info, cp, &advance, &lsb);
    const int w = std::max(0, x1 - x0), h = std::max(0, y1 - y0);
    const size_t offset = coverage.size();
    if (w > 0 && h > 0) {
      std::vector<unsigned char> bitmap(size_t(w) * h);
      stbtt_MakeCodepointBitmap(&face.info, bitmap.data(), w, h, w, scale, scale, cp);
      coverage.insert(coverage.end(), bitmap.begin(), bitmap.end());
    }
    // Whole-pixel advances keep the digits of a read-out evenly spaced.
    glyphs << "    {" << x0 << ", " << y0 << ", " << w << ", " << h << ", " << std::lround(advance * scale) * 64 << ", "
           << offset << "},\n";
  }
  const std::string coverageName = "kReadoutCoverage" + suffix, glyphsName = "kReadoutGlyphs" + suffix;
  WriteBytes(out, coverageName, coverageName + "Size", coverage);
  out << "const widgets::Glyph " << glyphsName << "[] = {\n" << glyphs.str() << "};\n\n";
  std::ostringstream font;
  font << "{32, 95, " << glyphsName << ", " << coverageName << ", " << std::lround(ascent * scale) << ", "
       << std::lround(-descent * scale) << "}";
  return font.str();
}

bool WritePngFile(const std::string& path, const std::vector<unsigned char>& png) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FONT_REGULAR FONT_BOLD OUT_CPP [PNG_DIR]\n", argv[0]);
    return 2;
  }
  const Fonts fonts{Face(argv[1]), Face(argv[2])};
  const std::string outPath = argv[3];
  const std::string pngDir = argc > 4 ? argv[4] : "";

  struct Entry {
    std::string name;
    Picture picture;
    bool opaque;
  };
  // The pictures in the order of artdata::slot, then the chassis by layout.
  auto drawAll = [&fonts](const Zoom& z) {
    std::vector<Entry> entries;
    entries.push_back({"IndexPointer", PointerPicture(z), false});
    entries.push_back({"KnobBody", KnobPicture(z), false});
    entries.push_back({"RedMicroswitch", MicroswitchPicture(z, C(255, 118, 96), C(214, 24, 16)), false});
    entries.push_back({"GreenMicroswitch", MicroswitchPicture(z, C(170, 255, 150), C(30, 190, 50)), false});
    entries.push_back({"StripDial", StripDialPicture(z), true});
    entries.push_back({"MeterCover", MeterPicture(z, false), true});
    entries.push_back({"GainBar", MeterPicture(z, true), true});
    const char* chassisNames[] = {"ChassisQVX1", "ChassisQVX1_SC", "ChassisQVX1_SCM"};
    for (int layout = 0; layout < 3; ++layout)
      entries.push_back(
          {chassisNames[layout], {Chassis(static_cast<ChannelLayout>(layout), fonts, z), false, {}}, true});
    return entries;
  };
  constexpr int kNumEntries = artdata::kNumPictureSlots + artdata::kNumChassis;

  std::ostringstream out;
  out << "// Generated by generate_artwork; do not edit.\n#include \"editor/art/art_data.h\"\n\n";
  out << "namespace qvx::editor::artdata {\nnamespace {\n\n";
  std::vector<std::string> tables[kNumEntries], fontTable;
  for (int percent : kEditorScales) {
    const Zoom z(percent);
    const std::string suffix = std::to_string(percent);
    const std::vector<Entry> entries = drawAll(z);
    for (int i = 0; i < kNumEntries; ++i) {
      const Entry& e = entries[i];
      const Canvas& c = e.picture.canvas;
      const std::vector<unsigned char> rgba = ToRgba(e.picture, e.opaque);
      const std::vector<unsigned char> png = EncodePng(rgba, c.w, c.h, e.opaque ? 3 : 4);
      const std::string name = "k" + e.name + "Png" + suffix;
      WriteBytes(out, name, name + "Size", png);
      tables[i].push_back("{" + name + ", " + name + "Size}");
      const std::string file = pngDir + "/" + e.name + "@" + suffix + ".png";
      if (!pngDir.empty() && !WritePngFile(file, png)) {
        std::fprintf(stderr, "generate_artwork: cannot write %s\n", file.c_str());
        return 1;
      }
    }
    out << '\n';
    fontTable.push_back(BakeReadoutFont(out, fonts.regular, z, suffix));
  }
  out << "}  // namespace\n\n";
  // Constant-initialised: no code runs for them when the library is loaded.
  auto writeTable = [&out](const char* declaration, int first, int count, const std::vector<std::string>* columns) {
    out << "constinit " << declaration << " = {\n";
    for (int size = 0; size < kNumEditorScales; ++size) {
      out << "    {";
      for (int i = first; i < first + count; ++i) out << (i > first ? ", " : "") << columns[i][size];
      out << "},\n";
    }
    out << "};\n";
  };
  writeTable("const PngBytes kPictures[kNumEditorScales][kNumPictureSlots]", 0, artdata::kNumPictureSlots, tables);
  writeTable("const PngBytes kChassisPictures[kNumEditorScales][kNumChassis]", artdata::kNumPictureSlots,
             artdata::kNumChassis, tables);
  out << "constinit const widgets::Font kReadoutFonts[kNumEditorScales] = {\n";
  for (const std::string& font : fontTable) out << "    " << font << ",\n";
  out << "};\n\n}  // namespace qvx::editor::artdata\n";

  std::ofstream file(outPath);
  file << out.str();
  if (!file) {
    std::fprintf(stderr, "generate_artwork: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return 0;
}
