// Draws the editor's pictures and bakes its read-out font. Runs at build time:
//
//   generate_artwork FONT_REGULAR FONT_BOLD OUT_CPP [PNG_DIR]
//
// writes OUT_CPP (every picture as PNG bytes, and the baked font) and, when
// PNG_DIR is given, each picture as a PNG file there for inspection.
//
// Everything is drawn with signed distances (one sample per pixel, the edge
// blended over one pixel) in premultiplied floating-point RGBA, and text with
// stb_truetype at sub-pixel positions.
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
  TextStyle Legend() const { return {&bold, 8.0f, kLegend, 0.7f}; }
  TextStyle Small() const { return {&bold, 7.0f, kSubtle, 0.4f}; }
  TextStyle Unit() const { return {&regular, 8.0f, kSubtle, 0.2f}; }
};

// ---- Panel elements ----

// An engraved line: a dark groove with a light lower edge.
void Engrave(Canvas& c, float x0, float y0, float x1, float y1) {
  Line(c, x0, y0, x1, y1, 1, kEngraveDark);
  Line(c, x0 + (y0 == y1 ? 0 : 1), y0 + (y0 == y1 ? 1 : 0), x1 + (y0 == y1 ? 0 : 1), y1 + (y0 == y1 ? 1 : 0), 1,
       kEngraveLight);
}

// A recessed window: shadowed inside, a light edge below.
void Recess(Canvas& c, float x0, float y0, float x1, float y1, float r, Colour fill) {
  FillRoundRect(c, x0 - 1, y0 - 1, x1 + 1, y1 + 1.6f, r + 1, C(130, 132, 138, 0.35f));
  FillRoundRect(c, x0 - 1, y0 - 1, x1 + 1, y1 + 1, r + 1, C(10, 10, 12));
  FillRoundRect(c, x0, y0, x1, y1, r, fill);
}

// The unlit socket of a 13 x 13 switch or button at (left, top).
void SwitchSocket(Canvas& c, int left, int top, Colour lens) {
  const float cx = left + 6.5f, cy = top + 6.5f;
  FillCircle(c, cx, cy + 0.8f, 7.6f, C(0, 0, 0, 0.45f));
  FillCircle(c, cx, cy, 6.4f, [=](float x, float y) {
    const float t = Clamp01((y - (cy - 6.4f)) / 12.8f);
    return Mix(C(150, 152, 158), C(40, 41, 44), t);
  });
  FillCircle(c, cx, cy, 5.1f, [=](float x, float y) {
    const float d = std::hypot(x - (cx - 1.2f), y - (cy - 1.5f)) / 6.0f;
    return Mix(Scale(lens, 1.5f), Scale(lens, 0.55f), Clamp01(d));
  });
  FillCircle(c, cx - 1.6f, cy - 1.8f, 1.3f, C(255, 255, 255, 0.16f));
}

// Legend right of a switch, vertically centred on it.
void SwitchLegend(Canvas& c, const Fonts& f, int left, int top, const std::string& text) {
  Text(c, f.Legend(), text, left + 18, top + 10);
}

// Scale of a large knob at (left, top): ticks from 7 to 5 o'clock, end values.
void KnobScale(Canvas& c, const Fonts& f, int left, int top, const std::string& minText, const std::string& maxText) {
  const float cx = left + kKnobSize / 2.0f, cy = top + kKnobSize / 2.0f;
  // Drop shadow and a dark well under the knob.
  FillCircle(c, cx + 0.8f, cy + 2.2f, 25.5f, C(0, 0, 0, 0.35f));
  FillCircle(c, cx + 0.4f, cy + 1.2f, 24.8f, C(0, 0, 0, 0.45f));
  for (int i = 0; i <= 10; ++i) {
    const double a = (210.0 + 30.0 * i) * kPi / 180.0;
    const float inner = 27.5f, outer = (i % 5 == 0) ? 32.0f : 30.5f;
    const float sx = std::sin(a), sy = -std::cos(a);
    Line(c, cx + inner * sx, cy + inner * sy, cx + outer * sx, cy + outer * sy, i % 5 == 0 ? 1.4f : 1.0f,
         C(200, 200, 196, i % 5 == 0 ? 0.95f : 0.7f));
  }
  const TextStyle s = f.Small();
  Text(c, s, minText, cx - 21, cy + 33, Align::Right);
  Text(c, s, maxText, cx + 21, cy + 33, Align::Left);
}

// The dark window behind a knob's read-out, with the unit after it.
void ReadoutWindow(Canvas& c, const Fonts& f, int left, int top, int width, const std::string& unit) {
  Recess(c, left, top, left + width, top + 18, 2.5f, kReadoutBack);
  if (!unit.empty()) Text(c, f.Unit(), unit, left + width + 4, top + 12.5f);
}

void MeterColumn(Canvas& c, int left, int top, bool levelScale);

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

Picture PointerPicture() {
  Picture p{Canvas(kPointerSize, kPointerSize), true, C(102, 102, 102)};
  Canvas& c = p.canvas;
  FillCircle(c, 5, 5, 3.6f, C(0, 0, 0, 0.55f));
  FillCircle(c, 5, 5, 2.6f,
             [](float x, float y) { return Mix(C(255, 255, 250), C(206, 208, 204), Clamp01((y - 2.5f) / 5.0f)); });
  return p;
}

Picture KnobPicture() {
  Picture p{Canvas(kKnobSize, kKnobSize), true, C(0, 0, 0)};
  Canvas& c = p.canvas;
  const float cx = kKnobSize / 2.0f, cy = kKnobSize / 2.0f;
  // Knurled skirt, lit from the top left.
  FillCircle(c, cx, cy, 23.6f, [=](float x, float y) {
    const float a = std::atan2(y - cy, x - cx);
    const float light = 0.5f + 0.5f * std::cos(a + 2.3f);  // brightest towards the top left
    const float knurl = 0.5f + 0.5f * std::sin(a * 48.0f);
    const float k = 0.62f + 0.55f * light + 0.12f * knurl;
    return Scale(C(44, 45, 49), k);
  });
  // A bevel between skirt and cap.
  FillCircle(c, cx, cy, 17.6f, [=](float x, float y) {
    const float t = Clamp01((y - (cy - 17.6f)) / 35.2f);
    return Mix(C(120, 122, 128), C(18, 18, 20), t);
  });
  // The cap: dark brushed metal with a conic sheen.
  FillCircle(c, cx, cy, 16.4f, [=](float x, float y) {
    const float a = std::atan2(y - cy, x - cx);
    const float r = std::hypot(x - cx, y - cy);
    const float sheen = std::pow(std::fabs(std::cos(a - 0.8f)), 6.0f);
    const float rings = 0.03f * std::sin(r * 3.7f);
    return Scale(C(58, 60, 65), 0.9f + 0.55f * sheen + rings);
  });
  // Soft highlight on the upper half of the cap.
  FillCircle(c, cx - 3, cy - 5, 10.0f, [=](float x, float y) {
    const float d = std::hypot(x - (cx - 3), y - (cy - 5)) / 10.0f;
    return C(255, 255, 255, 0.07f * (1 - d));
  });
  return p;
}

Picture MicroswitchPicture(Colour core, Colour rim) {
  Picture p{Canvas(kSwitchSize, kSwitchSize), true, C(0, 0, 0)};
  Canvas& c = p.canvas;
  const float cx = 6.5f, cy = 6.5f;
  FillCircle(c, cx, cy, 6.4f,
             [=](float x, float y) { return Mix(C(150, 152, 158), C(40, 41, 44), Clamp01((y - 0.1f) / 12.8f)); });
  FillCircle(c, cx, cy, 5.1f, [=](float x, float y) {
    const float d = Clamp01(std::hypot(x - cx, y - cy) / 5.1f);
    return Mix(core, rim, d * d);
  });
  FillCircle(c, cx - 1.5f, cy - 1.8f, 1.5f, C(255, 255, 255, 0.55f));
  return p;
}

Picture StripDialPicture() {
  // All of it is the transparent colour (black): the strip dial is an
  // invisible drag area.
  return {Canvas(kStripDialWidth, kStripDialHeight, C(0, 0, 0)), false, {}};
}

// Level meters: one 2-pixel segment per dB with a 1-pixel gap; red down to
// -3 dB, amber to -9 dB, green below. lit picks the lit or the unlit shade.
Colour LevelSegment(int row, int column, bool lit) {
  if (row % 3 == 2) return C(12, 12, 13);
  const int db = row / 3;
  Colour on = db < 3 ? C(255, 52, 40) : (db < 9 ? C(255, 190, 40) : C(70, 230, 90));
  Colour off = db < 3 ? C(62, 22, 20) : (db < 9 ? C(60, 48, 18) : C(22, 52, 27));
  const float shade = column == 0 || column == 5 ? 0.78f : 1.0f;
  return Scale(lit ? on : off, shade);
}

// Gain meter: one 7-pixel segment per dB with a 2-pixel gap.
Colour GainSegment(int row, int column, bool lit) {
  if (row % 9 >= 7) return C(12, 12, 13);
  const float shade = column == 0 || column == 5 ? 0.78f : 1.0f;
  return Scale(lit ? C(255, 48, 36) : C(72, 73, 78), shade);
}

Picture MeterPicture(bool gain) {
  Picture p{Canvas(kMeterWidth, kMeterHeight), false, {}};
  for (int y = 0; y < kMeterHeight; ++y)
    for (int x = 0; x < kMeterWidth; ++x)
      p.canvas.Over(x, y, gain ? GainSegment(y, x, true) : LevelSegment(y, x, false), 1);
  return p;
}

void MeterColumn(Canvas& c, int left, int top, bool levelScale) {
  for (int y = 0; y < kMeterHeight; ++y)
    for (int x = 0; x < kMeterWidth; ++x)
      c.Over(left + x, top + y, levelScale ? LevelSegment(y, x, true) : GainSegment(y, x, false), 1);
}

// ---- The chassis ----

void Screw(Canvas& c, float cx, float cy) {
  FillCircle(c, cx + 0.5f, cy + 0.8f, 4.4f, C(0, 0, 0, 0.5f));
  FillCircle(c, cx, cy, 3.9f,
             [=](float x, float y) { return Mix(C(170, 172, 176), C(70, 72, 76), Clamp01((y - cy + 4) / 8)); });
  Line(c, cx - 2.6f, cy + 1.2f, cx + 2.6f, cy - 1.2f, 1.1f, C(30, 30, 32));
}

void Logo(Canvas& c, const Fonts& f, Point at) {
  // An emblem: a ring with a compression curve, then the name.
  const float ex = at.left + 20.0f, ey = at.top + 24.0f;
  FillCircle(c, ex, ey, 16.5f, C(0, 0, 0, 0.35f));
  Fill(c, int(ex) - 20, int(ey) - 20, int(ex) + 20, int(ey) + 20, RingSdf(ex, ey, 15.0f, 1.3f), kAccent);
  // Input/output curve: unity up to the knee, then flat.
  Line(c, ex - 9, ey + 8, ex + 1, ey - 2, 1.8f, kLegend);
  Line(c, ex + 1, ey - 2, ex + 10, ey - 5, 1.8f, kLegend);
  Text(c, {&f.bold, 15.0f, kLegend, 0.6f}, "TOLVANE", at.left + 41.0f, at.top + 24.0f);
  Text(c, {&f.bold, 8.0f, kAccent, 3.1f}, "AUDIO", at.left + 42.0f, at.top + 36.0f);
}

void ManualButton(Canvas& c, const Fonts& f, Point at) {
  const float cx = at.left + 20.0f, cy = at.top + 16.0f;
  FillCircle(c, cx + 0.5f, cy + 1.2f, 13.5f, C(0, 0, 0, 0.5f));
  FillCircle(c, cx, cy, 12.8f,
             [=](float x, float y) { return Mix(C(120, 122, 128), C(36, 37, 40), Clamp01((y - cy + 12.8f) / 25.6f)); });
  FillCircle(c, cx, cy, 11.2f,
             [=](float x, float y) { return Mix(C(54, 56, 60), C(34, 35, 38), Clamp01((y - cy + 11.2f) / 22.4f)); });
  Text(c, {&f.bold, 17.0f, kLegend, 0}, "?", cx, cy + 6.2f, Align::Centre);
  Text(c, {&f.bold, 6.5f, kSubtle, 0.6f}, "MANUAL", cx, at.top + 38.0f, Align::Centre);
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

// Numbers beside a meter: dB values at their rows.
void MeterScale(Canvas& c, const Fonts& f, int left, int top, int pixelsPerDb, const std::vector<int>& values,
                Align align, float x) {
  const TextStyle s = f.Small();
  for (int v : values) {
    const float y = top + v * pixelsPerDb;
    Text(c, s, v == 0 ? "0" : "-" + std::to_string(v), x, y + 3.5f, align);
    const float tx0 = align == Align::Left ? x - 4 : x + 1.5f;
    Line(c, tx0, y + 0.5f, tx0 + 2.5f, y + 0.5f, 1, C(170, 170, 170, 0.7f));
  }
  (void)left;
}

Canvas Chassis(ChannelLayout layout, const Fonts& f) {
  const PanelLayout& p = PanelLayoutOf(layout);
  Canvas c(kPanelWidth, kPanelHeight, kPanelBottom);

  // Faceplate: a vertical gradient with fine horizontal brushing.
  for (int y = 0; y < kPanelHeight; ++y) {
    const float t = float(y) / kPanelHeight;
    const float rowNoise = (Hash(0, y, 7) - 0.5f) * 0.03f;
    for (int x = 0; x < kPanelWidth; ++x) {
      const float streak = (Hash(x / 23, y, 3) - 0.5f) * 0.025f + (Hash(x / 7, y, 5) - 0.5f) * 0.012f;
      c.Over(x, y, Scale(Mix(kPanelTop, kPanelBottom, t), 1 + rowNoise + streak), 1);
    }
  }

  // Header band with the logo, the name and the manual button.
  FillRect(c, 0, 0, kPanelWidth, 58, kHeader);
  for (int y = 0; y < 58; ++y)
    for (int x = 0; x < kPanelWidth; ++x) c.Over(x, y, C(255, 255, 255), 0.035f * (1 - y / 58.0f));
  FillRect(c, 0, 58, kPanelWidth, 59.2f, kAccent);
  FillRect(c, 0, 59.2f, kPanelWidth, 61, C(0, 0, 0, 0.45f));
  Logo(c, f, p.logo);
  Text(c, {&f.bold, 30.0f, kLegend, 1.0f}, "QVX-1", 176, 38);
  Text(c, {&f.bold, 7.5f, kSubtle, 2.4f}, "DYNAMICS PROCESSOR", 178, 50);
  Line(c, 298, 20, 298, 48, 1, C(90, 92, 96, 0.6f));
  Text(c, {&f.bold, 7.0f, kAccent, 1.6f}, BuildBadge(layout), 308, 31);
  Text(c, {&f.bold, 7.0f, kSubtle, 1.6f}, "UPWARD  \xB7  OPTO  \xB7  PDE", 308, 43);
  ManualButton(c, f, p.usersManual);
  Screw(c, 545, 15);
  Screw(c, 545, 44);

  // Bottom rail for the strip read-outs.
  FillRect(c, 0, 290, kPanelWidth, kPanelHeight, kRail);
  FillRect(c, 0, 289, kPanelWidth, 290, C(0, 0, 0, 0.6f));
  FillRect(c, 0, 290, kPanelWidth, 291, C(110, 112, 118, 0.4f));

  // Column separators of the main area.
  Engrave(c, 132, 66, 132, 282);
  Engrave(c, 404, 66, 404, 282);
  Engrave(c, 8, 110 + (p.abButton.top - 126), 86, 110 + (p.abButton.top - 126));
  Engrave(c, 8, 212, 86, 212);

  // Meters: the lit scale of the level meters, the grey scale of the gain meter.
  auto meterWell = [&](int left, int top, int width) {
    Recess(c, left - 2, top - 2, left + width + 2, top + kMeterHeight + 2, 1.5f, C(8, 8, 9));
  };
  const bool mono = layout == ChannelLayout::MonoSideChain;
  const Point inL = p.meters[meter::InL], outL = p.meters[meter::OutL], gain = p.meters[meter::Gain];
  meterWell(inL.left, inL.top, mono ? kMeterWidth : 13);
  meterWell(outL.left, outL.top, mono ? kMeterWidth : 13);
  meterWell(gain.left, gain.top, kMeterWidth);
  for (int m : {meter::InL, meter::InR, meter::OutL, meter::OutR})
    if (p.hasMeter[m]) MeterColumn(c, p.meters[m].left, p.meters[m].top, true);
  MeterColumn(c, gain.left, gain.top, false);
  const std::vector<int> levelMarks = {0, 6, 12, 20, 30, 40, 50};
  const int inRight = p.hasMeter[meter::InR] ? p.meters[meter::InR].left + kMeterWidth : inL.left + kMeterWidth;
  MeterScale(c, f, inL.left, inL.top, 3, levelMarks, Align::Left, inRight + 9);
  MeterScale(c, f, outL.left, outL.top, 3, levelMarks, Align::Right, outL.left - 9);
  MeterScale(c, f, gain.left, gain.top, 9, {0, 3, 6, 9, 12, 15, 18}, Align::Left, gain.left + kMeterWidth + 9);
  const TextStyle legend = f.Legend();
  const float meterLegendY = inL.top + kMeterHeight + 14;
  Text(c, legend, "IN", (inL.left + inRight) / 2.0f, meterLegendY, Align::Centre);
  const int outRight = p.hasMeter[meter::OutR] ? p.meters[meter::OutR].left + kMeterWidth : outL.left + kMeterWidth;
  Text(c, legend, "OUT", (outL.left + outRight) / 2.0f, meterLegendY, Align::Centre);
  Text(c, legend, "GR", gain.left + kMeterWidth / 2.0f, meterLegendY, Align::Centre);
  if (!mono) {
    const TextStyle tiny{&f.bold, 6.0f, kSubtle, 0};
    for (int m : {meter::InL, meter::InR, meter::OutL, meter::OutR})
      Text(c, tiny, m == meter::InL || m == meter::OutL ? "L" : "R", p.meters[m].left + 3.0f, inL.top - 4.0f, Align::Centre);
  }
  Text(c, f.Small(), "dB", gain.left + kMeterWidth + 9, gain.top - 4.0f);

  // Switches: unlit sockets and legends.
  for (int i = 0; i < kNumParams; ++i) {
    const ParamControl& ctl = p.controls[i];
    if (ctl.kind == ControlKind::Switch) {
      SwitchSocket(c, ctl.pos.left, ctl.pos.top, C(92, 26, 22));
      if (i == param::PhaseInv)
        Text(c, legend, "PHASE", ctl.pos.left + 6.5f, 301, Align::Centre);
      else
        SwitchLegend(c, f, ctl.pos.left, ctl.pos.top, LegendOf(i).name);
    }
  }

  // Compare controls.
  Text(c, f.Small(), "COMPARE", 13, p.abButton.top - 8.0f);
  SwitchSocket(c, p.abButton.left, p.abButton.top, C(26, 78, 34));
  SwitchLegend(c, f, p.abButton.left, p.abButton.top, "A / B");
  SwitchSocket(c, p.copyButton.left, p.copyButton.top, C(70, 72, 78));
  SwitchLegend(c, f, p.copyButton.left, p.copyButton.top, "COPY");
  SwitchSocket(c, p.recallButton.left, p.recallButton.top, C(70, 72, 78));
  SwitchLegend(c, f, p.recallButton.left, p.recallButton.top, "RECALL");
  Text(c, f.Small(), "DETECTOR", 13, 221);

  // Large knobs: scale, read-out window, name.
  for (int i = 0; i < kNumParams; ++i) {
    const ParamControl& ctl = p.controls[i];
    if (ctl.kind != ControlKind::LargeKnob) continue;
    const ControlLegend l = LegendOf(i);
    KnobScale(c, f, ctl.pos.left, ctl.pos.top, l.minText, l.maxText);
    const Point r = p.readouts[i];
    ReadoutWindow(c, f, r.left - 5, r.top - 2, 41, l.unit);
    Text(c, legend, l.name, ctl.pos.left + kKnobSize / 2.0f, r.top + 27.0f, Align::Centre);
  }

  // Strip dials: a read-out window over the drag area, the name above.
  for (int i = 0; i < kNumParams; ++i) {
    const ParamControl& ctl = p.controls[i];
    if (ctl.kind != ControlKind::StripDial) continue;
    const ControlLegend l = LegendOf(i);
    Recess(c, ctl.pos.left, ctl.pos.top - 2, ctl.pos.left + kStripDialWidth - 4, ctl.pos.top + 16, 2.5f, kReadoutBack);
    if (l.unit && *l.unit) Text(c, f.Unit(), l.unit, ctl.pos.left + kStripDialWidth, ctl.pos.top + 10.5f);
    Text(c, legend, l.name, ctl.pos.left + (kStripDialWidth - 4) / 2.0f, 301, Align::Centre);
  }
  Screw(c, 8, 298);
  Screw(c, 552, 298);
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

void WriteArray(std::ostream& out, const std::string& name, const std::vector<unsigned char>& bytes) {
  out << "extern const unsigned char " << name << "[];\n";
  out << "const unsigned char " << name << "[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n ";
    out << ' ' << int(bytes[i]) << ',';
  }
  out << "\n};\n";
  out << "extern const unsigned int " << name << "Size;\n";
  out << "const unsigned int " << name << "Size = " << bytes.size() << ";\n\n";
}

// The read-out font: Liberation Sans at 11 pixels to the em (Arial, height -11).
void BakeReadoutFont(std::ostream& out, const Face& face) {
  const float size = 11.0f;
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
  WriteArray(out, "kReadoutCoverage", coverage);
  out << "extern const qvx::widgets::Glyph kReadoutGlyphs[];\n";
  out << "const qvx::widgets::Glyph kReadoutGlyphs[] = {\n" << glyphs.str() << "};\n";
  // Constant-initialised: no code runs for it when the library is loaded.
  out << "extern const qvx::widgets::Font kReadoutFont;\n";
  out << "const qvx::widgets::Font kReadoutFont = {32, 95, kReadoutGlyphs, kReadoutCoverage, "
      << std::lround(ascent * scale) << ", " << std::lround(-descent * scale) << "};\n\n";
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
  std::vector<Entry> entries;
  entries.push_back({"IndexPointer", PointerPicture(), false});
  entries.push_back({"KnobBody", KnobPicture(), false});
  entries.push_back({"RedMicroswitch", MicroswitchPicture(C(255, 118, 96), C(214, 24, 16)), false});
  entries.push_back({"GreenMicroswitch", MicroswitchPicture(C(170, 255, 150), C(30, 190, 50)), false});
  entries.push_back({"StripDial", StripDialPicture(), true});
  entries.push_back({"MeterCover", MeterPicture(false), true});
  entries.push_back({"GainBar", MeterPicture(true), true});
  const char* chassisNames[] = {"ChassisQVX1", "ChassisQVX1_SC", "ChassisQVX1_SCM"};
  for (int layout = 0; layout < 3; ++layout)
    entries.push_back({chassisNames[layout], {Chassis(static_cast<ChannelLayout>(layout), fonts), false, {}}, true});

  std::ostringstream out;
  out << "// Generated by generate_artwork; do not edit.\n#include \"editor/widgets/font.h\"\n\n";
  out << "namespace qvx::editor::artdata {\n\n";
  for (const Entry& e : entries) {
    const Canvas& c = e.picture.canvas;
    const std::vector<unsigned char> rgba = ToRgba(e.picture, e.opaque);
    const std::vector<unsigned char> png = EncodePng(rgba, c.w, c.h, e.opaque ? 3 : 4);
    WriteArray(out, "k" + e.name + "Png", png);
    if (!pngDir.empty() && !WritePngFile(pngDir + "/" + e.name + ".png", png)) {
      std::fprintf(stderr, "generate_artwork: cannot write %s\n", (pngDir + "/" + e.name + ".png").c_str());
      return 1;
    }
  }
  BakeReadoutFont(out, fonts.regular);
  out << "}  // namespace qvx::editor::artdata\n";

  std::ofstream file(outPath);
  file << out.str();
  if (!file) {
    std::fprintf(stderr, "generate_artwork: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return 0;
}
