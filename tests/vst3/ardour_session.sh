#!/usr/bin/env bash
# A real host renders through the VST 3 class QVX-1 SC: a headless Ardour
# session plays a sine through it twice, with Output Gain set from the
# session to 0 dB and to -20 dB, and exports both (tests/ardour/render.lua).
# The second must be 20 dB below the first. On the way, Ardour's view of the
# parameters: names, switches as toggles, nothing taken for an output.
# Usage: ardour_session.sh QVX-1.vst3
set -uo pipefail
bundle=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ] || ! command -v ardour7-lua >/dev/null; then
  if [ "${CI:-}" = true ]; then echo "Ardour is missing" >&2; exit 1; fi
  echo "Ardour is not installed; skipping"; exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache VST3_PATH=$work/vst3
mkdir -p "$VST3_PATH"
cp -rp "$bundle" "$VST3_PATH/"
# A session lists only plug-ins whose scan is newer than the module.
sleep 1
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f "$VST3_PATH/$(basename "$bundle")" >/dev/null 2>&1
export QVX_PLUGIN="QVX-1 SC" QVX_PLUGIN_TYPE=VST3

render() {  # gain, export folder; Ardour sometimes fails tearing a session down: judge the audio, retry
  for attempt in 1 2 3; do
    rm -rf "$work/session" "$2"
    mkdir -p "$2"
    QVX_SESSION_DIR=$work/session QVX_EXPORT_DIR=$2 QVX_OUTPUT_GAIN=$1 \
      timeout 180 ardour7-lua "$here/../ardour/render.lua" >"$work/log" 2>&1
    if grep -q QVX-EXPORTED "$work/log" && [ -s "$2/qvx.wav" ]; then return 0; fi
    echo "attempt $attempt failed:" >&2
    grep -v -E '^(MIDI|MTC|\[ERROR\]: Ignored)' "$work/log" | tail -5 >&2
  done
  return 1
}
render 0.5 "$work/unity" || exit 1
# Ardour takes each parameter's name and kind from the parameter's info: the
# switches are toggles; Reserved is hidden, and Program is the host's program
# list, not a control.
expected=$(
  i=0
  for p in true:Power false:"Input Gain" false:Balance true:"Input Filter" false:Threshold false:Ratio \
    false:Attack false:Release true:PDE true:Smooth true:Opto true:"Side Chain" true:"S.C. Listen" \
    false:"S.C. Low-cut" false:"S.C. Hi-Cut" true:"Auto Gain" false:"Output Gain" false:Mix true:"Phase Inv."; do
    echo "$i ${p%%:*}|${p#*:}"
    i=$((i + 1))
  done
)
if ! diff <(echo "$expected") <(sed -n 's/^QVX-PARAM //p' "$work/log") >&2; then
  echo "Ardour's view of the parameters differs (above: expected < > Ardour)" >&2
  exit 1
fi
if grep -q '^QVX-METER' "$work/log"; then
  echo "Ardour took a parameter for an output:" >&2
  grep '^QVX-METER' "$work/log" >&2
  exit 1
fi
render 0.25 "$work/minus20" || exit 1
python3 - "$work/unity/qvx.wav" "$work/minus20/qvx.wav" <<'PY'
import array, math, sys, wave
def rms(path):
    w = wave.open(path)
    assert w.getsampwidth() == 2 and w.getnchannels() == 2, "unexpected export format"
    d = array.array("h", w.readframes(w.getnframes()))
    left = d[0::2][len(d) // 4:]  # the second second
    return math.sqrt(sum(float(x) * x for x in left) / len(left)) / 32768
unity, minus20 = rms(sys.argv[1]), rms(sys.argv[2])
print(f"rms at 0 dB: {unity:.5f}, at -20 dB: {minus20:.5f}, ratio {minus20 / unity:.4f}")
if unity < 0.001:
    sys.exit("the session rendered silence")
if abs(minus20 / unity - 0.1) > 0.002:
    sys.exit("Output Gain set from the session did not take effect")
PY
