#include "editor/help_links.h"

#include "util/manual_location.h"
#include "util/open_document.h"

namespace qvx::editor {
namespace {

class SystemLinks final : public HelpLinks {
 public:
  bool ManualPath(std::string& path) override { return util::ReadInstalledSetting("Manual", path); }
  void Open(const std::string& target) override { util::OpenWithDefaultApplication(target); }
};

// At namespace scope, constant-initialised: a function-local static would
// need a guard, and the guard a runtime mutex that outlives the library.
constinit SystemLinks gSystemLinks;

}  // namespace

HelpLinks& SystemHelpLinks() { return gSystemLinks; }

}  // namespace qvx::editor
