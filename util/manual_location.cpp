/*
 * Finds an installed setting, the manual's path, either in "Name=Value" key files or in the
 * HKEY_LOCAL_MACHINE registry key. On Linux, ReadInstalledSetting tries the user's key file in
 * UserConfigFolder first and falls back to ReadSystemSetting. ReadSystemSetting walks
 * SystemConfigDirs in order, and ReadKeyFileString scans each file line by line through
 * KeyFileEntry. On Windows both entry points read the one machine key through QueryString. Nothing
 * is cached, so every call reopens the file or key.
 */
#include "util/manual_location.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "util/user_settings.h"

#if defined(_WIN32)
#include "util/wide_text.h"
#endif

namespace qvx::util {
namespace {

// Strips '\r' as well, since getline leaves it at the end of CRLF lines; " a=b \r" becomes "a=b",
// and a blank line becomes empty.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> SystemConfigDirs() {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("XDG_CONFIG_DIRS")) {
    std::string list = env;
    std::size_t start = 0;
    // The condition is <= so that a trailing colon yields a last, empty entry; "/a::b:" gives
    // "/a", "", "b" and "", of which only "/a" is kept.
    while (start <= list.size()) {
      const std::size_t end = list.find(':', start);
      std::string dir = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!dir.empty() && dir[0] == '/') dirs.push_back(dir);  // relative entries are invalid
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  // The fallback also covers a variable that holds only relative or empty entries, so the list is
  // never empty.
  if (dirs.empty()) dirs.push_back("/etc/xdg");
  return dirs;
}

bool KeyFileEntry(const std::string& line, std::string& name, std::string& value) {
  const std::string text = Trim(line);
  if (text.empty() || text[0] == '#' || text[0] == ';' || text[0] == '[') return false;
  // Splits at the first '=' only, so the value may hold more: "Manual = /a=b" gives the name
  // "Manual" and the value "/a=b".
  const auto eq = text.find('=');
  if (eq == std::string::npos) return false;
  name = Trim(text.substr(0, eq));
  value = Trim(text.substr(eq + 1));
  return true;
}

// Returns true whenever the file opens, even without a match, with value left empty. The first
// matching line wins, and group lines are not tracked, so a name matches in any group.
bool ReadKeyFileString(const std::string& path, const std::string& name, std::string& value) {
  value.clear();
  std::ifstream file(path);
  if (!file) return false;
  std::string line, key, text;
  while (std::getline(file, line)) {
    if (KeyFileEntry(line, key, text) && key == name) {
      value = text;
      return true;
    }
  }
  return true;
}

#if defined(_WIN32)
namespace {

std::wstring QueryString(HKEY key, const std::wstring& name) {
  std::vector<BYTE> data;
  DWORD type = REG_NONE;
  // The value may change between the size query and the read: a few tries.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    // The cap is 65536 bytes: the longest path plus its terminator, in UTF-16 units.
    if (size > (kMaxRegistryPath + 1) * sizeof(wchar_t)) return {};
    data.assign(size, 0);
    const LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    // The value grew after the size query; after four such tries the result is empty.
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    data.resize(size);
    // Whole UTF-16 units only, up to the first terminator if there is one.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    // The length is checked after the cut at the terminator, so bytes past the terminator do not
    // count. An odd byte count drops its last half unit.
    if (const auto end = text.find(L'\0'); end != std::wstring::npos) text.resize(end);
    if (text.size() > kMaxRegistryPath) return {};
    if (type == REG_EXPAND_SZ && !text.empty()) {
      const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
      if (needed == 0 || needed > kMaxRegistryPath + 1) return {};
      std::wstring expanded(needed, L'\0');
      const DWORD written = ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed);
      if (written == 0 || written > needed) return {};
      // The count written includes the terminator, which is dropped here.
      expanded.resize(written - 1);
      text = expanded;
    }
    return text;
  }
  return {};
}

}  // namespace

bool ReadMachineRegistryString(const std::string& keyPath, const std::string& name, std::string& value) {
  value.clear();
  HKEY key = nullptr;
  // Once the key opens, the result is true even if the value is missing or rejected; value is then
  // empty.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(keyPath).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  value = Utf8(QueryString(key, Wide(name)));
  RegCloseKey(key);
  return true;
}

bool ReadSystemSetting(const std::string& name, std::string& value) {
  return ReadMachineRegistryString(kRegistryKey, name, value);
}

bool ReadInstalledSetting(const std::string& name, std::string& value) { return ReadSystemSetting(name, value); }
#else
// The search stops at the first folder whose file opens, even if that file lacks the name.
bool ReadSystemSetting(const std::string& name, std::string& value) {
  value.clear();
  for (const std::string& dir : SystemConfigDirs())
    if (ReadKeyFileString(dir + "/" + kKeyFolder + "/" + kKeyFileName, name, value)) return true;
  return false;
}

bool ReadInstalledSetting(const std::string& name, std::string& value) {
  // The user's folder comes before the system's, as in every XDG lookup.
  if (const std::string folder = UserConfigFolder(); !folder.empty())
    if (ReadKeyFileString(folder + "/" + kKeyFileName, name, value) && !value.empty()) return true;
  // This is reached when the user's file is missing or has an empty or absent value.
  // ReadSystemSetting clears value first.
  return ReadSystemSetting(name, value);
}
#endif

}  // namespace qvx::util
