// The three built libraries and what a host must see of each.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/vst_host.h"

namespace qvx::test {

// The values a host must see for one library: its name, unique ID, pin counts, pin labels and pin
// flags.
struct Build {
  const char* name;
  std::int32_t uniqueID;
  int inputs, outputs;
  std::vector<std::string> inputLabels, outputLabels;
  std::int32_t pinFlags;
};

// Lets googletest print a Build parameter as its name.
inline void PrintTo(const Build& build, std::ostream* os) { *os << build.name; }

inline const std::vector<Build>& Builds() {
  // Built once on first call. The three layouts are: stereo in and out, stereo with two side-chain
  // inputs, and one main and one side-chain input to one output.
  static const std::vector<Build> builds = {
      {"QVX1", 0x3946716C, 2, 2, {"Left In", "Right In"}, {"Left Out", "Right Out"}, 3},
      {"QVX1_SC",
       0x356D6138,
       4,
       2,
       {"Left In", "Right In", "Left Side Chain", "Right Side Chain"},
       {"Left Out", "Right Out"},
       3},
      {"QVX1_SCM", 0x77394D72, 2, 1, {"Input", "Side Chain"}, {"Left Out"}, 1},
  };
  return builds;
}

inline std::string LibraryPath(const std::string& name) { return std::string(QVX_PLUGIN_DIR) + "/" + name + ".so"; }

// One library, loaded once per test program, as a host keeps it loaded.
inline const qvxhost::PluginLibrary& Library(const std::string& name) {
  // Libraries loaded so far stay loaded until the program exits. The unique_ptr keeps each library
  // at a fixed address as the vector grows, so returned references stay valid.
  static std::vector<std::unique_ptr<qvxhost::PluginLibrary>> loaded;
  // A linear search by full path; a name not yet loaded is loaded once and appended.
  for (auto& library : loaded)
    if (library->Path() == LibraryPath(name)) return *library;
  loaded.push_back(std::make_unique<qvxhost::PluginLibrary>(LibraryPath(name)));
  return *loaded.back();
}

// Defaults to the VSTPluginMain entry and an empty host state.
inline std::unique_ptr<qvxhost::PluginInstance> Instantiate(
    const std::string& name, qvxhost::PluginLibrary::Entry entry = qvxhost::PluginLibrary::Entry::VSTPluginMain,
    qvxhost::HostState state = {}) {
  return std::make_unique<qvxhost::PluginInstance>(Library(name), entry, std::move(state));
}

inline std::string BuildName(const ::testing::TestParamInfo<Build>& info) { return info.param.name; }

}  // namespace qvx::test
