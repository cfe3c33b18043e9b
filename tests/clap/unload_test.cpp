// QVX-1.clap loaded and unloaded over and over, as hosts do when they scan
// and reopen projects: each cycle opens the module, makes an instance of each
// plug-in, runs a few blocks and saves its state, destroys it, and closes the
// module, which must then be gone from the process. The process's data after
// the last cycle is what it was after the tenth (within two pages).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/clap/clap_fixture.h"

namespace qvx::test {
namespace {

long long DataKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmData:", 0) == 0) return std::stoll(line.substr(7));
  return -1;
}

// One cycle; false if anything failed.
bool Cycle() {
  void* library = dlopen(QVX_CLAP_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(library, "clap_entry"));
  bool ok = entry && entry->init(QVX_CLAP_MODULE);
  if (ok) {
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    TestHost host;
    for (std::uint32_t i = 0; ok && i < factory->get_plugin_count(factory); ++i) {
      const clap_plugin* p =
          factory->create_plugin(factory, host.Record(), factory->get_plugin_descriptor(factory, i)->id);
      ok = p && p->init(p) && p->activate(p, 48000, 1, 256) && p->start_processing(p);
      if (ok) {
        float buffers[6][256] = {};
        float* channels[6] = {buffers[0], buffers[1], buffers[2], buffers[3], buffers[4], buffers[5]};
        clap_audio_buffer in[2] = {{channels, nullptr, 2, 0, 0}, {channels + 2, nullptr, 2, 0, 0}};
        clap_audio_buffer out = {channels + 4, nullptr, 2, 0, 0};
        InputEvents events({ValueEvent(10, param::Threshold, 0.2)});
        OutputEvents sent;
        clap_process process{0, 256, nullptr, in, &out, i == 1 ? 2u : 1u, 1, events.List(), sent.List()};
        for (int block = 0; block < 4; ++block) ok = ok && p->process(p, &process) == CLAP_PROCESS_CONTINUE;
        const auto* state = static_cast<const clap_plugin_state*>(p->get_extension(p, CLAP_EXT_STATE));
        std::string saved;
        clap_ostream stream{&saved, [](const clap_ostream* s, const void* data, std::uint64_t size) -> std::int64_t {
                              static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(data), size);
                              return std::int64_t(size);
                            }};
        ok = ok && state->save(p, &stream) && !saved.empty();
        p->stop_processing(p);
        p->deactivate(p);
      }
      if (p) p->destroy(p);
    }
    entry->deinit();
  }
  dlclose(library);
  return ok && !dlopen(QVX_CLAP_MODULE, RTLD_NOW | RTLD_NOLOAD);
}

TEST(ClapUnload, NothingStaysBehind) {
  long long tenth = 0;
  for (int cycle = 1; cycle <= 300; ++cycle) {
    ASSERT_TRUE(Cycle()) << "cycle " << cycle;
    if (cycle == 10) tenth = DataKilobytes();
  }
  const long long last = DataKilobytes();
  std::printf("[ figures  ] data %lld KB after 10 cycles, %lld KB after 300\n", tenth, last);
  EXPECT_LE(last - tenth, 8);
}

}  // namespace
}  // namespace qvx::test
