/*
 * Runs Xvfb as a child process for a program that has no display, and learns the display number it
 * picks. The constructor finds the binary on PATH and forks and execs it. It then reads the number
 * from a pipe passed through -displayfd. The destructor stops and reaps the child.
 */
#include "host/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace qvxhost {
namespace {

// Scans PATH entries in order and skips empty or relative ones. For example, "bin::/usr/bin"
// checks only /usr/bin/Xvfb. An unset or empty PATH falls back to /usr/bin:/bin.
std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start < dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/' && ::access((dir + "/Xvfb").c_str(), X_OK) == 0) return dir + "/Xvfb";
    start = end + 1;
  }
  return {};
}

}  // namespace

PrivateXServer::PrivateXServer(int width, int height) {
  const std::string program = FindXvfb();
  if (program.empty()) throw std::runtime_error("no display, and Xvfb is not installed (Debian package xvfb)");
  int fds[2];
  // Both ends are close-on-exec. The child clears the flag on the write end only, so no other copy
  // leaks into Xvfb.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot start Xvfb: no pipe");
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(fds[1]);
  std::vector<const char*> argv = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                                   screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_ = ::fork();
  // In the child, standard streams go to /dev/null. If exec fails, the child exits at once without
  // running parent cleanup.
  if (pid_ == 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::fcntl(fds[1], F_SETFD, 0);  // the one file Xvfb keeps: where it reports its display
    ::execv(program.c_str(), const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  // The parent drops its write end, so the read below sees end-of-file if Xvfb exits without
  // reporting.
  if (null >= 0) ::close(null);
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    throw std::runtime_error("cannot start Xvfb");
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Reads one byte at a time until a newline, end-of-file, an error, or 20 seconds of silence. A
  // report of "1\n" gives display ":1".
  while (::poll(&p, 1, 20000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  // No digits arrived, so the child is terminated and reaped before the constructor throws.
  if (number.empty()) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("Xvfb did not start");
  }
  display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
  // Covers a server that was never started or was already cleaned up.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace qvxhost
