#include "util/open_document.h"

#include <cerrno>
#include <cstdlib>

#if defined(__unix__)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#if defined(_WIN32)
#include "util/wide_text.h"  // windows.h, which shellapi.h needs first
// clang-format off
#include <shellapi.h>
// clang-format on
#endif

namespace qvx::util {

namespace {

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
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(static_cast<HWND>(ownerWindow), L"open", Wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

bool OpenWithDefaultApplication(const std::string& target) { return OpenWithDefaultApplication(target, nullptr); }
#else
bool OpenWithDefaultApplication(const std::string& target) { return OpenWith("xdg-open", target); }

bool OpenWithDefaultApplication(const std::string& target, void*) { return OpenWithDefaultApplication(target); }
#endif

}  // namespace qvx::util
