// The user's own settings: what the plug-in remembers for the user across
// instances and sessions (the editor's size). Every instance reads and
// writes the same place.
//
// Linux: "Name=Value" lines in the key file
//   $XDG_CONFIG_HOME/Tolvane Audio/QVX-1.conf
// ($XDG_CONFIG_HOME when it is an absolute path, else ~/.config), in the
// format of the system-wide file (manual_location.h). A write keeps the
// file's other lines, replaces the named one or adds it, and replaces the
// file whole (a temporary file renamed over it), so that a reader never sees
// half a file.
//
// Windows: string values of the key
//   HKEY_CURRENT_USER\Software\Tolvane Audio\QVX-1
#pragma once

#include <string>

namespace qvx::util {

// The value of the given name, or false when there is none (no file or key,
// no such name, a value that is not a string).
bool ReadUserSetting(const std::string& name, std::string& value);

// Stores the value under the name; false if it could not be stored. Names
// and values are single lines: one holding a line break or a terminator is
// refused.
bool WriteUserSetting(const std::string& name, const std::string& value);

#if !defined(_WIN32)
// The folder of the user's key file: $XDG_CONFIG_HOME/Tolvane Audio, or
// ~/.config/Tolvane Audio. Empty when there is no home to put it in.
std::string UserConfigFolder();
#endif

}  // namespace qvx::util
