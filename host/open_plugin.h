// The plug-in a command-line name stands for, opened, whatever its format: a
// VST 2 library by its path, a CLAP plug-in by its module and id
// (clap_module.h says how such names read), a VST 3 class by its module and
// name or id (vst3_module.h), or, on Linux, an LV2 plug-in by its URI or its
// bundle (lv2_world.h).
#pragma once

#include <memory>
#include <string>

#include "host/plugin.h"
#include "host/vst_host.h"

namespace qvxhost {

// Whether `name` names an LV2 plug-in or bundle rather than a VST 2 library.
bool IsLv2Name(const std::string& name);
// Whether `name` names a CLAP module or one of its plug-ins.
bool IsClapName(const std::string& name);
// Whether `name` names a VST 3 module (bundle or file) or one of its classes.
bool IsVst3Name(const std::string& name);

// A new instance, opened (VST 2: effOpen; CLAP and VST 3: made and
// initialised), not yet prepared. Throws std::runtime_error if there is no
// such plug-in, it cannot be loaded or qvxhost cannot run it, and UsageError
// for an LV2 bundle, a CLAP module of several plug-ins or a VST 3 module of
// several classes, which names them.
std::unique_ptr<Plugin> OpenPlugin(const std::string& name);

// A plug-in library by path. A bare file name means the file in the current
// folder, not a library searched on the system's library path.
std::unique_ptr<PluginLibrary> LoadPluginLibrary(const std::string& path);

// The file name part of a path.
std::string BaseName(const std::string& path);

}  // namespace qvxhost
