/*
 * Turns a command-line name into LV2 plug-ins and keeps the lilv world they come from.
 * ParseLv2Name splits a name into a bundle folder and a plug-in URI by checking the file system.
 * Lv2World::Find then loads either every installed bundle (URI only) or just the named bundle, and
 * picks plug-ins from it. The world also caches URI nodes and hands out a URID map and unmap that
 * share one table under a mutex. ErrorCapture redirects standard error around lilv calls, so their
 * complaints can be dropped or folded into a one-line error.
 */
#include "host/lv2_world.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace qvxhost {
namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "scheme:rest", the scheme a letter followed by letters, digits, "+", "-"
// or ".".
bool HasScheme(const std::string& text) {
  const auto colon = text.find(':');
  // Rejects text with no colon, with a colon at the very start (an empty scheme) or with one at
  // the very end (nothing after it): "urn:x" passes, while "urn:" and ":x" do not.
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  // Every character before the colon must be a scheme character, so a path such as "dir/a:b" fails
  // on its "/".
  return std::all_of(text.begin(), text.begin() + static_cast<long>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

std::string SearchedPlaces() {
  const char* path = std::getenv("LV2_PATH");
  if (path && *path) return std::string("on LV2_PATH (") + path + ")";
  return "in the system's LV2 folders (LV2_PATH is not set)";
}

}  // namespace

std::optional<Lv2Name> ParseLv2Name(const std::string& name) {
  std::error_code error;
  if (name.empty()) return std::nullopt;
  // An existing folder is taken as a bundle with no URI, meaning all its plug-ins, whatever its
  // name ends in.
  if (fs::is_directory(name, error)) return Lv2Name{name, ""};
  if (fs::exists(name, error)) return std::nullopt;  // a file: a library
  // A bundle and a URI: the first ".lv2/" that ends a folder, or failing
  // that the first that is not part of a URI (a bundle that is not there).
  std::optional<Lv2Name> missing;
  for (auto at = name.find(".lv2/"); at != std::string::npos; at = name.find(".lv2/", at + 1)) {
    const Lv2Name parts{name.substr(0, at + 4), name.substr(at + 5)};
    if (fs::is_directory(parts.bundle, error)) return parts;
    if (!missing && !HasScheme(parts.bundle)) missing = parts;
  }
  if (HasScheme(name)) return Lv2Name{"", name};
  if (missing) return missing;
  // A name ending in ".lv2" that does not exist still counts as a bundle, so Find reports it as
  // missing rather than it being read as a library path.
  if (EndsWith(name, ".lv2")) return Lv2Name{name, ""};
  return std::nullopt;
}

Lv2World::Lv2World() : world_(lilv_world_new()) {
  if (!world_) throw std::runtime_error("lilv cannot start");
  map_ = {this, MapUri};
  unmap_ = {this, UnmapUrid};
}

Lv2World::~Lv2World() {
  // The cached URI nodes are freed first, while the world that made them still exists.
  uris_.clear();
  lilv_world_free(world_);
}

const LilvNode* Lv2World::Uri(const char* uri) {
  auto it = uris_.find(uri);
  if (it == uris_.end()) it = uris_.emplace(uri, Lv2Node(lilv_new_uri(world_, uri))).first;
  return it->second.Get();
}

std::vector<const LilvPlugin*> Lv2World::Find(const Lv2Name& name, const std::string& text) {
  const LilvPlugins* all = lilv_world_get_all_plugins(world_);
  if (name.bundle.empty()) {
    {
      // Whatever else is installed and broken is not this command's business.
      ErrorCapture ignored;
      lilv_world_load_all(world_);
    }
    const Lv2Node uri(lilv_new_uri(world_, name.uri.c_str()));
    // A URI that lilv cannot make a node from is reported the same way as one that is not
    // installed.
    const LilvPlugin* plugin = uri ? lilv_plugins_get_by_uri(all, uri.Get()) : nullptr;
    if (!plugin) throw std::runtime_error(text + ": no LV2 plug-in of this URI " + SearchedPlaces());
    return {plugin};
  }

  std::error_code error;
  const fs::path folder(name.bundle);
  if (!fs::is_directory(folder, error)) throw std::runtime_error(name.bundle + ": no such LV2 bundle");
  if (!fs::is_regular_file(folder / "manifest.ttl", error))
    throw std::runtime_error(name.bundle + ": not an LV2 bundle (it has no manifest.ttl)");
  // Built from the absolute, normalized path so that "./a.lv2" and "a.lv2" give the same file URI,
  // which the equality test below compares with each plug-in's bundle URI.
  std::string path = fs::absolute(folder, error).lexically_normal().string();
  if (path.empty() || path.back() != '/') path += '/';  // lilv wants a bundle's URI to end in "/"
  const Lv2Node bundle(lilv_new_file_uri(world_, nullptr, path.c_str()));
  std::string complaint;
  {
    ErrorCapture capture;
    lilv_world_load_bundle(world_, bundle.Get());
    // Only the first non-empty line printed while loading is kept, and it reaches the error only
    // when the bundle yields no plug-in.
    complaint = capture.Text();
  }
  std::vector<const LilvPlugin*> found;
  LILV_FOREACH(plugins, i, all) {
    const LilvPlugin* plugin = lilv_plugins_get(all, i);
    if (lilv_node_equals(lilv_plugin_get_bundle_uri(plugin), bundle.Get())) found.push_back(plugin);
  }
  if (found.empty())
    throw std::runtime_error(name.bundle + ": no LV2 plug-in in this bundle" +
                             (complaint.empty() ? std::string() : " (" + complaint + ")"));
  auto uriOf = [](const LilvPlugin* plugin) { return std::string(lilv_node_as_uri(lilv_plugin_get_uri(plugin))); };
  // Sorted by URI so that the result, and any error listing it, comes out in the same order on
  // each run.
  std::sort(found.begin(), found.end(), [&](const LilvPlugin* a, const LilvPlugin* b) { return uriOf(a) < uriOf(b); });
  // With no URI given, the whole bundle is the answer even if it holds several plug-ins; the
  // caller decides what to do with more than one.
  if (name.uri.empty()) return found;
  std::string list;
  for (const LilvPlugin* plugin : found) {
    if (uriOf(plugin) == name.uri) return {plugin};
    list += (list.empty() ? "" : ", ") + uriOf(plugin);
  }
  throw std::runtime_error(text + ": the bundle has no plug-in of this URI; it has " + list);
}

LV2_URID Lv2World::Map(const char* uri) {
  const std::lock_guard<std::mutex> lock(mapMutex_);
  // A new URI is inserted with 0 and then numbered by its place in uridUris_. The first URI mapped
  // gets 1, the second gets 2, and 0 stays free for "no URID". A URI already mapped returns its
  // old number.
  auto [it, added] = urids_.try_emplace(uri, 0);
  if (added) {
    // The key's address stays valid while the entry exists, since std::map never moves its nodes,
    // so unmapping can hand out its c_str for the world's lifetime.
    uridUris_.push_back(&it->first);
    it->second = static_cast<LV2_URID>(uridUris_.size());
  }
  return it->second;
}

LV2_URID Lv2World::MapUri(LV2_URID_Map_Handle handle, const char* uri) {
  return uri ? static_cast<Lv2World*>(handle)->Map(uri) : 0;
}

const char* Lv2World::UnmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
  auto* world = static_cast<Lv2World*>(handle);
  const std::lock_guard<std::mutex> lock(world->mapMutex_);
  // URID n is found at index n - 1; 0 and numbers never handed out give null.
  return urid >= 1 && urid <= world->uridUris_.size() ? world->uridUris_[urid - 1]->c_str() : nullptr;
}

ErrorCapture::ErrorCapture() {
  // Flushed first, so output buffered before the capture still reaches the real standard error.
  std::fflush(stderr);
  file_ = std::tmpfile();
  if (!file_) return;
  saved_ = dup(STDERR_FILENO);
  // If the descriptor cannot be saved or redirected, everything is undone and file_ stays null, so
  // the capture does nothing and Text returns empty.
  if (saved_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
    std::fclose(file_);
    file_ = nullptr;
  }
}

// Ending the capture here restores standard error even when Text was never called.
ErrorCapture::~ErrorCapture() { Text(); }

std::string ErrorCapture::Text() {
  // After the first call file_ is null, so later calls return the line already found.
  if (!file_) return text_;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  std::rewind(file_);
  std::string all;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file_)) > 0;) all.append(buffer, n);
  std::fclose(file_);
  file_ = nullptr;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    line.erase(0, line.find_first_not_of(" \t\r"));
    // A line of only blanks becomes empty here: the first erase removes everything when no
    // non-blank is found, and the second then erases from 0.
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (!line.empty()) {
      text_ = line;
      break;
    }
    start = end + 1;
  }
  return text_;
}

}  // namespace qvxhost
