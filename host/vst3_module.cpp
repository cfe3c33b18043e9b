/*
 * Finds a VST 3 module file from a path, a bundle, or a name followed by a class. It loads each
 * file at most once at a time, through g_open, which holds weak pointers keyed by absolute path.
 * Load calls the module's optional entry function and reads the audio classes from its factory;
 * the destructor undoes this in reverse order. The file also converts class ids to and from
 * hexadecimal text, and texts between UTF-16 and UTF-8.
 */
#include "host/vst3_module.h"

#include <cctype>
#include <cstdio>
#include <cstring>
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
using namespace vst3;

// Load keeps only the classes whose category equals this text.
constexpr char kAudioClass[] = "Audio Module Class";

// The modules open now, by the full path of their file: each loaded and
// entered once.
std::map<std::string, std::weak_ptr<Vst3Module>> g_open;

// On Windows both kinds of slash separate the parts of a path.
bool IsSeparator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// Whether `text` has ".vst3" (any case) at `at`.
bool Vst3At(const std::string& text, std::size_t at) {
  static constexpr char kEnd[] = ".vst3";
  // A position within five characters of the end can hold no ".vst3", so it returns false instead
  // of reading past the end.
  if (at + 5 > text.size()) return false;
  for (std::size_t i = 0; i < 5; ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != kEnd[i]) return false;
  return true;
}

// The text up to the next separator from `from`, and where the rest starts
// (npos for none).
std::pair<std::string, std::size_t> NextPart(const std::string& text, std::size_t from) {
  // From 0 in "Contents/x86_64-linux/a.so" this gives "Contents" and 9; for the final part the
  // rest is npos.
  std::size_t end = from;
  while (end < text.size() && !IsSeparator(text[end])) ++end;
  return {text.substr(from, end - from), end < text.size() ? end + 1 : std::string::npos};
}

// Fields of fixed size may have no terminator, so strnlen stops at the capacity.
std::string Fixed(const char* text, std::size_t capacity) { return std::string(text, strnlen(text, capacity)); }


// The four words of an id, as it is written (abi.h, MakeUid).
void Words(const Uid& id, uint32 words[4]) {
  // On Windows, word 0 is built from bytes 3, 2, 1, 0 and word 1 from bytes 5, 4, 7, 6; elsewhere
  // all four words take their bytes in order.
  auto b = [&](int i) { return uint32(static_cast<unsigned char>(id.bytes[i])); };
#if defined(_WIN32)
  words[0] = b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
  words[1] = b(5) << 24 | b(4) << 16 | b(7) << 8 | b(6);
#else
  words[0] = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
  words[1] = b(4) << 24 | b(5) << 16 | b(6) << 8 | b(7);
#endif
  words[2] = b(8) << 24 | b(9) << 16 | b(10) << 8 | b(11);
  words[3] = b(12) << 24 | b(13) << 16 | b(14) << 8 | b(15);
}

}  // namespace

std::optional<Vst3Name> ParseVst3Name(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // The last ".vst3" that ends the name or a folder.
  std::size_t at = std::string::npos;
  // Searching from the end makes the last match win. The match must end the name or be followed by
  // a separator, so "a.vst3x" does not count.
  for (std::size_t i = name.size(); i-- > 0;)
    if (Vst3At(name, i) && (i + 5 == name.size() || IsSeparator(name[i + 5]))) {
      at = i;
      break;
    }
  // A ".vst3" with nothing before it, at the start of the name or right after a separator, is not
  // a module name.
  if (at == std::string::npos || at == 0 || IsSeparator(name[at - 1])) return std::nullopt;
  const std::string module = name.substr(0, at + 5);
  if (at + 5 == name.size()) return Vst3Name{module, ""};
  // The class or the Contents part starts after the separator that follows ".vst3".
  const std::size_t rest = at + 6;
  // Inside the bundle: Contents/ARCH/FILE is the module, a class may follow.
  const auto [first, second] = NextPart(name, rest);
  // "Comp.vst3/Contents/x86_64-linux/Comp.so/Bright" gives the module
  // "Comp.vst3/Contents/x86_64-linux/Comp.so" and the class "Bright". The architecture and file
  // parts must both be non-empty.
  if (first == "Contents") {
    if (second == std::string::npos) return std::nullopt;
    const auto [arch, third] = NextPart(name, second);
    if (third == std::string::npos) return std::nullopt;
    const auto [file, fourth] = NextPart(name, third);
    if (arch.empty() || file.empty()) return std::nullopt;
    // fourth - 1 is the separator in front of the class, so the module name stops just before it.
    const std::size_t end = fourth == std::string::npos ? name.size() : fourth - 1;
    return Vst3Name{name.substr(0, end), fourth == std::string::npos ? "" : name.substr(fourth)};
  }
  // Outside Contents, everything after the bundle is the class: "Comp.vst3/Bright" gives the
  // module "Comp.vst3" and the class "Bright".
  return Vst3Name{module, name.substr(rest)};
}

// The folder name inside Contents for the target this is built for; any target not tested here
// gets "i386-linux".
const char* Vst3Architecture() {
#if defined(_WIN32) && defined(_WIN64)
  return "x86_64-win";
#elif defined(_WIN32)
  return "x86-win";
#elif defined(__x86_64__)
  return "x86_64-linux";
#elif defined(__aarch64__)
  return "aarch64-linux";
#else
  return "i386-linux";
#endif
}

std::string UidText(const Uid& id) {
  uint32 words[4];
  Words(id, words);
  // 32 hexadecimal digits and the terminator.
  char text[33];
  std::snprintf(text, sizeof(text), "%08X%08X%08X%08X", unsigned(words[0]), unsigned(words[1]), unsigned(words[2]),
                unsigned(words[3]));
  return text;
}

std::optional<Uid> ParseUid(const std::string& text) {
  // Exactly 32 hexadecimal digits of either case and nothing else. Each run of eight digits fills
  // one word, which is the reverse of UidText.
  if (text.size() != 32) return std::nullopt;
  uint32 words[4] = {};
  for (std::size_t i = 0; i < 32; ++i) {
    const int c = std::tolower(static_cast<unsigned char>(text[i]));
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return std::nullopt;
    words[i / 8] = words[i / 8] << 4 | uint32(digit);
  }
  return MakeUid(words[0], words[1], words[2], words[3]);
}

std::string Vst3ModuleFile(const std::string& path) {
  if (path.empty()) throw UsageError("empty plug-in path");
  std::error_code error;
  if (!fs::exists(path, error)) throw std::runtime_error(path + ": no such file");
  // With the error_code overloads, a failing query reads as false instead of throwing. Any path
  // that is not a folder is taken as the module file itself.
  if (!fs::is_directory(path, error)) return path;
  fs::path bundle(path);
  // "Comp.vst3/" has an empty filename, so its parent "Comp.vst3" is used instead.
  if (!bundle.has_filename()) bundle = bundle.parent_path();  // a trailing separator
#if defined(_WIN32)
  const char* suffix = ".vst3";
#else
  const char* suffix = ".so";
#endif
  // "/p/Comp.vst3" on x86_64 Linux gives "/p/Comp.vst3/Contents/x86_64-linux/Comp.so";
  // replace_extension drops the ".vst3".
  const fs::path inside =
      fs::path("Contents") / Vst3Architecture() / (bundle.filename().replace_extension().string() + suffix);
  const fs::path file = bundle / inside;
  if (!fs::is_regular_file(file, error))
    throw std::runtime_error(path + ": the bundle has no module for " + Vst3Architecture() + " (" +
                             inside.generic_string() + ")");
  return file.string();
}

std::shared_ptr<Vst3Module> Vst3Module::Open(const std::string& path) {
  const std::string file = Vst3ModuleFile(path);
  // The path as given is kept for messages and for finding the file again in Load.
  std::shared_ptr<Vst3Module> module(new Vst3Module(path));
#if defined(_WIN32)
  module->file_ = qvx::util::Utf8(FullPath(file));
#else
  std::error_code error;
  // Absolute and normalized, so that two spellings of the same file share one entry in g_open.
  module->file_ = fs::absolute(file, error).lexically_normal().string();
#endif
  // If a module for this file is still held somewhere, that module is returned and the new object
  // is not loaded; an expired entry is replaced.
  if (auto open = g_open[module->file_].lock()) return open;
  // Load runs before the module is registered, so a module that fails to load is never found. If
  // Load throws, releasing the shared_ptr runs the destructor on what was loaded so far.
  module->Load();
  g_open[module->file_] = module;
  return module;
}

void Vst3Module::Load() {
#if defined(_WIN32)
  handle_ = reinterpret_cast<void*>(LoadLibraryW(FullPath(Vst3ModuleFile(path_)).c_str()));
  if (!handle_) throw std::runtime_error(path_ + ": cannot load (error " + std::to_string(GetLastError()) + ")");
#else
  // The full path: a bare file name is the file in the current folder, not
  // a library on the system's search path.
  handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    throw std::runtime_error(path_ + ": cannot load (" + (why ? why : "no reason given") + ")");
  }
#endif
  const auto getFactory = reinterpret_cast<GetFactoryProc>(Symbol("GetPluginFactory"));
  if (!getFactory) throw std::runtime_error(path_ + ": not a VST 3 module (no GetPluginFactory)");
#if defined(_WIN32)
  // The entry function is optional. entered_ records that it succeeded, so the destructor calls
  // the matching exit function only in that case.
  if (const auto init = reinterpret_cast<bool(QVX_VST3_API*)()>(Symbol("InitDll"))) {
    if (!init()) throw std::runtime_error(path_ + ": the module's InitDll failed");
    entered_ = true;
  }
#else
  if (const auto entry = reinterpret_cast<bool (*)(void*)>(Symbol("ModuleEntry"))) {
    if (!entry(handle_)) throw std::runtime_error(path_ + ": the module's ModuleEntry failed");
    entered_ = true;
  }
#endif
  factory_ = getFactory();
  if (!factory_) throw std::runtime_error(path_ + ": the module offers no factory");
  // A factory that gives no info leaves info_ empty instead of failing the load.
  if (factory_->getFactoryInfo(&info_) != kResultOk) info_ = {};
  IPluginFactory2* second = nullptr;
  void* out = nullptr;
  // The second factory interface is optional; without it, each class keeps only its id, name and
  // category.
  if (factory_->queryInterface(kIPluginFactory2Iid.bytes, &out) == kResultOk && out)
    second = static_cast<IPluginFactory2*>(out);
  const int32 count = factory_->countClasses();
  for (int32 i = 0; i < count; ++i) {
    PClassInfo info{};
    // A class whose info cannot be read is skipped. The loop index stays the factory's own index,
    // so getClassInfo2 reads the same class.
    if (factory_->getClassInfo(i, &info) != kResultOk) continue;
    Vst3Class c;
    std::memcpy(c.id.bytes, info.cid, 16);
    c.name = Fixed(info.name, sizeof(info.name));
    c.category = Fixed(info.category, sizeof(info.category));
    if (c.category != kAudioClass) continue;
    PClassInfo2 more{};
    if (second && second->getClassInfo2(i, &more) == kResultOk) {
      c.subCategories = Fixed(more.subCategories, sizeof(more.subCategories));
      c.vendor = Fixed(more.vendor, sizeof(more.vendor));
      c.version = Fixed(more.version, sizeof(more.version));
      c.sdkVersion = Fixed(more.sdkVersion, sizeof(more.sdkVersion));
      c.flags = more.classFlags;
    }
    classes_.push_back(std::move(c));
  }
  // queryInterface gave out a reference, which is released once the classes have been read.
  if (second) second->release();
}

Vst3Module::~Vst3Module() {
  // The factory is released before the exit function and the unloading, because its code lives in
  // the library.
  if (factory_) factory_->release();
  if (!handle_) return;
#if defined(_WIN32)
  if (entered_)
    if (const auto exit = reinterpret_cast<bool(QVX_VST3_API*)()>(Symbol("ExitDll"))) exit();
  FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
  if (entered_)
    if (const auto exit = reinterpret_cast<bool (*)()>(Symbol("ModuleExit"))) exit();
  dlclose(handle_);
#endif
}

void* Vst3Module::Symbol(const char* name) const {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
#else
  return dlsym(handle_, name);
#endif
}

std::vector<const Vst3Class*> Vst3Module::Find(const std::string& cls) const {
  // A module with no audio class throws even when no class was asked for.
  if (classes_.empty()) throw std::runtime_error(path_ + ": no audio class in this module");
  std::vector<const Vst3Class*> all;
  for (const Vst3Class& c : classes_) all.push_back(&c);
  // With no class asked for, all classes are returned and the caller chooses among them.
  if (cls.empty()) return all;
  // A case-sensitive exact name is tried first and wins over a class whose id the text spells.
  for (const Vst3Class& c : classes_)
    if (c.name == cls) return {&c};
  if (const auto id = ParseUid(cls))
    for (const Vst3Class& c : classes_)
      if (std::memcmp(c.id.bytes, id->bytes, 16) == 0) return {&c};
  std::string list;
  // The error names every class the module has, for example "Comp, Comp Mono".
  for (const Vst3Class& c : classes_) list += (list.empty() ? "" : ", ") + c.name;
  throw std::runtime_error(path_ + ": the module has no class \"" + cls + "\"; it has " + list);
}

std::string Utf8Of(const char16* text, std::size_t capacity) {
  std::string out;
  for (std::size_t i = 0; i < capacity && text[i]; ++i) {
    char32_t c = text[i];
    // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. Reading stops at a zero or at the capacity.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // half a pair
    }
    // One to four bytes, depending on the range; U+00E9 gives C3 A9.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf16Of(const std::string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4,
    // and anything else is 0, which is invalid.
    const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      // Each following byte must have the form 10xxxxxx, or the lead byte is taken on its own.
      valid = (next >> 6) == 2;
      c = c << 6 | (next & 0x3F);
    }
    if (!valid) {  // a byte of another code page: kept as its own character
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    i += length;
    // A code point above 0xFFFF becomes a surrogate pair, the reverse of Utf8Of: 0x1F600 gives
    // D83D DE00.
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace qvxhost
