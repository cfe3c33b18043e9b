// The LV2 side of qvxhost (Linux only): the world of bundles that lilv reads,
// the URID map that its instances share, and the plug-ins that a name on the
// command line stands for.
//
// A name is
//   - a URI ("urn:zamaudio:ZamCompX2"): the plug-in of that URI among the
//     bundles on LV2_PATH, or in the default places without it;
//   - a bundle, a folder (ending in .lv2): every plug-in that bundle holds,
//     read from that bundle alone;
//   - a bundle, "/", and a URI ("build/lv2/qvx-1.lv2/urn:tolvane-audio:qvx-1"):
//     that one of the bundle's plug-ins.
// Anything else (a file, or a name that is none of these) is no LV2 name.
#pragma once

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qvxhost {

struct Lv2Name {
  std::string bundle;  // a folder, or empty
  std::string uri;     // a plug-in's URI, or empty: all the bundle's plug-ins
};
// Reads the name as above; nothing if it names no LV2 plug-in or bundle.
std::optional<Lv2Name> ParseLv2Name(const std::string& name);

// Owns a node made by lilv; frees it at the end of its scope.
class Lv2Node {
 public:
  explicit Lv2Node(LilvNode* node = nullptr) : node_(node) {}
  ~Lv2Node() { lilv_node_free(node_); }
  Lv2Node(Lv2Node&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
  Lv2Node& operator=(Lv2Node&& other) noexcept {
    std::swap(node_, other.node_);
    return *this;
  }
  LilvNode* Get() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }
  // The node as text (a URI, a literal), or empty for no node.
  std::string Text() const { return node_ ? lilv_node_as_string(node_) : ""; }

 private:
  LilvNode* node_;
};

class Lv2World {
 public:
  Lv2World();
  ~Lv2World();
  Lv2World(const Lv2World&) = delete;
  Lv2World& operator=(const Lv2World&) = delete;

  LilvWorld* World() const { return world_; }
  // A node for `uri`, made once and kept with the world.
  const LilvNode* Uri(const char* uri);

  // The plug-ins a name stands for, in the order of their URIs; loads the
  // bundles it needs. Throws std::runtime_error naming `text` (the name as
  // given) for a missing or broken bundle, a bundle without plug-ins, or a
  // URI that is not there.
  std::vector<const LilvPlugin*> Find(const Lv2Name& name, const std::string& text);

  // The URID map and unmap features' data, for every instance of this world.
  LV2_URID Map(const char* uri);
  LV2_URID_Map* MapFeature() { return &map_; }
  LV2_URID_Unmap* UnmapFeature() { return &unmap_; }

 private:
  static LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri);
  static const char* UnmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid);

  LilvWorld* world_;
  std::map<std::string, Lv2Node> uris_;
  // The URIDs: a plug-in may map from any of its threads.
  std::mutex mapMutex_;
  std::map<std::string, LV2_URID> urids_;
  std::vector<const std::string*> uridUris_;  // by URID - 1
  LV2_URID_Map map_;
  LV2_URID_Unmap unmap_;
};

// What lilv and the plug-ins' libraries write to standard error while it is
// alive goes into a file instead, so that a command's failure stays one
// line: Text() gives the first line of it, for that line.
class ErrorCapture {
 public:
  ErrorCapture();
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
  // Ends the capture (once) and returns the first non-empty line caught.
  std::string Text();

 private:
  int saved_ = -1;
  std::FILE* file_ = nullptr;
  std::string text_;
};

}  // namespace qvxhost
