/*
 * Wraps one CLAP plug-in instance behind the Plugin interface. The constructor makes the instance
 * through the module's factory and checks its entries. It then reads the audio ports into a pin
 * layout and port buffers, and the parameters into a value table kept in the plug-in's own units.
 * Setters store a value and queue its index. TakeChanges turns the queue into parameter-value
 * events, which EventCount and EventAt hand to the plug-in during process or a params flush.
 * TryPush writes the plug-in's own outgoing changes back into the table. Resume and Suspend
 * bracket activate and start_processing, and audioPart_ flips what the thread check answers.
 */
#include "host/clap_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "host/errors.h"
#include "host/plain_range.h"

#ifndef QVX_VERSION
// The version string written into the host record when the build defines none.
#define QVX_VERSION "0.0.0"
#endif

namespace qvxhost {
namespace {

using namespace clap;

// The extensions of the interface that info names, where a plug-in offers them.
constexpr const char* kKnownExtensions[] = {CLAP_EXT_AUDIO_PORTS,  CLAP_EXT_PARAMS, CLAP_EXT_STATE,
                                            CLAP_EXT_LATENCY,      CLAP_EXT_TAIL,   CLAP_EXT_GUI,
                                            CLAP_EXT_TIMER_SUPPORT};

// More channels than a port of any plug-in qvxhost can drive has.
constexpr std::uint32_t kMaxChannels = 256;

// Returns nullptr for every severity below warning, which Log takes as the sign to print nothing.
const char* SeverityText(clap_log_severity severity) {
  switch (severity) {
    case CLAP_LOG_WARNING: return "warning";
    case CLAP_LOG_ERROR: return "error";
    case CLAP_LOG_FATAL: return "fatal error";
    case CLAP_LOG_HOST_MISBEHAVING: return "qvxhost broke a rule";
    case CLAP_LOG_PLUGIN_MISBEHAVING: return "the plug-in broke a rule";
    default: return nullptr;  // debugging and notes: not shown
  }
}

// Stops at the first NUL or at capacity, whichever comes first, so a name field the plug-in filled
// to the end without a terminator still gives a bounded string.
std::string Terminated(const char* text, std::size_t capacity) { return std::string(text, strnlen(text, capacity)); }

}  // namespace

ClapPlugin::ClapPlugin(std::shared_ptr<ClapModule> module, const clap_plugin_descriptor* descriptor, std::string label)
    : module_(std::move(module)),
      descriptor_(descriptor),
      label_(std::move(label)),
      thread_(std::this_thread::get_id()) {
  // The host record is filled before create_plugin is called, since the factory is given &host_.
  // host_data = this is how each static callback finds its instance through Of.
  host_.clap_version = CLAP_VERSION;
  host_.host_data = this;
  host_.name = "qvxhost";
  host_.vendor = "Tolvane Audio";
  host_.url = "";
  host_.version = QVX_VERSION;
  host_.get_extension = HostExtension;
  host_.request_restart = RequestRestart;
  host_.request_process = RequestProcess;
  host_.request_callback = RequestCallback;
  // Both event lists carry this as their context, which is how EventCount, EventAt and TryPush
  // reach events_, indexOf_ and values_.
  inEvents_ = {this, EventCount, EventAt};
  outEvents_ = {this, TryPush};

  const clap_plugin_factory* factory = module_->Factory();
  plugin_ = factory->create_plugin(factory, &host_, descriptor_->id);
  if (!plugin_) throw std::runtime_error(label_ + ": the module would not make this plug-in");
  // Each of these entries is later called without a check, so an instance missing one is refused
  // now. destroy is still called when present, because create_plugin did make the instance.
  if (!plugin_->init || !plugin_->destroy || !plugin_->activate || !plugin_->deactivate || !plugin_->start_processing ||
      !plugin_->stop_processing || !plugin_->process || !plugin_->get_extension) {
    if (plugin_->destroy) plugin_->destroy(plugin_);
    plugin_ = nullptr;
    throw std::runtime_error(label_ + ": the plug-in lacks entries of the interface");
  }
  // init must succeed before any extension is asked for; on failure the instance is destroyed and
  // the construction fails.
  if (!plugin_->init(plugin_)) {
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
    throw std::runtime_error(label_ + ": the plug-in's init failed");
  }
  try {
    // A params extension lacking count, get_info or get_value is treated as absent, so later code
    // only tests the pointer for null. text_to_value, value_to_text and flush are tested at each
    // use.
    paramsExtension_ = Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    if (paramsExtension_ && (!paramsExtension_->count || !paramsExtension_->get_info || !paramsExtension_->get_value))
      paramsExtension_ = nullptr;
    latencyExtension_ = Extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
    if (latencyExtension_ && !latencyExtension_->get) latencyExtension_ = nullptr;
    // Ports and parameters are read while the instance is inactive. ServiceRequests then answers
    // any flush or callback the plug-in asked for during init.
    ReadPorts();
    ReadParameters();
    ServiceRequests();
  } catch (...) {  // no destructor runs for a constructor that throws
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
    throw;
  }
}

ClapPlugin::~ClapPlugin() {
  if (!plugin_) return;
  Suspend();
  plugin_->destroy(plugin_);
}

template <class T>
const T* ClapPlugin::Extension(const char* id) const {
  // The caller must pair the id with its table type T; the result is null when the plug-in does
  // not offer that extension.
  return static_cast<const T*>(plugin_->get_extension(plugin_, id));
}

std::string ClapPlugin::Extensions() const {
  std::string text;
  // Ids are listed in the order of kKnownExtensions, joined by ", ", with no separator before the
  // first.
  for (const char* id : kKnownExtensions)
    if (plugin_->get_extension(plugin_, id)) text += (text.empty() ? "" : ", ") + std::string(id);
  return text.empty() ? "none" : text;
}

std::string ClapPlugin::Name() const {
  // Falls back to the descriptor's id when the name is null or empty.
  return descriptor_->name && *descriptor_->name ? descriptor_->name : descriptor_->id;
}

void ClapPlugin::ReadPorts() {
  inputs_.clear();
  outputs_.clear();
  const auto* ports = Extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  // Without a usable audio-ports extension, the port lists stay empty and the pin layout is reset
  // to its default.
  if (!ports || !ports->count || !ports->get) {
    pins_ = {};
    return;
  }
  auto read = [&](bool input, std::vector<Port>& list) {
    const std::uint32_t count = ports->count(plugin_, input);
    for (std::uint32_t i = 0; i < count; ++i) {
      clap_audio_port_info info{};
      // The info is zeroed and in_place_pair preset, so fields the plug-in leaves untouched read
      // as zero and as no pairing.
      info.in_place_pair = CLAP_INVALID_ID;
      if (!ports->get(plugin_, i, input, &info))
        throw std::runtime_error(label_ + ": the plug-in does not describe its audio " +
                                 (input ? "input " : "output ") + std::to_string(i));
      // Limits each port's channel count, which also bounds the int pin sums below.
      if (info.channel_count > kMaxChannels)
        throw std::runtime_error(label_ + ": the plug-in's audio " + (input ? "input " : "output ") +
                                 std::to_string(i) + " has " + std::to_string(info.channel_count) + " channels");
      Port port;
      port.id = info.id;
      port.name = Terminated(info.name, sizeof(info.name));
      port.type = Text(info.port_type);
      port.flags = info.flags;
      port.channels = info.channel_count;
      list.push_back(port);
    }
    // The main port: the first marked so, or failing that the first.
    auto main = std::find_if(list.begin(), list.end(), [](const Port& p) { return p.flags & CLAP_AUDIO_PORT_IS_MAIN; });
    if (main == list.end()) main = list.begin();
    // The main port's channels take pins from 0, and the other ports follow in list order. For
    // example, a mono port at index 0 and a stereo main port at index 1 give main firstPin 0 and
    // mono firstPin 2, returning (2, 1).
    int pins = 0;
    if (main != list.end()) {
      main->main = true;
      main->firstPin = 0;
      pins = static_cast<int>(main->channels);
    }
    const int mainPins = pins;
    for (Port& port : list) {
      if (port.main) continue;
      port.firstPin = pins;
      pins += static_cast<int>(port.channels);
    }
    return std::pair<int, int>(mainPins, pins - mainPins);
  };
  const auto [mainIn, sideChain] = read(true, inputs_);
  const auto [mainOut, otherOut] = read(false, outputs_);
  pins_.main = mainIn;
  pins_.sideChain = sideChain;
  // Outputs are not split: the main port's channels come first, then the rest, as one count.
  pins_.outputs = mainOut + otherOut;

  // The buffers of each port point into one list of channels per side,
  // filled with the pins' pointers block by block.
  inChannels_.assign(static_cast<std::size_t>(pins_.Inputs()), nullptr);
  outChannels_.assign(static_cast<std::size_t>(pins_.outputs), nullptr);
  inBuffers_.assign(inputs_.size(), {});
  outBuffers_.assign(outputs_.size(), {});
  auto lay = [](const std::vector<Port>& list, std::vector<clap_audio_buffer>& buffers, std::vector<float*>& channels) {
    for (std::size_t p = 0; p < list.size(); ++p) {
      buffers[p].data32 = list[p].channels ? channels.data() + list[p].firstPin : nullptr;
      buffers[p].channel_count = list[p].channels;
    }
  };
  lay(inputs_, inBuffers_, inChannels_);
  lay(outputs_, outBuffers_, outChannels_);
  // process_ is pointed at the vectors only after they are sized, because assign may move their
  // storage.
  process_.audio_inputs = inBuffers_.data();
  process_.audio_outputs = outBuffers_.data();
  process_.audio_inputs_count = static_cast<std::uint32_t>(inBuffers_.size());
  process_.audio_outputs_count = static_cast<std::uint32_t>(outBuffers_.size());
  process_.in_events = &inEvents_;
  process_.out_events = &outEvents_;
  process_.transport = nullptr;
}

void ClapPlugin::ReadParameters() {
  params_.clear();
  indexOf_.clear();
  // With no usable params extension the count is 0, leaving the table empty.
  const std::uint32_t count = paramsExtension_ ? paramsExtension_->count(plugin_) : 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    clap_param_info info{};
    if (!paramsExtension_->get_info(plugin_, i, &info))
      throw std::runtime_error(label_ + ": the plug-in does not describe its parameter " + std::to_string(i));
    Parameter p;
    p.id = info.id;
    p.flags = info.flags;
    p.cookie = info.cookie;
    p.name = Terminated(info.name, sizeof(info.name));
    p.module = Terminated(info.module, sizeof(info.module));
    p.min = info.min_value;
    p.max = info.max_value;
    p.defaultValue = info.default_value;
    // Non-finite bounds or max below min are refused. A range with min equal to max is allowed,
    // and GetParameter reports 0 for it.
    if (!std::isfinite(p.min) || !std::isfinite(p.max) || p.max < p.min)
      throw std::runtime_error(label_ + ": the parameter \"" + p.name + "\" has no range (" +
                               FormatPlain(float(p.min)) + " to " + FormatPlain(float(p.max)) + ")");
    // emplace fails on an id already mapped, so the map and the list stay one-to-one.
    if (!indexOf_.emplace(p.id, static_cast<int>(params_.size())).second)
      throw std::runtime_error(label_ + ": two parameters have the id " + std::to_string(p.id));
    params_.push_back(std::move(p));
  }
  // Every pending host change is dropped here. Reserving the event and change lists to the count
  // keeps MarkChanged and TakeChanges from allocating, since each holds at most one entry per
  // parameter.
  values_.assign(params_.size(), 0.0);
  changed_.assign(params_.size(), 0);
  changes_.clear();
  changes_.reserve(params_.size());
  events_.reserve(params_.size());
  ReadValues();
}

// The plug-in's values, but for those the host has changed and not yet told.
void ClapPlugin::ReadValues() {
  for (std::size_t i = 0; i < params_.size(); ++i) {
    // A value the host has set but not yet sent is kept over the plug-in's.
    if (changed_[i]) continue;
    double value = params_[i].defaultValue;
    // A failed get_value or a non-finite answer falls back to the default.
    if (!paramsExtension_->get_value(plugin_, params_[i].id, &value) || !std::isfinite(value))
      value = params_[i].defaultValue;
    values_[i] = value;
  }
}

double ClapPlugin::PlainOf(int index, float normalized) const {
  const Parameter& p = params_[index];
  // Comparisons with NaN are false both times, so NaN maps to 0.
  const double v = normalized > 1.0f ? 1.0 : (normalized >= 0.0f ? double(normalized) : 0.0);  // NaN: 0
  // For example, v = 0.25 on -12..12 gives -6. A stepped 0..4 with v = 0.3 gives 1.2, rounded to
  // 1.
  double plain = p.min + v * (p.max - p.min);
  if (p.flags & CLAP_PARAM_IS_STEPPED) plain = std::round(plain);
  // Rounding can pass a bound that is not whole: a stepped 0.5..1.5 at v = 1 rounds 1.5 to 2,
  // which is clamped back to 1.5.
  return std::clamp(plain, p.min, p.max);
}

float ClapPlugin::GetParameter(int index) const {
  const Parameter& p = params_[index];
  // A zero-width range has no position, so it reads as 0.
  if (!(p.max > p.min)) return 0.0f;
  // For example, the value 1 on 0..4 reads as 0.25.
  return static_cast<float>(std::clamp((values_[index] - p.min) / (p.max - p.min), 0.0, 1.0));
}

void ClapPlugin::SetParameter(int index, float value) {
  // The value reaches the plug-in at the next Process or, while inactive, at the next
  // ServiceRequests.
  values_[index] = PlainOf(index, value);
  MarkChanged(index);
}

bool ClapPlugin::SetValueFromText(int index, const std::string& text) {
  if (!paramsExtension_ || !paramsExtension_->text_to_value) return false;
  const Parameter& p = params_[index];
  double value = 0;
  // Returns false, leaving the value untouched, when the plug-in cannot parse the text or parses
  // it to a non-finite number.
  if (!paramsExtension_->text_to_value(plugin_, p.id, text.c_str(), &value) || !std::isfinite(value)) return false;
  values_[index] = std::clamp(value, p.min, p.max);
  MarkChanged(index);
  return true;
}

std::string ClapPlugin::ParameterDisplay(int index) const {
  // The buffer is zeroed, and Terminated bounds the read even if the plug-in writes no NUL.
  char text[CLAP_NAME_SIZE] = {};
  if (paramsExtension_->value_to_text &&
      paramsExtension_->value_to_text(plugin_, params_[index].id, values_[index], text, sizeof(text)))
    return Terminated(text, sizeof(text));
  // Used when value_to_text is missing or fails.
  return FormatPlain(static_cast<float>(values_[index]));
}

void ClapPlugin::MarkChanged(int index) {
  // Each index is queued once, so several sets between blocks send a single event carrying the
  // latest value. The flag also stops ReadValues and TryPush from overwriting it.
  if (changed_[index]) return;
  changed_[index] = 1;
  changes_.push_back(index);
}

void ClapPlugin::TakeChanges() {
  events_.clear();
  for (const int index : changes_) {
    const Parameter& p = params_[index];
    // The flag is cleared even for a read-only parameter, whose change is dropped without an
    // event.
    changed_[index] = 0;
    if (p.flags & CLAP_PARAM_IS_READONLY) continue;
    clap_event_param_value event{};
    // The header gives the size, time 0 (the block's first frame), the core space, the type, and
    // flags 0.
    event.header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = p.id;
    event.cookie = p.cookie;
    event.note_id = -1;
    // -1 in each of these fields makes the value apply to the whole parameter rather than to one
    // note, port, channel or key.
    event.port_index = event.channel = event.key = -1;
    event.value = values_[index];
    events_.push_back(event);
  }
  changes_.clear();
}

// Always throws, since NumPrograms reports none.
void ClapPlugin::SetProgram(int) { throw UsageError(label_ + ": the plug-in has no programs; " + NoProgramsReason()); }

std::string ClapPlugin::NoProgramsReason() const {
  return "qvxhost reads no presets of CLAP plug-ins: give a program's values with --set";
}

void ClapPlugin::ServiceRequests() {
  // Flush and on_main_thread are only made while inactive; requests made meanwhile stay flagged
  // until Suspend.
  if (active_) return;
  // exchange clears the flag atomically, so a request raised on another thread during the flush is
  // kept for the next call.
  if (flushAsked_.exchange(false) || !changes_.empty()) {
    TakeChanges();
    if (paramsExtension_ && paramsExtension_->flush) paramsExtension_->flush(plugin_, &inEvents_, &outEvents_);
    // Cleared so the same events are not offered again in the next process call.
    events_.clear();
  }
  if (callbackAsked_.exchange(false) && plugin_->on_main_thread) plugin_->on_main_thread(plugin_);
}

void ClapPlugin::Prepare(double rate, int blockSize) {
  // The rate and block size are passed to activate, so they cannot change while active.
  if (active_) throw std::logic_error("a CLAP plug-in prepared while active");
  rate_ = rate;
  blockSize_ = blockSize;
}

void ClapPlugin::Resume() {
  // blockSize_ starts at 0, so a value below 1 means Prepare never ran.
  if (blockSize_ < 1) throw std::logic_error("a CLAP plug-in resumed before it was prepared");
  if (active_) return;
  ServiceRequests();
  // Values set while inactive are flushed first. Activation then uses a minimum of 1 frame and the
  // prepared block size as the maximum.
  if (!plugin_->activate(plugin_, rate_, 1, static_cast<std::uint32_t>(blockSize_))) {
    char rate[32];
    std::snprintf(rate, sizeof(rate), "%.0f Hz", rate_);
    throw std::runtime_error(label_ + ": the plug-in would not start at " + rate);
  }
  active_ = true;
  const std::uint32_t latency = latencyExtension_ ? latencyExtension_->get(plugin_) : 0;
  // The latency is read after activation and capped to fit an int.
  latency_ = static_cast<int>(std::min<std::uint32_t>(latency, INT32_MAX));
  // Set before start_processing, so the thread check answers audio during that call. On failure it
  // is reverted and the instance deactivated, leaving it inactive.
  audioPart_ = true;
  if (!plugin_->start_processing(plugin_)) {
    audioPart_ = false;
    plugin_->deactivate(plugin_);
    active_ = false;
    throw std::runtime_error(label_ + ": the plug-in would not start processing");
  }
  processing_ = true;
  // Steady time restarts at 0 with each activation.
  steadyTime_ = 0;
}

void ClapPlugin::Suspend() {
  if (!active_) return;
  // audioPart_ is cleared before deactivate, so the thread check answers main for it.
  // ServiceRequests then handles requests made while processing.
  if (processing_) plugin_->stop_processing(plugin_);
  processing_ = false;
  audioPart_ = false;
  plugin_->deactivate(plugin_);
  active_ = false;
  ServiceRequests();
}

void ClapPlugin::Process(float* const* inputs, float* const* outputs, int frames) {
  if (!processing_) throw std::logic_error("a CLAP plug-in processed before it was resumed");
  // The caller must give at least as many input and output pointers as the layout has pins on each
  // side.
  if (frames > blockSize_) throw std::logic_error("a CLAP block longer than the plug-in was activated for");
  std::copy(inputs, inputs + inChannels_.size(), inChannels_.begin());
  std::copy(outputs, outputs + outChannels_.size(), outChannels_.begin());
  // Pending changes become events at frame 0 of this block.
  TakeChanges();
  process_.steady_time = steadyTime_;
  process_.frames_count = static_cast<std::uint32_t>(frames);
  const clap_process_status status = plugin_->process(plugin_, &process_);
  events_.clear();
  // Advanced even when the status is an error. For example, blocks of 256 give steady times 0, 256
  // and 512.
  steadyTime_ += frames;
  if (status == CLAP_PROCESS_ERROR) throw std::runtime_error(label_ + ": the plug-in failed to process a block");
}

// ---- The host record's calls ----

// The extensions qvxhost offers; each call finds its instance through the
// host record it is given. Any thread.
const void* CLAP_ABI ClapPlugin::HostExtension(const clap_host* host, const char* id) noexcept {
  // Shared by every instance; each entry reaches its instance through the host pointer it is
  // given.
  static constexpr clap_host_thread_check kThreadCheck = {IsMainThread, IsAudioThread};
  static constexpr clap_host_params kParams = {Rescan, Clear, RequestFlush};
  static constexpr clap_host_log kLog = {Log};
  if (!host || !id) return nullptr;
  const std::string_view name(id);
  if (name == CLAP_EXT_THREAD_CHECK) return &kThreadCheck;
  if (name == CLAP_EXT_PARAMS) return &kParams;
  if (name == CLAP_EXT_LOG) return &kLog;
  return nullptr;
}

// Every render, curve and bench pass activates the plug-in afresh, and
// processing runs whenever a command has audio: nothing to do.
void CLAP_ABI ClapPlugin::RequestRestart(const clap_host*) noexcept {}
void CLAP_ABI ClapPlugin::RequestProcess(const clap_host*) noexcept {}
// Only raises an atomic flag, which ServiceRequests answers with on_main_thread.
void CLAP_ABI ClapPlugin::RequestCallback(const clap_host* host) noexcept { Of(host)->callbackAsked_ = true; }

bool CLAP_ABI ClapPlugin::IsMainThread(const clap_host* host) noexcept {
  const ClapPlugin* self = Of(host);
  // Any thread other than the construction thread gets false from both checks. audioPart_ decides
  // which part the construction thread plays.
  return std::this_thread::get_id() == self->thread_ && !self->audioPart_;
}
bool CLAP_ABI ClapPlugin::IsAudioThread(const clap_host* host) noexcept {
  const ClapPlugin* self = Of(host);
  return std::this_thread::get_id() == self->thread_ && self->audioPart_;
}

// Main thread: the values (all else needs the plug-in deactivated) read
// again.
void CLAP_ABI ClapPlugin::Rescan(const clap_host* host, std::uint32_t flags) noexcept {
  ClapPlugin* self = Of(host);
  // Calls from any thread other than the main thread are ignored.
  if (!IsMainThread(host)) return;
  // A full rescan rereads everything, dropping pending host changes, but only while inactive. Any
  // other values or info rescan rereads only the values not pending. Other flags do nothing.
  if ((flags & CLAP_PARAM_RESCAN_ALL) && !self->active_) {
    try {
      self->ReadParameters();
    } catch (...) {  // nothing crosses back into the plug-in; the old list stays wrong
    }
  } else if (flags & (CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_INFO)) {
    self->ReadValues();
  }
}

void CLAP_ABI ClapPlugin::Clear(const clap_host*, clap_id, std::uint32_t) noexcept {
}  // no automation or modulation kept
// Only raises an atomic flag, which ServiceRequests answers with a flush.
void CLAP_ABI ClapPlugin::RequestFlush(const clap_host* host) noexcept { Of(host)->flushAsked_ = true; }

void CLAP_ABI ClapPlugin::Log(const clap_host* host, clap_log_severity severity, const char* message) noexcept {
  const char* what = SeverityText(severity);
  if (!what || !host) return;
  // A null message prints as an empty one.
  std::fprintf(stderr, "qvxhost: %s says (%s): %s\n", Of(host)->label_.c_str(), what, message ? message : "");
}

std::uint32_t CLAP_ABI ClapPlugin::EventCount(const clap_input_events* list) noexcept {
  return static_cast<std::uint32_t>(static_cast<const ClapPlugin*>(list->ctx)->events_.size());
}

const clap_event_header* CLAP_ABI ClapPlugin::EventAt(const clap_input_events* list, std::uint32_t index) noexcept {
  const auto& events = static_cast<const ClapPlugin*>(list->ctx)->events_;
  // An index past the end gives nullptr.
  return index < events.size() ? &events[index].header : nullptr;
}

// The plug-in's own changes (its editor's) become the host's values; all
// else it sends is taken and dropped.
bool CLAP_ABI ClapPlugin::TryPush(const clap_output_events* list, const clap_event_header* event) noexcept {
  auto* self = static_cast<ClapPlugin*>(list->ctx);
  // Returns true for every event, so the plug-in never sees a push fail. Only core parameter-value
  // events of full size are read.
  if (!event || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE ||
      event->size < sizeof(clap_event_param_value))
    return true;
  clap_event_param_value change;
  // Copied into a local struct rather than read through a cast of the header pointer.
  std::memcpy(&change, event, sizeof(change));
  const auto found = self->indexOf_.find(change.param_id);
  // Unknown ids, parameters the host has changed and not yet sent, and non-finite values are
  // ignored.
  if (found != self->indexOf_.end() && !self->changed_[found->second] && std::isfinite(change.value))
    self->values_[found->second] = change.value;
  return true;
}

}  // namespace qvxhost
