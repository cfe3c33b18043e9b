// A CLAP module of one plug-in ("qvx-test.probe") that shows what a host did
// to it, for the tests of qvxhost on CLAP:
//   out = Level * in + side chain, both 16 frames late (the latency says so).
// Its side chain is input port 0 and not main; the main input is port 1.
// Its parameters' ids are not their indexes: Level (id 100, 0..1, 0.3),
// Delay Time (id 7, 1..1000 ms, 10) and Mode (id 42, 0..2 stepped, 1,
// shown and read as Clean, Warm, Hot); the other two read a number, Delay
// Time with "ms" after it or not.
//
// It checks that the host offers thread-check, params and log; that
// activate, deactivate, on_main_thread and a flush while inactive come on
// the main thread, and process and a flush while active on the audio
// thread, as the host's thread check tells;
// that process comes only between start_processing and stop_processing
// with both ports' buffers, no block longer than activate promised,
// a steady time that counts the frames, and value events with each
// parameter's cookie; that flush never comes while processing; that the
// entry is initialised once, with the module's full path, before anything
// else; and that the plug-in is no longer active when destroyed. It asks
// for a callback in its first block and, when it keeps a log, says a
// warning and a note through the host's log at init.
//
// QVX_PROBE_LOG names a file that gets, at the entry's init, "init PATH",
// and when an instance is destroyed one line per parameter ("level",
// "time" or "mode", then the value it held in each process call, after
// that call's events), one line "activate RATE MIN MAX ..." with the
// arguments of every activation, one line "flush N ..." with the number of
// value events of every flush, "callbacks N", and "fault TEXT" for the
// first check that failed, if any.
// QVX_PROBE_FAIL makes one step fail: "entry" (the entry's init), "plugin"
// (the plug-in's init), "activate" or "process".
#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formats/clap/abi.h"

namespace {

using namespace clap;

constexpr int kNumParams = 3;
constexpr clap_id kIds[kNumParams] = {100, 7, 42};
constexpr const char* kNames[kNumParams] = {"Level", "Delay Time", "Mode"};
constexpr const char* kSymbols[kNumParams] = {"level", "time", "mode"};  // in the log
constexpr double kMin[kNumParams] = {0, 1, 0}, kMax[kNumParams] = {1, 1000, 2}, kDefault[kNumParams] = {0.3, 10, 1};
constexpr const char* kModes[] = {"Clean", "Warm", "Hot"};
int g_cookies[kNumParams];  // each parameter's cookie points at its own
constexpr std::uint32_t kDelay = 16;
constexpr char kId[] = "qvx-test.probe";

int g_initialised = 0;

bool Failing(const char* step) {
  const char* fail = std::getenv("QVX_PROBE_FAIL");
  return fail && std::strcmp(fail, step) == 0;
}

void Append(const std::string& text) {
  const char* path = std::getenv("QVX_PROBE_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}

int IndexOf(clap_id id) {
  for (int i = 0; i < kNumParams; ++i)
    if (kIds[i] == id) return i;
  return -1;
}

struct Probe {
  clap_plugin record{};
  const clap_host* host;
  const clap_host_thread_check* threads = nullptr;
  const clap_host_log* log = nullptr;
  double values[kNumParams] = {kDefault[0], kDefault[1], kDefault[2]};
  std::vector<double> held[kNumParams];  // one value per process call
  std::vector<double> activations, flushes;
  std::string fault;
  bool active = false, processing = false, askedCallback = false;
  std::uint32_t maxFrames = 0;
  std::int64_t steadyTime = 0;
  int callbacks = 0;
  float delayIn[kDelay] = {}, delaySide[kDelay] = {};

  void Fail(const std::string& text) {
    if (fault.empty()) fault = text;
  }
  bool OnMainThread() const { return threads && threads->is_main_thread(host); }
  bool OnAudioThread() const { return threads && threads->is_audio_thread(host); }

  // Value events; false for one that is not a whole parameter's value.
  void Take(const clap_input_events* in, std::uint32_t frames, bool inBlock) {
    const std::uint32_t count = in ? in->size(in) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const clap_event_header* h = in->get(in, i);
      if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID || h->type != CLAP_EVENT_PARAM_VALUE) continue;
      clap_event_param_value e;
      std::memcpy(&e, h, sizeof(e));
      const int index = IndexOf(e.param_id);
      if (index < 0) {
        Fail("an event for the unknown id " + std::to_string(e.param_id));
        continue;
      }
      if (e.cookie != &g_cookies[index]) Fail(std::string("an event for ") + kNames[index] + " without its cookie");
      if (e.note_id != -1 || e.port_index != -1 || e.channel != -1 || e.key != -1)
        Fail("an event for one note, port, channel or key");
      if (inBlock && h->time >= frames) Fail("an event beyond the block");
      values[index] = e.value;
    }
  }

  void WriteLog() const {
    std::string text;
    auto line = [&](const std::string& name, const std::vector<double>& numbers) {
      text += name;
      for (double v : numbers) {
        char number[32];
        std::snprintf(number, sizeof(number), " %.9g", v);
        text += number;
      }
      text += '\n';
    };
    for (int i = 0; i < kNumParams; ++i) line(kSymbols[i], held[i]);
    line("activate", activations);
    line("flush", flushes);
    text += "callbacks " + std::to_string(callbacks) + "\n";
    if (!fault.empty()) text += "fault " + fault + "\n";
    Append(text);
  }
};

Probe& Of(const clap_plugin* p) { return *static_cast<Probe*>(p->plugin_data); }

bool Init(const clap_plugin* p) {
  Probe& probe = Of(p);
  const clap_host* host = probe.host;
  probe.threads = static_cast<const clap_host_thread_check*>(host->get_extension(host, CLAP_EXT_THREAD_CHECK));
  probe.log = static_cast<const clap_host_log*>(host->get_extension(host, CLAP_EXT_LOG));
  if (!probe.threads) probe.Fail("no thread check");
  if (!probe.log) probe.Fail("no log");
  if (!host->get_extension(host, CLAP_EXT_PARAMS)) probe.Fail("no params");
  if (!probe.OnMainThread()) probe.Fail("init off the main thread");
  if (probe.log && std::getenv("QVX_PROBE_LOG")) {
    probe.log->log(host, CLAP_LOG_WARNING, "the probe warns");
    probe.log->log(host, CLAP_LOG_INFO, "the probe notes");
  }
  return !Failing("plugin");
}

void Destroy(const clap_plugin* p) {
  Probe& probe = Of(p);
  if (probe.active) probe.Fail("destroyed while active");
  probe.WriteLog();
  delete &probe;
}

bool Activate(const clap_plugin* p, double rate, std::uint32_t minFrames, std::uint32_t maxFrames) {
  Probe& probe = Of(p);
  if (!probe.OnMainThread()) probe.Fail("activate off the main thread");
  if (probe.active) probe.Fail("activated twice");
  probe.activations.insert(probe.activations.end(), {rate, double(minFrames), double(maxFrames)});
  if (Failing("activate")) return false;
  probe.active = true;
  probe.maxFrames = maxFrames;
  probe.steadyTime = 0;
  std::memset(probe.delayIn, 0, sizeof(probe.delayIn));
  std::memset(probe.delaySide, 0, sizeof(probe.delaySide));
  return true;
}

void Deactivate(const clap_plugin* p) {
  Probe& probe = Of(p);
  if (!probe.OnMainThread()) probe.Fail("deactivate off the main thread");
  if (probe.processing) probe.Fail("deactivated while processing");
  probe.active = false;
}

bool StartProcessing(const clap_plugin* p) {
  Probe& probe = Of(p);
  if (!probe.OnAudioThread()) probe.Fail("start_processing off the audio thread");
  if (!probe.active) probe.Fail("start_processing while inactive");
  probe.processing = true;
  return true;
}

void StopProcessing(const clap_plugin* p) {
  Probe& probe = Of(p);
  if (!probe.OnAudioThread()) probe.Fail("stop_processing off the audio thread");
  probe.processing = false;
}

void Reset(const clap_plugin*) {}

const float* Channel(const clap_audio_buffer* buffers, std::uint32_t count, std::uint32_t port) {
  if (!buffers || port >= count || buffers[port].channel_count != 1 || !buffers[port].data32) return nullptr;
  return buffers[port].data32[0];
}

clap_process_status Process(const clap_plugin* p, const clap_process* process) {
  Probe& probe = Of(p);
  if (!probe.processing) probe.Fail("process outside start_processing and stop_processing");
  if (!probe.OnAudioThread()) probe.Fail("process off the audio thread");
  const std::uint32_t frames = process->frames_count;
  if (frames > probe.maxFrames) probe.Fail("a block longer than activate promised");
  if (process->steady_time != probe.steadyTime) probe.Fail("a steady time that does not count the frames");
  probe.steadyTime += frames;
  probe.Take(process->in_events, frames, true);
  for (int i = 0; i < kNumParams; ++i) probe.held[i].push_back(probe.values[i]);
  if (!probe.askedCallback) {
    probe.askedCallback = true;
    probe.host->request_callback(probe.host);
  }
  if (Failing("process")) return CLAP_PROCESS_ERROR;

  const float* side = Channel(process->audio_inputs, process->audio_inputs_count, 0);
  const float* in = Channel(process->audio_inputs, process->audio_inputs_count, 1);
  float* out = process->audio_outputs_count == 1 && process->audio_outputs[0].channel_count == 1
                   ? process->audio_outputs[0].data32[0]
                   : nullptr;
  if (!side || !in || !out) {
    probe.Fail("a port's buffer missing");
    return CLAP_PROCESS_ERROR;
  }
  const float level = static_cast<float>(probe.values[0]);
  for (std::uint32_t j = 0; j < frames; ++j) {
    const std::uint32_t k = static_cast<std::uint32_t>(probe.steadyTime - frames + j) % kDelay;
    const float x = in[j], s = side[j];
    out[j] = level * probe.delayIn[k] + probe.delaySide[k];
    probe.delayIn[k] = x;
    probe.delaySide[k] = s;
  }
  return CLAP_PROCESS_CONTINUE;
}

void OnMainThread(const clap_plugin* p) {
  Probe& probe = Of(p);
  if (!probe.OnMainThread()) probe.Fail("on_main_thread off the main thread");
  ++probe.callbacks;
}

// ---- Extensions ----

std::uint32_t PortCount(const clap_plugin*, bool input) { return input ? 2 : 1; }

bool PortInfo(const clap_plugin*, std::uint32_t index, bool input, clap_audio_port_info* info) {
  if (index >= (input ? 2u : 1u)) return false;
  *info = {};
  info->id = input ? 10 + index : 20;
  const bool main = !input || index == 1;
  std::snprintf(info->name, sizeof(info->name), "%s", !input ? "Out" : (main ? "In" : "Side Chain"));
  info->flags = main ? std::uint32_t{CLAP_AUDIO_PORT_IS_MAIN} : 0u;
  info->channel_count = 1;
  info->port_type = CLAP_PORT_MONO;
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}

constexpr clap_plugin_audio_ports kPorts = {PortCount, PortInfo};

std::uint32_t ParamCount(const clap_plugin*) { return kNumParams; }

bool ParamInfo(const clap_plugin*, std::uint32_t index, clap_param_info* info) {
  if (index >= std::uint32_t(kNumParams)) return false;
  *info = {};
  info->id = kIds[index];
  info->flags = CLAP_PARAM_IS_AUTOMATABLE | (index == 2 ? std::uint32_t{CLAP_PARAM_IS_STEPPED} : 0u);
  info->cookie = &g_cookies[index];
  std::snprintf(info->name, sizeof(info->name), "%s", kNames[index]);
  std::snprintf(info->module, sizeof(info->module), "Probe");
  info->min_value = kMin[index];
  info->max_value = kMax[index];
  info->default_value = kDefault[index];
  return true;
}

bool ParamValue(const clap_plugin* p, clap_id id, double* value) {
  const int index = IndexOf(id);
  if (index < 0) return false;
  *value = Of(p).values[index];
  return true;
}

bool ValueToText(const clap_plugin*, clap_id id, double value, char* text, std::uint32_t capacity) {
  const int index = IndexOf(id);
  if (index < 0) return false;
  if (index == 2) {
    const long mode = std::lround(value);
    std::snprintf(text, capacity, "%s", kModes[mode < 0 ? 0 : (mode > 2 ? 2 : mode)]);
  } else {
    std::snprintf(text, capacity, index == 1 ? "%.6g ms" : "%.6g", value);
  }
  return true;
}

bool TextToValue(const clap_plugin*, clap_id id, const char* text, double* value) {
  const int index = IndexOf(id);
  if (index < 0) return false;
  std::string_view t(text);
  if (index == 2) {
    for (int m = 0; m < 3; ++m)
      if (t.size() == std::strlen(kModes[m]) && strncasecmp(text, kModes[m], t.size()) == 0) {
        *value = m;
        return true;
      }
    return false;
  }
  double number = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), number);
  if (error != std::errc()) return false;
  std::string_view rest(end, static_cast<std::size_t>(t.data() + t.size() - end));
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (!(rest.empty() || (index == 1 && rest == "ms"))) return false;
  if (number < kMin[index] || number > kMax[index]) return false;
  *value = number;
  return true;
}

void Flush(const clap_plugin* p, const clap_input_events* in, const clap_output_events*) {
  Probe& probe = Of(p);
  if (probe.processing) probe.Fail("flush while processing");
  if (!(probe.active ? probe.OnAudioThread() : probe.OnMainThread()))
    probe.Fail(probe.active ? "flush while active off the audio thread" : "flush off the main thread");
  probe.flushes.push_back(in ? in->size(in) : 0);
  probe.Take(in, 0, false);
}

constexpr clap_plugin_params kParams = {ParamCount, ParamInfo, ParamValue, ValueToText, TextToValue, Flush};

std::uint32_t LatencyOf(const clap_plugin*) { return kDelay; }
constexpr clap_plugin_latency kLatency = {LatencyOf};

const void* Extension(const clap_plugin*, const char* id) {
  if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &kPorts;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
  if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kLatency;
  return nullptr;
}

// ---- The module ----

constexpr const char* kFeatures[] = {"audio-effect", "mono", nullptr};
constexpr clap_plugin_descriptor kDescriptor = {
    CLAP_VERSION, kId, "CLAP Probe", "QVX Tests", "", "", "", "0.1", "Shows what a host did to it", kFeatures};

std::uint32_t Count(const clap_plugin_factory*) { return 1; }
const clap_plugin_descriptor* Describe(const clap_plugin_factory*, std::uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}

const clap_plugin* Create(const clap_plugin_factory*, const clap_host* host, const char* id) {
  if (std::strcmp(id, kId) != 0) return nullptr;
  auto* probe = new Probe;
  probe->host = host;
  if (g_initialised != 1) probe->Fail("a plug-in made outside the entry's init and deinit");
  clap_plugin& r = probe->record;
  r = {&kDescriptor,    probe,          Init,  Destroy, Activate,  Deactivate,
       StartProcessing, StopProcessing, Reset, Process, Extension, OnMainThread};
  return &r;
}

constexpr clap_plugin_factory kFactory = {Count, Describe, Create};

bool EntryInit(const char* path) {
  Append(std::string("init ") + (path ? path : "(null)") + "\n");
  if (g_initialised++ != 0) Append("fault the entry initialised twice\n");
  return !Failing("entry");
}

void EntryDeinit() {
  if (--g_initialised != 0) Append("fault the entry's init and deinit do not match\n");
}

const void* Factory(const char* id) { return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr; }

}  // namespace

extern "C" CLAP_EXPORT const clap::clap_plugin_entry clap_entry = {clap::CLAP_VERSION, EntryInit, EntryDeinit, Factory};
