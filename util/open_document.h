// Opening a document or web address with the user's default application,
// without waiting for it: on Linux with xdg-open, started with an argument
// vector (never a shell); on Windows with the shell's "open" request (never a
// command interpreter).
#pragma once

#include <string>

namespace qvx::util {

// Starts the desktop's opener on target (a path or an address). False if the
// opener could not be started.
bool OpenWithDefaultApplication(const std::string& target);
// On Windows, ownerWindow (an HWND) owns whatever the shell shows on the way;
// elsewhere it is not used.
bool OpenWithDefaultApplication(const std::string& target, void* ownerWindow);

// The same with a given opener program (an absolute path, or a name looked up
// in $PATH). The target is passed as the one argument after the program name.
bool OpenWith(const std::string& program, const std::string& target);

}  // namespace qvx::util
