// qvxhost info: what a host sees of each plug-in.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/commands.h"
#include "host/errors.h"
#include "host/options.h"
#include "host/render_job.h"
#include "host/vst_host.h"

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
  vst2::VstParameterProperties p{};
  if (!plugin.ParameterProperties(index, p)) return "(no properties)";
  auto field = [](const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); };
  std::string text = "[";
  if (p.flags & vst2::kVstParameterIsSwitch) text += "switch; ";
  const std::string label = field(p.label, sizeof(p.label));
  if (label != plugin.ParamName(index)) text.append("label \"").append(label).append("\"; ");
  text.append("\"").append(field(p.shortLabel, sizeof(p.shortLabel))).append("\"");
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
  std::printf("  unique ID \"%s\" (0x%08X), version %d, category %ld\n", FourCCText(e->uniqueID).c_str(),
              static_cast<unsigned>(e->uniqueID), e->version,
              static_cast<long>(plugin.Dispatch(vst2::effGetPlugCategory)));
  std::printf("  %d inputs, %d outputs, initial delay %d, flags %d%s%s%s%s\n", e->numInputs, e->numOutputs,
              e->initialDelay, e->flags, (e->flags & vst2::effFlagsHasEditor) ? " editor" : "",
              (e->flags & vst2::effFlagsCanReplacing) ? " replacing" : "",
              (e->flags & vst2::effFlagsCanMono) ? " mono" : "", (e->flags & vst2::effFlagsIsSynth) ? " synth" : "");
  PrintPins(plugin, true, e->numInputs);
  PrintPins(plugin, false, e->numOutputs);
  std::printf("  %d parameters:\n", e->numParams);
  for (int i = 0; i < e->numParams; ++i) {
    std::string display = plugin.ParamDisplay(i);
    const std::string label = plugin.ParamLabel(i);
    if (!label.empty()) display += " " + label;
    std::printf("  %3d %-16s %-8.6g %-10s %s\n", i, plugin.ParamName(i).c_str(), plugin.GetParameter(i),
                display.c_str(), PropertiesText(plugin, i).c_str());
  }
  std::printf("  %d programs (current %d):\n", e->numPrograms, plugin.Program());
  for (int i = 0; i < e->numPrograms; ++i) {
    std::string name;
    if (plugin.ProgramNameIndexed(i, name)) std::printf("  %3d %s\n", i, name.c_str());
  }
}

}  // namespace

int RunInfo(int argc, char** argv) {
  const Options options(argc, argv, {});
  if (options.Positional().empty()) throw UsageError("no plug-in given");
  for (const std::string& path : options.Positional()) PrintInfo(path);
  return 0;
}

}  // namespace qvxhost
