// A private X server: Xvfb on a free display number (Xvfb picks it and
// reports it through -displayfd), stopped when the object goes. For a
// program, or a test, that needs a display where there is none.
#pragma once

#include <sys/types.h>

#include <string>

namespace qvxhost {

class PrivateXServer {
 public:
  // Starts Xvfb with one screen of the given size; throws std::runtime_error
  // if it is not installed or does not come up.
  PrivateXServer(int width, int height);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N", for DISPLAY.
  const std::string& DisplayName() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace qvxhost
