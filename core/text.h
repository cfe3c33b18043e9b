// Text handed across a plug-in boundary: fixed buffers, always terminated.
#pragma once

#include <cstddef>

namespace qvx {

// Copies a zero-terminated text, at most capacity - 1 characters, always
// terminated.
inline void CopyText(char* destination, const char* source, std::size_t capacity) noexcept {
  std::size_t n = 0;
  while (n + 1 < capacity && source[n]) {
    destination[n] = source[n];
    ++n;
  }
  destination[n] = 0;
}

}  // namespace qvx
