/*
 * Keeps the user's own settings. On Windows they are REG_SZ values under the current user's key;
 * elsewhere they are lines of the user's key file, parsed with KeyFileEntry and read with
 * ReadKeyFileString. A write reads the whole file, replaces or appends one line, and swaps the
 * file in through a temporary in the same folder and a rename. MakeFolders creates that folder
 * first. UserConfigFolder also gives ReadInstalledSetting its user file.
 */
#include "util/user_settings.h"

#include "util/manual_location.h"

#if defined(_WIN32)
#include "util/wide_text.h"
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>
#endif

namespace qvx::util {
namespace {

// CR or LF would split an entry across lines of the key file, and a NUL would cut it short.
bool SingleLine(const std::string& text) {
  return text.find_first_of("\r\n", 0) == std::string::npos && text.find('\0') == std::string::npos;
}

}  // namespace

#if defined(_WIN32)

bool ReadUserSetting(const std::string& name, std::string& value) {
  value.clear();
  // Room for any value we write, and far more.
  wchar_t data[1024];
  // The size is in bytes, 2048; a longer value makes the call fail, and it reads as no value.
  DWORD size = sizeof(data);
  if (RegGetValueW(HKEY_CURRENT_USER, Wide(kRegistryKey).c_str(), Wide(name).c_str(), RRF_RT_REG_SZ, nullptr, data,
                   &size) != ERROR_SUCCESS)
    return false;
  // wcsnlen is bounded by the returned size, so the text stops at the terminator without reading
  // past the data.
  value = Utf8(std::wstring(data, wcsnlen(data, size / sizeof(wchar_t))));
  return true;
}

bool WriteUserSetting(const std::string& name, const std::string& value) {
  if (name.empty() || !SingleLine(name) || !SingleLine(value)) return false;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, Wide(kRegistryKey).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const std::wstring data = Wide(value);
  const LONG result = RegSetValueExW(key, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

#else

namespace {

std::string UserFile() {
  const std::string folder = UserConfigFolder();
  return folder.empty() ? std::string() : folder + "/" + kKeyFileName;
}

// Creates the folder and any missing parent, private to the user.
bool MakeFolders(const std::string& path) {
  // Creates each prefix ending before a '/', then the whole path; "/h/u/X" tries "/h", "/h/u",
  // "/h/u/X". EEXIST is accepted, and 0700 applies only to folders made here.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  // This check is needed because EEXIST is also reported when a plain file has that name.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string UserConfigFolder() {
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored. The fallback is HOME, then the password entry's home
  // folder.
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
      base = home;
    } else if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && user->pw_dir[0] == '/') {
      base = user->pw_dir;
    } else {
      return {};
    }
    base += "/.config";
  }
  return base + "/" + kKeyFolder;
}

bool ReadUserSetting(const std::string& name, std::string& value) {
  value.clear();
  const std::string path = UserFile();
  // An empty value counts as none, as in ReadInstalledSetting.
  return !path.empty() && ReadKeyFileString(path, name, value) && !value.empty();
}

bool WriteUserSetting(const std::string& name, const std::string& value) {
  // A name with '=' could not be read back, since parsing splits at the first '='; a value may
  // hold '='.
  if (name.empty() || !SingleLine(name) || !SingleLine(value) || name.find('=') != std::string::npos) return false;
  const std::string folder = UserConfigFolder();
  if (folder.empty() || !MakeFolders(folder)) return false;
  const std::string path = folder + "/" + kKeyFileName;

  // The other lines stay as they are; the named one is replaced in place.
  std::vector<std::string> lines;
  {
    // A missing file gives no lines, so the entry is appended to an empty list.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  const std::string entry = name + "=" + value;
  bool replaced = false;
  std::string key, text;
  for (std::string& line : lines) {
    // Only the first match is replaced, and that first match is the one readers take.
    if (KeyFileEntry(line, key, text) && key == name) {
      line = entry;
      replaced = true;
      break;
    }
  }
  if (!replaced) lines.push_back(entry);
  std::string content;
  for (const std::string& line : lines) content += line + "\n";

  // The temporary sits in the same folder, so the rename stays on one file system. mkstemp
  // replaces the X's and creates the file readable only by its owner.
  std::string temp = folder + "/." + kKeyFileName + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < content.size();) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      ok = false;
  }
  // The data is flushed before the rename so that the new file is never empty. On any failure the
  // temporary is removed and the old file is left as it was.
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

#endif

}  // namespace qvx::util
