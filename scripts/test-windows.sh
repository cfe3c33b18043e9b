#!/usr/bin/env bash
# The Windows deliverables: installs MinGW-w64, Wine and the rest
# (scripts/install-windows-deps.sh), cross-builds the 64-bit and the 32-bit
# DLLs, qvxhost.exe and the Windows test programs, and tests them under Wine
# in one fresh prefix in a temporary folder, with Xvfb for the editor:
#   - exports (main, VSTPluginMain; clap_entry of QVX-1.clap; GetPluginFactory,
#     InitDll, ExitDll of QVX-1.vst3) and imports
#     (system DLLs only);
#   - the registry read and the Win32 editor (test programs);
#   - qvxhost.exe against the Linux qvxhost: identity and parameter texts,
#     rendered audio, editor screenshots; and the three plug-ins of
#     QVX-1.clap loaded by qvxhost.exe, their descriptors, ports and
#     parameter texts, and their audio; the same for the three classes of
#     QVX-1.vst3; the VST 3 module driven by a test program (classes and
#     ids, audio against the core, state, the view);
#   - a drag injected with xdotool into the editor's Wine window changes a
#     parameter, and a click on the manual area opens the document named in
#     the registry view of the plug-in's architecture;
#   - the ramp maths (core/engine/ramp_math.h) give the Linux build's bits;
#   - each DLL loaded and unloaded 200 times costs the process no memory;
#   - at 144 dots per inch the editor opens at 150 %, as on Linux.
# Builds into build-win64/ and build-win32/ (or $QVX_BUILD_DIR/win64 and
# /win32) and takes the Linux build from build/ (or $QVX_BUILD_DIR), building
# it if it is not there. Each may be moved with QVX_WIN64_BUILD_DIR,
# QVX_WIN32_BUILD_DIR, QVX_LINUX_BUILD_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${QVX_BUILD_DIR:-}" ]; then
  linux=$QVX_BUILD_DIR win64=$QVX_BUILD_DIR/win64 win32=$QVX_BUILD_DIR/win32
else
  linux=$root/build win64=$root/build-win64 win32=$root/build-win32
fi
linux=${QVX_LINUX_BUILD_DIR:-$linux}
win64=${QVX_WIN64_BUILD_DIR:-$win64}
win32=${QVX_WIN32_BUILD_DIR:-$win32}
jobs=${QVX_JOBS:-$(nproc)}
names=(QVX1 QVX1_SC QVX1_SCM)
clap_ids=(audio.tolvane.qvx-1 audio.tolvane.qvx-1-sc audio.tolvane.qvx-1-sc-mono)
started=$(date +%s)

"$root/scripts/install-windows-deps.sh"

# ---- Builds ----
if [ ! -f "$linux/CMakeCache.txt" ]; then
  QVX_BUILD_DIR=$linux "$root/scripts/build.sh"
else
  cmake --build "$linux" -j "$jobs" --target qvxhost "${names[@]}" qvx_clap qvx_vst3 qvx_ramp_math_digest qvx_ramp_path_digest \
    >/dev/null
fi
for arch in x86_64:$win64 i686:$win32; do
  dir=${arch#*:}
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-${arch%%:*}.cmake" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
done
echo "built in $(($(date +%s) - started)) s"

# ---- One Wine prefix and one X server for the run ----
work=$(mktemp -d "${TMPDIR:-/tmp}/qvx-windows.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=
cleanup() {
  set +e
  [ -n "${stay_pid:-}" ] && kill "$stay_pid" 2>/dev/null
  WINEPREFIX=$work/prefix /usr/lib/wine/wineserver64 -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
t0=$(date +%s)
env -u DISPLAY /usr/lib/wine/wine64 wineboot -i >"$work/wineboot.log" 2>&1
# wineboot returns while the prefix is still being set up; a program started
# meanwhile may get no windows. Wait until every process of it has ended.
/usr/lib/wine/wineserver64 -w
echo "Wine prefix made in $(($(date +%s) - t0)) s"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

# Windows paths of Linux files.
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

# ---- Results ----
passed=0 failed=0 failures=()
pass() { passed=$((passed + 1)); printf 'PASS %-44s %s\n' "$1" "$2"; }
fail() { failed=$((failed + 1)); failures+=("$1"); printf 'FAIL %-44s %s\n' "$1" "$2"; }
# check NAME COMMAND...: passes when the command succeeds; its output is the detail.
check() {
  local name=$1 out t
  shift
  t=$(date +%s%3N)
  if out=$("$@" 2>&1); then
    t=$(($(date +%s%3N) - t))
    pass "$name" "$(tail -n 1 <<<"$out") ($((t / 1000)).$((t % 1000 / 100)) s)"
  else
    fail "$name" "$(tr '\n' ' ' <<<"$out")"
  fi
}

# Runs a Windows program to completion (output to a file: Wine's services
# keep inherited pipes open) and succeeds only on its success line. Wine has
# been seen to end a program at once, with nothing printed, once in a few
# hundred runs: a failed run is tried once more, and the first failure is
# listed at the end of the report. What went wrong goes to standard error,
# which the report shows even where the caller keeps the output.
wine_run() {  # WINE LOG SUCCESS_PATTERN PROGRAM ARGS...
  local wine=$1 log=$2 pattern=$3
  shift 3
  local status attempt why=
  for attempt in 1 2; do
    status=0
    timeout 120 "$wine" "$@" >"$log" 2>&1 || status=$?
    tr -d '\r' <"$log" >"$log.txt"
    if [ "$status" -eq 0 ] && grep -q -- "$pattern" "$log.txt"; then
      [ -n "$why" ] && echo "${1##*/} $*: passed on the second try; the first: $why" >>"$work/retried.txt"
      grep -- "$pattern" "$log.txt" | tail -n 1
      return 0
    fi
    why="exit status $status$([ "$status" -eq 124 ] && echo ', timed out after 120 s'), ${pattern} not printed;"
    why+=" output: $(tail -n 5 "$log.txt" | tr '\n' ' ')"
  done
  echo "(${1##*/}: $why)" >&2
  return 1
}

# Exports exactly main and VSTPluginMain; imports only Windows system DLLs.
check_pe() {  # OBJDUMP FILE EXPECT_EXPORTS
  local objdump=$1 file=$2 want_exports=$3 dump exports imports bad
  dump=$("$objdump" -p "$file")
  exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' |
    LC_ALL=C sort | tr '\n' ' ')
  imports=$(sed -n 's/.*DLL Name: //p' <<<"$dump" | sort -f | tr '\n' ' ')
  [ "$exports" = "$want_exports" ] || { echo "exports: '$exports'"; return 1; }
  bad=$(tr ' ' '\n' <<<"$imports" | grep -v -i -x -E 'KERNEL32\.dll|USER32\.dll|GDI32\.dll|ADVAPI32\.dll|SHELL32\.dll|msvcrt\.dll|' || true)
  [ -z "$bad" ] || { echo "imports beyond the system's: $bad"; return 1; }
  echo "exports: $exports; imports: $imports"
}

# Identity, pins, parameters and programs as the Linux build shows them (the
# first line, the path, aside).
compare_info() {  # WINE QVXHOST DLL SO
  wine_run "$1" "$work/info.log" 'programs (current 0)' "$2" info "$(winpath "$3")" >/dev/null || return 1
  "$linux/qvxhost" info "$4" >"$work/info-linux.txt"
  diff <(tail -n +2 "$work/info-linux.txt") <(tail -n +2 "$work/info.log.txt") || return 1
  echo "$(($(wc -l <"$work/info-linux.txt") - 1)) lines identical"
}

render_args=(--program 3 --set Threshold=-24dB --set Ratio=6:1 --set "Side Chain=On" --block 300)
compare_render() {  # WINE QVXHOST DLL SO TAG
  "$linux/qvxhost" render "$4" -o "$work/linux-$5.wav" "${render_args[@]}" >/dev/null || return 1
  wine_run "$1" "$work/render.log" '  wrote ' "$2" render "$(winpath "$3")" -o "$(winpath "$work/win-$5.wav")" \
    "${render_args[@]}" >/dev/null || return 1
  python3 "$root/tests/windows/compare.py" wav "$work/linux-$5.wav" "$work/win-$5.wav" 1e-6
}

# The same audio from a file: the Linux build's output played through again.
compare_file_render() {  # WINE QVXHOST DLL SO TAG
  "$linux/qvxhost" render "$4" -i "$work/linux-$5.wav" -o "$work/linux-file-$5.wav" --program 5 >/dev/null || return 1
  wine_run "$1" "$work/render.log" '  wrote ' "$2" render "$(winpath "$3")" -i "$(winpath "$work/linux-$5.wav")" \
    -o "$(winpath "$work/win-file-$5.wav")" --program 5 >/dev/null || return 1
  python3 "$root/tests/windows/compare.py" wav "$work/linux-file-$5.wav" "$work/win-file-$5.wav" 1e-6
}

# A CLAP plug-in of QVX-1.clap: its descriptor, ports and parameters as the
# Linux build's module shows them (the first line, the name, aside).
compare_clap_info() {  # WINE QVXHOST WIN_MODULE LINUX_MODULE ID
  wine_run "$1" "$work/info.log" '  0 programs' "$2" info "$(winpath "$3")/$5" >/dev/null || return 1
  "$linux/qvxhost" info "$4/$5" >"$work/info-linux.txt"
  diff <(tail -n +2 "$work/info-linux.txt") <(tail -n +2 "$work/info.log.txt") || return 1
  echo "$(($(wc -l <"$work/info-linux.txt") - 1)) lines identical"
}

# CLAP plug-ins have no programs in qvxhost: values only, texts read by the
# plug-in itself.
clap_render_args=(--set Threshold=-24dB --set Ratio=6:1 --set "Side Chain=On" --set Attack=0.3 --set Release=0.45
  --block 300)
compare_clap_render() {  # WINE QVXHOST WIN_MODULE LINUX_MODULE ID TAG
  "$linux/qvxhost" render "$4/$5" -o "$work/linux-$6.wav" "${clap_render_args[@]}" >/dev/null || return 1
  wine_run "$1" "$work/render.log" '  wrote ' "$2" render "$(winpath "$3")/$5" -o "$(winpath "$work/win-$6.wav")" \
    "${clap_render_args[@]}" >/dev/null || return 1
  python3 "$root/tests/windows/compare.py" wav "$work/linux-$6.wav" "$work/win-$6.wav" 1e-6
}

# A class of QVX-1.vst3 (the bundle, the class by name): its buses,
# parameters and programs as the Linux bundle shows them (the name and the
# module file's path aside), and its audio with a program and values.
compare_vst3_info() {  # WINE QVXHOST WIN_BUNDLE LINUX_BUNDLE CLASS
  wine_run "$1" "$work/info.log" '25 programs' "$2" info "$(winpath "$3")/$5" >/dev/null || return 1
  "$linux/qvxhost" info "$4/$5" >"$work/info-linux.txt"
  diff <(sed 3d "$work/info-linux.txt" | tail -n +2) <(sed 3d "$work/info.log.txt" | tail -n +2) || return 1
  echo "$(($(wc -l <"$work/info-linux.txt") - 2)) lines identical"
}
vst3_render_args=(--program Vocal --set Threshold=-24dB --set Ratio=6:1 --set "Side Chain=On" --set Attack=0.3
  --block 300)
compare_vst3_render() {  # WINE QVXHOST WIN_BUNDLE LINUX_BUNDLE CLASS TAG
  "$linux/qvxhost" render "$4/$5" -o "$work/linux-$6.wav" "${vst3_render_args[@]}" >/dev/null || return 1
  wine_run "$1" "$work/render.log" '  wrote ' "$2" render "$(winpath "$3")/$5" -o "$(winpath "$work/win-$6.wav")" \
    "${vst3_render_args[@]}" >/dev/null || return 1
  python3 "$root/tests/windows/compare.py" wav "$work/linux-$6.wav" "$work/win-$6.wav" 1e-6
}

editor_args=(--program 2 --set Threshold=-20dB --seconds 0.5)
compare_screenshot() {  # WINE QVXHOST DLL SO TAG
  env -u DISPLAY XDG_CONFIG_HOME="$work/config-none" "$linux/qvxhost" editor "$4" --screenshot "$work/linux-$5.png" "${editor_args[@]}" >/dev/null || return 1
  wine_run "$1" "$work/editor.log" '^editor closed' "$2" editor "$(winpath "$3")" \
    --screenshot "$(winpath "$work/win-$5.png")" "${editor_args[@]}" >/dev/null || return 1
  python3 "$root/tests/windows/compare.py" png "$work/linux-$5.png" "$work/win-$5.png" 0.001
}

# The editor in qvxhost's Wine window, driven from the X side: a 10-pixel
# drag down on Threshold (1.0 -> 0.95), then a click on the manual area,
# which must open the document that the registry view of this architecture
# names, through the shell's association for its type.
stay_pid=
drag_and_manual() {  # WINE QVXHOST DLL VIEW LAYOUT_TAG
  local wine=$1 exe=$2 dll=$3 view=$4 tag=$5 log=$work/stay-$5.log window x y
  local manual="$work/docs/QVX-1 Manual $tag.qvxdoc"
  mkdir -p "$work/docs"
  echo "manual of the $tag-bit plug-in" >"$manual"
  rm -f "$work/docs/opened.txt"
  "$wine" reg add 'HKLM\Software\Tolvane Audio\QVX-1' /v Manual /t REG_SZ /d "$(winpath "$manual")" /f "$view" \
    >"$work/reg.log" 2>&1 || { cat "$work/reg.log"; return 1; }
  "$wine" "$exe" editor "$(winpath "$dll")" --stay --seconds 0.2 >"$log" 2>&1 &
  stay_pid=$!
  for _ in $(seq 150); do grep -q 'stays open' "$log" && break; sleep 0.2; done
  window=$(xdotool search --name 'qvxhost editor: QVX-1' | head -n 1)
  [ -n "$window" ] || { echo "no editor window"; cat "$log"; return 1; }
  x=$((157 + 24)) y=$((99 + 24))  # the Threshold knob's centre in every layout
  xdotool mousemove --window "$window" $x $y
  sleep 0.2
  xdotool mousedown 1
  for d in 2 4 6 8 10; do
    sleep 0.05
    xdotool mousemove --window "$window" $x $((y + d))
  done
  sleep 0.05
  xdotool mouseup 1
  for _ in $(seq 50); do grep -q 'automate 4 Threshold 0.95 ' "$log" && break; sleep 0.1; done
  xdotool mousemove --window "$window" 470 30 click 1  # the manual area
  for _ in $(seq 100); do [ -s "$work/docs/opened.txt" ] && break; sleep 0.1; done
  "$wine" taskkill /im qvxhost.exe >/dev/null 2>&1 || true
  for _ in $(seq 100); do kill -0 "$stay_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$stay_pid" 2>/dev/null || true
  stay_pid=
  tr -d '\r' <"$log" >"$log.txt"
  grep -q 'automate 4 Threshold 0.95 (-2.00 dB)' "$log.txt" || { echo "the drag set no Threshold:"; cat "$log.txt"; return 1; }
  grep -q '^editor closed' "$log.txt" || { echo "the editor did not close:"; cat "$log.txt"; return 1; }
  cmp -s "$manual" "$work/docs/opened.txt" || { echo "the manual was not opened"; return 1; }
  echo "$(grep -c '^automate 4 ' "$log.txt") automation events, ended at 0.95; manual opened"
}

# A digest program's line, as the Linux build of the same program prints it:
# the ramp maths' results, the engine's output with parameters ramping.
compare_digest() {  # WINE DIGEST_EXE NAME PATTERN
  local want got
  local status=0
  want=$("$linux/tests/engine/$3" 2>&1) || status=$?
  [ "$status" -eq 0 ] || { echo "$want (the Linux $3: exit status $status)"; return 1; }
  got=$(wine_run "$1" "$work/$3.log" "$4" "$2") || return 1
  [ "$got" = "$want" ] || { echo "Linux: $want; Windows: $got"; return 1; }
  echo "$got"
}

# Loading and unloading a DLL 200 times, with a few blocks and the editor
# each time, costs the process nothing: its private bytes after the last
# cycle are those after the tenth, no thread-local slot stays taken, and the
# bytes in use in its heaps do not move over the last hundred cycles (the
# smallest loss found so far was 20 bytes a load, 2000 over a hundred).
unload_growth() {  # WINE LOAD_CYCLES DLL
  local log=$work/unload.log.txt first middle last
  wine_run "$1" "$work/unload.log" 'cycle 200:' "$2" "$(winpath "$3")" 200 --process --editor --report 10 \
    --report 100 >/dev/null || return 1
  # cycle N: data KB KB, heaps BYTES bytes, next thread-local slot SLOT
  read -r -a first <<<"$(sed -n 's/^cycle 10: data \([0-9]*\) KB, heaps \([0-9]*\) bytes, next thread-local slot \([0-9]*\)$/\1 \2 \3/p' "$log")"
  read -r -a middle <<<"$(sed -n 's/^cycle 100: data \([0-9]*\) KB, heaps \([0-9]*\) bytes, next thread-local slot \([0-9]*\)$/\1 \2 \3/p' "$log")"
  read -r -a last <<<"$(sed -n 's/^cycle 200: data \([0-9]*\) KB, heaps \([0-9]*\) bytes, next thread-local slot \([0-9]*\)$/\1 \2 \3/p' "$log")"
  [ ${#first[@]} -eq 3 ] && [ ${#middle[@]} -eq 3 ] && [ ${#last[@]} -eq 3 ] || { cat "$log"; return 1; }
  [ "${last[0]}" -eq "${first[0]}" ] || { echo "private bytes grew from ${first[0]} KB to ${last[0]} KB"; return 1; }
  [ "${last[2]}" -eq "${first[2]}" ] || { echo "thread-local slots taken: ${first[2]} -> ${last[2]}"; return 1; }
  [ $((last[1] - middle[1])) -le 1000 ] ||
    { echo "heaps grew from ${middle[1]} to ${last[1]} bytes over 100 cycles"; return 1; }
  echo "private bytes ${first[0]} KB after 10 cycles and after 200; heaps ${middle[1]} -> ${last[1]} bytes over the last 100"
}

# How the shell opens the test documents: a copy to opened.txt.
cat >"$work/assoc.reg" <<REG
REGEDIT4

[HKEY_CLASSES_ROOT\\.qvxdoc]
@="QvxTestDoc"

[HKEY_CLASSES_ROOT\\QvxTestDoc\\shell\\open\\command]
@="cmd.exe /c copy \\"%1\\" \\"$(winpath "$work/docs/opened.txt" | sed 's/\\/\\\\/g')\\""
REG
/usr/lib/wine/wine64 reg import "$(winpath "$work/assoc.reg")" >"$work/assoc.log" 2>&1 || cat "$work/assoc.log"

for arch in 64 32; do
  if [ $arch = 64 ]; then
    wine=/usr/lib/wine/wine64 dir=$win64 objdump=x86_64-w64-mingw32-objdump view=/reg:64 e2e=QVX1_SC vst3_arch=x86_64-win
  else
    wine=/usr/lib/wine/wine dir=$win32 objdump=i686-w64-mingw32-objdump view=/reg:32 e2e=QVX1_SCM vst3_arch=x86-win
  fi
  exe=$dir/qvxhost.exe
  for name in "${names[@]}"; do
    check "x$arch $name.dll exports and imports" check_pe "$objdump" "$dir/plugins/$name.dll" "VSTPluginMain main "
  done
  check "x$arch QVX-1.clap exports and imports" check_pe "$objdump" "$dir/clap/QVX-1.clap" "clap_entry "
  vst3=$dir/vst3/QVX-1.vst3/Contents/$vst3_arch/QVX-1.vst3
  check "x$arch QVX-1.vst3 exports and imports" check_pe "$objdump" "$vst3" "ExitDll GetPluginFactory InitDll "
  check "x$arch qvxhost.exe imports" check_pe "$objdump" "$exe" ""
  check "x$arch registry" wine_run "$wine" "$work/registry.log" 'registry_test: passed' "$dir/tests/qvx_registry_test.exe"
  check "x$arch Win32 editor" wine_run "$wine" "$work/editor-test.log" 'editor_test: passed' \
    "$dir/tests/qvx_win_editor_test.exe" "$(winpath "$dir/plugins")"
  check "x$arch VST 3 module: classes, audio, state, view" wine_run "$wine" "$work/vst3-test.log" \
    'vst3_module_test: passed' "$dir/tests/qvx_vst3_module_test.exe" "$(winpath "$vst3")"
  for name in "${names[@]}"; do
    dll=$dir/plugins/$name.dll so=$linux/plugins/$name.so
    check "x$arch $name info as on Linux" compare_info "$wine" "$exe" "$dll" "$so"
    check "x$arch $name render as on Linux" compare_render "$wine" "$exe" "$dll" "$so" "$arch-$name"
    check "x$arch $name editor screenshot as on Linux" compare_screenshot "$wine" "$exe" "$dll" "$so" "$arch-$name"
  done
  for id in "${clap_ids[@]}"; do
    check "x$arch QVX-1.clap/$id info as on Linux" compare_clap_info "$wine" "$exe" "$dir/clap/QVX-1.clap" \
      "$linux/clap/QVX-1.clap" "$id"
    check "x$arch QVX-1.clap/$id render as on Linux" compare_clap_render "$wine" "$exe" "$dir/clap/QVX-1.clap" \
      "$linux/clap/QVX-1.clap" "$id" "$arch-$id"
  done
  for class in "QVX-1" "QVX-1 SC" "QVX-1 SC Mono"; do
    check "x$arch QVX-1.vst3/$class info as on Linux" compare_vst3_info "$wine" "$exe" "$dir/vst3/QVX-1.vst3" \
      "$linux/vst3/QVX-1.vst3" "$class"
    check "x$arch QVX-1.vst3/$class render as on Linux" compare_vst3_render "$wine" "$exe" "$dir/vst3/QVX-1.vst3" \
      "$linux/vst3/QVX-1.vst3" "$class" "$arch-vst3-${class// /_}"
  done
  check "x$arch $e2e render from a file as on Linux" compare_file_render "$wine" "$exe" "$dir/plugins/$e2e.dll" \
    "$linux/plugins/$e2e.so" "$arch-$e2e"
  check "x$arch ramp maths as on Linux" compare_digest "$wine" "$dir/tests/qvx_ramp_math_digest.exe" \
    qvx_ramp_math_digest '^ramp math digest '
  check "x$arch ramp path as on Linux" compare_digest "$wine" "$dir/tests/qvx_ramp_path_digest.exe" \
    qvx_ramp_path_digest '^ramp path digest '
  check "x$arch $e2e drag and manual in Wine's window" drag_and_manual "$wine" "$exe" "$dir/plugins/$e2e.dll" "$view" "$arch"
  for name in "${names[@]}"; do
    check "x$arch $name.dll loaded and unloaded 200 times" unload_growth "$wine" "$dir/tests/qvx_load_cycles.exe" \
      "$dir/plugins/$name.dll"
  done
done

# ---- At a display of 144 dots per inch: the editor opens at 150 % ----
# Wine takes the prefix's dots per inch when its processes start.
set_dpi() {
  /usr/lib/wine/wine64 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    >"$work/dpi.log" 2>&1 || cat "$work/dpi.log"
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  /usr/lib/wine/wineserver64 -w 2>/dev/null || true
}
# The same screenshot from Linux at the size the user saved there.
compare_screenshot_150() {  # WINE QVXHOST DLL SO TAG
  mkdir -p "$work/config150/Tolvane Audio"
  echo "EditorSize=150" >"$work/config150/Tolvane Audio/QVX-1.conf"
  env -u DISPLAY XDG_CONFIG_HOME="$work/config150" "$linux/qvxhost" editor "$4" --screenshot "$work/linux150-$5.png" \
    "${editor_args[@]}" >/dev/null || return 1
  wine_run "$1" "$work/editor.log" '^editor closed' "$2" editor "$(winpath "$3")" \
    --screenshot "$(winpath "$work/win150-$5.png")" "${editor_args[@]}" >/dev/null || return 1
  python3 "$root/tests/windows/compare.py" png "$work/linux150-$5.png" "$work/win150-$5.png" 0.001
}
set_dpi 144
for arch in 64 32; do
  if [ $arch = 64 ]; then wine=/usr/lib/wine/wine64 dir=$win64; else wine=/usr/lib/wine/wine dir=$win32; fi
  check "x$arch Win32 editor at 144 dpi" wine_run "$wine" "$work/editor-dpi.log" 'editor_test: passed' \
    "$dir/tests/qvx_win_editor_test.exe" "$(winpath "$dir/plugins")" 150
  check "x$arch QVX1_SC editor at 150 % as on Linux" compare_screenshot_150 "$wine" "$dir/qvxhost.exe" \
    "$dir/plugins/QVX1_SC.dll" "$linux/plugins/QVX1_SC.so" "$arch"
done
set_dpi 96

echo "Windows tests took $(($(date +%s) - started)) s in all"
for f in "${failures[@]}"; do echo "failed: $f"; done
[ -s "$work/retried.txt" ] && { echo "runs that Wine ended at the first try:"; cat "$work/retried.txt"; }
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
