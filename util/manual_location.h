// Where the user's manual is: a setting that whoever installs the manual
// writes, for one user or for the whole system, and that the plug-in only
// reads.
//
// Linux: the value "Manual" in the key file "Tolvane Audio/QVX-1.conf" of
// the XDG configuration folders, most important first: the user's own
// ($XDG_CONFIG_HOME when it is an absolute path, else ~/.config; the file
// the user's settings live in, user_settings.h), then the system's, the
// first <dir> of $XDG_CONFIG_DIRS (default /etc/xdg) where
//   <dir>/Tolvane Audio/QVX-1.conf
// exists. The user's file counts only where it names the value: it also
// holds the user's settings, so a file without it falls through to the
// system's. The file holds one "Name=Value" per line; blank lines and lines
// starting with '#' or ';' are comments, and a "[group]" line is ignored.
//
// Windows: the string value "Manual" of the key
//   HKEY_LOCAL_MACHINE\Software\Tolvane Audio\QVX-1
// (in the registry view of the plug-in's own architecture), opened read-only.
// Only a string value (REG_SZ, or REG_EXPAND_SZ with its variables expanded)
// is a path; any other type reads as no value. The data need not end with a
// terminator; it ends at the first one if it has one. A value longer than
// kMaxRegistryPath characters reads as no value: it is never cut short into
// the name of another file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qvx::util {

inline constexpr const char* kKeyFolder = "Tolvane Audio";
inline constexpr const char* kKeyFileName = "QVX-1.conf";
inline constexpr const char* kRegistryKey = "Software\\Tolvane Audio\\QVX-1";
// The longest path Windows accepts anywhere, in UTF-16 units.
inline constexpr std::size_t kMaxRegistryPath = 32767;

// Reads the string value of the given name as installed: from the user's key
// file where it holds a non-empty value of that name, else from the
// system-wide setting (Linux); from the system-wide setting (Windows). The
// value is empty when none is found; returns whether it was found or a
// system-wide key file (or the registry key) could be opened.
bool ReadInstalledSetting(const std::string& name, std::string& value);

// Reads the string value of the given name from the system-wide setting into
// value (empty when the file, the key or the name does not exist). Returns
// whether a key file (or the registry key) could be opened.
bool ReadSystemSetting(const std::string& name, std::string& value);

// The same from one key file.
bool ReadKeyFileString(const std::string& path, const std::string& name, std::string& value);

// One line of a key file: true for a "Name=Value" line, with both trimmed;
// false for a comment, a group line, a blank line or a line without '='.
bool KeyFileEntry(const std::string& line, std::string& name, std::string& value);

#if defined(_WIN32)
// The same from any key under HKEY_LOCAL_MACHINE, as UTF-8.
bool ReadMachineRegistryString(const std::string& key, const std::string& name, std::string& value);
#endif

// The system configuration folders in order of preference: $XDG_CONFIG_DIRS
// (absolute entries only) or /etc/xdg.
std::vector<std::string> SystemConfigDirs();

}  // namespace qvx::util
