// Failures of a qvxhost command. Every one ends the command with a one-line
// message on standard error: a UsageError (the command line itself is wrong)
// with exit status 2, any other std::exception with exit status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace qvxhost {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace qvxhost
