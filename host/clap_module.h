// The CLAP side of qvxhost: a module (a .clap file) loaded, its entry record
// initialised, its plug-in factory and the descriptors it lists; and the
// plug-ins that a name on the command line stands for.
//
// A name is
//   - a module, a file whose name ends in ".clap" ("build/clap/QVX-1.clap"):
//     the module's one plug-in, or for a module of several, all of them
//     (info lists them; the other commands ask for a choice);
//   - a module, "/", and a plug-in's id
//     ("build/clap/QVX-1.clap/audio.tolvane.qvx-1-sc"): that one of the
//     module's plug-ins. The id follows the last ".clap/", on Windows too.
// Anything else (a folder, a name without ".clap") is no CLAP name.
//
// A module is loaded once per process however many plug-ins of it are open,
// so that its entry's init and deinit are called once each, around all of
// them. Everything here is called from the command's one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/clap/abi.h"

namespace qvxhost {

struct ClapName {
  std::string module;  // the file
  std::string id;      // a plug-in's id, or empty: the module's plug-ins
};
// Reads the name as above; nothing if it names no CLAP module.
std::optional<ClapName> ParseClapName(const std::string& name);

class ClapModule {
 public:
  // The module at `path`, loaded and initialised, or the one already open.
  // Throws std::runtime_error naming the path for a missing file, a library
  // that will not load, one without clap_entry (not a CLAP module), a
  // version qvxhost cannot host, an init that fails, or no plug-in factory.
  static std::shared_ptr<ClapModule> Open(const std::string& path);
  ~ClapModule();  // deinit, and the library unloaded
  ClapModule(const ClapModule&) = delete;
  ClapModule& operator=(const ClapModule&) = delete;

  const std::string& Path() const { return path_; }
  const clap::clap_version& Version() const { return entry_->clap_version; }
  const clap::clap_plugin_factory* Factory() const { return factory_; }
  // The factory's descriptors in its order, those it gives null or without
  // an id left out.
  const std::vector<const clap::clap_plugin_descriptor*>& Descriptors() const { return descriptors_; }
  // The descriptors a name's id stands for: that one, or all of them for no
  // id. Throws std::runtime_error for an id the module does not have, or a
  // module without plug-ins.
  std::vector<const clap::clap_plugin_descriptor*> Find(const std::string& id) const;

 private:
  explicit ClapModule(const std::string& path);
  // Loads the library and initialises its entry with the module's full
  // path; throws as Open says. The destructor undoes what was done.
  void Load(const std::string& fullPath);
  void* Symbol(const char* name) const;

  std::string path_;
  void* handle_ = nullptr;
  bool initialised_ = false;
  const clap::clap_plugin_entry* entry_ = nullptr;
  const clap::clap_plugin_factory* factory_ = nullptr;
  std::vector<const clap::clap_plugin_descriptor*> descriptors_;
};

// A descriptor's text field, or "" for none.
inline std::string Text(const char* text) { return text ? text : ""; }

// "1.2.2"
std::string VersionText(const clap::clap_version& version);

// The descriptor's features, comma-separated, or "none".
std::string FeaturesText(const clap::clap_plugin_descriptor& descriptor);

}  // namespace qvxhost
