// Writes the LV2 bundle's Turtle files from the core's tables: the manifest,
// the plug-ins with their ports and user interfaces (qvx-1.ttl), and the
// factory programs as presets (presets.ttl). Run at build time:
//   qvx_lv2_turtle BUNDLE_DIR
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/display_value.h"
#include "core/parameters.h"
#include "core/programs.h"
#include "formats/lv2/ports.h"

namespace qvx::lv2 {
namespace {

// The programs that are presets: the named factory programs (the free slots
// after them hold nothing of their own).
constexpr int kNumPresets = 17;

// Each plug-in's lv2:project points here, and WritePlugins describes it once as a doap:Project in
// qvx-1.ttl.
constexpr const char* kProject = "urn:tolvane-audio:qvx-1:project";

// Written at the head of each of the three files, so each file parses on its own and can use these
// short names.
constexpr const char* kPrefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The shortest decimal that reads back as the same float, always with a
// decimal point or an exponent, so that Turtle reads it as a number of its
// own kind (a decimal or a double), never an integer.
std::string Number(float x) {
  // The shortest form of a float needs far fewer than 32 characters.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof(text), x).ptr;
  std::string s(text, end);
  // An integral value comes out bare, so -90 becomes "-90.0" and 1 becomes "1.0".
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  // An exponent without a point also reads as a double, but the point is added anyway, so "1e+20"
  // becomes "1.0e+20".
  if (s.find_first_of("eE") != std::string::npos && s.find('.') == std::string::npos)
    s.insert(s.find_first_of("eE"), ".0");
  return s;
}

// A Turtle string literal.
std::string Quoted(const std::string& text) {
  // Each quote or backslash gets a backslash before it, so a"b is written as "a\"b".
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The text goes between angle brackets as it is, without escaping.
std::string Iri(const std::string& iri) { return "<" + iri + ">"; }

// Maps the panel's unit text to the LV2 units vocabulary. Any other unit gives null, and
// WriteControlPort then either writes its own unit for "ratio" or writes none.
const char* UnitIri(const char* unit) {
  const std::string u = unit;
  if (u == "dB") return "units:db";
  if (u == "ms") return "units:ms";
  if (u == "Hz") return "units:hz";
  if (u == "%") return "units:pc";
  return nullptr;
}

// The program number is appended to the layout's stem, so program 3 of a layout is its stem
// followed by "3". The manifest and presets.ttl both build the IRI here, so their entries match.
std::string PresetIri(ChannelLayout layout, int program) {
  return Iri(IdentityOf(layout).presetStem + std::to_string(program));
}

// For each layout, this names the plug-in, its user interface and its presets (3 layouts times
// kNumPresets). Each entry points through rdfs:seeAlso to the file that describes it in full.
void WriteManifest(std::ostream& out) {
  out << kPrefixes;
  for (ChannelLayout layout : kChannelLayouts) {
    const Identity id = IdentityOf(layout);
    out << Iri(id.uri) << "\n  a lv2:Plugin ;\n  lv2:binary <" << kBinaryName
        << "> ;\n  rdfs:seeAlso <qvx-1.ttl> .\n\n";
    out << Iri(id.uiUri) << "\n  a ui:X11UI ;\n  ui:binary <" << kUiBinaryName
        << "> ;\n  rdfs:seeAlso <qvx-1.ttl> .\n\n";
    for (int p = 0; p < kNumPresets; ++p)
      out << PresetIri(layout, p) << "\n  a pset:Preset ;\n  lv2:appliesTo " << Iri(id.uri) << " ;\n  rdfs:label "
          << Quoted(kFactoryPrograms[p].name) << " ;\n  rdfs:seeAlso <presets.ttl> .\n\n";
  }
}

// The port index is the parameter index, because the control ports come first (firstAudioIn is
// kNumParams). Default, minimum and maximum are in the panel's units, the same numbers the plug-in
// turns back with FromDisplay.
void WriteControlPort(std::ostream& out, int i) {
  const ParamInfo& info = kParams[i];
  const DisplayRange range = DisplayRangeOf(i);
  out << "  [\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " << i << " ;\n    lv2:symbol \""
      << kParamSymbols[i] << "\" ;\n    lv2:name " << Quoted(info.name) << " ;\n    lv2:shortName "
      << Quoted(info.shortName) << " ;\n    lv2:default " << Number(range.defaultValue) << " ;\n    lv2:minimum "
      << Number(range.min) << " ;\n    lv2:maximum " << Number(range.max) << " ;\n";
  // A switch holds only 0 or 1, and its two scale points label those values.
  if (range.toggled) {
    out << "    lv2:portProperty lv2:toggled , lv2:integer ;\n"
        << "    lv2:scalePoint [ rdfs:label \"Off\" ; rdf:value 0.0 ] , [ rdfs:label \"On\" ; rdf:value 1.0 ] ;\n";
  }
  if (range.logarithmic) out << "    lv2:portProperty pprops:logarithmic ;\n";
  // The reserved parameter keeps its index and symbol but is marked as hidden from editors and not
  // automatable.
  if (i == param::Reserved) out << "    lv2:portProperty pprops:notOnGUI , pprops:notAutomatic ;\n";
  if (const char* unit = UnitIri(range.unit)) {
    out << "    units:unit " << unit << " ;\n";
  } else if (std::string(range.unit) == "ratio") {
    out << "    units:unit [\n      a units:Unit ;\n      rdfs:label \"ratio\" ;\n      units:symbol \":1\" ;\n"
        << "      units:render \"%f:1\"\n    ] ;\n"
        << "    lv2:scalePoint [ rdfs:label \"oo\" ; rdf:value " << Number(range.max) << " ] ;\n";
  }
  // The list is closed with a comma because audio and meter ports always follow the control ports.
  out << "  ] ,\n";
}

// Ports are written in index order: parameters, audio inputs, audio outputs, then meters. This
// matches PortLayoutOf, which the plug-in's Connect also uses to sort incoming ports.
void WritePlugin(std::ostream& out, ChannelLayout layout) {
  const Identity id = IdentityOf(layout);
  const PortLayout ports = PortLayoutOf(layout);
  out << Iri(id.uri) << "\n  a lv2:Plugin , lv2:CompressorPlugin ;\n  doap:name " << Quoted(id.name)
      << " ;\n  lv2:project " << Iri(kProject) << " ;\n"
      << "  lv2:minorVersion " << QVX_VERSION_MINOR << " ;\n  lv2:microVersion " << QVX_VERSION_PATCH << " ;\n"
      << "  lv2:optionalFeature lv2:hardRTCapable , urid:map ;\n"
      << "  lv2:extensionData opts:interface ;\n"
      << "  opts:supportedOption <http://lv2plug.in/ns/ext/parameters#sampleRate> ;\n"
      << "  ui:ui " << Iri(id.uiUri) << " ;\n  lv2:port\n";
  for (int i = 0; i < kNumParams; ++i) WriteControlPort(out, i);
  // The index keeps counting across the audio and meter ports, so it stays in step with
  // firstAudioOut and firstMeter.
  int index = ports.firstAudioIn;
  for (int c = 0; c < ports.numAudioIn; ++c, ++index) {
    out << "  [\n    a lv2:InputPort , lv2:AudioPort ;\n    lv2:index " << index << " ;\n    lv2:symbol \""
        << ports.audioIn[c].symbol << "\" ;\n    lv2:name " << Quoted(ports.audioIn[c].name) << " ;\n";
    // The side-chain inputs are the last numSideChain ones. With four inputs, two of them side
    // chain, c = 2 and c = 3 get the property.
    if (c >= ports.numAudioIn - ports.numSideChain) out << "    lv2:portProperty lv2:isSideChain ;\n";
    out << "  ] ,\n";
  }
  for (int c = 0; c < ports.numAudioOut; ++c, ++index)
    out << "  [\n    a lv2:OutputPort , lv2:AudioPort ;\n    lv2:index " << index << " ;\n    lv2:symbol \""
        << ports.audioOut[c].symbol << "\" ;\n    lv2:name " << Quoted(ports.audioOut[c].name) << " ;\n  ] ,\n";
  for (int m = 0; m < ports.numMeters; ++m, ++index) {
    // The gain reduction is the last meter port. It ranges -40..40 dB with default 0, while the
    // levels range -90..24 dB with default -90, which is silence.
    const bool reduction = m == ports.numMeters - 1;
    out << "  [\n    a lv2:OutputPort , lv2:ControlPort ;\n    lv2:index " << index << " ;\n    lv2:symbol \""
        << ports.meters[m].symbol << "\" ;\n    lv2:name " << Quoted(ports.meters[m].name) << " ;\n"
        << "    lv2:default " << Number(reduction ? 0 : kFloorDb) << " ;\n    lv2:minimum "
        << Number(reduction ? -kReductionTopDb : kFloorDb) << " ;\n    lv2:maximum "
        << Number(reduction ? kReductionTopDb : kLevelTopDb) << " ;\n    units:unit units:db ;\n"
        << "  ]" << (m + 1 < ports.numMeters ? " ,\n" : " .\n\n");
  }

  // The editor: embedded in the host's window, driven by its idle calls, and
  // told the meters through the ports.
  out << Iri(id.uiUri) << "\n  a ui:X11UI ;\n  ui:binary <" << kUiBinaryName << "> ;\n"
      << "  lv2:requiredFeature ui:idleInterface , ui:parent ;\n"
      << "  lv2:optionalFeature ui:resize , ui:touch ;\n"
      << "  lv2:extensionData ui:idleInterface , ui:resize ;\n  ui:portNotification\n";
  // Each meter is listed for notification, so the host passes its values to the interface's
  // port_event as floats. The last entry closes the statement.
  for (int m = 0; m < ports.numMeters; ++m)
    out << "  [ ui:plugin " << Iri(id.uri) << " ; lv2:symbol \"" << ports.meters[m].symbol
        << "\" ; ui:protocol ui:floatProtocol ]" << (m + 1 < ports.numMeters ? " ,\n" : " .\n\n");
}

// Writes the project once, then one plug-in and its interface per layout.
void WritePlugins(std::ostream& out) {
  out << kPrefixes;
  out << Iri(kProject) << "\n  a doap:Project ;\n  doap:name \"QVX-1\" ;\n"
      << "  doap:maintainer [ foaf:name \"Tolvane Audio\" ] .\n\n";
  for (ChannelLayout layout : kChannelLayouts) WritePlugin(out, layout);
}

// Preset values are stored normalized and written through ToDisplay, so they are in the same units
// as the control ports. They are keyed by port symbol.
void WritePresets(std::ostream& out) {
  out << kPrefixes;
  for (ChannelLayout layout : kChannelLayouts) {
    for (int p = 0; p < kNumPresets; ++p) {
      const FactoryProgram& program = kFactoryPrograms[p];
      out << PresetIri(layout, p) << "\n  a pset:Preset ;\n  lv2:appliesTo " << Iri(IdentityOf(layout).uri)
          << " ;\n  rdfs:label " << Quoted(program.name) << " ;\n  lv2:port\n";
      for (int i = 0; i < kNumParams; ++i)
        out << "  [ lv2:symbol \"" << kParamSymbols[i] << "\" ; pset:value " << Number(ToDisplay(i, program.values[i]))
            << " ]" << (i + 1 < kNumParams ? " ,\n" : " .\n\n");
    }
  }
}

// The whole text is built in memory first, then replaces the file in one write. The stream is
// checked after close, so a failure on flushing also counts.
bool WriteFile(const std::string& path, void (*write)(std::ostream&)) {
  std::ostringstream text;
  write(text);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text.str();
  file.close();
  if (!file) std::cerr << "qvx_lv2_turtle: cannot write " << path << "\n";
  return static_cast<bool>(file);
}

}  // namespace
}  // namespace qvx::lv2

// Exits with 2 on wrong usage and 1 when a file cannot be written. The && stops at the first
// failed file, so the files after it are not written.
int main(int argc, char** argv) {
  using namespace qvx::lv2;
  if (argc != 2) {
    std::cerr << "usage: qvx_lv2_turtle BUNDLE_DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok = WriteFile(dir + "/manifest.ttl", WriteManifest) && WriteFile(dir + "/qvx-1.ttl", WritePlugins) &&
                  WriteFile(dir + "/presets.ttl", WritePresets);
  return ok ? 0 : 1;
}
