/*
 * Encodes an RGB image as PNG in memory with stb_image_write and writes the bytes through an
 * AtomicFile, committing only after every byte is written.
 */
#include "host/png_file.h"

#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "host/atomic_file.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace qvxhost {

void WritePng(const std::string& path, const RgbImage& image) {
  AtomicFile out(path);
  std::vector<unsigned char> png;
  // Three bytes per pixel with rows packed back to back, so the row stride is width * 3; the
  // callback appends each encoded chunk to png.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<unsigned char>*>(context);
        bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &png, image.width, image.height, 3, image.rgb.data(), image.width * 3);
  // An empty buffer means the encoder produced nothing, and the file is not committed.
  if (png.empty()) throw std::runtime_error("cannot encode " + path);
  std::size_t written = 0;
  // write may take fewer bytes than asked, so it is repeated from where it stopped; a result of 0
  // or -1 throws before Commit is reached.
  while (written < png.size()) {
    const auto n = ::write(out.Fd(), png.data() + written, static_cast<unsigned>(png.size() - written));
    if (n <= 0) throw std::runtime_error("cannot write " + path);
    written += static_cast<std::size_t>(n);
  }
  out.Commit();
}

}  // namespace qvxhost
