// A file named on the command line on Windows, where the text is in the
// system's code page: its full path in the UTF-16 the system's calls take.
// Windows only.
#pragma once

#include <string>

#include "util/wide_text.h"

namespace qvxhost {

inline std::wstring FullPath(const std::string& path) {
  std::wstring wide;
  if (const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0); n > 0) {
    wide.assign(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
    wide.resize(static_cast<std::size_t>(n - 1));
  }
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(written < n ? written : 0);
  return full.empty() ? wide : full;
}

}  // namespace qvxhost
