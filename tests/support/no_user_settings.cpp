// Linked into every test program that loads the plug-in: the tests run as a
// user who has saved nothing, on no display but one a test starts itself.
// What a developer's desktop remembers (the editor's size) or reports (the
// screen's scale) must not change what the tests see. A test of saved
// settings points XDG_CONFIG_HOME at a folder of its own.
#include <cstdlib>

namespace {

struct NoUserSettings {
  NoUserSettings() {
    ::setenv("XDG_CONFIG_HOME", "/nonexistent/qvx-tests/config", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("GDK_SCALE");
  }
} noUserSettings;

}  // namespace
