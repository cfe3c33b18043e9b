/*
 * Opens whatever a command-line name stands for by trying the formats in a fixed order: CLAP, then
 * VST 3, then LV2 where it is built, and otherwise a VST 2 library loaded by path. Each format
 * parses the name first. The first format that accepts it opens its module, finds the matching
 * plug-ins and wraps one in that format's Plugin class. A match of several becomes a UsageError
 * that lists them.
 */
#include "host/open_plugin.h"

#include <unistd.h>

#include "host/clap_module.h"
#include "host/clap_plugin.h"
#include "host/errors.h"
#include "host/vst2_plugin.h"
#include "host/vst3_module.h"
#include "host/vst3_plugin.h"
#if !defined(_WIN32)
#include "host/lv2_plugin.h"
#include "host/lv2_world.h"
#endif

namespace qvxhost {

bool IsLv2Name(const std::string& name) {
#if defined(_WIN32)
  // LV2 is not built on Windows, so no name counts as one there.
  return false;
#else
  return ParseLv2Name(name).has_value();
#endif
}

bool IsClapName(const std::string& name) { return ParseClapName(name).has_value(); }

bool IsVst3Name(const std::string& name) { return ParseVst3Name(name).has_value(); }

std::unique_ptr<Plugin> OpenPlugin(const std::string& name) {
  if (const auto clap = ParseClapName(name)) {
    auto module = ClapModule::Open(clap->module);
    const auto found = module->Find(clap->id);
    // A module or id that matches several plug-ins is refused rather than one being picked; the
    // message lists each id to append after "/".
    if (found.size() > 1) {
      std::string list;
      for (const clap::clap_plugin_descriptor* descriptor : found)
        list += std::string(list.empty() ? "" : ", ") + descriptor->id;
      throw UsageError(name + " holds " + std::to_string(found.size()) + " CLAP plug-ins; name one as " + name +
                       "/ID: " + list);
    }
    // The label joins the module's file name and the plug-in id with "/", for example
    // "comp.clap/com.x.comp".
    const std::string label = BaseName(clap->module) + "/" + found[0]->id;
    return std::make_unique<ClapPlugin>(std::move(module), found[0], label);
  }
  // Before LV2, which takes any folder for a bundle.
  if (const auto vst3 = ParseVst3Name(name)) {
    auto module = Vst3Module::Open(vst3->module);
    const auto found = module->Find(vst3->cls);
    if (found.size() > 1) {
      std::string list;
      for (const Vst3Class* cls : found) list += (list.empty() ? "" : ", ") + cls->name;
      throw UsageError(name + " holds " + std::to_string(found.size()) + " VST 3 classes; name one as " + name +
                       "/NAME (or /ID, as info shows it): " + list);
    }
    return std::make_unique<Vst3Plugin>(std::move(module), *found[0], BaseName(vst3->module) + "/" + found[0]->name);
  }
#if !defined(_WIN32)
  if (const auto lv2 = ParseLv2Name(name)) {
    // Each LV2 plug-in opened gets a world of its own, passed to the plug-in with the pointer.
    auto world = std::make_shared<Lv2World>();
    const auto found = world->Find(*lv2, name);
    if (found.size() > 1) {
      std::string list;
      for (const LilvPlugin* plugin : found)
        list += std::string(list.empty() ? "" : ", ") + lilv_node_as_uri(lilv_plugin_get_uri(plugin));
      throw UsageError(name + " holds " + std::to_string(found.size()) + " LV2 plug-ins; name one as " + name +
                       "/URI: " + list);
    }
    const std::string uri = lilv_node_as_uri(lilv_plugin_get_uri(found[0]));
    auto plugin = std::make_unique<Lv2Plugin>(std::move(world), found[0], uri);
    // A plug-in whose Problem() is non-empty is refused after it has been made, with that text in
    // the error.
    if (!plugin->Problem().empty())
      throw std::runtime_error(uri + ": qvxhost cannot run this plug-in: " + plugin->Problem());
    return plugin;
  }
#endif
  // Any name that no other format takes is treated as a VST 2 library path, so a missing file is
  // reported by LoadPluginLibrary.
  std::shared_ptr<PluginLibrary> library = LoadPluginLibrary(name);
  HostState state;
  state.recordOpcodes = false;
  auto instance = std::make_unique<PluginInstance>(*library, PluginLibrary::Entry::Any, std::move(state));
  instance->Open();
  return std::make_unique<Vst2Plugin>(std::move(library), std::move(instance), BaseName(name));
}

std::unique_ptr<PluginLibrary> LoadPluginLibrary(const std::string& path) {
  if (path.empty()) throw UsageError("empty plug-in path");
  if (access(path.c_str(), F_OK) != 0) throw std::runtime_error(path + ": no such file");
#if defined(_WIN32)
  // A bare name would be looked up on the system's DLL search path.
  return std::make_unique<PluginLibrary>(path.find_first_of("/\\:") == std::string::npos ? ".\\" + path : path);
#else
  // A name without "/" gets "./" in front: "comp.so" becomes "./comp.so", so the file in the
  // current folder is loaded, while "lib/comp.so" is passed as is.
  return std::make_unique<PluginLibrary>(path.find('/') == std::string::npos ? "./" + path : path);
#endif
}

std::string BaseName(const std::string& path) {
#if defined(_WIN32)
  const auto slash = path.find_last_of("/\\:");
#else
  const auto slash = path.rfind('/');
#endif
  // Keeps everything after the last separator: "/a/b/comp.so" gives "comp.so", a path ending in a
  // separator gives empty, and a name with no separator is returned whole.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace qvxhost
