// What the editor window needs of the plug-in and of the system. Small
// interfaces, so that the window model runs and is tested without either.
#pragma once

#include <string>

namespace qvx::editor {

// The plug-in as the editor window sees it: changes made in the editor go out
// through setParameterAutomated, which sets the parameter and reports the
// change to the host as automation.
class EditorPlugin {
 public:
  virtual ~EditorPlugin() = default;
  virtual void setParameterAutomated(int index, float value) = 0;
};

// The manual and the maker's web site.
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

// The system's: the manual's path from the system-wide key file, and the
// desktop's opener (see util/TolvaneUtils.h).
HelpLinks& SystemHelpLinks();

// The address the logo opens.
inline constexpr const char* kMakerSite = "https://www.tolvane-audio.example/qvx-1/";

}  // namespace qvx::editor
