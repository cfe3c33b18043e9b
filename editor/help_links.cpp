#include "editor/help_links.h"

#include "util/manual_location.h"
#include "util/open_document.h"

namespace qvx::editor {
namespace {

class SystemLinks final : public HelpLinks {
 public:
  bool ManualPath(std::string& path) override { return util::ReadSystemSetting("Manual", path); }
  void Open(const std::string& target) override { util::OpenWithDefaultApplication(target); }
};

}  // namespace

HelpLinks& SystemHelpLinks() {
  static SystemLinks links;
  return links;
}

}  // namespace qvx::editor
