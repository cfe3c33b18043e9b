// A VST 2 plug-in that shows what a host sends it between blocks: two
// parameters, "Level" (0.3) and "Edge" (1, at the end of its range), and
// the audio passed through. When the host closes it, it appends one line per
// parameter to the file named by QVX_PROBE_LOG: the name, then the value
// the parameter held at each processReplacing call, in order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/vst2/abi.h"

namespace {

using namespace vst2;

constexpr int kParams = 2;
constexpr const char* kNames[kParams] = {"Level", "Edge"};

struct Probe {
  AEffect effect{};
  float values[kParams] = {0.3f, 1.0f};
  std::vector<float> held[kParams];  // one value per block
};

Probe& Of(AEffect* e) { return *static_cast<Probe*>(e->object); }

void WriteLog(const Probe& probe) {
  const char* path = std::getenv("QVX_PROBE_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    for (int i = 0; i < kParams; ++i) {
      std::fputs(kNames[i], f);
      for (float v : probe.held[i]) std::fprintf(f, " %.9g", v);
      std::fputc('\n', f);
    }
    std::fclose(f);
  }
}

VstIntPtr VST_CALL Dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case effClose:
      WriteLog(Of(e));
      delete &Of(e);
      return 1;
    case effGetParamName:
      if (index >= 0 && index < kParams) std::strcpy(static_cast<char*>(ptr), kNames[index]);
      return 0;
    default: return 0;
  }
}

void VST_CALL SetParameter(AEffect* e, VstInt32 index, float value) {
  if (index >= 0 && index < kParams) Of(e).values[index] = value;
}

float VST_CALL GetParameter(AEffect* e, VstInt32 index) {
  return index >= 0 && index < kParams ? Of(e).values[index] : 0.0f;
}

void VST_CALL ProcessReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  Probe& probe = Of(e);
  for (int i = 0; i < kParams; ++i) probe.held[i].push_back(probe.values[i]);
  for (int c = 0; c < 2; ++c) std::memcpy(outputs[c], inputs[c], sizeof(float) * frames);
}

}  // namespace

extern "C" VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback) {
  auto* probe = new Probe;
  AEffect& e = probe->effect;
  e.magic = kEffectMagic;
  e.dispatcher = Dispatcher;
  e.setParameter = SetParameter;
  e.getParameter = GetParameter;
  e.numParams = kParams;
  e.numInputs = 2;
  e.numOutputs = 2;
  e.flags = effFlagsCanReplacing;
  e.ioRatio = 1;
  e.object = probe;
  e.uniqueID = FourCC('q', 'v', 'x', 'p');
  e.processReplacing = ProcessReplacing;
  return &e;
}
