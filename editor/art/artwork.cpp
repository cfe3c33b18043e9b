#include "editor/art/artwork.h"

#include <array>
#include <atomic>
#include <thread>

#include "editor/art/art_data.h"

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
namespace {

widgets::Bitmap Decode(const artdata::PngBytes& png) {
  int w = 0, h = 0, channels = 0;
  unsigned char* rgba = stbi_load_from_memory(png.data, static_cast<int>(png.size), &w, &h, &channels, 4);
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

// Per size: the pictures in the order of artdata::slot, then the chassis.
constexpr int kNumBitmaps = artdata::kNumPictureSlots + artdata::kNumChassis;

// Decoded on first use and kept until the library is unloaded, when the
// bitmaps' destructors free them. Not function-local statics: their guards
// would make the C++ runtime create a mutex that outlives the library, one
// per load on Windows. Each picture of each size has its own flag, so only
// what an editor shows is decoded (one chassis of three, and only the sizes
// it is opened at). The first caller decodes; any other waits for it.
constinit std::array<std::array<widgets::Bitmap, kNumBitmaps>, kNumEditorScales> gBitmaps;
// 0 not yet, 1 being decoded, 2 ready.
constinit std::array<std::array<std::atomic<int>, kNumBitmaps>, kNumEditorScales> gDecoded{};

const widgets::Bitmap& Decoded(int sizeIndex, int bitmap, const artdata::PngBytes& png) {
  std::atomic<int>& state = gDecoded[sizeIndex][bitmap];
  if (state.load(std::memory_order_acquire) != 2) {
    int expected = 0;
    if (state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
      gBitmaps[sizeIndex][bitmap] = Decode(png);
      state.store(2, std::memory_order_release);
    } else {
      while (state.load(std::memory_order_acquire) != 2) std::this_thread::yield();
    }
  }
  return gBitmaps[sizeIndex][bitmap];
}

// The index of a size in kEditorScales; 100 % for any other.
int SizeIndex(int scale) {
  const int i = EditorScaleIndex(scale);
  return i >= 0 ? i : 0;
}

int SlotOf(Picture picture) {
  switch (picture) {
    case Picture::IndexPointer: return artdata::slot::IndexPointer;
    case Picture::KnobBody: return artdata::slot::KnobBody;
    case Picture::RedMicroswitch: return artdata::slot::RedMicroswitch;
    case Picture::GreenMicroswitch: return artdata::slot::GreenMicroswitch;
    case Picture::StripDial: return artdata::slot::StripDial;
    case Picture::MeterCover: return artdata::slot::MeterCover;
    case Picture::GainBar: return artdata::slot::GainBar;
  }
  return artdata::slot::StripDial;
}

}  // namespace

const widgets::Bitmap& GetPicture(Picture picture, int scale) {
  const int size = SizeIndex(scale), slot = SlotOf(picture);
  return Decoded(size, slot, artdata::kPictures[size][slot]);
}

const widgets::Bitmap& Chassis(ChannelLayout layout, int scale) {
  const int size = SizeIndex(scale);
  const int l = static_cast<int>(layout);
  const int i = l >= 0 && l < artdata::kNumChassis ? l : static_cast<int>(ChannelLayout::StereoSideChain);
  return Decoded(size, artdata::kNumPictureSlots + i, artdata::kChassisPictures[size][i]);
}

const widgets::Font& ReadoutFont(int scale) { return artdata::kReadoutFonts[SizeIndex(scale)]; }

}  // namespace qvx::editor
