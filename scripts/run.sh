#!/usr/bin/env bash
# The main job: install, build, show what a host sees of the three plug-ins,
# then render the built-in signal through QVX1_SC with four factory programs
# into out/ (or $QVX_OUT_DIR): a WAV file and a picture per program, and a
# report of levels and gain for each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QVX_BUILD_DIR:-$root/build}
out=${QVX_OUT_DIR:-$root/out}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$build/qvxhost" info "$build/plugins/QVX1.so" "$build/plugins/QVX1_SC.so" "$build/plugins/QVX1_SCM.so"
echo

mkdir -p "$out"
plugin="$build/plugins/QVX1_SC.so"
for program in "Full Reset" "Vocal" "Drums Submix" "Upward Compression"; do
  name=$(echo "$program" | tr 'A-Z ' 'a-z-')
  "$build/qvxhost" render "$plugin" --program "$program" -o "$out/$name.wav"
  "$build/qvxhost" plot "$plugin" --program "$program" -o "$out/$name.png" >/dev/null
  echo "  wrote $out/$name.png"
  echo
done
echo "plug-ins: $build/plugins"
echo "renders and pictures: $out"
