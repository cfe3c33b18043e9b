#!/usr/bin/env bash
# The main job: install, build, and show what a host sees of the three plug-ins.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QVX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$build/qvxhost" info "$build/plugins/QVX1.so" "$build/plugins/QVX1_SC.so" "$build/plugins/QVX1_SCM.so"
echo "plug-ins: $build/plugins"
