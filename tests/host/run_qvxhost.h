// qvxhost run as a program for the tests, with its standard output and error
// caught, and the small audio files they feed it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/atomic_file.h"
#include "host/audio.h"
#include "host/audio_file.h"
#include "tests/host/temp_dir.h"

extern char** environ;

namespace qvx::test {

struct RunResult {
  int status = -1;
  std::string out, err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs QVXHOST_PATH with `args` in this process's environment, its output
// caught in files in `dir`, from the folder `cwd` if given.
inline RunResult Qvxhost(const TempDir& dir, std::vector<std::string> args, const std::string& cwd = "") {
  args.insert(args.begin(), QVXHOST_PATH);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = dir / ".stdout", err = dir / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  RunResult run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = Slurp(out);
  run.err = Slurp(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

// A sine at `db` dBFS peak, switched on from `onAt` seconds (silence before).
inline qvxhost::Audio Tone(int channels, double seconds, double db, double rate = 48000, double onAt = 0,
                           double frequency = 1000) {
  qvxhost::Audio a;
  a.rate = rate;
  const auto frames = static_cast<std::size_t>(seconds * rate);
  const double amplitude = std::pow(10.0, db / 20);
  a.channels.assign(channels, std::vector<float>(frames));
  for (std::size_t j = static_cast<std::size_t>(onAt * rate); j < frames; ++j)
    for (auto& c : a.channels) c[j] = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * j / rate));
  return a;
}

inline void Write(const std::string& path, const qvxhost::Audio& audio) {
  qvxhost::AtomicFile out(path);
  qvxhost::WriteAudioFile(out, audio);
  out.Commit();
}

}  // namespace qvx::test
