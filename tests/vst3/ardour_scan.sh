#!/usr/bin/env bash
# Runs Ardour's VST 3 scanner over the bundle and compares what it wrote to
# its cache with the classes and buses the module must present.
set -euo pipefail
bundle=$(realpath "$1")
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ]; then
  if [ "${CI:-}" = true ]; then echo "Ardour's VST 3 scanner is missing" >&2; exit 1; fi
  echo "Ardour's VST 3 scanner is not installed; skipping"; exit 77
fi
export XDG_CACHE_HOME
XDG_CACHE_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CACHE_HOME"' EXIT
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f "$bundle" >/dev/null 2>&1 || true
cache=$(grep -l "bundle=\"$bundle\"" "$XDG_CACHE_HOME"/ardour7/vst/*.v3i 2>/dev/null || true)
if [ -z "$cache" ]; then echo "the scanner wrote no cache" >&2; exit 1; fi
status=0
if [ "$(grep -c '<VST3Info ' "$cache")" != 3 ]; then echo "the scanner did not read three classes" >&2; status=1; fi
# class id, name, main inputs, main outputs, side-chain inputs
while read -r uid name ins outs aux; do
  name=${name//_/ }
  want="uid=\"$uid\" name=\"$name\" vendor=\"Tolvane Audio\" category=\"Fx\\|Dynamics\" version=\"$2\".* n_inputs=\"$ins\" n_outputs=\"$outs\" n_aux_inputs=\"$aux\" n_aux_outputs=\"0\" n_midi_inputs=\"0\" n_midi_outputs=\"0\""
  if grep -q -E "$want" "$cache"; then
    echo "$name: ok"
  else
    echo "$name: the scanner read something else:" >&2; status=1
  fi
done <<'LIST'
5653543946716C7176782D3100000000 QVX-1 2 2 0
565354356D61387176782D3100000000 QVX-1_SC 2 2 2
56535477394D727176782D3100000000 QVX-1_SC_Mono 1 1 1
LIST
[ $status = 0 ] || cat "$cache" >&2
exit $status
