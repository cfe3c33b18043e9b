#include "util/TolvaneUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#if defined(__unix__)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#endif

namespace qvx::util {
namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

#if defined(__unix__)
// The program's absolute path: as given when it contains a slash, otherwise
// the first executable of that name in $PATH.
std::string FindProgram(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && dir[0] == '/') {
      const std::string candidate = dir + "/" + program;
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}
#endif

}  // namespace

std::vector<std::string> SystemConfigDirs() {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("XDG_CONFIG_DIRS")) {
    std::string list = env;
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t end = list.find(':', start);
      std::string dir = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!dir.empty() && dir[0] == '/') dirs.push_back(dir);  // relative entries are invalid
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  if (dirs.empty()) dirs.push_back("/etc/xdg");
  return dirs;
}

bool ReadKeyFileString(const std::string& path, const std::string& name, std::string& value) {
  value.clear();
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    const std::string text = Trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ';' || text[0] == '[') continue;
    const auto eq = text.find('=');
    if (eq == std::string::npos) continue;
    if (Trim(text.substr(0, eq)) == name) {
      value = Trim(text.substr(eq + 1));
      return true;
    }
  }
  return true;
}

#if defined(_WIN32)
namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string narrow(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr, nullptr);
  return narrow;
}

// The string data of one value: empty for another type, for no value, and for
// one too long to be a path.
std::wstring QueryString(HKEY key, const std::wstring& name) {
  std::vector<BYTE> data;
  DWORD type = REG_NONE;
  // The value may change between the size query and the read: a few tries.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    if (size > (kMaxRegistryPath + 1) * sizeof(wchar_t)) return {};
    data.assign(size, 0);
    const LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    data.resize(size);
    // Whole UTF-16 units only, up to the first terminator if there is one.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    if (const auto end = text.find(L'\0'); end != std::wstring::npos) text.resize(end);
    if (text.size() > kMaxRegistryPath) return {};
    if (type == REG_EXPAND_SZ && !text.empty()) {
      const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
      if (needed == 0 || needed > kMaxRegistryPath + 1) return {};
      std::wstring expanded(needed, L'\0');
      const DWORD written = ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed);
      if (written == 0 || written > needed) return {};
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
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(keyPath).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  value = Utf8(QueryString(key, Wide(name)));
  RegCloseKey(key);
  return true;
}

bool ReadRegistryString(const std::string& name, std::string& value) {
  return ReadMachineRegistryString(kRegistryKey, name, value);
}
#else
bool ReadRegistryString(const std::string& name, std::string& value) {
  value.clear();
  for (const std::string& dir : SystemConfigDirs())
    if (ReadKeyFileString(dir + "/" + kKeyFolder + "/" + kKeyFileName, name, value)) return true;
  return false;
}
#endif

#if defined(__unix__)
bool OpenWith(const std::string& program, const std::string& target) {
  // Everything the children need is prepared here: between fork and exec only
  // async-signal-safe calls are made, as the host may run other threads.
  const std::string path = FindProgram(program);
  if (path.empty()) return false;
  char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(target.c_str()), nullptr};
  const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  // Double fork: the intermediate child exits at once and is reaped here, so
  // the opener is never our child and leaves no zombie behind.
  const pid_t child = ::fork();
  if (child < 0) {
    if (devnull >= 0) ::close(devnull);
    return false;
  }
  if (child == 0) {
    if (::fork() == 0) {
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
#ifdef SYS_close_range
      ::syscall(SYS_close_range, 3u, ~0u, 0u);  // none of the host's files
#endif
      ::execv(path.c_str(), argv);
      ::_exit(127);
    }
    ::_exit(0);
  }
  if (devnull >= 0) ::close(devnull);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}
#else
bool OpenWith(const std::string&, const std::string&) { return false; }
#endif

#if defined(_WIN32)
bool OpenWithDefaultApplication(const std::string& target, void* ownerWindow) {
  if (target.empty()) return false;
  // The shell's open request on the document or address itself: whatever
  // the path holds is never read by a command interpreter.
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(static_cast<HWND>(ownerWindow), L"open",
                                                              Wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

bool OpenWithDefaultApplication(const std::string& target) { return OpenWithDefaultApplication(target, nullptr); }
#else
bool OpenWithDefaultApplication(const std::string& target) { return OpenWith("xdg-open", target); }

bool OpenWithDefaultApplication(const std::string& target, void*) { return OpenWithDefaultApplication(target); }
#endif

}  // namespace qvx::util
