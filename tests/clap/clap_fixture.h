// A CLAP host for the tests: the built module loaded as hosts load it
// (dlopen, clap_entry, the plug-in factory), a host record whose extensions
// can be offered or withheld and that counts what the plug-in asks of it,
// event lists both ways, and one instance driven through its records.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/channel_layout.h"
#include "core/parameters.h"
#include "formats/clap/abi.h"
#include "formats/clap/plugin.h"

namespace qvx::test {

using namespace clap;

// The module, loaded once per test program and kept.
inline const clap_plugin_entry* Entry() {
  // The lambda runs once, on the first call, under static local initialisation. A failed dlopen, a
  // missing clap_entry symbol or a failed init leaves entry null for the rest of the test program,
  // so every later call returns null. The library handle is not closed here, so the module stays
  // loaded.
  static const clap_plugin_entry* entry = [] {
    void* library = dlopen(QVX_CLAP_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!library) return static_cast<const clap_plugin_entry*>(nullptr);
    const auto* e = static_cast<const clap_plugin_entry*>(dlsym(library, "clap_entry"));
    // init receives the module path. The entry is handed out only if init reported success, so no
    // caller ever gets an entry whose init failed.
    return e && e->init(QVX_CLAP_MODULE) ? e : nullptr;
  }();
  return entry;
}

// Null when the module did not load; otherwise whatever the entry returns for the plug-in factory
// id, which may itself be null.
inline const clap_plugin_factory* Factory() {
  const clap_plugin_entry* entry = Entry();
  return entry ? static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID)) : nullptr;
}

// What a host offers and what it has been asked.
class TestHost {
 public:
  // host_data points back at this object, because the record's callbacks are captureless lambdas
  // that find their TestHost through Of. For that reason the object is not copyable and must stay
  // at its address while a plug-in holds the record.
  TestHost() {
    record_.clap_version = CLAP_VERSION;
    record_.host_data = this;
    record_.name = "qvx test host";
    record_.vendor = "Tolvane Audio";
    record_.url = "";
    record_.version = "1";
    record_.get_extension = [](const clap_host* h, const char* id) { return Of(h)->Extension(id); };
    record_.request_restart = [](const clap_host*) {};
    record_.request_process = [](const clap_host*) {};
    // Only counts the request; the test itself decides whether and when to answer it.
    record_.request_callback = [](const clap_host* h) { ++Of(h)->callbacks; };
  }
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  const clap_host* Record() const { return &record_; }

  // Offered extensions.
  bool offerTimers = true, offerThreadCheck = false, offerGui = true;
  // What the thread check answers.
  bool onMainThread = true, onAudioThread = true;
  // Whether the host makes room when the editor asks for another size.
  bool acceptResize = true;

  // What the plug-in asked.
  int callbacks = 0, rescans = 0, flushRequests = 0, tailChanges = 0, dirtyMarks = 0, resizes = 0;
  std::vector<clap_id> timers;  // registered and not unregistered
  // Each registration takes this id and increments it, so ids handed out are distinct and start at
  // 7.
  clap_id nextTimer = 7;

 private:
  static TestHost* Of(const clap_host* h) { return static_cast<TestHost*>(h->host_data); }

  // Params, state and tail are always offered; gui, timer support and thread check only while
  // their offer flags are true at the moment the plug-in asks. A null id is compared as an empty
  // name, which matches nothing, so it yields null.
  const void* Extension(const char* id) {
    const std::string name(id ? id : "");
    if (name == CLAP_EXT_PARAMS) return &params_;
    if (name == CLAP_EXT_STATE) return &state_;
    if (name == CLAP_EXT_TAIL) return &tail_;
    if (name == CLAP_EXT_GUI && offerGui) return &gui_;
    if (name == CLAP_EXT_TIMER_SUPPORT && offerTimers) return &timerSupport_;
    if (name == CLAP_EXT_THREAD_CHECK && offerThreadCheck) return &threadCheck_;
    return nullptr;
  }

  clap_host record_{};
  // Aggregate initialisation fills the record's function slots in declaration order: rescan
  // counts, clear does nothing, request_flush counts.
  clap_host_params params_{[](const clap_host* h, std::uint32_t) { ++Of(h)->rescans; },
                           [](const clap_host*, clap_id, std::uint32_t) {},
                           [](const clap_host* h) { ++Of(h)->flushRequests; }};
  clap_host_state state_{[](const clap_host* h) { ++Of(h)->dirtyMarks; }};
  clap_host_tail tail_{[](const clap_host* h) { ++Of(h)->tailChanges; }};
  // Of the gui callbacks, only the resize request does anything: it counts each request and
  // answers with acceptResize. The others do nothing or answer false.
  clap_host_gui gui_{[](const clap_host*) {},
                     [](const clap_host* h, std::uint32_t, std::uint32_t) {
                       ++Of(h)->resizes;
                       return Of(h)->acceptResize;
                     },
                     [](const clap_host*) { return false; }, [](const clap_host*) { return false; },
                     [](const clap_host*, bool) {}};
  // Registration always succeeds and records the id. Unregistering removes the first matching id
  // and answers false for an id that is not registered, so a second unregister of the same timer
  // returns false.
  clap_host_timer_support timerSupport_{[](const clap_host* h, std::uint32_t, clap_id* id) {
                                          *id = Of(h)->nextTimer++;
                                          Of(h)->timers.push_back(*id);
                                          return true;
                                        },
                                        [](const clap_host* h, clap_id id) {
                                          auto& t = Of(h)->timers;
                                          for (auto i = t.begin(); i != t.end(); ++i)
                                            if (*i == id) {
                                              t.erase(i);
                                              return true;
                                            }
                                          return false;
                                        }};
  // Both flags default to true, so the plug-in's thread checks pass unless a test clears one.
  clap_host_thread_check threadCheck_{[](const clap_host* h) { return Of(h)->onMainThread; },
                                      [](const clap_host* h) { return Of(h)->onAudioThread; }};
};

// A parameter value event for the whole parameter.
inline clap_event_param_value ValueEvent(std::uint32_t time, clap_id id, double value) {
  // The note id, port, channel and key are all -1, the wildcard, so the value applies to the
  // parameter as a whole rather than to one note or channel. The header flags are 0.
  clap_event_param_value e{};
  e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  e.param_id = id;
  e.note_id = -1;
  e.port_index = e.channel = e.key = -1;
  e.value = value;
  return e;
}

// The host's events for one call, in the order given.
class InputEvents {
 public:
  // The events are kept in this object, and list_.ctx points at it, so the object must outlive the
  // call that reads the list.
  explicit InputEvents(std::vector<clap_event_param_value> events = {}) : events_(std::move(events)) {}
  const clap_input_events* List() const { return &list_; }

 private:
  std::vector<clap_event_param_value> events_;
  clap_input_events list_{
      this,
      [](const clap_input_events* l) { return std::uint32_t(static_cast<const InputEvents*>(l->ctx)->events_.size()); },
      [](const clap_input_events* l, std::uint32_t i) -> const clap_event_header* {
        const auto& events = static_cast<const InputEvents*>(l->ctx)->events_;
        // Returns null for an index past the last event rather than reading out of range.
        return i < events.size() ? &events[i].header : nullptr;
      }};
};

// What the plug-in sends: each event's bytes, as pushed.
class OutputEvents {
 public:
  const clap_output_events* List() const { return &list_; }
  // The default never refuses. A test lowers it to make try_push fail and see what the plug-in
  // does with a full queue.
  std::size_t capacity = SIZE_MAX;  // a full list refuses further events
  std::vector<std::vector<std::uint8_t>> events;

  // The events as text: '[' begin, 'v' value, ']' end, each with its
  // parameter id after it ("[4v4v4]4").
  std::string Summary() const {
    // Headers and ids are copied out with memcpy because the stored bytes carry no alignment
    // guarantee. Any type other than gesture begin or param value prints as ']'. The id is read at
    // the param_id offset of a value event, where a gesture event also keeps its param_id, right
    // after the header.
    std::string s;
    for (const auto& bytes : events) {
      clap_event_header h;
      std::memcpy(&h, bytes.data(), sizeof(h));
      s += h.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? '[' : (h.type == CLAP_EVENT_PARAM_VALUE ? 'v' : ']');
      clap_id id;
      std::memcpy(&id, bytes.data() + offsetof(clap_event_param_value, param_id), sizeof(id));
      s += std::to_string(id);
    }
    return s;
  }
  double Value(std::size_t i) const {
    // Copies a whole value event, so i must index an event of that type.
    clap_event_param_value e;
    std::memcpy(&e, events[i].data(), sizeof(e));
    return e.value;
  }

 private:
  clap_output_events list_{this, [](const clap_output_events* l, const clap_event_header* e) {
                             auto* self = static_cast<OutputEvents*>(l->ctx);
                             // Once the list holds capacity events, further pushes are refused and
                             // nothing is stored.
                             if (self->events.size() >= self->capacity) return false;
                             const auto* bytes = reinterpret_cast<const std::uint8_t*>(e);
                             // Copies e->size bytes, so the stored event stays valid after the
                             // plug-in reuses its own buffer.
                             self->events.emplace_back(bytes, bytes + e->size);
                             return true;
                           }};
};

// Test signals: a tone that swells in every main channel, another in the
// side chain.
inline float MainSignal(int frame, int channel) {
  // The time base is 48 kHz. The envelope 0.1 + 0.8·|sin| swings between 0.1 and 0.9. Channel 0
  // carries a 220 Hz tone and channel 1 a 330 Hz tone, so the two sides differ.
  const double t = frame / 48000.0;
  return static_cast<float>((0.1 + 0.8 * std::fabs(std::sin(2.1 * t))) *
                            std::sin(2 * M_PI * (220 + 110 * channel) * t));
}
inline float KeySignal(int frame) {
  // The amplitude runs from 0 to 0.9 with a faster envelope (5.3 rad/s against 2.1) and a 70 Hz
  // tone, so it is distinguishable from the main signal.
  const double t = frame / 48000.0;
  return static_cast<float>(0.9 * std::fabs(std::sin(5.3 * t)) * std::sin(2 * M_PI * 70 * t));
}

// One plug-in instance driven through its records.
class Instance {
 public:
  // If the factory is missing, or create or init fails, the extension pointers stay null and
  // Valid() reports false. After a failed init, plugin_ is still set, so the destructor still
  // destroys it.
  Instance(ChannelLayout layout, TestHost& host) : layout_(layout), traits_(TraitsOf(layout)) {
    const clap_plugin_factory* factory = Factory();
    if (!factory) return;
    plugin_ = factory->create_plugin(factory, host.Record(), ClapIdentityOf(layout).id);
    if (!plugin_ || !plugin_->init(plugin_)) return;
    params = static_cast<const clap_plugin_params*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
    ports = static_cast<const clap_plugin_audio_ports*>(plugin_->get_extension(plugin_, CLAP_EXT_AUDIO_PORTS));
    gui = static_cast<const clap_plugin_gui*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
    tail = static_cast<const clap_plugin_tail*>(plugin_->get_extension(plugin_, CLAP_EXT_TAIL));
    timers = static_cast<const clap_plugin_timer_support*>(plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
  }
  ~Instance() {
    if (plugin_) plugin_->destroy(plugin_);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // All six extensions must be present; tests are expected to check this before using them.
  bool Valid() const { return plugin_ && params && state && ports && gui && tail && timers; }
  const clap_plugin* Plugin() const { return plugin_; }

  bool Activate(double rate = 48000, std::uint32_t maxFrames = 4096) {
    // The minimum frame count is 1. start_processing is only tried if activate succeeded, and the
    // result is true only if both succeeded.
    return plugin_->activate(plugin_, rate, 1, maxFrames) && plugin_->start_processing(plugin_);
  }
  void Deactivate() {
    // Stops processing before deactivating, the order CLAP requires.
    plugin_->stop_processing(plugin_);
    plugin_->deactivate(plugin_);
  }

  double Value(clap_id id) const {
    // Stays NaN if get_value fails or leaves it unwritten, so a test can tell a missing parameter
    // from a real value.
    double v = NAN;
    params->get_value(plugin_, id, &v);
    return v;
  }
  // Values set through flush, as a host does while not processing.
  void Flush(const std::vector<clap_event_param_value>& events, OutputEvents* out = nullptr) {
    InputEvents in(events);
    OutputEvents none;
    // Output events go to a throwaway list unless the caller passes one.
    params->flush(plugin_, in.List(), (out ? out : &none)->List());
  }

  // One block of frames from frame `from` of the test signals: the output
  // channels one after another, as the plug-in wrote them. withSideChain
  // false leaves the side-chain port out of the call.
  clap_process_status Process(int from, int frames, const std::vector<clap_event_param_value>& events,
                              std::vector<float>& result, OutputEvents* out = nullptr, bool withSideChain = true) {
    // Channels per audio port: 2 for stereo layouts, 1 for mono. Input channels from main upward
    // belong to the side chain and get KeySignal. For example, MonoSideChain has 2 inputs, so
    // channel 0 is main and channel 1 is key. StereoSideChain has 4, so channels 0 and 1 are main
    // and 2 and 3 are key.
    const int main = traits_.stereo ? 2 : 1;
    std::vector<std::vector<float>> in(traits_.numInputs, std::vector<float>(frames)),
        outputs(traits_.numOutputs, std::vector<float>(frames, 1234.0f));
    for (int f = 0; f < frames; ++f)
      for (int c = 0; c < traits_.numInputs; ++c) in[c][f] = c < main ? MainSignal(from + f, c) : KeySignal(from + f);
    float* inPointers[4] = {};
    float* outPointers[2] = {};
    for (int c = 0; c < traits_.numInputs; ++c) inPointers[c] = in[c].data();
    for (int c = 0; c < traits_.numOutputs; ++c) outPointers[c] = outputs[c].data();
    // The second port starts main pointers further on. It is only passed when the layout has a
    // side chain and withSideChain is true, as audio_inputs_count decides below.
    clap_audio_buffer inputs[2] = {{inPointers, nullptr, std::uint32_t(main), 0, 0},
                                   {inPointers + main, nullptr, std::uint32_t(main), 0, 0}};
    clap_audio_buffer output = {outPointers, nullptr, std::uint32_t(traits_.numOutputs), 0, 0};
    InputEvents list(events);
    OutputEvents none;
    clap_process p{};
    // The first frame number serves as steady_time, so consecutive blocks carry a continuous
    // clock.
    p.steady_time = from;
    p.frames_count = std::uint32_t(frames);
    p.audio_inputs = inputs;
    p.audio_inputs_count = traits_.hasSideChain && withSideChain ? 2 : 1;
    p.audio_outputs = &output;
    p.audio_outputs_count = 1;
    p.in_events = list.List();
    p.out_events = (out ? out : &none)->List();
    const clap_process_status status = plugin_->process(plugin_, &p);
    // Appends this block channel after channel: every frame of output 0, then every frame of
    // output 1.
    for (auto& channel : outputs) result.insert(result.end(), channel.begin(), channel.end());
    return status;
  }

  // Frames in blocks of `block`, with no events.
  std::vector<float> Render(int from, int frames, int block = 256) {
    std::vector<float> result;
    // The frame count is rounded up to whole blocks: 1000 frames with blocks of 256 render 4
    // blocks, 1024 frames. The result is block by block, each block channel-major.
    for (int done = 0; done < frames; done += block) Process(from + done, block, {}, result);
    return result;
  }

  // The state as the plug-in saves it.
  std::vector<std::uint8_t> Save() const {
    std::vector<std::uint8_t> bytes;
    // The write callback appends everything it is given and reports the full size as written.
    clap_ostream stream{&bytes, [](const clap_ostream* s, const void* data, std::uint64_t size) -> std::int64_t {
                          auto* b = static_cast<std::vector<std::uint8_t>*>(s->ctx);
                          const auto* d = static_cast<const std::uint8_t*>(data);
                          b->insert(b->end(), d, d + size);
                          return std::int64_t(size);
                        }};
    // A failed save yields an empty vector.
    if (!state->save(plugin_, &stream)) bytes.clear();
    return bytes;
  }
  // Loads bytes, handed over at most `piece` at a time.
  bool Load(const std::vector<std::uint8_t>& bytes, std::size_t piece = SIZE_MAX) {
    struct Source {
      const std::vector<std::uint8_t>* bytes;
      std::size_t at, piece;
    } source{&bytes, 0, piece};
    clap_istream stream{&source, [](const clap_istream* s, void* to, std::uint64_t size) -> std::int64_t {
                          auto* src = static_cast<Source*>(s->ctx);
                          // Each read hands over the smallest of the requested size, piece and
                          // what remains, returning 0 at the end. For example, 10 bytes with piece
                          // 4 arrive as 4, 4, 2 and then 0, which tests how the plug-in handles
                          // short reads.
                          std::size_t n = std::min<std::size_t>({size, src->piece, src->bytes->size() - src->at});
                          if (n) std::memcpy(to, src->bytes->data() + src->at, n);
                          src->at += n;
                          return std::int64_t(n);
                        }};
    return state->load(plugin_, &stream);
  }

  const clap_plugin_params* params = nullptr;
  const clap_plugin_state* state = nullptr;
  const clap_plugin_audio_ports* ports = nullptr;
  const clap_plugin_gui* gui = nullptr;
  const clap_plugin_tail* tail = nullptr;
  const clap_plugin_timer_support* timers = nullptr;

 private:
  ChannelLayout layout_;
  LayoutTraits traits_;
  const clap_plugin* plugin_ = nullptr;
};

inline float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  // Vectors of different sizes give infinity, so any tolerance check against the result fails.
  if (a.size() != b.size()) return INFINITY;
  float largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) largest = std::fmax(largest, std::fabs(a[i] - b[i]));
  return largest;
}

// Wraps a layout value in a type so that typed tests can run once for each of the three layouts
// listed in Layouts.
template <ChannelLayout L>
struct Layout {
  static constexpr ChannelLayout value = L;
};
using Layouts = ::testing::Types<Layout<ChannelLayout::Stereo>, Layout<ChannelLayout::StereoSideChain>,
                                 Layout<ChannelLayout::MonoSideChain>>;

}  // namespace qvx::test
