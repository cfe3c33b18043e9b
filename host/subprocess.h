// Running a helper program with an argument vector (never through a shell).
#pragma once

#include <string>
#include <vector>

namespace qvxhost {

struct ProgramResult {
  int exitStatus = -1;    // the program's exit status, or -1 if it did not exit normally
  std::string lastError;  // the last non-empty line it wrote to standard error
};

// Runs argv[0] (looked up on PATH if it has no "/") with the given
// arguments; its standard output goes to ours, its standard error is
// captured. Throws std::runtime_error if it cannot be started.
ProgramResult RunProgram(const std::vector<std::string>& argv);

// The folder of the running executable.
std::string ExecutableDir();

}  // namespace qvxhost
