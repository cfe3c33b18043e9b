#include "editor/art/artwork.h"

#include <array>
#include <atomic>
#include <thread>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
// Plain statics for the decoder's flags: the pictures are decoded on the
// user-interface thread, and thread-local ones would cost, on Windows, a
// thread-local block that outlives every unload of the library.
#define STBI_NO_THREAD_LOCALS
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
extern const widgets::Font kReadoutFont;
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

  void DecodeAll() {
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

// Decoded on first use and kept until the library is unloaded, when the
// pictures' destructor frees them. Not a function-local static: its guard
// would make the C++ runtime create a mutex that outlives the library, one
// per load on Windows. The first caller decodes; any other waits for it.
constinit Pictures gPictures;
std::atomic<int> gDecoded{0};  // 0 not yet, 1 being decoded, 2 ready

const Pictures& All() {
  if (gDecoded.load(std::memory_order_acquire) != 2) {
    int expected = 0;
    if (gDecoded.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
      gPictures.DecodeAll();
      gDecoded.store(2, std::memory_order_release);
    } else {
      while (gDecoded.load(std::memory_order_acquire) != 2) std::this_thread::yield();
    }
  }
  return gPictures;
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

const widgets::Font& ReadoutFont() { return artdata::kReadoutFont; }

}  // namespace qvx::editor
