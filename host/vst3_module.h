// The VST 3 side of qvxhost: a module loaded with its entry called, its
// factory and the classes it lists; and the plug-ins that a name on the
// command line stands for.
//
// A name is
//   - a bundle, a folder whose name ends in ".vst3" ("build/vst3/QVX-1.vst3"):
//     the module in it for the architecture qvxhost runs on,
//     Contents/x86_64-linux/QVX-1.so (Contents/x86_64-win/QVX-1.vst3 on
//     64-bit Windows, Contents/x86-win/QVX-1.vst3 on 32-bit);
//   - the module file itself: a file whose name ends in ".vst3", or any file
//     in a bundle's Contents/ARCH/ folder;
//   - either, "/", and a class: its name ("build/vst3/QVX-1.vst3/QVX-1 SC")
//     or its id, 32 hexadecimal digits, the four words it is written as (the
//     same text on every system).
// A name without a class stands for the module's one audio class, or for a
// module of several, all of them (info lists them; the other commands ask
// for a choice). Anything else is no VST 3 name.
//
// A module is loaded once per process however many plug-ins of it are open:
// on Linux its ModuleEntry is called after loading and ModuleExit before
// unloading, on Windows InitDll and ExitDll where it has them. Everything
// here is called from the command's one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/vst3/abi.h"

namespace qvxhost {

struct Vst3Name {
  std::string module;  // the bundle folder or the module file, as given
  std::string cls;     // a class's name or id, or empty: the module's classes
};
// Reads the name as above; nothing if it names no VST 3 module.
std::optional<Vst3Name> ParseVst3Name(const std::string& name);

// The folder of a bundle's Contents/ for the architecture qvxhost runs on
// ("x86_64-linux", "x86_64-win", "x86-win").
const char* Vst3Architecture();

// A class the factory lists.
struct Vst3Class {
  vst3::Uid id{};
  std::string name, category;
  // From the factory's second form where it has one; empty otherwise.
  std::string subCategories, vendor, version, sdkVersion;
  vst3::uint32 flags = 0;
};

// "565354396671..." (32 digits, upper case): the id as its four words.
std::string UidText(const vst3::Uid& id);
// The id a text of 32 hexadecimal digits stands for (either case).
std::optional<vst3::Uid> ParseUid(const std::string& text);

class Vst3Module {
 public:
  // The module at `path` (a bundle or the file), loaded and entered, or the
  // one already open. Throws std::runtime_error naming the path for a
  // missing file, a bundle without a module for this architecture, a
  // library that will not load, one without GetPluginFactory (not a VST 3
  // module), an entry that fails, or no factory.
  static std::shared_ptr<Vst3Module> Open(const std::string& path);
  ~Vst3Module();  // the factory released, the exit called, unloaded
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  const std::string& Path() const { return path_; }  // as given
  const std::string& File() const { return file_; }  // the library loaded
  vst3::IPluginFactory* Factory() const { return factory_; }
  const vst3::PFactoryInfo& FactoryInfo() const { return info_; }
  // The audio classes ("Audio Module Class") in the factory's order.
  const std::vector<Vst3Class>& Classes() const { return classes_; }
  // The classes a name's class stands for: that one (by name, or by id),
  // or all of them for none. Throws std::runtime_error for a class the
  // module does not have, or a module without audio classes.
  std::vector<const Vst3Class*> Find(const std::string& cls) const;

 private:
  explicit Vst3Module(std::string path) : path_(std::move(path)) {}
  void Load();
  void* Symbol(const char* name) const;

  std::string path_, file_;
  void* handle_ = nullptr;
  bool entered_ = false;
  vst3::IPluginFactory* factory_ = nullptr;
  vst3::PFactoryInfo info_{};
  std::vector<Vst3Class> classes_;
};

// The module file a bundle or file path stands for: the bundle's module for
// this architecture, or the path itself. Throws std::runtime_error as
// Vst3Module::Open says.
std::string Vst3ModuleFile(const std::string& path);

// UTF-16 text of the interface, up to its end or `capacity` units, as UTF-8;
// and UTF-8 as UTF-16, ended.
std::string Utf8Of(const vst3::char16* text, std::size_t capacity);
std::u16string Utf16Of(const std::string& text);

}  // namespace qvxhost
