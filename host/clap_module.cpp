/*
 * Loads CLAP modules and reads plug-in names given on the command line. Open turns a path into a
 * key and returns the module already held under that key in g_open while any shared_ptr keeps it
 * alive. Otherwise it builds a module and has Load open the library, check the entry and its
 * version, call init, fetch the factory and keep the usable descriptors. Because g_open holds weak
 * pointers, the last owner's release runs the destructor, which calls deinit only if init
 * succeeded and then unloads the library. When Load throws, the destructor undoes just the steps
 * that were done.
 */
#include "host/clap_module.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "host/errors.h"

#if defined(_WIN32)
#include "host/windows_path.h"
#else
#include <dlfcn.h>
#endif

namespace qvxhost {
namespace {

namespace fs = std::filesystem;

// The match ignores case, so "X.CLAP" counts. The name needs at least one character before
// ".clap", so ".clap" alone does not.
bool EndsWithClap(const std::string& text) {
  static constexpr char kEnd[] = ".clap";
  constexpr std::size_t n = sizeof(kEnd) - 1;
  if (text.size() <= n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != kEnd[i]) return false;
  return true;
}

// The modules open now, by their full path: each loaded and initialised once.
std::map<std::string, std::weak_ptr<ClapModule>> g_open;


}  // namespace

std::optional<ClapName> ParseClapName(const std::string& name) {
  std::error_code error;
  // A folder is never a module, even one named "x.clap".
  if (name.empty() || fs::is_directory(name, error)) return std::nullopt;
  if (EndsWithClap(name)) return ClapName{name, ""};
  const auto at = name.rfind(".clap/");
  // at == 0 leaves no module name. For "a.clap/id", at + 5 keeps ".clap" in the module "a.clap",
  // and the id "id" starts after the slash.
  if (at == std::string::npos || at == 0) return std::nullopt;
  return ClapName{name.substr(0, at + 5), name.substr(at + 6)};
}

std::shared_ptr<ClapModule> ClapModule::Open(const std::string& path) {
  if (path.empty()) throw UsageError("empty plug-in path");
  std::error_code error;
  if (!fs::exists(path, error)) throw std::runtime_error(path + ": no such file");
#if defined(_WIN32)
  const std::string key = qvx::util::Utf8(FullPath(path));
#else
  // The absolute, lexically normalized path makes "./x.clap" and "x.clap" share one entry;
  // symbolic links are not resolved.
  const std::string key = fs::absolute(path, error).lexically_normal().string();
#endif
  // operator[] creates an empty entry for a new key, and an empty or expired weak_ptr locks to
  // null.
  if (auto open = g_open[key].lock()) return open;
  std::shared_ptr<ClapModule> module(new ClapModule(path));
  // The module is stored only after Load succeeds, so a failed load leaves just an empty weak_ptr
  // under the key.
  module->Load(key);
  g_open[key] = module;
  return module;
}

ClapModule::ClapModule(const std::string& path) : path_(path) {}

void ClapModule::Load(const std::string& fullPath) {
#if defined(_WIN32)
  handle_ = reinterpret_cast<void*>(LoadLibraryW(FullPath(path_).c_str()));
  if (!handle_) throw std::runtime_error(path_ + ": cannot load (error " + std::to_string(GetLastError()) + ")");
#else
  // The full path: a bare file name is the file in the current folder, not
  // a library on the system's search path.
  handle_ = dlopen(fullPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    throw std::runtime_error(path_ + ": cannot load (" + (why ? why : "no reason given") + ")");
  }
#endif
  entry_ = static_cast<const clap::clap_plugin_entry*>(Symbol("clap_entry"));
  if (!entry_) throw std::runtime_error(path_ + ": not a CLAP module (no clap_entry)");
  if (!clap::clap_version_is_compatible(entry_->clap_version))
    throw std::runtime_error(path_ + ": a module of CLAP " + VersionText(entry_->clap_version) +
                             ", which qvxhost cannot host");
  if (!entry_->init || !entry_->deinit || !entry_->get_factory)
    throw std::runtime_error(path_ + ": its clap_entry lacks init, deinit or get_factory");
  if (!entry_->init(fullPath.c_str())) throw std::runtime_error(path_ + ": the module's init failed");
  // This is set only after a successful init, so the destructor calls deinit exactly when init
  // succeeded.
  initialised_ = true;
  factory_ = static_cast<const clap::clap_plugin_factory*>(entry_->get_factory(clap::CLAP_PLUGIN_FACTORY_ID));
  if (!factory_ || !factory_->get_plugin_count || !factory_->get_plugin_descriptor || !factory_->create_plugin)
    throw std::runtime_error(path_ + ": the module offers no plug-in factory");
  const std::uint32_t count = factory_->get_plugin_count(factory_);
  for (std::uint32_t i = 0; i < count; ++i) {
    const clap::clap_plugin_descriptor* descriptor = factory_->get_plugin_descriptor(factory_, i);
    // Null descriptors, descriptors without an id and those of an incompatible CLAP version are
    // skipped.
    if (descriptor && descriptor->id && clap::clap_version_is_compatible(descriptor->clap_version))
      descriptors_.push_back(descriptor);
  }
}

ClapModule::~ClapModule() {
  // deinit runs before the library is unloaded, because entry_ points into the library.
  if (initialised_) entry_->deinit();
  if (!handle_) return;
#if defined(_WIN32)
  FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
}

void* ClapModule::Symbol(const char* name) const {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
#else
  return dlsym(handle_, name);
#endif
}

std::vector<const clap::clap_plugin_descriptor*> ClapModule::Find(const std::string& id) const {
  if (descriptors_.empty()) throw std::runtime_error(path_ + ": no plug-in in this module");
  // No id stands for all of the module's descriptors.
  if (id.empty()) return descriptors_;
  std::string list;
  for (const clap::clap_plugin_descriptor* descriptor : descriptors_) {
    if (id == descriptor->id) return {descriptor};
    // The ids are collected so the error can list the ones the module does have.
    list += (list.empty() ? "" : ", ") + std::string(descriptor->id);
  }
  throw std::runtime_error(path_ + ": the module has no plug-in of the id \"" + id + "\"; it has " + list);
}

std::string VersionText(const clap::clap_version& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.revision);
}

std::string FeaturesText(const clap::clap_plugin_descriptor& descriptor) {
  std::string text;
  if (descriptor.features)
    for (const char* const* feature = descriptor.features; *feature; ++feature)
      text += (text.empty() ? "" : ", ") + std::string(*feature);
  return text.empty() ? "none" : text;
}

}  // namespace qvxhost
