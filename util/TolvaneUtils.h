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
//
// Windows: the manual's path is the string value "Manual" of the key
//   HKEY_LOCAL_MACHINE\Software\Tolvane Audio\QVX-1
// (in the registry view of the plug-in's own architecture), opened read-only.
// Only a string value (REG_SZ, or REG_EXPAND_SZ with its variables expanded)
// is a path; any other type reads as no value. The data need not end with a
// terminator; it ends at the first one if it has one. A value longer than
// kMaxRegistryPath characters reads as no value: it is never cut short into
// the name of another file. Documents and addresses are opened with the
// shell's "open" request (never a command interpreter), not waited for.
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

// Reads the string value of the given name from the system-wide key file into
// value (empty when the file or the name does not exist). Returns whether a
// key file could be opened.
bool ReadRegistryString(const std::string& name, std::string& value);

// The same from one key file.
bool ReadKeyFileString(const std::string& path, const std::string& name, std::string& value);

#if defined(_WIN32)
// The same from any key under HKEY_LOCAL_MACHINE, as UTF-8.
bool ReadMachineRegistryString(const std::string& key, const std::string& name, std::string& value);
#endif

// The system configuration folders in order of preference: $XDG_CONFIG_DIRS
// (absolute entries only) or /etc/xdg.
std::vector<std::string> SystemConfigDirs();

// Starts the desktop's opener on target (a path or an address) without
// waiting for it. False if the opener could not be started.
bool OpenWithDefaultApplication(const std::string& target);
// On Windows, ownerWindow (an HWND) owns whatever the shell shows on the way;
// elsewhere it is not used.
bool OpenWithDefaultApplication(const std::string& target, void* ownerWindow);

// The same with a given opener program (an absolute path, or a name looked up
// in $PATH). The target is passed as the one argument after the program name.
bool OpenWith(const std::string& program, const std::string& target);

}  // namespace qvx::util
