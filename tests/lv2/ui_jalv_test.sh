#!/usr/bin/env bash
# The LV2 user interface in a host written by others: jalv.gtk3, which embeds
# X11 interfaces through suil, on a private Xvfb and a dummy JACK server,
# running QVX-1 SC with Ratio at the top (-c ratio=100).
#   - The editor opens inside jalv's window, at the display's size (100 %) and
#     at a saved size (150 %, which jalv must make room for), and looks
#     exactly like the VST 2 editor with the same settings at that size
#     (qvxhost editor --screenshot): no audio has run, the meters are at rest.
#   - A drag on the Threshold knob reaches the plug-in through jalv: with a
#     tone from jack_simple_client (-14 dBFS) the gain reduction jalv prints
#     goes from about none to several dB.
# The screenshots are kept when the test fails.
# Usage: ui_jalv_test.sh LV2_DIR PROBE QVXHOST VST2_LIBRARY COMPARE_PY
set -euo pipefail
lv2_dir=$(realpath "$1") probe=$2 qvxhost=$3 vst2=$4 compare=$5
uri=urn:tolvane-audio:qvx-1-sc
for tool in Xvfb jackd jack_lsp jack_connect jack_simple_client jalv.gtk3 stdbuf python3; do
  if ! command -v "$tool" >/dev/null; then
    if [ "${CI:-}" = true ]; then echo "$tool is missing" >&2; exit 1; fi
    echo "$tool is not installed; skipping"; exit 77
  fi
done

work=$(mktemp -d)
pids=()
status=0
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  local code=$?
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ "$code" -eq 0 ]; then rm -rf "$work"; else echo "screenshots and logs kept in $work" >&2; fi
}
trap cleanup EXIT
pass() { echo "ok   $1"; }
fail() { echo "FAIL $1" >&2; status=1; }

# ---- A display and a JACK server of our own ----
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
export JACK_DEFAULT_SERVER=qvx-ui-$$ JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.05; done
jack_lsp >/dev/null 2>&1 || { cat "$work/jackd.log" >&2; echo "jackd did not start" >&2; exit 1; }
export LV2_PATH=$lv2_dir:/usr/lib/lv2 NO_AT_BRIDGE=1 GDK_BACKEND=x11

# The last gain reduction jalv printed (a whole line), or nothing.
last_reduction() { grep -E '^gain_reduction = -?[0-9.]+$' "$1" | tail -n 1 | sed 's/.*= //'; }
# Waits up to 5 seconds for the last gain reduction to satisfy a Python test of r.
wait_reduction() {
  local log=$1 test=$2 r
  for _ in $(seq 50); do
    r=$(last_reduction "$log")
    [ -n "$r" ] && python3 -c "import sys; r = float(sys.argv[1]); sys.exit(not ($test))" "$r" && { echo "$r"; return 0; }
    sleep 0.1
  done
  echo "${r:-none}"
  return 1
}

# scale, saved size (- for none), width, height
while read -r scale saved width height; do
  config=$work/config-$scale
  mkdir -p "$config/Tolvane Audio"
  [ "$saved" != - ] && printf 'EditorSize=%s\n' "$saved" >"$config/Tolvane Audio/QVX-1.conf"

  # The VST 2 editor with the same settings, on qvxhost's own private display.
  if ! env -u DISPLAY XDG_CONFIG_HOME="$config" "$qvxhost" editor "$vst2" --screenshot "$work/vst2-$scale.png" \
    --seconds 0 --set Ratio=1 >"$work/qvxhost-$scale.log" 2>&1; then
    cat "$work/qvxhost-$scale.log" >&2; fail "$scale %: qvxhost editor failed"; continue
  fi

  log=$work/jalv-$scale.log
  XDG_CONFIG_HOME="$config" stdbuf -oL jalv.gtk3 --print-controls -c ratio=100 "$uri" >"$log" 2>&1 &
  jalv_pid=$!
  pids+=("$jalv_pid")
  if ! found=$("$probe" find "Tolvane Audio" "$width" "$height" 20 2>&1); then
    cat "$log" >&2; fail "$scale %: no editor window of $width x $height: $found"; kill $jalv_pid; continue
  fi
  read -r window x y toplevel <<<"$found"
  if [ "$toplevel" = jalv.gtk3 ] && grep -q "^UI: *$uri:ui\$" "$log"; then
    pass "$scale %: jalv shows our editor, $width x $height at ($x, $y) in its window"
  else
    fail "$scale %: the editor window $window is in \"$toplevel\"; jalv says: $(grep '^UI:' "$log" || echo nothing)"
  fi

  # jalv idles the editor about 30 times a second: a few tries until it has drawn.
  same=false
  for _ in $(seq 20); do
    if "$probe" grab "$window" "$work/lv2-$scale.png" &&
      result=$(python3 "$compare" png "$work/lv2-$scale.png" "$work/vst2-$scale.png" 0); then
      same=true
      break
    fi
    sleep 0.15
  done
  if $same; then
    pass "$scale %: the same picture as the VST 2 editor: $result"
  else
    fail "$scale %: not the VST 2 editor's picture: ${result:-no screenshot}"
  fi

  if [ "$scale" = 100 ]; then
    # A steady tone into the plug-in; Threshold at the top leaves it alone.
    jack_simple_client qvx-tone >"$work/tone.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do jack_lsp | grep -q '^qvx-tone:output2$' && break; sleep 0.1; done
    if ! jack_connect qvx-tone:output1 "QVX-1 SC:in_l" || ! jack_connect qvx-tone:output2 "QVX-1 SC:in_r"; then
      fail "cannot connect the tone to jalv"
    fi
    sleep 0.5
    if before=$(wait_reduction "$log" 'r < 1'); then
      # The centre of Threshold's knob (editor/panel_layout.h: at (157, 99),
      # 49 pixels wide), pulled 100 pixels down: from 0 dB to -20 dB.
      "$probe" drag $((x + 157 + 24)) $((y + 99 + 24)) 100
      if after=$(wait_reduction "$log" 'r > 4'); then
        pass "a drag on Threshold reached the plug-in: gain reduction $before dB, then $after dB"
      else
        fail "the drag on Threshold changed nothing in the plug-in: gain reduction $before dB, then $after dB"
      fi
      "$probe" grab "$window" "$work/lv2-dragged.png" || true
    else
      fail "the gain reduction before the drag is $before dB, not about none"
    fi
  fi
  kill $jalv_pid 2>/dev/null || true
  wait $jalv_pid 2>/dev/null || true
done <<'SIZES'
100 - 560 330
150 150 840 495
SIZES
exit $status
