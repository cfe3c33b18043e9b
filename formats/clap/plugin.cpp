// The CLAP adaptor. Parameters are the core's 20 by index (ids 0..19), as
// normalized values 0..1 like in VST 2; the host's value events land at their
// frame: a block is cut at each event's time and every piece goes through the
// processor, which takes the new value at the start of the next piece. The
// editor's gestures go to the host as parameter events through a queue that
// the next process or flush empties. The programs are one more parameter,
// "Program" (id 20), stepped over the 25 programs, which hosts can set and
// automate: a new program applies its values at the event's frame, and the
// host hears of them as value events of the plug-in's own. The editor's menu
// chooses programs too (the host hears of it by a rescan), and the state
// keeps the program and the programs' names.
#include "formats/clap/plugin.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "core/parameter_text.h"
#include "core/parameters.h"
#include "core/processor.h"
#include "core/text.h"
#include "editor/help_links.h"
#include "editor/panel_layout.h"
#include "editor/platform/editor_frame.h"
#include "formats/clap/state.h"

#ifndef QVX_VERSION
#define QVX_VERSION "0.0.0"
#endif

namespace qvx {
namespace {

using namespace clap;

#if defined(_WIN32)
constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
// Win32 delivers the editor's input through the window's own procedure; the
// host's timer, where offered, refreshes it.
constexpr bool kEditorNeedsTimer = false;
#else
constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
// Our X11 window has a display connection of its own, read only when the
// editor is idled: without the host's timers it would never move.
constexpr bool kEditorNeedsTimer = true;
#endif
constexpr std::uint32_t kEditorIdleMs = 30;

// The programs' parameter, after the core's 20.
constexpr clap_id kProgramParam = kNumParams;
constexpr std::uint32_t kClapNumParams = kNumParams + 1;

// Where a host leaves an audio buffer out, the plug-in reads silence and
// writes into scratch, in pieces of at most this many frames.
constexpr std::uint32_t kScratchFrames = 256;

// An edit made in the editor, on its way to the host.
struct EditEvent {
  std::uint16_t type;  // CLAP_EVENT_PARAM_GESTURE_BEGIN, _VALUE or _END
  std::uint16_t index;
  float value;
};

// One writer (the editor, on the main thread), one reader at a time (process
// on the audio thread, or flush on whichever thread the host calls it).
// Gestures in progress keep room for their ends: a begin or a value is
// dropped (the value is in force all the same) while fewer than kEndRoom
// places are free, so that every begin that went in is followed by its end.
class EditQueue {
 public:
  bool Push(const EditEvent& e) noexcept {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    const std::uint32_t free = kCapacity - (head - tail_.load(std::memory_order_acquire));
    if (free == 0 || (e.type != CLAP_EVENT_PARAM_GESTURE_END && free <= kEndRoom)) return false;
    events_[head % kCapacity] = e;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  const EditEvent* Front() const noexcept {
    const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
    return tail == head_.load(std::memory_order_acquire) ? nullptr : &events_[tail % kCapacity];
  }
  void Pop() noexcept { tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

 private:
  static constexpr std::uint32_t kCapacity = 512;
  static constexpr std::uint32_t kEndRoom = kNumParams + 4;
  EditEvent events_[kCapacity] = {};
  std::atomic<std::uint32_t> head_{0}, tail_{0};
};

// The ends of the range a host may give as a sample rate.
bool ValidRate(double rate) { return std::isfinite(rate) && rate > 40.0 && rate < 1e7; }

template <ChannelLayout L>
class ClapPlugin final : private EditListener, private editor::EditorHost {
 public:
  static constexpr LayoutTraits kTraits = TraitsOf(L);
  static constexpr int kMainChannels = kTraits.stereo ? 2 : 1;

  ClapPlugin(const clap_host* host, const clap_plugin_descriptor* descriptor) noexcept : host_(host) {
    record_.desc = descriptor;
    record_.plugin_data = this;
    record_.init = [](const clap_plugin* p) noexcept { return From(p)->Init(); };
    record_.destroy = [](const clap_plugin* p) noexcept { delete From(p); };
    record_.activate = [](const clap_plugin* p, double rate, std::uint32_t, std::uint32_t) noexcept {
      return From(p)->Activate(rate);
    };
    record_.deactivate = [](const clap_plugin* p) noexcept { From(p)->Deactivate(); };
    record_.start_processing = [](const clap_plugin* p) noexcept { return From(p)->StartProcessing(); };
    record_.stop_processing = [](const clap_plugin* p) noexcept { From(p)->StopProcessing(); };
    record_.reset = [](const clap_plugin* p) noexcept { From(p)->Reset(); };
    record_.process = [](const clap_plugin* p, const clap_process* process) noexcept {
      return From(p)->Process(process);
    };
    record_.get_extension = [](const clap_plugin*, const char* id) noexcept { return Extension(id); };
    record_.on_main_thread = [](const clap_plugin* p) noexcept { From(p)->OnMainThread(); };
  }
  ~ClapPlugin() override { CloseEditor(); }
  ClapPlugin(const ClapPlugin&) = delete;
  ClapPlugin& operator=(const ClapPlugin&) = delete;

  const clap_plugin* Record() const noexcept { return &record_; }
  static ClapPlugin* From(const clap_plugin* p) noexcept { return static_cast<ClapPlugin*>(p->plugin_data); }

  // ---- The plug-in record ----

  // Main thread: the host's extensions, asked for once.
  bool Init() noexcept {
    hostParams_ = HostExtension<clap_host_params>(CLAP_EXT_PARAMS);
    hostState_ = HostExtension<clap_host_state>(CLAP_EXT_STATE);
    hostTail_ = HostExtension<clap_host_tail>(CLAP_EXT_TAIL);
    hostGui_ = HostExtension<clap_host_gui>(CLAP_EXT_GUI);
    hostTimers_ = HostExtension<clap_host_timer_support>(CLAP_EXT_TIMER_SUPPORT);
    if (hostTimers_ && (!hostTimers_->register_timer || !hostTimers_->unregister_timer)) hostTimers_ = nullptr;
    threadCheck_ = HostExtension<clap_host_thread_check>(CLAP_EXT_THREAD_CHECK);
    if (threadCheck_ && (!threadCheck_->is_main_thread || !threadCheck_->is_audio_thread)) threadCheck_ = nullptr;
    return true;
  }

  // Main thread: the rate in force and the states at rest.
  bool Activate(double rate) noexcept {
    if (!CalledOnMainThread() || active_ || !ValidRate(rate)) return false;
    rate_.store(static_cast<float>(rate), std::memory_order_relaxed);
    processor_.SetSampleRate(static_cast<float>(rate));
    processor_.Suspend();
    processor_.Resume();
    active_ = true;
    return true;
  }
  void Deactivate() noexcept {
    if (!CalledOnMainThread() || !active_) return;
    processor_.Suspend();
    active_ = false;
  }

  // Audio thread.
  bool StartProcessing() noexcept {
    if (!CalledOnAudioThread() || !active_) return false;
    processing_.store(true, std::memory_order_relaxed);
    return true;
  }
  void StopProcessing() noexcept {
    if (CalledOnAudioThread()) processing_.store(false, std::memory_order_relaxed);
  }
  // Audio thread, between blocks: the states at rest, the values kept.
  void Reset() noexcept {
    if (!CalledOnAudioThread() || !active_) return;
    processor_.Suspend();
    processor_.Resume();
  }

  // Audio thread. No allocation, no lock.
  clap_process_status Process(const clap_process* process) noexcept {
    if (!process || !active_ || !CalledOnAudioThread()) return CLAP_PROCESS_ERROR;
    const std::uint32_t frames = process->frames_count;
    // The editor's edits first, at frame 0: the host wants its list in time order.
    SendEdits(process->out_events);
    std::uint32_t done = 0;
    const clap_input_events* in = process->in_events;
    const std::uint32_t count = in && in->size && in->get ? in->size(in) : 0;
    // The events in the order given; one that is early for where the block
    // has got to (out of order) takes effect there, one beyond the block at
    // its end.
    for (std::uint32_t i = 0; i < count; ++i) {
      const clap_event_header* event = in->get(in, i);
      const clap_event_param_value* change = ValueChange(event);
      if (!change) continue;
      const std::uint32_t at = event->time < done ? done : (event->time > frames ? frames : event->time);
      if (at > done) RunFrames(process, done, at);
      done = at;
      if (Apply(*change)) TellProgramValues(process->out_events, at);
    }
    if (done < frames) RunFrames(process, done, frames);
    if (process->audio_outputs)
      for (std::uint32_t o = 0; o < process->audio_outputs_count; ++o) process->audio_outputs[o].constant_mask = 0;
    return CLAP_PROCESS_CONTINUE;
  }

  // Main thread, at the host's convenience after request_callback.
  void OnMainThread() noexcept {
    if (tailChanged_.exchange(false, std::memory_order_acquire)) TellTailChanged();
  }

  static const void* Extension(const char* id) noexcept;

  // ---- Audio ports (main thread) ----

  static std::uint32_t PortCount(bool input) noexcept { return input && kTraits.hasSideChain ? 2 : 1; }
  static bool PortInfo(std::uint32_t index, bool input, clap_audio_port_info* info) noexcept {
    if (!info || index >= PortCount(input)) return false;
    constexpr ClapIdentity identity = ClapIdentityOf(L);
    *info = {};
    info->id = index;
    const bool main = index == 0;
    CopyText(info->name, main ? (input ? identity.inputName : identity.outputName) : kClapSideChainName,
             sizeof(info->name));
    info->flags = main ? std::uint32_t{CLAP_AUDIO_PORT_IS_MAIN} : 0u;
    info->channel_count = kMainChannels;
    info->port_type = kTraits.stereo ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
  }

  // ---- Parameters ----

  // Main thread.
  static bool DescribeParam(std::uint32_t index, clap_param_info* info) noexcept {
    if (!info || index >= kClapNumParams) return false;
    *info = {};
    info->id = index;
    if (index == kProgramParam) {
      info->flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
      CopyText(info->name, "Program", sizeof(info->name));
      info->min_value = 0.0;
      info->max_value = kNumPrograms - 1;
      info->default_value = 0.0;
      return true;
    }
    const ParamInfo& param = kParams[index];
    // The reserved parameter does nothing: hidden, as it is in the editor.
    info->flags = index == param::Reserved
                      ? std::uint32_t{CLAP_PARAM_IS_HIDDEN}
                      : CLAP_PARAM_IS_AUTOMATABLE | (IsSwitch(int(index)) ? std::uint32_t{CLAP_PARAM_IS_STEPPED} : 0u);
    CopyText(info->name, param.name, sizeof(info->name));
    CopyText(info->module, kGroupNames[static_cast<int>(param.group)], sizeof(info->module));
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = kFactoryPrograms[0].values[index];  // the values an instance starts with
    return true;
  }
  bool ParamValue(clap_id id, double* value) const noexcept {
    if (!value || id >= kClapNumParams) return false;
    *value = id == kProgramParam ? processor_.CurrentProgram() : processor_.Parameter(int(id));
    return true;
  }
  bool ValueToText(clap_id id, double value, char* text, std::uint32_t capacity) const noexcept {
    if (!text || capacity == 0 || id >= kClapNumParams || std::isnan(value)) return false;
    if (id == kProgramParam) {
      CopyText(text, processor_.ProgramName(ProgramOf(value)), capacity);
      return true;
    }
    char display[kDisplayTextMax + 1];
    FormatParameterDisplay(int(id), ClampNormalized(static_cast<float>(value)), display);
    CopyText(text, display, capacity);
    return true;
  }
  // The text is read up to its terminator, but never beyond the longest text
  // a value has.
  bool TextToValue(clap_id id, const char* text, double* value) const noexcept {
    if (!text || !value || id >= kClapNumParams) return false;
    const void* end = std::memchr(text, 0, kTypedTextMax + 1);
    if (!end) return false;
    if (id == kProgramParam) {
      // A program's name; the first of several with that name.
      for (int p = 0; p < kNumPrograms; ++p) {
        if (std::strcmp(text, processor_.ProgramName(p)) != 0) continue;
        *value = p;
        return true;
      }
      return false;
    }
    const std::optional<float> parsed = ParseParameterText(
        int(id), std::string_view(text, static_cast<std::size_t>(static_cast<const char*>(end) - text)));
    if (!parsed) return false;
    *value = *parsed;
    return true;
  }
  // The audio thread while processing, else the main thread: the host's
  // values at once, the editor's edits out.
  void Flush(const clap_input_events* in, const clap_output_events* out) noexcept {
    if (!(processing_.load(std::memory_order_relaxed) ? CalledOnAudioThread() : CalledOnMainThread())) return;
    const std::uint32_t count = in && in->size && in->get ? in->size(in) : 0;
    SendEdits(out);
    for (std::uint32_t i = 0; i < count; ++i)
      if (const clap_event_param_value* change = ValueChange(in->get(in, i)))
        if (Apply(*change)) TellProgramValues(out, 0);
  }

  // ---- State (main thread) ----

  bool Save(const clap_ostream* stream) noexcept {
    if (!stream || !stream->write || !CalledOnMainThread()) return false;
    SavedState state{};
    for (int i = 0; i < kNumParams; ++i) state.values[i] = processor_.Parameter(i);
    state.program = processor_.CurrentProgram();
    for (int p = 0; p < kNumPrograms; ++p) CopyText(state.names[p], processor_.ProgramName(p), sizeof(state.names[p]));
    std::uint8_t bytes[kStateMaxBytes];
    const std::size_t size = EncodeState(state, bytes);
    for (std::size_t done = 0; done < size;) {
      const std::int64_t n = stream->write(stream, bytes + done, size - done);
      if (n <= 0 || std::uint64_t(n) > size - done) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Reads as much as the stream's header announces; nothing changes unless
  // all of it is a state of ours.
  bool Load(const clap_istream* stream) noexcept {
    if (!stream || !stream->read || !CalledOnMainThread()) return false;
    std::uint8_t bytes[kStateMaxBytes];
    if (!ReadFully(stream, bytes, kStateHeaderBytes)) return false;
    const std::size_t size = StateLength(bytes);
    if (size == 0 || !ReadFully(stream, bytes + kStateHeaderBytes, size - kStateHeaderBytes)) return false;
    SavedState state;
    if (!DecodeState(bytes, size, state)) return false;

    for (int p = 0; p < kNumPrograms; ++p) processor_.SetProgramName(p, state.names[p]);
    if (state.program != processor_.CurrentProgram()) processor_.SelectProgram(state.program);
    for (int i = 0; i < kNumParams; ++i) processor_.SetParameter(i, state.values[i]);
    if (hostParams_ && hostParams_->rescan) hostParams_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
    TellTailChanged();
    return true;
  }

  // ---- Latency and tail ----

  // Main thread or audio thread: the frames the release takes at the rate in
  // force.
  std::uint32_t Tail() const noexcept {
    const double ms = MapDisplay(param::Release, processor_.Parameter(param::Release));
    return static_cast<std::uint32_t>(std::ceil(ms * 0.001 * rate_.load(std::memory_order_relaxed)));
  }

  // ---- The editor (main thread) ----

  // What the editor is made for: embedded in a window of the platform's own
  // system. Whether this host can drive it shows at create.
  static bool ApiSupported(const char* api, bool floating) noexcept {
    return api && !floating && std::strcmp(api, kWindowApi) == 0;
  }
  static bool PreferredApi(const char** api, bool* floating) noexcept {
    if (api) *api = kWindowApi;
    if (floating) *floating = false;
    return true;
  }
  // Without the host's timers where the editor needs them, there is no
  // editor: the host is told so here.
  bool CreateGui(const char* api, bool floating) noexcept {
    if (!CalledOnMainThread() || guiCreated_ || !ApiSupported(api, floating)) return false;
    if (!hostTimers_ && kEditorNeedsTimer) return false;
    if (hostTimers_ && !hostTimers_->register_timer(host_, kEditorIdleMs, &timer_)) {
      timer_ = CLAP_INVALID_ID;
      if (kEditorNeedsTimer) return false;
    }
    guiCreated_ = true;
    return true;
  }
  void DestroyGui() noexcept {
    if (CalledOnMainThread()) CloseEditor();
  }
  bool GuiSize(std::uint32_t* width, std::uint32_t* height) noexcept {
    if (!guiCreated_ || !width || !height || !CalledOnMainThread()) return false;
    const int scale = EditorScale();
    *width = static_cast<std::uint32_t>(editor::ScaledPx(editor::kPanelWidth, scale));
    *height = static_cast<std::uint32_t>(editor::ScaledPx(editor::kPanelHeight, scale));
    return true;
  }
  // The panel has sizes of its own: the host may only confirm the one in force.
  bool SetGuiSize(std::uint32_t width, std::uint32_t height) noexcept {
    std::uint32_t w = 0, h = 0;
    return GuiSize(&w, &h) && w == width && h == height;
  }
  bool SetParent(const clap_window* window) noexcept {
    if (!CalledOnMainThread() || !guiCreated_ || editor_ || !window || !window->api ||
        std::strcmp(window->api, kWindowApi) != 0)
      return false;
#if defined(_WIN32)
    void* parent = window->win32;
#else
    void* parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(window->x11));
#endif
    if (!parent) return false;
    try {
      // The host sized its window by get_size; the window's own monitor may
      // ask for another size, which the editor takes if the host makes room.
      int scale = EditorScale();
      const int here = editor::EditorFrame::PreferredScale(parent);
      if (here != scale &&
          ResizeEditor(editor::ScaledPx(editor::kPanelWidth, here), editor::ScaledPx(editor::kPanelHeight, here)))
        scale = here;
      editor_ = editor::EditorFrame::Open(parent, L, processor_, scale, this);
    } catch (...) {  // out of memory: no window
      editor_.reset();
    }
    return editor_ != nullptr;
  }
  bool ShowGui() const noexcept { return editor_ != nullptr; }
  void OnTimer(clap_id id) noexcept {
    if (id != timer_ || !editor_ || !CalledOnMainThread()) return;
    try {
      editor_->Idle();
    } catch (...) {  // out of memory while drawing: the next tick tries again
    }
  }

 private:
  template <class T>
  const T* HostExtension(const char* id) const noexcept {
    return host_->get_extension ? static_cast<const T*>(host_->get_extension(host_, id)) : nullptr;
  }
  // With the host's thread check, a call on the wrong thread is refused;
  // without it every call is taken as made where it should be.
  bool CalledOnMainThread() const noexcept { return !threadCheck_ || threadCheck_->is_main_thread(host_); }
  bool CalledOnAudioThread() const noexcept { return !threadCheck_ || threadCheck_->is_audio_thread(host_); }

  // A value event of ours for one of our parameters, or null.
  static const clap_event_param_value* ValueChange(const clap_event_header* event) noexcept {
    if (!event || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE ||
        event->size < sizeof(clap_event_param_value))
      return nullptr;
    const auto* change = reinterpret_cast<const clap_event_param_value*>(event);
    if (change->param_id >= kClapNumParams || std::isnan(change->value)) return nullptr;
    return change;
  }

  // The program a value stands for: the nearest, within 0..24.
  static int ProgramOf(double value) noexcept {
    const double n = std::floor(value + 0.5);
    return n < 0 ? 0 : (n > kNumPrograms - 1 ? kNumPrograms - 1 : static_cast<int>(n));
  }

  // Any thread: a value beyond its range is brought into it. True when
  // another program came into force, whose values the host is then told.
  bool Apply(const clap_event_param_value& change) noexcept {
    if (change.param_id == kProgramParam) {
      const int program = ProgramOf(change.value);
      if (program == processor_.CurrentProgram()) return false;
      const float release = processor_.Parameter(param::Release);
      processor_.SelectProgram(program);
      if (processor_.Parameter(param::Release) != release) TailChanging();
      return true;
    }
    const int index = static_cast<int>(change.param_id);
    const float value = ClampNormalized(static_cast<float>(change.value));
    if (index == param::Release && value != processor_.Parameter(index)) TailChanging();
    processor_.SetParameter(index, value);
    return false;
  }
  void TailChanging() noexcept {
    if (!tailChanged_.exchange(true, std::memory_order_release) && host_->request_callback)
      host_->request_callback(host_);
  }

  // The values a program brought, as events of the plug-in's own at a frame,
  // as far as the host's list takes them.
  void TellProgramValues(const clap_output_events* out, std::uint32_t time) noexcept {
    if (!out || !out->try_push) return;
    for (int i = 0; i < kNumParams; ++i) {
      clap_event_param_value event{};
      event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
      event.param_id = static_cast<clap_id>(i);
      event.note_id = -1;
      event.port_index = event.channel = event.key = -1;
      event.value = processor_.Parameter(i);
      if (!out->try_push(out, &event.header)) return;
    }
  }

  // Audio thread: frames [from, to) of the host's buffers. A buffer the host
  // left out is silence in, scratch out, a piece at a time.
  void RunFrames(const clap_process* process, std::uint32_t from, std::uint32_t to) noexcept {
    const float* in[4] = {};
    float* out[2] = {};
    bool complete = true;
    for (int c = 0; c < kTraits.numInputs; ++c) {
      const std::uint32_t port = c < kMainChannels ? 0 : 1;
      const std::uint32_t channel = c < kMainChannels ? c : c - kMainChannels;
      in[c] = Channel(process->audio_inputs, process->audio_inputs_count, port, channel);
      complete = complete && in[c];
    }
    for (int c = 0; c < kTraits.numOutputs; ++c) {
      out[c] = Channel(process->audio_outputs, process->audio_outputs_count, 0, std::uint32_t(c));
      complete = complete && out[c];
    }
    if (complete) {
      const float* pieceIn[4];
      float* pieceOut[2];
      for (int c = 0; c < kTraits.numInputs; ++c) pieceIn[c] = in[c] + from;
      for (int c = 0; c < kTraits.numOutputs; ++c) pieceOut[c] = out[c] + from;
      processor_.Process(pieceIn, pieceOut, static_cast<std::int32_t>(to - from));
      return;
    }
    for (std::uint32_t done = from; done < to;) {
      const std::uint32_t n = to - done < kScratchFrames ? to - done : kScratchFrames;
      const float* pieceIn[4];
      float* pieceOut[2];
      for (int c = 0; c < kTraits.numInputs; ++c) pieceIn[c] = in[c] ? in[c] + done : silence_;
      for (int c = 0; c < kTraits.numOutputs; ++c) pieceOut[c] = out[c] ? out[c] + done : scratch_[c];
      processor_.Process(pieceIn, pieceOut, static_cast<std::int32_t>(n));
      done += n;
    }
  }
  static float* Channel(const clap_audio_buffer* buffers, std::uint32_t count, std::uint32_t port,
                        std::uint32_t channel) noexcept {
    if (!buffers || port >= count) return nullptr;
    const clap_audio_buffer& buffer = buffers[port];
    if (!buffer.data32 || channel >= buffer.channel_count) return nullptr;
    return buffer.data32[channel];
  }

  // The editor's edits waiting in the queue, as events at the block's start,
  // for as long as the host takes them.
  void SendEdits(const clap_output_events* out) noexcept {
    if (!out || !out->try_push) return;
    while (const EditEvent* e = queue_.Front()) {
      bool pushed;
      if (e->type == CLAP_EVENT_PARAM_VALUE) {
        clap_event_param_value event{};
        event.header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = e->index;
        event.note_id = -1;
        event.port_index = event.channel = event.key = -1;
        event.value = e->value;
        pushed = out->try_push(out, &event.header);
      } else {
        clap_event_param_gesture event{};
        event.header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, e->type, 0};
        event.param_id = e->index;
        pushed = out->try_push(out, &event.header);
      }
      if (!pushed) return;
      queue_.Pop();
    }
  }

  // The editor's edits, told to the host (main thread): queued, and the host
  // asked for a flush or the next block to collect them.
  // A gesture whose begin did not fit is not ended either.
  void Queue(std::uint16_t type, int index, float value) {
    if (index < 0 || index >= kNumParams) return;
    if (type == CLAP_EVENT_PARAM_GESTURE_END && !gestureOpen_[index]) return;
    if (!queue_.Push({type, static_cast<std::uint16_t>(index), value})) return;
    if (type != CLAP_EVENT_PARAM_VALUE) gestureOpen_[index] = type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
    if (hostParams_ && hostParams_->request_flush) hostParams_->request_flush(host_);
  }
  void EditBegun(int index) override { Queue(CLAP_EVENT_PARAM_GESTURE_BEGIN, index, 0); }
  void Edited(int index, float value) override {
    Queue(CLAP_EVENT_PARAM_VALUE, index, processor_.Parameter(index));
    if (index == param::Release) TellTailChanged();
  }
  void EditEnded(int index) override { Queue(CLAP_EVENT_PARAM_GESTURE_END, index, 0); }
  // Every value changed at once: the host reads them again, and the project
  // has changed.
  void ProgramChosen(int) override {
    if (hostParams_ && hostParams_->rescan) hostParams_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
    if (hostState_ && hostState_->mark_dirty) hostState_->mark_dirty(host_);
    TellTailChanged();
  }
  void TellTailChanged() noexcept {
    if (hostTail_ && hostTail_->changed) hostTail_->changed(host_);
  }

  // The editor asks for another size: the host resizes its window, or not.
  bool ResizeEditor(int width, int height) override {
    return hostGui_ && hostGui_->request_resize &&
           hostGui_->request_resize(host_, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  }
  // The size the editor opens at: decided when the host first asks, kept
  // until the editor closes.
  int EditorScale() {
    if (editor_) return editor_->Panel().Scale();
    if (closedScale_ == 0) closedScale_ = editor::EditorFrame::PreferredScale();
    return closedScale_;
  }
  void CloseEditor() noexcept {
    editor_.reset();  // the window goes before anything it shows
    if (timer_ != CLAP_INVALID_ID && hostTimers_) hostTimers_->unregister_timer(host_, timer_);
    timer_ = CLAP_INVALID_ID;
    guiCreated_ = false;
    closedScale_ = 0;  // the next opening reads the user's choice again
  }

  static bool ReadFully(const clap_istream* stream, std::uint8_t* to, std::size_t size) noexcept {
    for (std::size_t done = 0; done < size;) {
      const std::int64_t n = stream->read(stream, to + done, size - done);
      if (n <= 0 || std::uint64_t(n) > size - done) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  const clap_host* host_;
  clap_plugin record_{};
  Processor<L> processor_{this};
  const clap_host_params* hostParams_ = nullptr;
  const clap_host_state* hostState_ = nullptr;
  const clap_host_tail* hostTail_ = nullptr;
  const clap_host_gui* hostGui_ = nullptr;
  const clap_host_timer_support* hostTimers_ = nullptr;
  const clap_host_thread_check* threadCheck_ = nullptr;
  bool active_ = false;                  // main thread; constant while processing
  std::atomic<bool> processing_{false};  // between start_processing and stop_processing
  std::atomic<float> rate_{44100.0f};
  std::atomic<bool> tailChanged_{false};  // raised on the audio thread, told on the main thread
  EditQueue queue_;
  bool gestureOpen_[kNumParams] = {};  // main thread: begun and not yet ended
  float silence_[kScratchFrames] = {};
  float scratch_[2][kScratchFrames] = {};
  std::unique_ptr<editor::EditorFrame> editor_;  // between set_parent and destroy
  bool guiCreated_ = false;                      // between the host's create and destroy
  clap_id timer_ = CLAP_INVALID_ID;
  int closedScale_ = 0;  // EditorScale() while the editor is closed
};

// ---- The extensions' records, one set per layout ----

template <ChannelLayout L>
using Plugin = ClapPlugin<L>;

template <ChannelLayout L>
constexpr clap_plugin_audio_ports kAudioPorts = {
    [](const clap_plugin*, bool input) noexcept { return Plugin<L>::PortCount(input); },
    [](const clap_plugin*, std::uint32_t index, bool input, clap_audio_port_info* info) noexcept {
      return Plugin<L>::PortInfo(index, input, info);
    }};

template <ChannelLayout L>
constexpr clap_plugin_params kParamsExtension = {
    [](const clap_plugin*) noexcept { return kClapNumParams; },
    [](const clap_plugin*, std::uint32_t index, clap_param_info* info) noexcept {
      return Plugin<L>::DescribeParam(index, info);
    },
    [](const clap_plugin* p, clap_id id, double* value) noexcept { return Plugin<L>::From(p)->ParamValue(id, value); },
    [](const clap_plugin* p, clap_id id, double value, char* text, std::uint32_t capacity) noexcept {
      return Plugin<L>::From(p)->ValueToText(id, value, text, capacity);
    },
    [](const clap_plugin* p, clap_id id, const char* text, double* value) noexcept {
      return Plugin<L>::From(p)->TextToValue(id, text, value);
    },
    [](const clap_plugin* p, const clap_input_events* in, const clap_output_events* out) noexcept {
      Plugin<L>::From(p)->Flush(in, out);
    }};

template <ChannelLayout L>
constexpr clap_plugin_state kStateExtension = {
    [](const clap_plugin* p, const clap_ostream* stream) noexcept { return Plugin<L>::From(p)->Save(stream); },
    [](const clap_plugin* p, const clap_istream* stream) noexcept { return Plugin<L>::From(p)->Load(stream); }};

// No look-ahead: nothing to compensate.
constexpr clap_plugin_latency kLatency = {[](const clap_plugin*) noexcept { return std::uint32_t{0}; }};

template <ChannelLayout L>
constexpr clap_plugin_tail kTail = {[](const clap_plugin* p) noexcept { return Plugin<L>::From(p)->Tail(); }};

template <ChannelLayout L>
constexpr clap_plugin_gui kGui = {
    [](const clap_plugin*, const char* api, bool floating) noexcept { return Plugin<L>::ApiSupported(api, floating); },
    [](const clap_plugin*, const char** api, bool* floating) noexcept {
      return Plugin<L>::PreferredApi(api, floating);
    },
    [](const clap_plugin* p, const char* api, bool floating) noexcept {
      return Plugin<L>::From(p)->CreateGui(api, floating);
    },
    [](const clap_plugin* p) noexcept { Plugin<L>::From(p)->DestroyGui(); },
    // The editor finds its size itself (the user's choice, or the display's).
    [](const clap_plugin*, double) noexcept { return false; },
    [](const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) noexcept {
      return Plugin<L>::From(p)->GuiSize(width, height);
    },
    [](const clap_plugin*) noexcept { return false; },
    [](const clap_plugin*, clap_gui_resize_hints*) noexcept { return false; },
    [](const clap_plugin*, std::uint32_t*, std::uint32_t*) noexcept { return false; },
    [](const clap_plugin* p, std::uint32_t width, std::uint32_t height) noexcept {
      return Plugin<L>::From(p)->SetGuiSize(width, height);
    },
    [](const clap_plugin* p, const clap_window* window) noexcept { return Plugin<L>::From(p)->SetParent(window); },
    // Embedded only: no window of its own to keep above the host's.
    [](const clap_plugin*, const clap_window*) noexcept { return false; },
    [](const clap_plugin*, const char*) noexcept {},
    // The editor lives in the host's window, which the host shows and hides.
    [](const clap_plugin* p) noexcept { return Plugin<L>::From(p)->ShowGui(); },
    [](const clap_plugin* p) noexcept { return Plugin<L>::From(p)->ShowGui(); }};

template <ChannelLayout L>
constexpr clap_plugin_timer_support kTimers = {
    [](const clap_plugin* p, clap_id id) noexcept { Plugin<L>::From(p)->OnTimer(id); }};

// Any thread.
template <ChannelLayout L>
const void* ClapPlugin<L>::Extension(const char* id) noexcept {
  if (!id) return nullptr;
  const std::string_view name(id);
  if (name == CLAP_EXT_AUDIO_PORTS) return &kAudioPorts<L>;
  if (name == CLAP_EXT_PARAMS) return &kParamsExtension<L>;
  if (name == CLAP_EXT_STATE) return &kStateExtension<L>;
  if (name == CLAP_EXT_LATENCY) return &kLatency;
  if (name == CLAP_EXT_TAIL) return &kTail<L>;
  if (name == CLAP_EXT_GUI) return &kGui<L>;
  if (name == CLAP_EXT_TIMER_SUPPORT) return &kTimers<L>;
  return nullptr;
}

// ---- Descriptors ----

constexpr const char* kStereoFeatures[] = {"audio-effect", "compressor", "stereo", nullptr};
constexpr const char* kMonoFeatures[] = {"audio-effect", "compressor", "mono", nullptr};

constexpr clap_plugin_descriptor DescriptorOf(ChannelLayout layout) {
  constexpr const char* kDescription = "Dynamics processor: a compressor with side chain";
  const ClapIdentity identity = ClapIdentityOf(layout);
  return {CLAP_VERSION,
          identity.id,
          identity.name,
          kClapVendor,
          editor::kMakerSite,
          "",
          "",
          QVX_VERSION,
          kDescription,
          TraitsOf(layout).stereo ? kStereoFeatures : kMonoFeatures};
}

constexpr clap_plugin_descriptor kDescriptors[kClapNumPlugins] = {DescriptorOf(ChannelLayout::Stereo),
                                                                  DescriptorOf(ChannelLayout::StereoSideChain),
                                                                  DescriptorOf(ChannelLayout::MonoSideChain)};
static_assert(static_cast<int>(ChannelLayout::StereoSideChain) == 1 &&
              static_cast<int>(ChannelLayout::MonoSideChain) == 2);

}  // namespace

const clap_plugin_descriptor* ClapDescriptor(std::uint32_t index) noexcept {
  return index < kClapNumPlugins ? &kDescriptors[index] : nullptr;
}

const clap_plugin* CreateClapPlugin(const clap_host* host, const char* id) noexcept {
  if (!host || !id || !clap_version_is_compatible(host->clap_version)) return nullptr;
  for (std::uint32_t i = 0; i < kClapNumPlugins; ++i) {
    if (std::strcmp(id, kDescriptors[i].id) != 0) continue;
    return WithLayout(kChannelLayouts[i], [&]<ChannelLayout L>() -> const clap_plugin* {
      auto* plugin = new (std::nothrow) ClapPlugin<L>(host, &kDescriptors[i]);
      return plugin ? plugin->Record() : nullptr;
    });
  }
  return nullptr;
}

}  // namespace qvx
