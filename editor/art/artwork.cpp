#include "editor/art/artwork.h"

#include <array>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace qvx::editor {
namespace artdata {
// Generated at build time by art/generate_artwork.cpp.
#define QVX_PICTURE(name)                    \
  extern const unsigned char k##name##Png[]; \
  extern const unsigned int k##name##PngSize;
QVX_PICTURE(IndexPointer)
QVX_PICTURE(KnobBody)
QVX_PICTURE(RedMicroswitch)
QVX_PICTURE(GreenMicroswitch)
QVX_PICTURE(StripDial)
QVX_PICTURE(MeterCover)
QVX_PICTURE(GainBar)
QVX_PICTURE(ChassisQVX1)
QVX_PICTURE(ChassisQVX1_SC)
QVX_PICTURE(ChassisQVX1_SCM)
#undef QVX_PICTURE
extern const unsigned char kReadoutCoverage[];
extern const widgets::Glyph kReadoutGlyphs[];
extern const int kReadoutAscent, kReadoutDescent;
}  // namespace artdata

namespace {

widgets::Bitmap Decode(const unsigned char* png, unsigned int size) {
  int w = 0, h = 0, channels = 0;
  unsigned char* rgba = stbi_load_from_memory(png, static_cast<int>(size), &w, &h, &channels, 4);
  if (!rgba) return widgets::Bitmap(1, 1, 0);  // cannot happen with our own data; draws nothing
  widgets::Bitmap bitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = rgba + (size_t(y) * w + x) * 4;
      bitmap.At(x, y) = widgets::Rgb(p[0], p[1], p[2], p[3]);
    }
  stbi_image_free(rgba);
  return bitmap;
}

struct Pictures {
  std::array<widgets::Bitmap, 7> list;
  std::array<widgets::Bitmap, 3> chassis;

  Pictures() {
    using namespace artdata;
    list[0] = Decode(kIndexPointerPng, kIndexPointerPngSize);
    list[1] = Decode(kKnobBodyPng, kKnobBodyPngSize);
    list[2] = Decode(kRedMicroswitchPng, kRedMicroswitchPngSize);
    list[3] = Decode(kGreenMicroswitchPng, kGreenMicroswitchPngSize);
    list[4] = Decode(kStripDialPng, kStripDialPngSize);
    list[5] = Decode(kMeterCoverPng, kMeterCoverPngSize);
    list[6] = Decode(kGainBarPng, kGainBarPngSize);
    chassis[0] = Decode(kChassisQVX1Png, kChassisQVX1PngSize);
    chassis[1] = Decode(kChassisQVX1_SCPng, kChassisQVX1_SCPngSize);
    chassis[2] = Decode(kChassisQVX1_SCMPng, kChassisQVX1_SCMPngSize);
  }
};

// Decoded once, on first use, and kept for the life of the library.
const Pictures& All() {
  static const Pictures pictures;
  return pictures;
}

}  // namespace

const widgets::Bitmap& GetPicture(Picture picture) {
  switch (picture) {
    case Picture::IndexPointer: return All().list[0];
    case Picture::KnobBody: return All().list[1];
    case Picture::RedMicroswitch: return All().list[2];
    case Picture::GreenMicroswitch: return All().list[3];
    case Picture::StripDial: return All().list[4];
    case Picture::MeterCover: return All().list[5];
    case Picture::GainBar: return All().list[6];
  }
  return All().list[4];
}

const widgets::Bitmap& Chassis(ChannelLayout layout) {
  const int i = static_cast<int>(layout);
  return All().chassis[i >= 0 && i < 3 ? i : 1];
}

const widgets::Font& ReadoutFont() {
  static const widgets::Font font = {
      32, 95, artdata::kReadoutGlyphs, artdata::kReadoutCoverage, artdata::kReadoutAscent, artdata::kReadoutDescent};
  return font;
}

}  // namespace qvx::editor
