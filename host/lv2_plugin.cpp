/*
 * Wraps one LV2 plug-in, described through lilv, as a Plugin the commands can run. The constructor
 * verifies the description and then reads the ports into kinds, ranges and index lists. It next
 * checks the required features against those handed over and reads the presets sorted by URI; a
 * reason the plug-in cannot run is kept in problem_ and thrown only by Prepare. Prepare makes the
 * instance with options that point into members and connects every port. Process then reconnects
 * only the audio ports whose buffer changed before each run. Control values live in values_, which
 * parameters, presets and the plug-in itself all write.
 */
#include "host/lv2_plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <stdexcept>

#include "core/display_value.h"
#include "core/parameters.h"
#include "host/plain_range.h"

namespace qvxhost {
namespace {

constexpr const char* kIsSideChain = LV2_CORE_PREFIX "isSideChain";
constexpr const char* kRdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
// Our own plug-ins: their parameters map as the core maps them.
constexpr const char* kOwnPrefix = "urn:tolvane-audio:";
// Room for an atom output whose plug-in asks for none in particular.
constexpr std::size_t kAtomBytes = 8192;

// The features a plug-in may require: those qvxhost hands over, and those
// that only say what the plug-in is.
constexpr const char* kProvidedFeatures[] = {
    LV2_URID__map, LV2_URID__unmap,         LV2_OPTIONS__options,    LV2_BUF_SIZE__boundedBlockLength,
    LV2_LOG__log,  LV2_CORE__hardRTCapable, LV2_CORE__inPlaceBroken, LV2_CORE__isLive};

// The symbols of the units that LV2 names, for bundles read without the
// units' own description.
struct UnitSymbol {
  const char* uri;
  const char* symbol;
};
// Looked up by exact URI before asking the world for the unit's own symbol; coef maps to an empty
// symbol, so a coefficient prints with no unit.
constexpr UnitSymbol kUnits[] = {
    {LV2_UNITS__db, "dB"},
    {LV2_UNITS__ms, "ms"},
    {LV2_UNITS__s, "s"},
    {LV2_UNITS__hz, "Hz"},
    {LV2_UNITS__khz, "kHz"},
    {LV2_UNITS__mhz, "MHz"},
    {LV2_UNITS__pc, "%"},
    {LV2_UNITS__bpm, "BPM"},
    {LV2_UNITS__cent, "ct"},
    {LV2_UNITS__oct, "oct"},
    {LV2_UNITS__semitone12TET, "semi"},
    {LV2_UNITS__degree, "deg"},
    {LV2_UNITS__frame, "frames"},
    {LV2_UNITS__min, "min"},
    {LV2_UNITS__m, "m"},
    {LV2_UNITS__cm, "cm"},
    {LV2_UNITS__mm, "mm"},
    {LV2_UNITS__km, "km"},
    {LV2_UNITS__inch, "in"},
    {LV2_UNITS__mile, "mi"},
    {LV2_UNITS__bar, "bars"},
    {LV2_UNITS__beat, "beats"},
    {LV2_UNITS__midiNote, "note"},
    {LV2_UNITS__coef, ""},
};

std::string UnitOf(Lv2World& world, const LilvPlugin* plugin, const LilvPort* port) {
  // Empty when the port names no unit; otherwise a URI listed in kUnits gives its symbol, and any
  // other unit gives whatever the world holds as its units:symbol.
  const Lv2Node unit(lilv_port_get(plugin, port, world.Uri(LV2_UNITS__unit)));
  if (!unit) return "";
  if (lilv_node_is_uri(unit.Get()))
    for (const UnitSymbol& u : kUnits)
      if (unit.Text() == u.uri) return u.symbol;
  const Lv2Node symbol(lilv_world_get(world.World(), unit.Get(), world.Uri(LV2_UNITS__symbol), nullptr));
  return symbol.Text();
}

// Digits compared as numbers: "preset:2" before "preset:10".
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      std::size_t i2 = i, j2 = j;
      while (i2 < a.size() && std::isdigit(static_cast<unsigned char>(a[i2]))) ++i2;
      while (j2 < b.size() && std::isdigit(static_cast<unsigned char>(b[j2]))) ++j2;
      const std::string x = a.substr(i, i2 - i), y = b.substr(j, j2 - j);
      // Leading zeros are dropped, so "007" and "7" compare equal; a longer digit run is then the
      // larger number, and runs of equal length compare as text: "2" against "10" is 1 digit
      // against 2, so 2 comes first.
      const std::string xs = x.substr(std::min(x.find_first_not_of('0'), x.size())),
                        ys = y.substr(std::min(y.find_first_not_of('0'), y.size()));
      if (xs.size() != ys.size()) return xs.size() < ys.size();
      if (xs != ys) return xs < ys;
      i = i2;
      j = j2;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // One string ran out: the one with fewer characters left is less, so "preset" sorts before
  // "preset:1", and equal remainders give false both ways, as a strict ordering needs.
  return a.size() - i < b.size() - j;
}

}  // namespace

Lv2Plugin::Lv2Plugin(std::shared_ptr<Lv2World> world, const LilvPlugin* plugin, std::string label)
    : world_(std::move(world)), plugin_(plugin), label_(std::move(label)) {
  bool valid;
  std::string complaint;
  {
    ErrorCapture capture;  // the plug-in's own Turtle file is read here
    valid = lilv_plugin_verify(plugin_);
    complaint = capture.Text();
  }
  // A broken description throws at once, with whatever lilv printed while verifying it.
  if (!valid)
    throw std::runtime_error(label_ + ": the plug-in's description is broken" +
                             (complaint.empty() ? std::string() : " (" + complaint + ")"));
  const Lv2Node name(lilv_plugin_get_name(plugin_));
  // A plug-in without a name is shown by its URI.
  name_ = name ? name.Text() : Uri();
  // Mapped once here, so ResetAtomPorts does not map URIs on every block.
  sequenceType_ = world_->Map(LV2_ATOM__Sequence);
  chunkType_ = world_->Map(LV2_ATOM__Chunk);
  // Ports are read before features are checked, and each step sets problem_ only while it is
  // empty, so a port problem is the one reported.
  ReadPorts();
  CheckFeatures();
  ReadPresets();
}

Lv2Plugin::~Lv2Plugin() { Release(); }

std::string Lv2Plugin::Uri() const { return lilv_node_as_uri(lilv_plugin_get_uri(plugin_)); }

void Lv2Plugin::ReadPorts() {
  Lv2World& w = *world_;
  const std::uint32_t count = lilv_plugin_get_num_ports(plugin_);
  std::vector<float> mins(count), maxs(count), defaults(count);
  // lilv gives NaN where a port declares no bound or default; the control branch replaces those.
  lilv_plugin_get_port_ranges_float(plugin_, mins.data(), maxs.data(), defaults.data());
  // Only plug-ins whose URI starts with kOwnPrefix are matched against the core's parameter
  // ranges.
  const bool ours = Uri().rfind(kOwnPrefix, 0) == 0;
  ports_.resize(count);
  values_.assign(count, 0.0f);
  // Side-chain inputs are gathered apart and appended after the main ones, so input pins run main
  // first, then side chain, each in port order.
  std::vector<int> sideChain;
  for (std::uint32_t i = 0; i < count; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
    Port& p = ports_[i];
    p.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin_, port));
    const Lv2Node name(lilv_port_get_name(plugin_, port));
    p.name = name ? name.Text() : p.symbol;
    auto is = [&](const char* uri) { return lilv_port_is_a(plugin_, port, w.Uri(uri)); };
    auto has = [&](const char* uri) { return lilv_port_has_property(plugin_, port, w.Uri(uri)); };
    const bool input = is(LV2_CORE__InputPort), output = is(LV2_CORE__OutputPort);
    p.optional = has(LV2_CORE__connectionOptional);
    // A port marked both input and output, or neither, cannot be connected one way or the other
    // and counts as Other.
    if (input == output) {
      p.kind = PortKind::Other;
    } else if (is(LV2_CORE__AudioPort)) {
      p.kind = input ? PortKind::AudioIn : PortKind::AudioOut;
    } else if (is(LV2_CORE__ControlPort)) {
      p.kind = input ? PortKind::ControlIn : PortKind::ControlOut;
    } else if (is(LV2_CORE__CVPort)) {
      p.kind = input ? PortKind::CvIn : PortKind::CvOut;
    } else if (is(LV2_ATOM__AtomPort)) {
      p.kind = input ? PortKind::AtomIn : PortKind::AtomOut;
      const Lv2Node size(lilv_port_get(plugin_, port, w.Uri(LV2_RESIZE_PORT__minimumSize)));
      const int asked = size && lilv_node_is_int(size.Get()) ? lilv_node_as_int(size.Get()) : 0;
      // At least kAtomBytes, more when the port's minimumSize asks for it: 16384 gives 16384, 100
      // gives 8192.
      p.atomBytes = std::max<std::size_t>(kAtomBytes, asked > 0 ? static_cast<std::size_t>(asked) : 0);
    }

    switch (p.kind) {
      case PortKind::AudioIn:
        p.sideChain = has(kIsSideChain);
        (p.sideChain ? sideChain : inputPorts_).push_back(static_cast<int>(i));
        break;
      case PortKind::AudioOut: outputPorts_.push_back(static_cast<int>(i)); break;
      case PortKind::ControlIn:
      case PortKind::ControlOut: {
        PlainRange& r = p.range;
        r.toggled = has(LV2_CORE__toggled);
        r.integer = has(LV2_CORE__integer);
        r.enumeration = has(LV2_CORE__enumeration);
        r.logarithmic = has(LV2_PORT_PROPS__logarithmic);
        // Missing bounds become min 0, max the larger of 1 and min, and default min: a port
        // declaring only a minimum of -10 gets -10..1 with default -10.
        r.min = std::isnan(mins[i]) ? 0.0f : mins[i];
        r.max = std::isnan(maxs[i]) ? std::max(1.0f, r.min) : maxs[i];
        r.defaultValue = std::isnan(defaults[i]) ? r.min : defaults[i];
        r.unit = UnitOf(w, plugin_, port);
        if (LilvScalePoints* points = lilv_port_get_scale_points(plugin_, port)) {
          LILV_FOREACH(scale_points, k, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, k);
            r.labels.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(point)),
                                  lilv_node_as_string(lilv_scale_point_get_label(point)));
          }
          lilv_scale_points_free(points);
          // Sorted by value, then label, so ParameterDisplay meets the labels in value order.
          std::sort(r.labels.begin(), r.labels.end());
        }
        // The port index is taken as the core's parameter index, and only an exact match of min,
        // max and toggled sets coreIndex.
        if (ours && p.kind == PortKind::ControlIn && i < static_cast<std::uint32_t>(qvx::kNumParams)) {
          const qvx::DisplayRange core = qvx::DisplayRangeOf(static_cast<int>(i));
          if (core.min == r.min && core.max == r.max && core.toggled == r.toggled) r.coreIndex = static_cast<int>(i);
        }
        // Every control port starts at its default; an output keeps it until the plug-in writes
        // there.
        values_[i] = r.defaultValue;
        if (p.kind == PortKind::ControlIn) parameterPorts_.push_back(static_cast<int>(i));
        break;
      }
      case PortKind::Other:
        // Only the first unconnectable port is named; an optional one is left unconnected by
        // Instantiate instead.
        if (!p.optional && problem_.empty())
          problem_ = "port " + std::to_string(i) + " (\"" + p.symbol + "\") is of a kind it cannot connect";
        break;
      default: break;
    }
  }
  // Counted before the side-chain indexes are appended to inputPorts_.
  pins_.main = static_cast<int>(inputPorts_.size());
  pins_.sideChain = static_cast<int>(sideChain.size());
  pins_.outputs = static_cast<int>(outputPorts_.size());
  inputPorts_.insert(inputPorts_.end(), sideChain.begin(), sideChain.end());
  if (lilv_plugin_has_latency(plugin_)) {
    const std::uint32_t port = lilv_plugin_get_latency_port_index(plugin_);
    // The latency port is used only when it exists and is a control output; otherwise Latency
    // stays 0.
    if (port < count && ports_[port].kind == PortKind::ControlOut) latencyPort_ = static_cast<int>(port);
  }
}

void Lv2Plugin::CheckFeatures() {
  LilvNodes* required = lilv_plugin_get_required_features(plugin_);
  std::string missing;
  int count = 0;
  LILV_FOREACH(nodes, i, required) {
    const std::string uri = lilv_node_as_uri(lilv_nodes_get(required, i));
    if (std::none_of(std::begin(kProvidedFeatures), std::end(kProvidedFeatures),
                     [&](const char* provided) { return uri == provided; })) {
      // Every missing URI is collected, comma-separated, so the problem names all of them.
      missing += (missing.empty() ? "" : ", ") + uri;
      ++count;
    }
  }
  lilv_nodes_free(required);
  // Set only when no port problem was found first.
  if (count > 0 && problem_.empty())
    problem_ =
        std::string("it needs the feature") + (count > 1 ? "s " : " ") + missing + ", which qvxhost does not provide";
}

void Lv2Plugin::ReadPresets() {
  LilvWorld* world = world_->World();
  LilvNodes* related = lilv_plugin_get_related(plugin_, world_->Uri(LV2_PRESETS__Preset));
  ErrorCapture capture;
  LILV_FOREACH(nodes, i, related) {
    const LilvNode* preset = lilv_nodes_get(related, i);
    Lv2Node label(lilv_world_get(world, preset, world_->Uri(kRdfsLabel), nullptr));
    // A label may live in the preset's own file, which is loaded only when the world lacks the
    // label; a preset with no label at all is shown by its URI.
    if (!label) {
      lilv_world_load_resource(world, preset);
      label = Lv2Node(lilv_world_get(world, preset, world_->Uri(kRdfsLabel), nullptr));
    }
    presets_.push_back({lilv_node_as_uri(preset), label ? label.Text() : lilv_node_as_uri(preset)});
  }
  lilv_nodes_free(related);
  // Sorted by URI, not label, so program numbers follow the numbering in the URIs: ":2" before
  // ":10".
  std::sort(presets_.begin(), presets_.end(),
            [](const Preset& a, const Preset& b) { return NaturalLess(a.uri, b.uri); });
}

int Lv2Plugin::Latency() const {
  // Rounded and never negative: 63.6 reads 64, and -3 reads 0.
  return latencyPort_ >= 0 ? std::max(0, static_cast<int>(std::lround(values_[latencyPort_]))) : 0;
}

float Lv2Plugin::GetParameter(int index) const {
  // index counts control inputs only, so parameter 0 is the first control input whatever its port
  // index.
  const int port = parameterPorts_[index];
  return NormalizedOf(ports_[port].range, values_[port]);
}

void Lv2Plugin::SetParameter(int index, float value) {
  const int port = parameterPorts_[index];
  values_[port] = PlainOf(ports_[port].range, value);
}

std::string Lv2Plugin::ParameterDisplay(int index) const {
  const int port = parameterPorts_[index];
  const PlainRange& range = ports_[port].range;
  const float value = values_[port];
  // A scale-point label matches only on exact equality; a value between points prints as a number.
  for (const auto& [number, label] : range.labels)
    if (number == value) return label;
  // On from the middle of the range up: for 0..1, 0.5 is On and 0.49 is Off.
  if (range.toggled) return value >= 0.5f * (range.min + range.max) ? "On" : "Off";
  // A unit such as ":1" belongs to the number.
  return FormatPlain(value) + (!range.unit.empty() && range.unit[0] == ':' ? range.unit : "");
}

std::string Lv2Plugin::ParameterLabel(int index) const {
  const PlainRange& range = ports_[parameterPorts_[index]].range;
  const float value = values_[parameterPorts_[index]];
  for (const auto& entry : range.labels)
    if (entry.first == value) return "";
  // Empty when a label already names the value, or when a unit starting with ':' was put after the
  // number by ParameterDisplay.
  return range.unit.empty() || range.unit[0] == ':' ? "" : range.unit;
}

bool Lv2Plugin::ProgramName(int index, std::string& name) const {
  if (index < 0 || index >= NumPrograms()) return false;
  name = presets_[index].label;
  return true;
}

std::string Lv2Plugin::CurrentProgramName() const { return program_ >= 0 ? presets_[program_].label : ""; }

void Lv2Plugin::SetProgram(int index) {
  // at() throws std::out_of_range for an index that names no preset.
  const Preset& preset = presets_.at(index);
  LilvWorld* world = world_->World();
  const Lv2Node node(lilv_new_uri(world, preset.uri.c_str()));
  LilvState* state;
  {
    ErrorCapture capture;
    // The preset's file is loaded first, since the world may know the preset only by its URI.
    lilv_world_load_resource(world, node.Get());
    state = lilv_state_new_from_world(world, world_->MapFeature(), node.Get());
  }
  if (!state) throw std::runtime_error(label_ + ": the preset \"" + preset.label + "\" cannot be read");
  // Each stored port value passes through SetPresetValue; program_ changes only after the state
  // was read, so a preset that fails to load leaves the previous program.
  lilv_state_emit_port_values(state, SetPresetValue, this);
  lilv_state_free(state);
  program_ = index;
}

void Lv2Plugin::SetPresetValue(const char* symbol, void* self, const void* value, std::uint32_t size,
                               std::uint32_t type) {
  auto* plugin = static_cast<Lv2Plugin*>(self);
  Lv2World& w = *plugin->world_;
  double number;
  // Only numeric atoms of the matching size are taken, as a double: Float, Double, 32-bit Int and
  // Bool, and Long; any other type is skipped.
  if (type == w.Map(LV2_ATOM__Float) && size == sizeof(float)) {
    number = *static_cast<const float*>(value);
  } else if (type == w.Map(LV2_ATOM__Double) && size == sizeof(double)) {
    number = *static_cast<const double*>(value);
  } else if ((type == w.Map(LV2_ATOM__Int) || type == w.Map(LV2_ATOM__Bool)) && size == sizeof(std::int32_t)) {
    number = *static_cast<const std::int32_t*>(value);
  } else if (type == w.Map(LV2_ATOM__Long) && size == sizeof(std::int64_t)) {
    number = static_cast<double>(*static_cast<const std::int64_t*>(value));
  } else {
    return;
  }
  // Values land only on control inputs whose symbol matches, so a symbol of an output or of no
  // port changes nothing.
  for (int port : plugin->parameterPorts_)
    if (plugin->ports_[port].symbol == symbol) plugin->values_[port] = static_cast<float>(number);
}

void Lv2Plugin::Prepare(double rate, int blockSize) {
  // Thrown here rather than in the constructor, so a plug-in qvxhost cannot run can still be
  // described.
  if (!problem_.empty()) throw std::runtime_error(label_ + ": qvxhost cannot run this plug-in: " + problem_);
  // A running instance is never remade; Suspend must come first.
  if (active_) throw std::logic_error("an LV2 instance prepared while running");
  // Same rate and block size keep the existing instance and its internal state.
  if (instance_ && rate == rate_ && blockSize == blockSize_) return;
  // The old instance is freed before rate_ and blockSize_ change.
  Release();
  rate_ = rate;
  blockSize_ = blockSize;
  Instantiate();
}

void Lv2Plugin::Instantiate() {
  Lv2World& w = *world_;
  // The options hold pointers to rateOption_, minBlockOption_ and blockOption_, so the plug-in
  // reads these members, which are set before instantiation.
  rateOption_ = static_cast<float>(rate_);
  blockOption_ = blockSize_;
  const LV2_URID intType = w.Map(LV2_ATOM__Int), floatType = w.Map(LV2_ATOM__Float);
  // Nominal and maximum block both point at blockOption_; the list ends with a zero entry, the
  // options feature's terminator.
  options_ = {
      {LV2_OPTIONS_INSTANCE, 0, w.Map(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &rateOption_},
      {LV2_OPTIONS_INSTANCE, 0, w.Map(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t), intType, &minBlockOption_},
      {LV2_OPTIONS_INSTANCE, 0, w.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), intType, &blockOption_},
      {LV2_OPTIONS_INSTANCE, 0, w.Map(LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t), intType, &blockOption_},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
  };
  // The handle is this object, so the static log functions find the label and the world.
  log_ = {this, LogPrintf, LogVprintf};
  features_ = {{LV2_URID__map, w.MapFeature()},
               {LV2_URID__unmap, w.UnmapFeature()},
               {LV2_OPTIONS__options, options_.data()},
               {LV2_BUF_SIZE__boundedBlockLength, nullptr},
               {LV2_LOG__log, &log_}};
  // featureList_ points into features_, so it is rebuilt after features_ is assigned and ends in
  // nullptr as lilv expects.
  featureList_.clear();
  for (const LV2_Feature& feature : features_) featureList_.push_back(&feature);
  featureList_.push_back(nullptr);

  std::string complaint;
  {
    ErrorCapture capture;
    instance_ = lilv_plugin_instantiate(plugin_, rate_, featureList_.data());
    complaint = capture.Text();
  }
  if (!instance_) {
    char rate[32];
    // The rate is printed without decimals, e.g. "44100 Hz".
    std::snprintf(rate, sizeof(rate), "%.0f Hz", rate_);
    throw std::runtime_error(label_ + ": the plug-in would not start at " + rate +
                             (complaint.empty() ? std::string() : " (" + complaint + ")"));
  }

  const std::size_t count = ports_.size();
  // Fresh storage for each instance; an audio port starts on a silent scratch block until Process
  // connects the caller's buffer.
  buffers_.assign(count, {});
  atoms_.assign(count, {});
  connected_.assign(count, nullptr);
  for (std::size_t i = 0; i < count; ++i) {
    void* data = nullptr;
    switch (ports_[i].kind) {
      case PortKind::ControlIn:
      // values_ is sized once in ReadPorts and never resized, so these pointers stay valid, and
      // values set before or after Prepare reach the plug-in.
      case PortKind::ControlOut: data = &values_[i]; break;
      case PortKind::AudioIn:
      case PortKind::AudioOut:
      case PortKind::CvIn:
      case PortKind::CvOut:
        buffers_[i].assign(static_cast<std::size_t>(blockSize_), 0.0f);
        data = buffers_[i].data();
        // Recorded so Process skips reconnecting a port that is already on the same buffer.
        connected_[i] = data;
        break;
      case PortKind::AtomIn:
      case PortKind::AtomOut:
        // Rounded up to whole 8-byte words: 8192 bytes give 1024 words, 100 bytes would give 13.
        atoms_[i].assign((ports_[i].atomBytes + 7) / 8, 0);
        data = atoms_[i].data();
        break;
      case PortKind::Other: break;  // optional: left unconnected
    }
    lilv_instance_connect_port(instance_, static_cast<std::uint32_t>(i), data);
  }
}

void Lv2Plugin::Release() {
  // Does nothing without an instance, so both the destructor and Prepare call it freely.
  if (!instance_) return;
  if (active_) lilv_instance_deactivate(instance_);
  active_ = false;
  lilv_instance_free(instance_);
  instance_ = nullptr;
}

void Lv2Plugin::Resume() {
  if (!instance_) throw std::logic_error("an LV2 plug-in resumed before it was prepared");
  // A second Resume does not activate again.
  if (active_) return;
  lilv_instance_activate(instance_);
  active_ = true;
}

void Lv2Plugin::Suspend() {
  if (!instance_ || !active_) return;
  lilv_instance_deactivate(instance_);
  active_ = false;
}

void Lv2Plugin::ResetAtomPorts() {
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    // Only atom ports were given storage.
    if (atoms_[i].empty()) continue;
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(atoms_[i].data());
    if (ports_[i].kind == PortKind::AtomIn) {
      // An empty sequence: no events.
      sequence->atom.type = sequenceType_;
      // The size covers only the body header, which makes a sequence of zero events.
      sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
      sequence->body.unit = 0;
      sequence->body.pad = 0;
    } else {
      // The room the plug-in may write into.
      sequence->atom.type = chunkType_;
      // The whole buffer less the atom header: 8192 bytes give 8184, the room the plug-in may
      // fill.
      sequence->atom.size = static_cast<std::uint32_t>(atoms_[i].size() * 8 - sizeof(LV2_Atom));
    }
  }
}

void Lv2Plugin::Process(float* const* inputs, float* const* outputs, int frames) {
  // The buffers and maxBlockLength promise at most blockSize_ frames.
  if (frames > blockSize_) throw std::logic_error("an LV2 block longer than the instance was made for");
  auto connect = [this](int port, float* data) {
    if (connected_[port] == data) return;
    lilv_instance_connect_port(instance_, static_cast<std::uint32_t>(port), data);
    connected_[port] = data;
  };
  // inputs[p] follows InputPorts: main pins first, then side chain.
  for (std::size_t p = 0; p < inputPorts_.size(); ++p) connect(inputPorts_[p], inputs[p]);
  for (std::size_t p = 0; p < outputPorts_.size(); ++p) connect(outputPorts_[p], outputs[p]);
  // Each block starts with an empty input sequence and full room for output, whatever the previous
  // run wrote there.
  ResetAtomPorts();
  lilv_instance_run(instance_, static_cast<std::uint32_t>(frames));
}

int Lv2Plugin::LogPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // LogVprintf does the filtering and the printing.
  const int written = LogVprintf(handle, type, format, args);
  va_end(args);
  return written;
}

// Errors and warnings go to standard error, notes and traces nowhere.
int Lv2Plugin::LogVprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args) {
  auto* plugin = static_cast<Lv2Plugin*>(handle);
  Lv2World& w = *plugin->world_;
  // Any other message type is dropped, and 0 characters are reported as written.
  if (type != w.Map(LV2_LOG__Error) && type != w.Map(LV2_LOG__Warning)) return 0;
  std::fprintf(stderr, "qvxhost: %s says: ", plugin->label_.c_str());
  return std::vfprintf(stderr, format, args);
}

}  // namespace qvxhost
