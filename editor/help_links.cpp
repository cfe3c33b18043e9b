#include "editor/editor_plugin.h"
#include "util/TolvaneUtils.h"

namespace qvx::editor {
namespace {

class SystemLinks final : public HelpLinks {
 public:
  bool ManualPath(std::string& path) override { return util::ReadRegistryString("Manual", path); }
  void Open(const std::string& target) override { util::OpenWithDefaultApplication(target); }
};

}  // namespace

HelpLinks& SystemHelpLinks() {
  static SystemLinks links;
  return links;
}

}  // namespace qvx::editor
