/*
 * Runs a helper program through posix_spawnp, with its standard error sent into an unnamed
 * temporary file that is read back once the child has exited. It also finds the folder of the
 * running executable through /proc/self/exe.
 */
#include "host/subprocess.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qvxhost {

ProgramResult RunProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::invalid_argument("no program");
  // The Closer below closes the temporary file on every way out, throws included.
  std::FILE* errors = std::tmpfile();
  if (!errors) throw std::runtime_error(std::string("cannot create a temporary file: ") + std::strerror(errno));
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{errors};

  std::vector<char*> args;
  // posix_spawnp takes char* const*. The strings in argv outlive the call, so pointing into them
  // is enough.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(errors), STDERR_FILENO);
  // The child shares our standard output, so our buffered text is flushed first to appear before
  // the child's.
  std::fflush(stdout);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(spawned));

  int status = 0;
  // A waitpid interrupted by a signal is retried; any other failure throws.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("lost " + argv[0] + ": " + std::strerror(errno));

  ProgramResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::rewind(errors);
  char line[1024];
  // A line longer than 1023 characters is read in pieces, and each piece counts as a line here.
  // The last piece that is non-empty after trimming becomes lastError.
  while (std::fgets(line, sizeof(line), errors)) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (!text.empty()) result.lastError = text;
  }
  return result;
}

std::string ExecutableDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  // readlink writes no terminator, which is why one byte is kept back and set below; if it fails,
  // the current folder "." is used.
  if (n <= 0) return ".";
  path[n] = 0;
  std::string dir(path);
  const auto slash = dir.rfind('/');
  return slash == std::string::npos ? "." : dir.substr(0, slash);
}

}  // namespace qvxhost
