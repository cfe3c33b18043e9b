// An LV2 plug-in that shows what a host did to it, for the tests of qvxhost
// on LV2 (lv2_probe/probe.ttl describes its ports):
//   out = Level * in + side chain, both 16 frames late (the latency port
//   says so), with four parameters, an atom port each way and a CV input.
// It checks at every run that it is active, that each port is connected,
// that the atom input holds a sequence and the atom output has room, and
// that the block is no longer than the largest block the options promised;
// and that it is no longer active when freed. When the host frees
// it, it appends to the file named by QVX_PROBE_LOG one line per parameter,
// its symbol and then the value it held at each run, and one line
// "fault TEXT" for the first check that failed, if any. It will not start
// above 192 kHz.
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum Port : std::uint32_t { SideChain, In, Out, Level, Edge, Time, Mode, Latency, Events, Notify, Cv, kNumPorts };
constexpr int kFirstParam = Level, kNumParams = 4;
constexpr const char* kSymbols[kNumParams] = {"level", "edge", "time", "mode"};
constexpr std::uint32_t kDelay = 16;

struct Probe {
  void* ports[kNumPorts] = {};
  std::vector<float> held[kNumParams];  // one value per run
  std::string fault;
  bool active = false;
  std::int64_t maxBlock = -1;
  float delayIn[kDelay] = {}, delaySide[kDelay] = {};
  LV2_URID sequenceType = 0;

  void Fail(const std::string& text) {
    if (fault.empty()) fault = text;
  }
};

LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
  if (rate > 192000) return nullptr;
  auto* probe = new Probe;
  const LV2_URID_Map* map = nullptr;
  const LV2_Options_Option* options = nullptr;
  for (int i = 0; features && features[i]; ++i) {
    if (std::strcmp(features[i]->URI, LV2_URID__map) == 0) map = static_cast<const LV2_URID_Map*>(features[i]->data);
    if (std::strcmp(features[i]->URI, LV2_OPTIONS__options) == 0)
      options = static_cast<const LV2_Options_Option*>(features[i]->data);
  }
  if (!map || !options) {
    probe->Fail("no URID map or no options");
    return probe;
  }
  probe->sequenceType = map->map(map->handle, LV2_ATOM__Sequence);
  const LV2_URID maxKey = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID rateKey = map->map(map->handle, LV2_PARAMETERS__sampleRate);
  const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
  const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
  bool rateGiven = false;
  for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
    if (o->key == maxKey && o->type == intType) probe->maxBlock = *static_cast<const std::int32_t*>(o->value);
    if (o->key == rateKey && o->type == floatType)
      rateGiven = *static_cast<const float*>(o->value) == static_cast<float>(rate);
  }
  if (probe->maxBlock < 1) probe->Fail("no largest block among the options");
  if (!rateGiven) probe->Fail("the options' sample rate is not the rate");
  return probe;
}

void Connect(LV2_Handle handle, std::uint32_t port, void* data) {
  if (port < kNumPorts) static_cast<Probe*>(handle)->ports[port] = data;
}

void Run(LV2_Handle handle, std::uint32_t frames) {
  Probe& p = *static_cast<Probe*>(handle);
  for (std::uint32_t i = 0; i < kNumPorts; ++i)
    if (!p.ports[i]) p.Fail("port " + std::to_string(i) + " is not connected");
  if (!p.fault.empty()) return;
  if (!p.active) p.Fail("a run while not active");
  if (p.maxBlock >= 0 && frames > p.maxBlock)
    p.Fail("a run of " + std::to_string(frames) + " frames, above the largest block " + std::to_string(p.maxBlock));
  const auto* events = static_cast<const LV2_Atom_Sequence*>(p.ports[Events]);
  if (events->atom.type != p.sequenceType || events->atom.size < sizeof(LV2_Atom_Sequence_Body))
    p.Fail("the atom input holds no sequence");
  auto* notify = static_cast<LV2_Atom*>(p.ports[Notify]);
  if (notify->size < sizeof(LV2_Atom_Sequence_Body)) p.Fail("the atom output has no room");
  notify->size = 0;  // nothing to say
  *static_cast<float*>(p.ports[Latency]) = kDelay;
  for (int k = 0; k < kNumParams; ++k) p.held[k].push_back(*static_cast<const float*>(p.ports[kFirstParam + k]));

  const float level = *static_cast<const float*>(p.ports[Level]);
  const auto* in = static_cast<const float*>(p.ports[In]);
  const auto* side = static_cast<const float*>(p.ports[SideChain]);
  const auto* cv = static_cast<const float*>(p.ports[Cv]);
  auto* out = static_cast<float*>(p.ports[Out]);
  for (std::uint32_t j = 0; j < frames; ++j) {
    const float x = in[j], s = side[j] + cv[j];  // the CV input is silent unless a host feeds it
    out[j] = level * p.delayIn[0] + p.delaySide[0];
    std::memmove(p.delayIn, p.delayIn + 1, sizeof(float) * (kDelay - 1));
    std::memmove(p.delaySide, p.delaySide + 1, sizeof(float) * (kDelay - 1));
    p.delayIn[kDelay - 1] = x;
    p.delaySide[kDelay - 1] = s;
  }
}

void Activate(LV2_Handle handle) { static_cast<Probe*>(handle)->active = true; }
void Deactivate(LV2_Handle handle) { static_cast<Probe*>(handle)->active = false; }

void Cleanup(LV2_Handle handle) {
  auto* probe = static_cast<Probe*>(handle);
  if (probe->active) probe->Fail("freed while active");
  if (const char* path = std::getenv("QVX_PROBE_LOG"))
    if (FILE* f = std::fopen(path, "a")) {
      for (int k = 0; k < kNumParams; ++k) {
        std::fputs(kSymbols[k], f);
        for (float v : probe->held[k]) std::fprintf(f, " %.9g", v);
        std::fputc('\n', f);
      }
      if (!probe->fault.empty()) std::fprintf(f, "fault %s\n", probe->fault.c_str());
      std::fclose(f);
    }
  delete probe;
}

const void* ExtensionData(const char*) { return nullptr; }

// The probe, and one that is never started: the Turtle file has it require
// a feature no host of ours gives.
constexpr LV2_Descriptor kDescriptors[] = {
    {"urn:qvx-test:probe", Instantiate, Connect, Activate, Run, Deactivate, Cleanup, ExtensionData},
    {"urn:qvx-test:needs-worker", Instantiate, Connect, Activate, Run, Deactivate, Cleanup, ExtensionData},
};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
  return index < std::size(kDescriptors) ? &kDescriptors[index] : nullptr;
}
