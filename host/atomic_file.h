// An output file that appears under its name only when it is complete.
//
// The data goes to a temporary file in the same folder (".NAME.XXXXXX"),
// created at once so that an unwritable folder fails before any work is
// done. Commit() flushes it and renames it over NAME; until then NAME is
// untouched. The destructor, and SIGINT, SIGTERM or SIGHUP arriving while
// the file is open, remove the temporary file.
#pragma once

#include <string>

namespace qvxhost {

class AtomicFile {
 public:
  explicit AtomicFile(const std::string& path);  // throws std::runtime_error
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& TempPath() const { return temp_; }
  // The open temporary file; ReleaseFd() hands it over to a writer that
  // closes it itself.
  int Fd() const { return fd_; }
  int ReleaseFd();
  void Commit();  // throws std::runtime_error; the temporary file is gone either way

 private:
  void Discard() noexcept;
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool done_ = false;
};

}  // namespace qvxhost
