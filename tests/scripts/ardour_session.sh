#!/usr/bin/env bash
# A real host renders through QVX1_SC, as VST 2, LV2 or VST 3: a headless Ardour
# session plays a sine through the plug-in twice, with Output Gain set from
# the session to 0 dB and to -20 dB, and exports both. The second must be
# 20 dB below the first. On the way, Ardour's view of the parameters (names,
# switches as toggles) and, in LV2, of the meters (in VST 3: no parameter
# taken for an output, Reserved hidden). In LV2 and VST 3 the session also
# sets Threshold, Ratio, Side Chain and Auto Gain and sends a second track to
# the side chain: the level must be what qvxhost renders through the VST 2
# build with the same signals and settings. In VST 3 the session is then
# saved and reopened: the settings come back and it sounds the same; the
# module's other two classes play in a session as well.
# Usage: ardour_session.sh vst2 QVX1_SC.so
#        ardour_session.sh lv2 LV2_DIR QVXHOST QVX1_SC.so
#        ardour_session.sh vst3 QVX-1.vst3 QVXHOST QVX1_SC.so
set -uo pipefail
format=$1 plugin=$2 qvxhost=${3:-} reference=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst-scanner
[ "$format" = vst3 ] && scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ] || ! command -v ardour7-lua >/dev/null; then
  if [ "${CI:-}" = true ]; then echo "Ardour is missing" >&2; exit 1; fi
  echo "Ardour is not installed; skipping"; exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache LXVST_PATH=$work/vst
mkdir -p "$LXVST_PATH"
if [ "$format" = lv2 ]; then
  # LV2 needs no scan: Ardour reads the bundle through lilv.
  export LV2_PATH=$(realpath "$plugin"):/usr/lib/lv2 QVX_PLUGIN=urn:tolvane-audio:qvx-1-sc QVX_PLUGIN_TYPE=LV2
  unity=0 minus20=-20
  # Threshold -30 dB, ratio 4, the side chain on, no auto gain; the key a
  # 100 Hz sine at 0 dBFS.
  export QVX_SETTINGS="4=-30 5=4 11=1 15=0" QVX_KEY_DB=0
elif [ "$format" = vst3 ]; then
  export VST3_PATH=$work/vst3
  mkdir -p "$VST3_PATH"
  cp -rp "$plugin" "$VST3_PATH/"
  # A session lists only plug-ins whose scan is newer than the module.
  sleep 1
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f "$VST3_PATH/$(basename "$plugin")" >/dev/null 2>&1
  export QVX_PLUGIN="QVX-1 SC" QVX_PLUGIN_TYPE=VST3
  unity=0.5 minus20=0.25
  # The settings of the LV2 case as normalized values.
  export QVX_SETTINGS="4=0.25 5=0.75 11=1 15=0" QVX_KEY_DB=0
else
  cp -p "$plugin" "$LXVST_PATH/QVX1_SC.so"
  # A session lists only plug-ins whose scan is newer than the library.
  sleep 1
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f "$LXVST_PATH/QVX1_SC.so" >/dev/null 2>&1
  export QVX_PLUGIN=QVX-1 QVX_PLUGIN_TYPE=LXVST
  unity=0.5 minus20=0.25
fi

render() {  # gain, export folder; Ardour sometimes fails tearing a session down: judge the audio, retry
  local saved=QVX-EXPORTED save=0
  [ "$format" = vst3 ] && [ "$2" = "$work/unity" ] && saved=QVX-SAVED save=1
  for attempt in 1 2 3; do
    rm -rf "$work/session" "$2"
    mkdir -p "$2"
    QVX_SESSION_DIR=$work/session QVX_EXPORT_DIR=$2 QVX_OUTPUT_GAIN=$1 QVX_SAVE=$save \
      timeout 180 ardour7-lua "$here/../ardour/render.lua" >"$work/log" 2>&1
    if grep -q "$saved" "$work/log" && [ -s "$2/qvx.wav" ]; then return 0; fi
    echo "attempt $attempt failed:" >&2
    grep -v -E '^(MIDI|MTC|\[ERROR\]: Ignored)' "$work/log" | tail -5 >&2
  done
  return 1
}
render "$unity" "$work/unity" || exit 1
# Ardour takes each parameter's name and kind from the plug-in's properties:
# the switches are toggles. In VST 3, Reserved is hidden and Program is the
# host's program list, not a control.
reserved=true:Reserved
[ "$format" = vst3 ] && reserved=
expected=$(
  i=0
  for p in true:Power false:"Input Gain" false:Balance true:"Input Filter" false:Threshold false:Ratio \
    false:Attack false:Release true:PDE true:Smooth true:Opto true:"Side Chain" true:"S.C. Listen" \
    false:"S.C. Low-cut" false:"S.C. Hi-Cut" true:"Auto Gain" false:"Output Gain" false:Mix true:"Phase Inv." \
    $reserved; do
    echo "$i ${p%%:*}|${p#*:}"
    i=$((i + 1))
  done
)
if ! diff <(echo "$expected") <(sed -n 's/^QVX-PARAM //p' "$work/log") >&2; then
  echo "Ardour's view of the parameters differs (above: expected < > Ardour)" >&2
  exit 1
fi
if [ "$format" = lv2 ] && ! diff <(printf '%s\n' "Input Level Left" "Input Level Right" "Output Level Left" \
  "Output Level Right" "Gain Reduction") <(sed -n 's/^QVX-METER //p' "$work/log") >&2; then
  echo "Ardour's view of the meters differs (above: expected < > Ardour)" >&2
  exit 1
fi
if [ "$format" = vst3 ] && grep -q '^QVX-METER' "$work/log"; then
  echo "Ardour took a parameter for an output:" >&2
  grep '^QVX-METER' "$work/log" >&2
  exit 1
fi
reopened=-
if [ "$format" = vst3 ]; then
  # The saved session opened again: the values set before, and its export.
  ok=
  for attempt in 1 2 3; do
    rm -rf "$work/reopened"
    mkdir -p "$work/reopened"
    QVX_SESSION_DIR=$work/session QVX_EXPORT_DIR=$work/reopened \
      timeout 180 ardour7-lua "$here/../ardour/reopen.lua" >"$work/reopen.log" 2>&1
    if grep -q QVX-EXPORTED "$work/reopen.log" && [ -s "$work/reopened/qvx.wav" ]; then ok=1; break; fi
    echo "reopening, attempt $attempt failed:" >&2
    grep -v -E '^(MIDI|MTC|\[ERROR\]: Ignored)' "$work/reopen.log" | tail -5 >&2
  done
  [ -n "$ok" ] || exit 1
  for setting in $QVX_SETTINGS 16=$unity; do
    want=${setting#*=} got=$(sed -n "s/^QVX-REOPENED ${setting%%=*} //p" "$work/reopen.log")
    if ! python3 -c "import sys; sys.exit(abs(float('$got' or 'nan') - $want) > 1e-6)"; then
      echo "parameter ${setting%%=*} is '$got' in the reopened session, was set to $want" >&2
      exit 1
    fi
  done
  echo "reopened: $(grep -c '^QVX-REOPENED' "$work/reopen.log") parameters read back, the settings as saved"
  reopened=$work/reopened/qvx.wav
fi
render "$minus20" "$work/minus20" || exit 1
expected=-
if [ "$format" = lv2 ] || [ "$format" = vst3 ]; then
  # The same signals and settings through the VST 2 build, in qvxhost.
  python3 - "$work" <<'PY' || exit 1
import math, struct, sys
rate, n = 48000, 96000
def write(path, f, amp):
    s = [amp * math.sin(2 * math.pi * f * i / rate) for i in range(n)]
    frames = b"".join(struct.pack("<2f", x, x) for x in s)
    fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * 8, 8, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(frames)) + frames
    open(path, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
write(sys.argv[1] + "/main.wav", 500, 10 ** (-12 / 20))
write(sys.argv[1] + "/key.wav", 100, 1.0)
PY
  "$qvxhost" render "$reference" -i "$work/main.wav" --sidechain "$work/key.wav" -o "$work/reference.wav" \
    --set Threshold=0.25 --set Ratio=0.75 --set "Side Chain=1" --set "Auto Gain=0" >"$work/reference.log" 2>&1 ||
    { cat "$work/reference.log" >&2; exit 1; }
  expected=$work/reference.wav
fi
python3 - "$work/unity/qvx.wav" "$work/minus20/qvx.wav" "$expected" "$reopened" <<'PY'
import array, math, struct, sys, wave
def rms(path):
    w = wave.open(path)
    assert w.getsampwidth() == 2 and w.getnchannels() == 2, "unexpected export format"
    d = array.array("h", w.readframes(w.getnframes()))
    left = d[0::2][len(d) // 4:]  # the second second
    return math.sqrt(sum(float(x) * x for x in left) / len(left)) / 32768
def rms_float(path):  # qvxhost's 32-bit float WAV, left channel, the second second
    data = open(path, "rb").read()
    at = data.index(b"data") + 8
    samples = array.array("f", data[at:])
    left = samples[0::2][len(samples) // 4:]
    return math.sqrt(sum(float(x) * x for x in left) / len(left))
unity, minus20 = rms(sys.argv[1]), rms(sys.argv[2])
print(f"rms at 0 dB: {unity:.5f}, at -20 dB: {minus20:.5f}, ratio {minus20 / unity:.4f}")
if unity < 0.001:
    sys.exit("the session rendered silence")
if abs(minus20 / unity - 0.1) > 0.002:
    sys.exit("Output Gain set from the session did not take effect")
if sys.argv[3] != "-":
    want = rms_float(sys.argv[3])
    off = 20 * math.log10(unity / want)
    print(f"keyed by the side chain: rms {unity:.5f} in Ardour, {want:.5f} in qvxhost ({off:+.2f} dB)")
    if abs(off) > 0.1:
        sys.exit("the session's settings or its side chain did not take effect as in qvxhost")
if sys.argv[4] != "-":
    again = rms(sys.argv[4])
    print(f"reopened: rms {again:.5f}")
    if abs(20 * math.log10(again / unity)) > 0.01:
        sys.exit("the reopened session does not sound as the saved one")
PY
[ $? -eq 0 ] || exit 1
if [ "$format" = vst3 ]; then
  # The other two classes of the module load and play in a session too, with
  # their defaults (which leave a -12 dBFS sine as it is at 0 dB out).
  for class in "QVX-1" "QVX-1 SC Mono"; do
    QVX_PLUGIN=$class QVX_SETTINGS= QVX_KEY_DB= render "$unity" "$work/class" || exit 1
    python3 - "$work/class/qvx.wav" "$class" <<'PY' || exit 1
import array, math, sys, wave
w = wave.open(sys.argv[1])
d = array.array("h", w.readframes(w.getnframes()))
left = d[0::2][len(d) // 4:]
rms = math.sqrt(sum(float(x) * x for x in left) / len(left)) / 32768
print(f"{sys.argv[2]}: rms {rms:.5f}")
if abs(20 * math.log10(rms / (10 ** (-12 / 20) / math.sqrt(2)))) > 0.5:
    sys.exit(f"{sys.argv[2]} in a session: not the sine at its level")
PY
  done
fi
