// QVX-1.vst3 loaded and unloaded over and over, as hosts do when they scan
// and reopen projects: each cycle opens the module, makes an instance of each
// class, runs a few blocks with a parameter change and saves its state,
// releases it, and closes the module, which must then be gone from the
// process. The process's data after the last cycle is what it was after the
// tenth (within two pages).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/parameters.h"
#include "tests/vst3/vst3_fixture.h"

namespace qvx::test {
namespace {

long long DataKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmData:", 0) == 0) return std::stoll(line.substr(7));
  return -1;
}

// One instance of class index, run and saved; false if anything failed.
bool RunClass(IPluginFactory* factory, int index) {
  PClassInfo info;
  void* out = nullptr;
  if (factory->getClassInfo(index, &info) != kResultOk ||
      factory->createInstance(info.cid, kIComponentIid.bytes, &out) != kResultOk)
    return false;
  auto* component = static_cast<IComponent*>(out);
  void* processorOut = nullptr;
  bool ok = component->initialize(nullptr) == kResultOk &&
            component->queryInterface(kIAudioProcessorIid.bytes, &processorOut) == kResultOk;
  if (ok) {
    auto* processor = static_cast<IAudioProcessor*>(processorOut);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000};
    ok = processor->setupProcessing(setup) == kResultOk && component->setActive(true) == kResultOk &&
         processor->setProcessing(true) == kResultOk;
    float buffers[6][256] = {};
    float* channels[6] = {buffers[0], buffers[1], buffers[2], buffers[3], buffers[4], buffers[5]};
    const int32 n = index == 2 ? 1 : 2;
    AudioBusBuffers in[2] = {{n, 0, {channels}}, {n, 0, {channels + 2}}};
    AudioBusBuffers output = {n, 0, {channels + 4}};
    for (int block = 0; ok && block < 4; ++block) {
      Changes changes({Queue(param::Threshold, {{10, 0.2}})});
      ProcessData data{kRealtime, kSample32, 256,    index == 0 ? 1 : 2, 1, in, &output, &changes, nullptr,
                       nullptr,   nullptr,   nullptr};
      ok = processor->process(data) == kResultOk;
    }
    MemoryStream saved;
    ok = ok && component->getState(&saved) == kResultOk && !saved.Bytes().empty();
    processor->setProcessing(false);
    component->setActive(false);
    processor->release();
  }
  component->terminate();
  component->release();
  return ok;
}

bool Cycle() {
  void* library = dlopen(QVX_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
  auto exit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit"));
  auto get = reinterpret_cast<GetFactoryProc>(dlsym(library, "GetPluginFactory"));
  bool ok = entry && exit && get && entry(library);
  if (ok) {
    IPluginFactory* factory = get();
    ok = factory && factory->countClasses() == 3;
    for (int i = 0; ok && i < 3; ++i) ok = RunClass(factory, i);
    if (factory) factory->release();
    ok = exit() && ok;
  }
  dlclose(library);
  return ok && !dlopen(QVX_VST3_MODULE, RTLD_NOW | RTLD_NOLOAD);
}

TEST(Vst3Unload, NothingStaysBehind) {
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
