// The manual's path from the system-wide key file, the user's own settings,
// and starting the opener.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "util/manual_location.h"
#include "util/open_document.h"
#include "util/user_settings.h"

namespace {

namespace fs = std::filesystem;
using namespace qvx::util;

// Creates a uniquely named folder under the system temp folder and removes it, with everything in
// it, on destruction.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qvx-utils-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it is given the string's own writable buffer.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }
  // Creates any missing parent folders and returns the full path. The unnamed ofstream is closed
  // at the end of its statement, so the text is on disk before the path is returned.
  fs::path Write(const std::string& relative, const std::string& text) const {
    const fs::path p = path_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p;
  }

 private:
  fs::path path_;
};

// Sets (or, given no value, unsets) an environment variable for one test and
// restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  // Records any previous value before changing the variable, so the destructor can tell "was
  // unset" from "was empty". A null value unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Restores the recorded value, or removes the variable if it did not exist before.
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Keeps the caller's pointer and not a copy, so the name must outlive this object; the tests
  // pass string literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

struct KeyFileCase {
  const char* name;
  const char* content;
  const char* value;
};

// The cases show that surrounding spaces are trimmed, group headers and '#' or ';' lines are
// skipped, names match whole and case-sensitively, the first match wins over CRLF lines, and only
// the first '=' splits. The return is true for every readable file, even one without the key.
// "stale" proves the value is always overwritten.
TEST(KeyFile, ReadsTheNamedValue) {
  const KeyFileCase cases[] = {
      {"Plain", "Manual=/opt/qvx/manual.pdf\n", "/opt/qvx/manual.pdf"},
      {"SpacesAndGroup", "# installer\n[QVX-1]\n  Manual = /usr/share/doc/QVX 1/Manual.pdf  \n",
       "/usr/share/doc/QVX 1/Manual.pdf"},
      {"OtherNamesOnly", "Manuals=/x\nmanual=/y\n; Manual=/z\n", ""},
      {"EmptyValue", "Manual=\n", ""},
      {"FirstOfTwo", "Manual=/a\r\nManual=/b\r\n", "/a"},
      {"KeepsEqualsInTheValue", "Manual=/docs/a=b.pdf\n", "/docs/a=b.pdf"},
  };
  TempDir dir;
  for (const KeyFileCase& c : cases) {
    const fs::path file = dir.Write(std::string(c.name) + ".conf", c.content);
    std::string value = "stale";
    EXPECT_TRUE(ReadKeyFileString(file.string(), "Manual", value)) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  std::string value = "stale";
  // An unreadable file returns false and also clears the value to "".
  EXPECT_FALSE(ReadKeyFileString((dir.Path() / "missing.conf").string(), "Manual", value));
  EXPECT_EQ(value, "");
}

// a has no file, while b and c both have one, so the result shows the search stops at the first
// folder that holds the file.
TEST(KeyFile, TheFirstSystemConfigFolderWithTheFileWins) {
  TempDir a, b, c;
  b.Write("Tolvane Audio/QVX-1.conf", "Manual=/from/b.pdf\n");
  c.Write("Tolvane Audio/QVX-1.conf", "Manual=/from/c.pdf\n");
  std::string value;
  {
    // The leading relative entry must be skipped and not resolved against the current folder.
    ScopedEnv env("XDG_CONFIG_DIRS",
                  "relative/dir:" + a.Path().string() + ":" + b.Path().string() + ":" + c.Path().string());
    EXPECT_TRUE(ReadSystemSetting("Manual", value));
    EXPECT_EQ(value, "/from/b.pdf");
  }
  {
    ScopedEnv env("XDG_CONFIG_DIRS", a.Path().string());
    // With no folder holding the file, the read fails and the value is cleared.
    EXPECT_FALSE(ReadSystemSetting("Manual", value));
    EXPECT_EQ(value, "");
  }
  {
    ScopedEnv env("XDG_CONFIG_DIRS", "");
    // An empty XDG_CONFIG_DIRS falls back to /etc/xdg alone.
    EXPECT_EQ(SystemConfigDirs(), std::vector<std::string>{"/etc/xdg"});
  }
}

// The manual as installed: the user's key file first, then the system's, as
// the XDG base-directory rules order them. The user's file also holds the
// user's settings, so one without the value falls through.
TEST(KeyFile, TheUsersFileComesBeforeTheSystems) {
  enum class ConfigHome { Absolute, Relative, Unset };
  struct Case {
    const char* name;
    ConfigHome configHome;
    const char* user;    // the user's key file, or none
    const char* system;  // the system's key file, or none
    bool found;
    const char* value;
  };
  const Case cases[] = {
      {"UserOnly", ConfigHome::Absolute, "Manual=/home/u/doc/QVX-1 Manual.html\n", nullptr, true,
       "/home/u/doc/QVX-1 Manual.html"},
      {"SystemOnly", ConfigHome::Absolute, nullptr, "Manual=/usr/share/doc/m.html\n", true, "/usr/share/doc/m.html"},
      {"BothUserWins", ConfigHome::Absolute, "Manual=/home/u/m.html\n", "Manual=/usr/share/doc/m.html\n", true,
       "/home/u/m.html"},
      {"UserWithoutTheValue", ConfigHome::Absolute, "EditorSize=150\n", "Manual=/usr/share/doc/m.html\n", true,
       "/usr/share/doc/m.html"},
      {"UserWithAnEmptyValue", ConfigHome::Absolute, "Manual=\n", "Manual=/usr/share/doc/m.html\n", true,
       "/usr/share/doc/m.html"},
      {"Neither", ConfigHome::Absolute, "EditorSize=150\n", nullptr, false, ""},
      {"RelativeConfigHomeIgnored", ConfigHome::Relative, "Manual=/home/u/m.html\n", nullptr, true,
       "/home/u/m.html"},
      {"UnsetConfigHomeIsDotConfig", ConfigHome::Unset, "Manual=/home/u/m.html\n", "Manual=/usr/m.html\n", true,
       "/home/u/m.html"},
  };
  // Saved because the loop changes the working folder for each case and must return to it.
  const fs::path cwd = fs::current_path();
  for (const Case& c : cases) {
    TempDir root;
    const fs::path home = root.Path() / "home";
    fs::create_directories(home);
    ScopedEnv homeEnv("HOME", home.string());
    ScopedEnv systemEnv("XDG_CONFIG_DIRS", (root.Path() / "system").string());
    // No value means XDG_CONFIG_HOME is unset for the case.
    std::optional<std::string> configHome;
    if (c.configHome == ConfigHome::Absolute) configHome = (root.Path() / "config").string();
    if (c.configHome == ConfigHome::Relative) configHome = "config";
    ScopedEnv configEnv("XDG_CONFIG_HOME", configHome ? configHome->c_str() : nullptr);
    // Only an absolute XDG_CONFIG_HOME moves the user's file; the relative and unset cases both
    // expect it under HOME/.config.
    const std::string userFile = c.configHome == ConfigHome::Absolute ? "config/Tolvane Audio/QVX-1.conf"
                                                                      : "home/.config/Tolvane Audio/QVX-1.conf";
    if (c.user) root.Write(userFile, c.user);
    if (c.system) root.Write("system/Tolvane Audio/QVX-1.conf", c.system);
    // What a relative XDG_CONFIG_HOME would name, from the current folder.
    if (c.configHome == ConfigHome::Relative) root.Write("config/Tolvane Audio/QVX-1.conf", "Manual=/relative.html\n");
    // Entering root makes a relative XDG_CONFIG_HOME resolve to the decoy file written above, so
    // the case would read /relative.html if the relative value were honoured.
    fs::current_path(root.Path());

    std::string value = "stale";
    // UserWithAnEmptyValue shows that an empty user value counts as absent and falls through to
    // the system file.
    EXPECT_EQ(ReadInstalledSetting("Manual", value), c.found) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
    // Restored before root is destroyed at the end of the iteration, so the process never stays in
    // a removed folder. The ScopedEnv objects undo their changes in reverse order at the same
    // point.
    fs::current_path(cwd);
  }
}

// The user's settings: written into the user's own key file, created with its
// folders, other lines kept, and read back by the next instance.
TEST(UserSettings, WrittenToTheUsersKeyFileAndReadBack) {
  TempDir home;
  ScopedEnv config("XDG_CONFIG_HOME", (home.Path() / "config").string());
  const fs::path file = home.Path() / "config/Tolvane Audio/QVX-1.conf";
  std::string value = "stale";
  // Before anything is written, the read fails and clears the value.
  EXPECT_FALSE(ReadUserSetting("EditorSize", value)) << "nothing saved yet";
  EXPECT_EQ(value, "");

  ASSERT_TRUE(WriteUserSetting("EditorSize", "150"));
  ASSERT_TRUE(fs::exists(file));
  // Masking with perms::all drops the special bits, so the created folder must carry owner read,
  // write and execute and nothing for group or others.
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  ASSERT_TRUE(ReadUserSetting("EditorSize", value));
  EXPECT_EQ(value, "150");

  // Another setting and a comment of the user's stay where they are.
  home.Write("config/Tolvane Audio/QVX-1.conf", "# mine\nOther=x\nEditorSize=150\n");
  ASSERT_TRUE(WriteUserSetting("EditorSize", "200"));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // Only the matching line is replaced in place, and the comment and the other key keep their
  // order.
  EXPECT_EQ(text.str(), "# mine\nOther=x\nEditorSize=200\n");
  // A single entry left in the folder means any file used during the write was removed or renamed
  // onto the key file.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
      << "no temporary file left behind";

  // Values that would make another line are refused, and nothing changes.
  const std::pair<const char*, const char*> refused[] = {
      {"EditorSize", "1\nOther=y"}, {"EditorSize", "1\r"}, {"Bad\nName", "1"}, {"A=B", "1"}, {"", "1"}};
  // Refused: a newline or CR in the value, a newline or '=' in the name, and an empty name.
  for (const auto& [name, bad] : refused) EXPECT_FALSE(WriteUserSetting(name, bad)) << name << " = " << bad;
  // The earlier value 200 must survive every refused write.
  ASSERT_TRUE(ReadUserSetting("EditorSize", value));
  EXPECT_EQ(value, "200");
}

// A relative XDG_CONFIG_HOME is ignored and the folder falls back to HOME/.config; an absolute one
// is used as given.
TEST(UserSettings, TheFolderFollowsXdgConfigHomeOrHome) {
  TempDir home;
  ScopedEnv homeEnv("HOME", home.Path().string());
  {
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
    EXPECT_EQ(UserConfigFolder(), home.Path().string() + "/.config/Tolvane Audio");
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/elsewhere");
    EXPECT_EQ(UserConfigFolder(), "/elsewhere/Tolvane Audio");
  }
}

// A stand-in opener that records its arguments and open files, then lingers.
fs::path FakeOpener(const TempDir& dir, const fs::path& record, int lingerSeconds) {
  // The script writes its argument count, each argument in brackets and the numbers of its open
  // descriptors to a .tmp file, then renames that file with mv, so a reader never sees a
  // half-written record. The sleep keeps it running to show the caller does not wait.
  std::ostringstream script;
  script << "#!/bin/sh\n"
         << "{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; ls /proc/$$/fd; } > '" << record.string()
         << ".tmp'\n"
         << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n"
         << "sleep " << lingerSeconds << "\n";
  // Named xdg-open and placed in bin, which the test puts first on PATH.
  const fs::path path = dir.Write("bin/xdg-open", script.str());
  // Makes the script executable for its owner.
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Polls for up to 500 × 10 ms = 5 s. If the file never appears, the ifstream fails and an empty
// string is returned.
std::string WaitForFile(const fs::path& path) {
  for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Opener, PassesTheTargetAsOneArgumentWithoutAShellAndDoesNotWait) {
  TempDir dir;
  const fs::path record = dir.Path() / "record.txt";
  FakeOpener(dir, record, 2);
  ScopedEnv path("PATH", (dir.Path() / "bin").string() + ":/usr/bin:/bin");
  const fs::path marker = dir.Path() / "injected";
  // The spaces, ';', $( ) and quotes would split the target or run touch under any shell, which
  // would create the marker file.
  const std::string target = "/tmp/a b; touch " + marker.string() + " $(touch " + marker.string() + ") 'q\"";
  // Opened without O_CLOEXEC, so the opener inherits this descriptor unless the launch closes it.
  const int leaked = ::open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(leaked, 3);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(OpenWithDefaultApplication(target));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The opener sleeps 2 s, so a launch that waited for it would take at least that long.
  EXPECT_LT(seconds, 1.0) << "the opener lingers for 2 s; starting it must not wait for it";

  const std::string text = WaitForFile(record);
  ::close(leaked);
  std::istringstream lines(text);
  std::string count, arg, fd;
  std::getline(lines, count);
  std::getline(lines, arg);
  // A count of 1 shows the target reached the opener whole, as one argument.
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, "[" + target + "]");
  std::vector<int> fds;
  while (lines >> fd) fds.push_back(std::stoi(fd));
  EXPECT_EQ(std::count(fds.begin(), fds.end(), leaked), 0) << "the opener inherited the host's files";
  EXPECT_FALSE(fs::exists(marker));
  // The opener is not our child: nothing is left to reap.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(Opener, AMissingOpenerIsReportedAndStartsNothing) {
  TempDir dir;
  // PATH names only a folder that does not exist, so no xdg-open can be found.
  ScopedEnv path("PATH", (dir.Path() / "nothing-here").string());
  EXPECT_FALSE(OpenWithDefaultApplication("/tmp/manual.pdf"));
  // An empty program name is also reported as a failure.
  EXPECT_FALSE(OpenWith("", "/tmp/manual.pdf"));
}

}  // namespace
