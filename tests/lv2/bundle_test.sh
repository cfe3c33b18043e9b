#!/usr/bin/env bash
# The LV2 bundle as hosts written by others see it:
#   - its Turtle files validate against the LV2 vocabularies (sord_validate);
#   - lilv lists the three plug-ins with their names, presets and ports
#     (lv2ls, lv2info);
#   - lv2apply renders what the VST 2 build renders with the same settings,
#     within 1e-6, for the three layouts;
#   - jalv, on a dummy JACK server, runs a plug-in from a damaged saved state
#     (values that are no numbers, beyond the range, of unknown ports).
# Usage: bundle_test.sh LV2_DIR VST2_DIR QVXHOST COMPARE_PY
set -euo pipefail
lv2_dir=$(realpath "$1") vst2_dir=$(realpath "$2") qvxhost=$3 compare=$4
bundle=$lv2_dir/qvx-1.lv2
specs=/usr/lib/lv2
for tool in sord_validate lv2ls lv2info lv2apply jalv jackd; do
  if ! command -v "$tool" >/dev/null; then
    if [ "${CI:-}" = true ]; then echo "$tool is missing" >&2; exit 1; fi
    echo "$tool is not installed; skipping"; exit 77
  fi
done
export LV2_PATH=$lv2_dir:$specs
work=$(mktemp -d)
jack_pid=
cleanup() {
  [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
status=0
pass() { echo "ok   $1"; }
fail() { echo "FAIL $1" >&2; status=1; }

# ---- The Turtle files against the vocabularies they use ----
vocabularies=("$specs"/schemas.lv2/*.ttl)
for spec in core.lv2/lv2core units.lv2/units port-props.lv2/port-props presets.lv2/presets ui.lv2/ui urid.lv2/urid \
  options.lv2/options parameters.lv2/parameters port-groups.lv2/port-groups atom.lv2/atom; do
  vocabularies+=("$specs/$spec.ttl")
done
if sord_validate "${vocabularies[@]}" "$bundle"/*.ttl >"$work/validate.log" 2>&1 &&
  grep -q '^Found 0 errors' "$work/validate.log"; then
  pass "Turtle: $(tail -n 1 "$work/validate.log")"
else
  cat "$work/validate.log" >&2
  fail "Turtle does not validate"
fi

# ---- What lilv reads: names, presets, ports ----
# URI, name, side-chain ports, audio ports, meter ports
while read -r uri name sidechain audio meters; do
  name=${name//_/ }
  info=$(lv2info "$uri" 2>&1) || { fail "$uri: lv2info failed: $info"; continue; }
  got_name=$(sed -n 's/^[[:space:]]*Name:[[:space:]]*//p' <<<"$info" | head -n 1)
  presets=$(sed -n '/^[[:space:]]*Presets:/,/^[[:space:]]*Port 0:/p' <<<"$info" | grep -c -v -E 'Presets:|Port 0:|^[[:space:]]*$' || true)
  got_sidechain=$(grep -c 'isSideChain' <<<"$info" || true)
  got_audio=$(grep -c 'lv2core#AudioPort' <<<"$info" || true)
  got_meters=$(grep -c -E 'Symbol:[[:space:]]+(level_|gain_reduction)' <<<"$info" || true)
  got_ports=$(grep -c -E '^[[:space:]]*Port [0-9]+:' <<<"$info" || true)
  ports=$((20 + audio + meters))
  if [ "$got_name" = "$name" ] && [ "$presets" -eq 17 ] && [ "$got_sidechain" -eq "$sidechain" ] &&
    [ "$got_audio" -eq "$audio" ] && [ "$got_meters" -eq "$meters" ] && [ "$got_ports" -eq "$ports" ]; then
    pass "$uri: \"$got_name\", 17 presets, $ports ports: $audio audio ($sidechain side chain), $meters meters"
  else
    fail "$uri: name \"$got_name\", $presets presets, $got_ports ports: $got_audio audio ($got_sidechain side chain), $got_meters meters"
  fi
done <<'LIST'
urn:tolvane-audio:qvx-1 QVX-1 0 4 5
urn:tolvane-audio:qvx-1-sc QVX-1_SC 2 6 5
urn:tolvane-audio:qvx-1-sc-mono QVX-1_SC_Mono 1 3 3
LIST

# ---- lv2apply against the VST 2 build ----
# Float WAVs: a swelling tone in each main channel, another in the side chain.
python3 - "$work" <<'PY'
import math, struct, sys
rate, n = 48000, 48000 * 2
def tone(f, swell, amp):
    return [amp * (0.1 + 0.9 * abs(math.sin(swell * i / rate))) * math.sin(2 * math.pi * f * i / rate) for i in range(n)]
def write(path, channels):
    frames = b"".join(struct.pack("<%df" % len(channels), *(c[i] for c in channels)) for i in range(n))
    fmt = struct.pack("<HHIIHH", 3, len(channels), rate, rate * 4 * len(channels), 4 * len(channels), 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(frames)) + frames
    open(path, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
left, right, key = tone(220, 1.7, 0.9), tone(330, 2.9, 0.7), tone(70, 5.3, 0.9)
d = sys.argv[1]
write(d + "/stereo.wav", [left, right]); write(d + "/mono.wav", [left]); write(d + "/key.wav", [key])
write(d + "/key2.wav", [key, key]); write(d + "/quad.wav", [left, right, key, key]); write(d + "/pair.wav", [left, key])
PY
# A setting: the ports' numbers for lv2apply, the same as normalized values for qvxhost.
settings=(
  "threshold=-20 ratio=4|Threshold=0.5 Ratio=0.75"
  "threshold=-30 ratio=2 input_gain=6 output_gain=8 mix=50 auto_gain=0|Threshold=0.25 Ratio=0.5 Input Gain=0.65 Output Gain=0.6 Mix=0.5 Auto Gain=0"
  "threshold=-24 ratio=100 side_chain=1|Threshold=0.4 Ratio=1 Side Chain=1"
)
# URI, VST 2 library, lv2apply input, qvxhost input, qvxhost side chain
while read -r uri library lv2_in vst_in vst_key; do
  for setting in "${settings[@]}"; do
    ports=${setting%%|*} values=${setting#*|}
    controls=() sets=()
    for pair in $ports; do controls+=(-c "${pair%%=*}" "${pair#*=}"); done
    IFS=' ' read -r -a words <<<"$values"
    # Names may hold blanks: a word without "=" belongs to the next.
    name_part=
    for w in "${words[@]}"; do
      if [[ $w == *=* ]]; then sets+=(--set "${name_part}${w}"); name_part=; else name_part+="$w "; fi
    done
    key_args=()
    [ "$vst_key" != - ] && key_args=(--sidechain "$work/$vst_key")
    tag="$uri ($ports)"
    # lv2apply runs the plug-in a frame at a time: so does qvxhost here.
    if ! lv2apply -i "$work/$lv2_in" -o "$work/lv2.wav" "${controls[@]}" "$uri" >"$work/apply.log" 2>&1; then
      cat "$work/apply.log" >&2; fail "$tag: lv2apply failed"; continue
    fi
    if ! "$qvxhost" render "$vst2_dir/$library" -i "$work/$vst_in" "${key_args[@]}" -o "$work/vst.wav" "${sets[@]}" \
      --block 1 >"$work/render.log" 2>&1; then
      cat "$work/render.log" >&2; fail "$tag: qvxhost failed"; continue
    fi
    if result=$(python3 "$compare" wav "$work/lv2.wav" "$work/vst.wav" 1e-6); then
      pass "$tag: $result"
    else
      fail "$tag against $library: $result"
    fi
  done
done <<'LIST'
urn:tolvane-audio:qvx-1 QVX1.so stereo.wav stereo.wav -
urn:tolvane-audio:qvx-1-sc QVX1_SC.so quad.wav stereo.wav key2.wav
urn:tolvane-audio:qvx-1-sc-mono QVX1_SCM.so pair.wav mono.wav key.wav
LIST

# ---- jalv from a damaged saved state ----
export JACK_DEFAULT_SERVER=qvx-lv2-$$ JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
mkdir -p "$work/state"
cat >"$work/state/state.ttl" <<'TTL'
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
<>
  a pset:Preset ;
  lv2:appliesTo <urn:tolvane-audio:qvx-1-sc> ;
  lv2:port
  [ lv2:symbol "threshold" ; pset:value "NaN"^^xsd:float ] ,
  [ lv2:symbol "ratio" ; pset:value 1.0e300 ] ,
  [ lv2:symbol "attack" ; pset:value -1.0e9 ] ,
  [ lv2:symbol "release" ; pset:value "INF"^^xsd:float ] ,
  [ lv2:symbol "mix" ; pset:value "a lot" ] ,
  [ lv2:symbol "no_such_port" ; pset:value 1.0 ] ,
  [ lv2:symbol "power" ] .
TTL
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
# jalv runs until its input ends: after two seconds of processing it is asked
# for the meters (its "monitors" command).
jalv_status=0
(sleep 2; echo monitors; sleep 0.5) | timeout 20 jalv -l "$work/state" urn:tolvane-audio:qvx-1-sc >"$work/jalv.log" 2>&1 ||
  jalv_status=$?
meters=$(grep -E '^(> )*(level_|gain_reduction)' "$work/jalv.log" | sed 's/^\(> \)*//' | tr '\n' ' ')
if [ $jalv_status -eq 0 ] && python3 -c "import math,sys; v=[float(w) for w in sys.argv[1].split() if w not in ('=',) and not w[0].isalpha()]; sys.exit(not (len(v) == 5 and all(map(math.isfinite, v))))" "$meters"; then
  pass "jalv ran from a damaged state: $meters"
else
  cat "$work/jalv.log" >&2
  fail "jalv from a damaged state (exit $jalv_status)"
fi
exit $status
