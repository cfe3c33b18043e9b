// Fuzz target: the CLAP plug-in's handling of the host's event lists. The
// first byte chooses the layout; then come blocks, each a length, a choice of
// process or flush, and events of any kind: values and gestures for any id
// (the Program parameter and ids we do not have among them), at any time
// (beyond the block, out of order), with any value (NaN, infinities, beyond
// the range), of another event space, or shorter than they say. A crash or a
// sanitizer report fails; so does an output sample that is not finite, a
// block the plug-in does not process, or a value it reports outside its
// parameter's range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/parameters.h"
#include "core/programs.h"
#include "formats/clap/abi.h"
#include "formats/clap/plugin.h"

namespace {

using namespace clap;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads the input from the front; past its end every read gives zeros.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  bool Empty() const { return at >= size; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  template <class T>
  T Read() {
    T value{};
    std::uint8_t raw[sizeof(T)] = {};
    for (auto& b : raw) b = Byte();
    std::memcpy(&value, raw, sizeof(T));
    return value;
  }
};

// One event as the host hands it over: a value event's room whatever it
// claims to be.
struct Event {
  clap_event_param_value value;
};

struct EventList {
  std::vector<Event> events;
  clap_input_events list{this,
                         [](const clap_input_events* l) -> std::uint32_t {
                           return std::uint32_t(static_cast<const EventList*>(l->ctx)->events.size());
                         },
                         [](const clap_input_events* l, std::uint32_t i) -> const clap_event_header* {
                           const auto& events = static_cast<const EventList*>(l->ctx)->events;
                           return i < events.size() ? &events[i].value.header : nullptr;
                         }};
};

// The plug-in's own events: taken while there is room.
struct Sink {
  int room = 64;
  clap_output_events list{this, [](const clap_output_events* l, const clap_event_header* e) {
                            auto* sink = static_cast<Sink*>(l->ctx);
                            Check(e && e->size >= sizeof(clap_event_header));
                            return sink->room-- > 0;
                          }};
};

const clap_host kHost = {CLAP_VERSION,
                         nullptr,
                         "fuzz",
                         "qvx",
                         "",
                         "0",
                         [](const clap_host*, const char*) -> const void* { return nullptr; },
                         [](const clap_host*) {},
                         [](const clap_host*) {},
                         [](const clap_host*) {}};

Event MakeEvent(Bytes& in, std::uint32_t frames) {
  Event e{};
  const std::uint8_t kind = in.Byte();
  const std::uint16_t time = in.Read<std::uint16_t>();
  const std::uint8_t id = in.Byte();
  const double value = in.Read<double>();
  e.value.header = {sizeof(clap_event_param_value), time % (frames + 64), CLAP_CORE_EVENT_SPACE_ID,
                    CLAP_EVENT_PARAM_VALUE, 0};
  e.value.param_id = id % 24;  // ours (0..20) and a few beyond
  e.value.note_id = -1;
  e.value.port_index = e.value.channel = e.value.key = -1;
  e.value.value = value;
  switch (kind % 6) {
    case 0:
    case 1: break;  // a value
    case 2: e.value.header.type = CLAP_EVENT_PARAM_GESTURE_BEGIN; break;
    case 3: e.value.header.space_id = 7; break;                          // another space
    case 4: e.value.header.size = sizeof(clap_event_header) + 2; break;  // shorter than a value event
    case 5: e.value.value = std::fmod(std::fabs(value), 30.0); break;    // a plausible program or beyond
  }
  if (!std::isfinite(e.value.value) && kind % 6 == 5) e.value.value = 3;
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  const std::uint32_t layout = in.Byte() % qvx::kClapNumPlugins;
  const clap_plugin* plugin = qvx::CreateClapPlugin(&kHost, qvx::ClapDescriptor(layout)->id);
  Check(plugin && plugin->init(plugin));
  const auto* params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  Check(params != nullptr);
  constexpr std::uint32_t kMaxFrames = 1024;
  Check(plugin->activate(plugin, 48000, 1, kMaxFrames));
  Check(plugin->start_processing(plugin));

  const bool stereo = layout != 2, keyed = layout != 0;
  const std::uint32_t channels = stereo ? 2 : 1;
  std::vector<float> input(channels * kMaxFrames), key(channels * kMaxFrames), output(channels * kMaxFrames);
  float* inPtr[2] = {input.data(), input.data() + kMaxFrames};
  float* keyPtr[2] = {key.data(), key.data() + kMaxFrames};
  float* outPtr[2] = {output.data(), output.data() + kMaxFrames};
  std::int64_t time = 0;
  for (int block = 0; block < 32 && !in.Empty(); ++block) {
    const std::uint32_t frames = 1 + in.Read<std::uint16_t>() % kMaxFrames;
    const std::uint8_t how = in.Byte();
    EventList list;
    for (int n = how % 9; n > 0; --n) list.events.push_back(MakeEvent(in, frames));
    Sink sink;
    if (how & 0x80) {
      params->flush(plugin, &list.list, &sink.list);
      continue;
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
      const double t = double(time + f) / 48000;
      for (std::uint32_t c = 0; c < channels; ++c) {
        inPtr[c][f] = float(0.8 * std::sin(2 * M_PI * (220 + 110 * c) * t));
        keyPtr[c][f] = float(0.9 * std::sin(2 * M_PI * 70 * t));
      }
    }
    clap_audio_buffer inputs[2] = {{inPtr, nullptr, channels, 0, 0}, {keyPtr, nullptr, channels, 0, 0}};
    clap_audio_buffer outputs = {outPtr, nullptr, channels, 0, 0};
    clap_process p{};
    p.steady_time = time;
    p.frames_count = frames;
    p.audio_inputs = inputs;
    p.audio_inputs_count = keyed ? 2 : 1;
    p.audio_outputs = &outputs;
    p.audio_outputs_count = 1;
    p.in_events = &list.list;
    p.out_events = &sink.list;
    Check(plugin->process(plugin, &p) == CLAP_PROCESS_CONTINUE);
    for (std::uint32_t c = 0; c < channels; ++c)
      for (std::uint32_t f = 0; f < frames; ++f) Check(std::isfinite(outPtr[c][f]));
    time += frames;
  }
  for (std::uint32_t id = 0; id <= qvx::kNumParams; ++id) {
    double v = -1;
    Check(params->get_value(plugin, id, &v));
    Check(id == qvx::kNumParams ? v >= 0 && v <= qvx::kNumPrograms - 1 && v == std::floor(v) : v >= 0 && v <= 1);
  }
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
  return 0;
}
