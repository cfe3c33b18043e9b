// Writing a picture as a PNG file, complete or not at all (AtomicFile).
#pragma once

#include <string>

#include "host/editor_window.h"

namespace qvxhost {

// Throws std::runtime_error if the file cannot be written.
void WritePng(const std::string& path, const RgbImage& image);

}  // namespace qvxhost
