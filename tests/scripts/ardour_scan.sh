#!/usr/bin/env bash
# Runs Ardour's VST scanner over the three plug-ins and compares what it read
# with the identity each library must present.
set -euo pipefail
dir=$1
scanner=/usr/lib/ardour7/ardour-vst-scanner
if [ ! -x "$scanner" ]; then
  if [ "${CI:-}" = true ]; then echo "Ardour's scanner is missing" >&2; exit 1; fi
  echo "Ardour's scanner is not installed; skipping"; exit 77
fi
export XDG_CACHE_HOME
XDG_CACHE_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CACHE_HOME"' EXIT
status=0
# name, unique ID (decimal), inputs, outputs
while read -r name id ins outs; do
  lib=$(realpath "$dir/$name.so")
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f "$lib" >/dev/null 2>&1 || true
  cache=$(grep -l "binary=\"$lib\"" "$XDG_CACHE_HOME"/ardour7/vst/*.v2i 2>/dev/null || true)
  if [ -z "$cache" ]; then echo "$name: the scanner wrote no cache" >&2; status=1; continue; fi
  want="id=\"$id\" name=\"QVX-1\" creator=\"Tolvane Audio\" category=\"Effect\".*n_inputs=\"$ins\" n_outputs=\"$outs\".*is_instrument=\"0\" can_process_replace=\"1\" has_editor=\"1\""
  if grep -q -E "$want" "$cache"; then
    echo "$name: ok"
  else
    echo "$name: the scanner read something else:" >&2; cat "$cache" >&2; status=1
  fi
done <<'LIST'
QVX1 960917868 2 2
QVX1_SC 896360760 4 2
QVX1_SCM 2000244082 2 1
LIST
exit $status
