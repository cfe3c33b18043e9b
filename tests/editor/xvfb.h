// A private virtual X server for one test program (host/xvfb_server.h),
// named in DISPLAY. Without Xvfb the tests are skipped, except in CI
// (CI=true), where they fail.
#pragma once

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "host/xvfb_server.h"

namespace qvx::test {

class Xvfb {
 public:
  // Starts the server; on success DISPLAY names it. error says why not.
  bool Start(std::string& error) {
    try {
      server_ = std::make_unique<qvxhost::PrivateXServer>(2560, 1600);  // room for the editor at 200 %
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    ::setenv("DISPLAY", server_->DisplayName().c_str(), 1);
    return true;
  }

  const std::string& DisplayName() const { return server_->DisplayName(); }

  // What a test does without a server: skip, or fail in CI.
  static bool RequiredHere() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
  }

 private:
  std::unique_ptr<qvxhost::PrivateXServer> server_;
};

// Number of files this process has open.
inline int OpenFileCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace qvx::test
