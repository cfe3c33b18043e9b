#include "host/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace qvxhost {
namespace {

// The temporary file of the one AtomicFile that is open, for the signal
// handler. A command writes one output at a time.
char g_pending[4096];
#if defined(_WIN32)
constexpr int kSignals[] = {SIGINT, SIGTERM};

// mkostemp: a new file of a unique name from the pattern's trailing XXXXXX.
int MakeTempFile(std::string& pattern) {
  const std::string model = pattern;
  for (int attempt = 0; attempt < 100; ++attempt) {
    pattern = model;
    if (_mktemp_s(pattern.data(), pattern.size() + 1) != 0) return -1;
    const int fd =
        _open(pattern.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}
#else
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif
std::atomic<bool> g_havePending{false};

extern "C" void RemovePendingAndDie(int sig) {
  if (g_havePending.load()) unlink(g_pending);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void SetPending(const std::string& path) {
  if (path.size() >= sizeof(g_pending)) return;
  std::memcpy(g_pending, path.c_str(), path.size() + 1);
  g_havePending.store(true);
  for (int sig : kSignals) std::signal(sig, RemovePendingAndDie);
}

void ClearPending() {
  g_havePending.store(false);
  for (int sig : kSignals) std::signal(sig, SIG_DFL);
}

std::string SystemError(const std::string& path, const char* what) {
  return path + ": " + what + ": " + std::strerror(errno);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
  if (path.empty()) throw std::runtime_error("empty output file name");
#if defined(_WIN32)
  const auto slash = path.find_last_of("/\\:");  // a folder, or a drive's current folder
#else
  const auto slash = path.rfind('/');
#endif
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) throw std::runtime_error(path + ": names a folder, not a file");
  temp_ = dir + "." + base + ".XXXXXX";
#if defined(_WIN32)
  fd_ = MakeTempFile(temp_);
  if (fd_ < 0) throw std::runtime_error(SystemError(path, "cannot create the output file"));
  SetPending(temp_);
#else
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(SystemError(path, "cannot create the output file"));
  SetPending(temp_);
  // mkstemp makes the file private; the result gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
#endif
}

AtomicFile::~AtomicFile() { Discard(); }

int AtomicFile::ReleaseFd() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void AtomicFile::Discard() noexcept {
  if (done_) return;
  done_ = true;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  unlink(temp_.c_str());
  ClearPending();
}

void AtomicFile::Commit() {
  if (done_) throw std::runtime_error(path_ + ": output already finished");
  // Reopen by name: the writer may have closed the descriptor it was given.
#if defined(_WIN32)
  const int fd = _open(temp_.c_str(), _O_RDWR | _O_BINARY);  // flushing needs write access
  const bool synced = fd >= 0 && _commit(fd) == 0;
#else
  const int fd = open(temp_.c_str(), O_RDONLY);
  const bool synced = fd >= 0 && fsync(fd) == 0;
#endif
  const int syncErrno = errno;
  if (fd >= 0) close(fd);
  if (!synced) {
    errno = syncErrno;
    const std::string message = SystemError(path_, "cannot write the output file");
    Discard();
    throw std::runtime_error(message);
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
#if defined(_WIN32)
  // rename() will not replace an existing file here.
  const bool renamed = MoveFileExA(temp_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!renamed) errno = EACCES;
#else
  const bool renamed = rename(temp_.c_str(), path_.c_str()) == 0;
#endif
  if (!renamed) {
    const std::string message = SystemError(path_, "cannot write the output file");
    Discard();
    throw std::runtime_error(message);
  }
  done_ = true;
  ClearPending();
}

}  // namespace qvxhost
