// An X server for `qvxhost editor` on a machine without a display: a private
// Xvfb on a free display number, stopped when the command ends.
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

  const std::string& DisplayName() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace qvxhost
