// What the plug-in reads from and asks of the system: the path of the user's
// manual, set system-wide by the installer, and opening a document or web
// address with the user's default application.
//
// Linux: the manual's path is the value "Manual" in the read-only key file
//   <dir>/Tolvane Audio/QVX-1.conf
// for the first <dir> of $XDG_CONFIG_DIRS (default /etc/xdg) where that file
// exists. The file holds one "Name=Value" per line; blank lines and lines
// starting with '#' or ';' are comments, and a "[group]" line is ignored. The
// plug-in only reads it. Documents and addresses are opened with xdg-open,
// started with an argument vector (never a shell) and not waited for.
#pragma once

#include <string>
#include <vector>

namespace qvx::util {

inline constexpr const char* kKeyFolder = "Tolvane Audio";
inline constexpr const char* kKeyFileName = "QVX-1.conf";

// Reads the string value of the given name from the system-wide key file into
// value (empty when the file or the name does not exist). Returns whether a
// key file could be opened.
bool ReadRegistryString(const std::string& name, std::string& value);

// The same from one key file.
bool ReadKeyFileString(const std::string& path, const std::string& name, std::string& value);

// The system configuration folders in order of preference: $XDG_CONFIG_DIRS
// (absolute entries only) or /etc/xdg.
std::vector<std::string> SystemConfigDirs();

// Starts the desktop's opener on target (a path or an address) without
// waiting for it. False if the opener could not be started.
bool OpenWithDefaultApplication(const std::string& target);

// The same with a given opener program (an absolute path, or a name looked up
// in $PATH). The target is passed as the one argument after the program name.
bool OpenWith(const std::string& program, const std::string& target);

}  // namespace qvx::util
