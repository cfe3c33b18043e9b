// The manual and the maker's web site, as the editor opens them: a small
// interface, so that the panel runs and is tested without the system.
#pragma once

#include <string>

namespace qvx::editor {

class HelpLinks {
 public:
  virtual ~HelpLinks() = default;
  // The path of the user's manual as installed on this system; false or an
  // empty path when none is set.
  virtual bool ManualPath(std::string& path) = 0;
  // Opens a document or web address with the user's default application,
  // without waiting for it.
  virtual void Open(const std::string& target) = 0;
};

// The system's: the manual's path as installed (the user's or the
// system-wide setting, util/manual_location.h), and the desktop's opener
// (util/).
HelpLinks& SystemHelpLinks();

// The address the logo opens.
inline constexpr const char* kMakerSite = "https://www.tolvane-audio.example/qvx-1/";

}  // namespace qvx::editor
