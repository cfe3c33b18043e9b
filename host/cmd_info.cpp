// qvxhost info: what a host sees of each plug-in. For an LV2 bundle, a CLAP
// module of several plug-ins or a VST 3 module of several classes, the list
// of them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "host/clap_module.h"
#include "host/clap_plugin.h"
#include "host/commands.h"
#include "host/errors.h"
#include "host/open_plugin.h"
#include "host/options.h"
#include "host/plain_range.h"
#include "host/render_job.h"
#include "host/vst3_module.h"
#include "host/vst3_plugin.h"
#include "host/vst_host.h"
#if !defined(_WIN32)
#include "host/lv2_plugin.h"
#include "host/lv2_world.h"
#endif

namespace qvxhost {
namespace {

std::string FourCCText(vst2::VstInt32 id) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xFF);
    text += (c >= 32 && c < 127) ? c : '?';
  }
  return text;
}

// Prints one line per pin. The label is bounded by its array size, so a label that fills the array
// with no terminator is not read past.
void PrintPins(const PluginInstance& plugin, bool input, int count) {
  for (int i = 0; i < count; ++i) {
    vst2::VstPinProperties pin{};
    if (plugin.Pin(input, i, pin))
      std::printf("  %s %d: \"%.*s\" flags %d\n", input ? "in " : "out", i, int(sizeof(pin.label)), pin.label,
                  pin.flags);
    else
      std::printf("  %s %d: (no properties)\n", input ? "in " : "out", i);
  }
}

// [switch; "Short"; Category (N)], or what of it the plug-in gives.
std::string PropertiesText(const PluginInstance& plugin, int index) {
  // Zero-filled so that fields the plug-in leaves alone read as empty strings and zero flags.
  vst2::VstParameterProperties p{};
  if (!plugin.ParameterProperties(index, p)) return "(no properties)";
  // strnlen stops at the array's end, so a text that fills its field without a terminator is cut
  // there.
  auto field = [](const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); };
  std::string text = "[";
  if (p.flags & vst2::kVstParameterIsSwitch) text += "switch; ";
  const std::string label = field(p.label, sizeof(p.label));
  // The label is shown only where it differs from the parameter's name, so the same text is not
  // printed twice.
  if (label != plugin.ParamName(index)) text.append("label \"").append(label).append("\"; ");
  text.append("\"").append(field(p.shortLabel, sizeof(p.shortLabel))).append("\"");
  // Category text, index and count are added only when the plug-in sets the flag saying they are
  // filled in.
  if (p.flags & vst2::kVstParameterSupportsDisplayCategory)
    text.append("; ")
        .append(field(p.categoryLabel, sizeof(p.categoryLabel)))
        .append(" (")
        .append(std::to_string(p.category))
        .append(", ")
        .append(std::to_string(p.numParametersInCategory))
        .append(" parameters)");
  return text + "]";
}

// Loads the library and opens the instance, then prints the effect's names, identity, flags, pins,
// parameters and programs from what the plug-in answers.
void PrintInfo(const std::string& path) {
  const auto library = LoadPluginLibrary(path);
  PluginInstance plugin(*library);
  plugin.Open();
  const vst2::AEffect* e = plugin.Effect();
  std::printf("%s\n", path.c_str());
  std::printf("  effect \"%s\", vendor \"%s\", product \"%s\", vendor version %ld, VST version %ld\n",
              plugin.EffectName().c_str(), plugin.VendorString().c_str(), plugin.ProductString().c_str(),
              static_cast<long>(plugin.Dispatch(vst2::effGetVendorVersion)),
              static_cast<long>(plugin.Dispatch(vst2::effGetVstVersion)));
  // The unique ID is shown both as four characters and as eight hex digits.
  std::printf("  unique ID \"%s\" (0x%08X), version %d, category %ld\n", FourCCText(e->uniqueID).c_str(),
              static_cast<unsigned>(e->uniqueID), e->version,
              static_cast<long>(plugin.Dispatch(vst2::effGetPlugCategory)));
  // Only four of the flag bits are named; the whole flags value is printed in decimal before them.
  std::printf("  %d inputs, %d outputs, initial delay %d, flags %d%s%s%s%s\n", e->numInputs, e->numOutputs,
              e->initialDelay, e->flags, (e->flags & vst2::effFlagsHasEditor) ? " editor" : "",
              (e->flags & vst2::effFlagsCanReplacing) ? " replacing" : "",
              (e->flags & vst2::effFlagsCanMono) ? " mono" : "", (e->flags & vst2::effFlagsIsSynth) ? " synth" : "");
  PrintPins(plugin, true, e->numInputs);
  PrintPins(plugin, false, e->numOutputs);
  std::printf("  %d parameters:\n", e->numParams);
  // Each line gives the index, the name, the current value, the display text with its label
  // appended, and the properties text.
  for (int i = 0; i < e->numParams; ++i) {
    std::string display = plugin.ParamDisplay(i);
    const std::string label = plugin.ParamLabel(i);
    if (!label.empty()) display += " " + label;
    std::printf("  %3d %-16s %-8.6g %-10s %s\n", i, plugin.ParamName(i).c_str(), plugin.GetParameter(i),
                display.c_str(), PropertiesText(plugin, i).c_str());
  }
  std::printf("  %d programs (current %d):\n", e->numPrograms, plugin.Program());
  // Programs whose name cannot be read are left out, so fewer lines than the count may follow.
  for (int i = 0; i < e->numPrograms; ++i) {
    std::string name;
    if (plugin.ProgramNameIndexed(i, name)) std::printf("  %3d %s\n", i, name.c_str());
  }
}

// The audio pins, and the latency, which is the plug-in's to say once it is
// active.
void PrintPinsAndLatency(Plugin& plugin) {
  // The latency is read only after a prepare, a resume and a suspend, because the plug-in states
  // it only once active. An exception there is printed as "latency unknown" with its message, and
  // the pins are still printed.
  std::string latency;
  try {
    plugin.Prepare(kDefaultRate, kDefaultBlockSize);
    plugin.Resume();
    plugin.Suspend();
    char rate[32];
    std::snprintf(rate, sizeof(rate), " frames at %.0f Hz", kDefaultRate);
    latency = "latency " + std::to_string(plugin.Latency()) + rate;
  } catch (const std::runtime_error& e) {
    latency = std::string("latency unknown: ") + e.what();
  }
  // Read after the attempt to activate, whether or not that attempt succeeded.
  const PinLayout pins = plugin.Pins();
  std::printf("  %d audio inputs (%d side chain), %d audio outputs, %s\n", pins.Inputs(), pins.sideChain, pins.outputs,
              latency.c_str());
}

// [id 4; "Detector"; 0 to 1; default 1; stepped, automatable]
std::string ClapParameterText(const ClapPlugin::Parameter& p) {
  // The table's order is the order flags are printed in; bits not in the table are not shown.
  static constexpr std::pair<std::uint32_t, const char*> kFlags[] = {
      {clap::CLAP_PARAM_IS_STEPPED, "stepped"},
      {clap::CLAP_PARAM_IS_PERIODIC, "periodic"},
      {clap::CLAP_PARAM_IS_HIDDEN, "hidden"},
      {clap::CLAP_PARAM_IS_READONLY, "read-only"},
      {clap::CLAP_PARAM_IS_BYPASS, "bypass"},
      {clap::CLAP_PARAM_IS_AUTOMATABLE, "automatable"},
      {clap::CLAP_PARAM_IS_MODULATABLE, "modulatable"},
      {clap::CLAP_PARAM_IS_ENUM, "enumeration"},
      {clap::CLAP_PARAM_REQUIRES_PROCESS, "requires process"}};
  std::string flags;
  // Joins the names with ", ", with no separator before the first.
  for (const auto& [flag, name] : kFlags)
    if (p.flags & flag) flags += (flags.empty() ? "" : ", ") + std::string(name);
  std::string text = "[id " + std::to_string(p.id) + "; ";
  if (!p.module.empty()) text += "\"" + p.module + "\"; ";
  // The minimum, maximum and default are narrowed to float for FormatPlain.
  text += FormatPlain(static_cast<float>(p.min)) + " to " + FormatPlain(static_cast<float>(p.max)) + "; default " +
          FormatPlain(static_cast<float>(p.defaultValue));
  if (!flags.empty()) text += "; " + flags;
  return text + "]";
}

// The pins text follows the channel count: 0 gives "no pins", 1 with firstPin 3 gives "pin 3", and
// 2 with firstPin 4 gives "pins 4-5".
void PrintClapPorts(const std::vector<ClapPlugin::Port>& ports, bool input) {
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const ClapPlugin::Port& port = ports[i];
    std::string pins = "no pins";
    if (port.channels == 1) pins = "pin " + std::to_string(port.firstPin);
    if (port.channels > 1)
      pins = "pins " + std::to_string(port.firstPin) + "-" + std::to_string(port.firstPin + int(port.channels) - 1);
    // The port type, when present, follows the channel count after a space.
    std::printf("  %s %zu: id %u \"%s\", %u channel%s%s%s, %s\n", input ? "in " : "out", i, port.id, port.name.c_str(),
                port.channels, port.channels == 1 ? "" : "s", port.type.empty() ? "" : (" " + port.type).c_str(),
                port.main ? ", main" : "", pins.c_str());
  }
}

// The parsed name is dereferenced unchecked; RunInfo calls this only for names IsClapName accepts.
// Several matching descriptors produce a list and no plug-in is made; a single one is instantiated
// and reported in full.
void PrintClapInfo(const std::string& name) {
  const ClapName parts = *ParseClapName(name);
  auto module = ClapModule::Open(parts.module);
  const auto found = module->Find(parts.id);
  if (found.size() > 1) {
    std::printf("%s\n  CLAP module of %zu plug-ins (CLAP %s); name one as %s/ID:\n", name.c_str(), found.size(),
                VersionText(module->Version()).c_str(), name.c_str());
    for (const clap::clap_plugin_descriptor* d : found)
      std::printf("  %s \"%s\", vendor \"%s\", version %s, features %s\n", d->id, Text(d->name).c_str(),
                  Text(d->vendor).c_str(), Text(d->version).c_str(), FeaturesText(*d).c_str());
    return;
  }
  const clap::clap_plugin_descriptor& d = *found[0];
  // The plug-in is named after the module file's base name and the descriptor's id.
  ClapPlugin plugin(module, &d, BaseName(parts.module) + "/" + d.id);
  std::printf("%s\n", name.c_str());
  std::printf("  CLAP plug-in \"%s\", id %s, vendor \"%s\", version %s\n", Text(d.name).c_str(), d.id,
              Text(d.vendor).c_str(), Text(d.version).c_str());
  std::printf("  module of CLAP %s, plug-in of CLAP %s; features %s\n", VersionText(module->Version()).c_str(),
              VersionText(d.clap_version).c_str(), FeaturesText(d).c_str());
  std::printf("  description \"%s\", url \"%s\"\n", Text(d.description).c_str(), Text(d.url).c_str());
  std::printf("  extensions: %s\n", plugin.Extensions().c_str());
  // This activates the plug-in before its ports are read and printed.
  PrintPinsAndLatency(plugin);
  PrintClapPorts(plugin.InputPorts(), true);
  PrintClapPorts(plugin.OutputPorts(), false);
  std::printf("  %d parameters:\n", plugin.NumParameters());
  for (int i = 0; i < plugin.NumParameters(); ++i)
    std::printf("  %3d %-16s %-8.6g %-10s %s\n", i, plugin.ParameterName(i).c_str(), plugin.GetParameter(i),
                plugin.ParameterDisplay(i).c_str(), ClapParameterText(plugin.ParameterInfo(i)).c_str());
  // Always zero programs, since no presets are read for CLAP plug-ins.
  std::printf("  0 programs (qvxhost reads no presets of CLAP plug-ins)\n");
}

// [id 4; "Det"; 1 step; default 1; automatable]
std::string Vst3ParameterText(const Vst3Plugin::Parameter& p) {
  using Info = vst3::ParameterInfo;
  // As with the CLAP table, the order here is the output order, and other bits are ignored.
  static constexpr std::pair<vst3::int32, const char*> kFlags[] = {
      {Info::kCanAutomate, "automatable"},  {Info::kIsReadOnly, "read-only"},
      {Info::kIsWrapAround, "wrap-around"}, {Info::kIsList, "list"},
      {Info::kIsHidden, "hidden"},          {Info::kIsProgramChange, "program change"},
      {Info::kIsBypass, "bypass"}};
  std::string flags;
  for (const auto& [flag, name] : kFlags)
    if (p.flags & flag) flags += (flags.empty() ? "" : ", ") + std::string(name);
  std::string text = "[id " + std::to_string(p.id) + "; ";
  // The short title appears only when it is present and differs from the title.
  if (!p.shortTitle.empty() && p.shortTitle != p.title) text += "\"" + p.shortTitle + "\"; ";
  // A step count of 0 prints nothing; 1 prints "1 step" and 3 prints "3 steps".
  if (p.stepCount > 0) text += std::to_string(p.stepCount) + (p.stepCount == 1 ? " step; " : " steps; ");
  text += "default " + FormatPlain(static_cast<float>(p.defaultValue));
  if (!flags.empty()) text += "; " + flags;
  return text + "]";
}

void PrintVst3Buses(const std::vector<Vst3Plugin::Bus>& buses, bool input) {
  for (std::size_t i = 0; i < buses.size(); ++i) {
    const Vst3Plugin::Bus& bus = buses[i];
    // A bus with no channels reads "inactive" or "no pins" by its active flag. A bus with channels
    // shows its pin range whatever that flag says, so "pins 2-3" for firstPin 2 and two channels.
    std::string pins = bus.active ? "no pins" : "inactive";
    if (bus.channels == 1) pins = "pin " + std::to_string(bus.firstPin);
    if (bus.channels > 1)
      pins = "pins " + std::to_string(bus.firstPin) + "-" + std::to_string(bus.firstPin + bus.channels - 1);
    std::printf("  %s %zu: \"%s\", %s, %d channel%s (arrangement 0x%llX), %s\n", input ? "in " : "out", i,
                bus.name.c_str(), bus.type == vst3::kMain ? "main" : "auxiliary", bus.channels,
                bus.channels == 1 ? "" : "s", static_cast<unsigned long long>(bus.arrangement), pins.c_str());
  }
}

// Same shape as PrintClapInfo: several classes matching the name produce a list, and a single one
// produces an instance and a full report.
void PrintVst3Info(const std::string& name) {
  const Vst3Name parts = *ParseVst3Name(name);
  auto module = Vst3Module::Open(parts.module);
  const auto found = module->Find(parts.cls);
  // The factory's vendor field is read up to 64 characters, stopping earlier at a terminator.
  const std::string factoryVendor(module->FactoryInfo().vendor, strnlen(module->FactoryInfo().vendor, 64));
  if (found.size() > 1) {
    std::printf("%s\n  VST 3 module of %zu classes, vendor \"%s\"; name one as %s/NAME or %s/ID:\n", name.c_str(),
                found.size(), factoryVendor.c_str(), name.c_str(), name.c_str());
    for (const Vst3Class* c : found)
      std::printf("  %s \"%s\", vendor \"%s\", version %s, subcategories %s\n", UidText(c->id).c_str(), c->name.c_str(),
                  c->vendor.c_str(), c->version.c_str(), c->subCategories.c_str());
    return;
  }
  const Vst3Class& c = *found[0];
  Vst3Plugin plugin(module, c, BaseName(parts.module) + "/" + c.name);
  std::printf("%s\n", name.c_str());
  std::printf("  VST 3 class \"%s\", id %s, vendor \"%s\", version %s\n", c.name.c_str(), UidText(c.id).c_str(),
              c.vendor.c_str(), c.version.c_str());
  std::printf("  module %s (factory of \"%s\"), %s, subcategories %s\n", Vst3ModuleFile(parts.module).c_str(),
              factoryVendor.c_str(), c.sdkVersion.empty() ? "no interface version" : c.sdkVersion.c_str(),
              c.subCategories.empty() ? "none" : c.subCategories.c_str());
  std::printf("  edit controller: %s\n", plugin.SeparateController() ? "a class of its own" : "the component itself");
  PrintPinsAndLatency(plugin);
  PrintVst3Buses(plugin.InputBuses(), true);
  PrintVst3Buses(plugin.OutputBuses(), false);
  std::printf("  %d parameters:\n", plugin.NumParameters());
  for (int i = 0; i < plugin.NumParameters(); ++i) {
    std::string display = plugin.ParameterDisplay(i);
    const std::string label = plugin.ParameterLabel(i);
    if (!label.empty()) display += " " + label;
    std::printf("  %3d %-16s %-8.6g %-10s %s\n", i, plugin.ParameterName(i).c_str(), plugin.GetParameter(i),
                display.c_str(), Vst3ParameterText(plugin.ParameterDescription(i)).c_str());
  }
  // Programs come from the program-change parameter. Without one the heading says 0, and the loop
  // below lists NumPrograms names either way, skipping any whose name cannot be read.
  if (const Vst3Plugin::Parameter* programs = plugin.ProgramParameter())
    std::printf("  %d programs (parameter id %u \"%s\", current %d):\n", plugin.NumPrograms(),
                static_cast<unsigned>(programs->id), programs->title.c_str(), plugin.Program());
  else
    std::printf("  0 programs (no program-change parameter)\n");
  for (int i = 0; i < plugin.NumPrograms(); ++i) {
    std::string program;
    if (plugin.ProgramName(i, program)) std::printf("  %3d %s\n", i, program.c_str());
  }
}

#if !defined(_WIN32)

// The part of a URI after its last "#" or "/".
std::string LastPart(const std::string& uri) {
  // "a/b#C" gives "C", "a/b" gives "b", and a URI with neither character comes back whole.
  const auto at = uri.find_last_of("#/");
  return at == std::string::npos ? uri : uri.substr(at + 1);
}

// Joins the nodes' strings with ", "; a list that yields no text gives "none".
std::string NodeList(const LilvNodes* nodes) {
  std::string text;
  LILV_FOREACH(nodes, i, nodes)
  text += std::string(text.empty() ? "" : ", ") + lilv_node_as_string(lilv_nodes_get(nodes, i));
  return text.empty() ? "none" : text;
}

// A file URI becomes a local path, and a URI that does not parse as one is shown as it stands. The
// parsed string is copied, then freed with lilv_free.
std::string FilePath(const LilvNode* uri) {
  if (!uri) return "(none)";
  char* path = lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr);
  const std::string text = path ? path : lilv_node_as_uri(uri);
  lilv_free(path);
  return text;
}

// Used only for ports that are neither audio nor control; the caller skips those kinds.
const char* KindText(Lv2Plugin::PortKind kind) {
  switch (kind) {
    case Lv2Plugin::PortKind::CvIn: return "CV input (silence)";
    case Lv2Plugin::PortKind::CvOut: return "CV output";
    case Lv2Plugin::PortKind::AtomIn: return "atom input (no events)";
    case Lv2Plugin::PortKind::AtomOut: return "atom output";
    default: return "of another kind";
  }
}

// [port 5 "att"; 0.1 to 100 ms; default 10; logarithmic; ...]
std::string PortText(int index, const Lv2Plugin::Port& port) {
  // A unit that begins with ':' follows the maximum with no space; any other unit gets one, so a
  // minimum of 0.1, a maximum of 100 and unit "ms" give "0.1 to 100 ms".
  const PlainRange& r = port.range;
  std::string text = "[port " + std::to_string(index) + " \"" + port.symbol + "\"; " + FormatPlain(r.min) + " to " +
                     FormatPlain(r.max) + (r.unit.empty() ? "" : (r.unit[0] == ':' ? "" : " ") + r.unit) +
                     "; default " + FormatPlain(r.defaultValue);
  if (r.logarithmic) text += "; logarithmic";
  if (r.integer) text += "; integer";
  if (r.toggled) text += "; toggled";
  if (r.enumeration) text += "; enumeration";
  // Each label is printed as "name = value", with entries joined by ", ".
  if (!r.labels.empty()) {
    text += "; ";
    for (std::size_t k = 0; k < r.labels.size(); ++k)
      text += (k ? ", " : "") + r.labels[k].second + " = " + FormatPlain(r.labels[k].first);
  }
  return text + "]";
}

// The world is held by a shared pointer because it is handed to Lv2Plugin as well as used here for
// lookups.
void PrintLv2Info(const std::string& name) {
  auto world = std::make_shared<Lv2World>();
  const auto found = world->Find(*ParseLv2Name(name), name);
  auto uriOf = [](const LilvPlugin* plugin) { return std::string(lilv_node_as_uri(lilv_plugin_get_uri(plugin))); };
  if (found.size() > 1) {
    std::printf("%s\n  LV2 bundle of %zu plug-ins; name one as %s/URI:\n", name.c_str(), found.size(), name.c_str());
    for (const LilvPlugin* plugin : found) {
      const Lv2Node pluginName(lilv_plugin_get_name(plugin));
      std::printf("  %s \"%s\"\n", uriOf(plugin).c_str(), pluginName.Text().c_str());
    }
    return;
  }
  const Lv2Plugin plugin(world, found[0], uriOf(found[0]));
  const LilvPlugin* p = plugin.Description();
  std::printf("%s\n", name.c_str());
  const Lv2Node author(lilv_plugin_get_author_name(p));
  std::string classes;
  // Of the plug-in's rdf:type values, only those in the LV2 core namespace other than lv2:Plugin
  // itself are kept, each losing a trailing "Plugin": "CompressorPlugin" gives "Compressor".
  if (LilvNodes* types = lilv_plugin_get_value(p, world->Uri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type"))) {
    LILV_FOREACH(nodes, i, types) {
      const std::string type = lilv_node_as_string(lilv_nodes_get(types, i));
      if (type.rfind(LV2_CORE_PREFIX, 0) != 0 || type == LV2_CORE__Plugin) continue;
      std::string kind = LastPart(type);
      // The length test keeps a name that is exactly "Plugin" from being cut to nothing.
      if (kind.size() > 6 && kind.compare(kind.size() - 6, 6, "Plugin") == 0) kind.resize(kind.size() - 6);
      classes += (classes.empty() ? "" : ", ") + kind;
    }
    lilv_nodes_free(types);
  }
  std::printf("  LV2 plug-in \"%s\", URI %s, maker \"%s\", class %s\n", plugin.Name().c_str(), plugin.Uri().c_str(),
              author.Text().c_str(), classes.empty() ? "none" : classes.c_str());
  std::printf("  bundle %s, library %s\n", FilePath(lilv_plugin_get_bundle_uri(p)).c_str(),
              FilePath(lilv_plugin_get_library_uri(p)).c_str());
  // Both feature lists are freed right after printing.
  LilvNodes* required = lilv_plugin_get_required_features(p);
  LilvNodes* optional = lilv_plugin_get_optional_features(p);
  std::printf("  features required: %s; optional: %s\n", NodeList(required).c_str(), NodeList(optional).c_str());
  lilv_nodes_free(required);
  lilv_nodes_free(optional);
  // A plug-in that cannot be run is still described; the problem is printed as an extra line.
  if (!plugin.Problem().empty()) std::printf("  qvxhost cannot run it: %s\n", plugin.Problem().c_str());

  const PinLayout pins = plugin.Pins();
  const auto& ports = plugin.Ports();
  std::printf(
      "  %d audio inputs (%d side chain), %d audio outputs, %s\n", pins.Inputs(), pins.sideChain, pins.outputs,
      plugin.LatencyPort() >= 0 ? ("latency on port " + std::to_string(plugin.LatencyPort())).c_str() : "no latency");
  // Pin i maps to a port index through InputPorts, and that index picks the port's symbol, name
  // and side-chain mark.
  for (int i = 0; i < pins.Inputs(); ++i) {
    const int port = plugin.InputPorts()[i];
    std::printf("  in  %d: port %d \"%s\" \"%s\"%s\n", i, port, ports[port].symbol.c_str(), ports[port].name.c_str(),
                ports[port].sideChain ? " side chain" : "");
  }
  for (int i = 0; i < pins.outputs; ++i) {
    const int port = plugin.OutputPorts()[i];
    std::printf("  out %d: port %d \"%s\" \"%s\"\n", i, port, ports[port].symbol.c_str(), ports[port].name.c_str());
  }
  // Every port that is neither audio nor control is listed with its kind and whether its
  // connection is optional.
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const auto kind = ports[i].kind;
    using Kind = Lv2Plugin::PortKind;
    if (kind == Kind::AudioIn || kind == Kind::AudioOut || kind == Kind::ControlIn || kind == Kind::ControlOut)
      continue;
    std::printf("  port %zu \"%s\" \"%s\": %s%s\n", i, ports[i].symbol.c_str(), ports[i].name.c_str(), KindText(kind),
                ports[i].optional ? ", connection optional" : "");
  }
  std::printf("  %d parameters:\n", plugin.NumParameters());
  for (int i = 0; i < plugin.NumParameters(); ++i) {
    std::string display = plugin.ParameterDisplay(i);
    const std::string label = plugin.ParameterLabel(i);
    if (!label.empty()) display += " " + label;
    // Parameter i maps to a port through ParameterPorts, and PortText prints that port's range.
    const int port = plugin.ParameterPorts()[i];
    std::printf("  %3d %-16s %-8.6g %-10s %s\n", i, plugin.ParameterName(i).c_str(), plugin.GetParameter(i),
                display.c_str(), PortText(port, ports[port]).c_str());
  }
  // The control outputs are counted first so the heading can state how many lines follow.
  int meters = 0;
  for (const auto& port : ports) meters += port.kind == Lv2Plugin::PortKind::ControlOut;
  std::printf("  %d control outputs:\n", meters);
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (ports[i].kind != Lv2Plugin::PortKind::ControlOut) continue;
    const PlainRange& r = ports[i].range;
    std::printf("  %3zu %-16s %s to %s%s%s\n", i, ports[i].name.c_str(), FormatPlain(r.min).c_str(),
                FormatPlain(r.max).c_str(), r.unit.empty() ? "" : " ", r.unit.c_str());
  }
  // ProgramName's result is not checked, so every index is printed, with an empty name where none
  // was read.
  std::printf("  %d programs (presets):\n", plugin.NumPrograms());
  for (int i = 0; i < plugin.NumPrograms(); ++i) {
    std::string preset;
    plugin.ProgramName(i, preset);
    std::printf("  %3d %s\n", i, preset.c_str());
  }
}

#endif

}  // namespace

// Each named plug-in is reported in turn by its form: CLAP, then VST 3, then LV2 where not on
// Windows, and anything else as a VST 2 library. An exception for one plug-in ends the command
// before the rest are reported.
int RunInfo(int argc, char** argv) {
  const Options options(argc, argv, {});
  if (options.Positional().empty()) throw UsageError("no plug-in given");
  for (const std::string& path : options.Positional()) {
    if (IsClapName(path)) {
      PrintClapInfo(path);
      continue;
    }
    if (IsVst3Name(path)) {
      PrintVst3Info(path);
      continue;
    }
#if !defined(_WIN32)
    if (IsLv2Name(path)) {
      PrintLv2Info(path);
      continue;
    }
#endif
    PrintInfo(path);
  }
  return 0;
}

}  // namespace qvxhost
