#!/usr/bin/env bash
# The Windows release artifacts of scripts/package-windows.sh, under Wine:
#   tests/release/test_windows_installer.sh DIST_DIR WIN64_BUILD WIN32_BUILD
# DIST_DIR holds QVX-1-<version>-setup.exe and QVX-1-<version>-windows.zip;
# the Windows builds give the version and an earlier copy of a plug-in.
#   - the zip: its listing, its README, the version resource of each binary
#     (and of the installer);
#   - an install into a folder that cannot be written fails and leaves
#     nothing behind;
#   - a silent install with the VST 2 folders on the command line: every
#     file in both architectures' folders, as in the zip; a file of someone
#     else's in the VST 2 folder stays; the Manual value in both registry
#     views; the uninstall entry;
#   - the editor of each architecture's installed plug-in opens the
#     installed manual from its "?" area;
#   - an install over an earlier one, while a host holds one of its DLLs:
#     the same folders, one entry, the files replaced, the held one at the
#     next restart (Wine's wineboot -r) and never half-written;
#   - a silent uninstall leaves the folders as they were before the install
#     and no key of ours in either view;
#   - without folders on the command line, the VST 2 folders are those the
#     registry names (VSTPluginsPath of HKLM\SOFTWARE\VST, per view);
#   - the installer's pages, each taken with Return, install as well.
# In one fresh Wine prefix in a temporary folder, with Xvfb for the editor.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 DIST_DIR WIN64_BUILD WIN32_BUILD" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(realpath "$1") win64=$(realpath "$2") win32=$(realpath "$3")
started=$(date +%s)
v=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win64/CMakeCache.txt")
setup=$dist/QVX-1-$v-setup.exe zip=$dist/QVX-1-$v-windows.zip
for f in "$setup" "$zip"; do [ -f "$f" ] || { echo "missing: $f" >&2; exit 1; }; done

# ---- Results ----
passed=0 failed=0 failures=()
pass() { passed=$((passed + 1)); printf 'PASS %-52s %s\n' "$1" "$2"; }
fail() { failed=$((failed + 1)); failures+=("$1"); printf 'FAIL %-52s %s\n' "$1" "$2"; }
check() {
  local name=$1 out
  shift
  if out=$("$@" 2>&1); then pass "$name" "$(tail -n 1 <<<"$out")"; else fail "$name" "$(tr '\n' ' ' <<<"$out")"; fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/qvx-installer.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine64=/usr/lib/wine/wine64 wine32=/usr/lib/wine/wine
xvfb_pid= host_pid=
cleanup() {
  set +e
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  /usr/lib/wine/wineserver64 -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---- The zip ----
top=QVX-1-$v
zip_listing=(
  "$top/README.txt"
  "$top/Manual/QVX-1 Manual.html"
)
binaries=()
for arch in x64:x86_64-win x86:x86-win; do
  tag=${arch%%:*}
  for f in QVX1.dll QVX1_SC.dll QVX1_SCM.dll QVX-1.clap qvxhost.exe "QVX-1.vst3/Contents/${arch#*:}/QVX-1.vst3"; do
    binaries+=("$top/$tag/$f")
  done
done
zip_listing+=("${binaries[@]}")
unzip -q "$zip" -d "$work/zip"
z=$work/zip/$top

check_zip_listing() {
  local got want
  got=$(unzip -Z1 "$zip" | grep -v '/$' | grep -v "^$top/Manual/images/" | LC_ALL=C sort)
  want=$(printf '%s\n' "${zip_listing[@]}" | LC_ALL=C sort)
  diff <(echo "$want") <(echo "$got") || return 1
  echo "$(unzip -Z1 "$zip" | grep -vc '/$') files, $(find "$z/Manual" -type f | wc -l) of them the manual's"
}
check_zip_readme() {
  local r=$z/README.txt
  [ "$(grep -c $'\r$' "$r")" -eq "$(wc -l <"$r")" ] || { echo "README.txt has lines without a CR"; return 1; }
  for view in 64 32; do
    grep -qF "reg add \"HKLM\\Software\\Tolvane Audio\\QVX-1\" /v Manual /t REG_SZ /d " "$r" &&
      grep -q "/reg:$view /f" "$r" || { echo "no reg add for the $view-bit view"; return 1; }
  done
  for where in 'Common Files\CLAP' 'Common Files\VST3' 'VSTPlugins'; do
    grep -qF "$where" "$r" || { echo "README.txt does not name $where"; return 1; }
  done
  echo "where each file goes and the Manual value for both views, CR LF line ends"
}
# FileVersion and ProductVersion the project's, the maker's and the
# product's names, and a description, in every binary and the installer.
check_versions() {
  local out line bad=0
  out=$(cd "$z" && python3 "$root/tests/release/pe_version.py" "${binaries[@]#"$top/"}") || { echo "$out"; return 1; }
  out+=$'\n'$(python3 "$root/tests/release/pe_version.py" "$setup") || { echo "$out"; return 1; }
  while read -r line; do
    for want in "fixed=$v.0 " "product=$v.0 " "FileVersion=$v;" "ProductVersion=$v" "CompanyName=Tolvane Audio;" \
      "ProductName=QVX-1;" "FileDescription=QVX-1 "; do
      [[ $line == *"$want"* ]] || { echo "$line: no $want"; bad=1; }
    done
  done <<<"$out"
  [ $bad -eq 0 ] || return 1
  echo "$(wc -l <<<"$out") files at $v"
}
check "zip: listing" check_zip_listing
check "zip: README.txt" check_zip_readme
check "version resources" check_versions

# ---- One Wine prefix and one X server ----
t0=$(date +%s)
env -u DISPLAY $wine64 wineboot -i >"$work/wineboot.log" 2>&1
/usr/lib/wine/wineserver64 -w
echo "Wine prefix made in $(($(date +%s) - t0)) s"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
c=$WINEPREFIX/drive_c
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

# The shell opens HTML documents by copying them to opened.html.
cat >"$work/assoc.reg" <<REG
REGEDIT4

[HKEY_CLASSES_ROOT\\.html]
@="QvxTestDoc"

[HKEY_CLASSES_ROOT\\QvxTestDoc\\shell\\open\\command]
@="cmd.exe /c copy \\"%1\\" \\"$(winpath "$work/opened.html" | sed 's/\\/\\\\/g')\\""
REG
$wine64 reg import "$(winpath "$work/assoc.reg")" >"$work/assoc.log" 2>&1 || cat "$work/assoc.log"

# Someone else's plug-in in the 64-bit VST 2 folder; the 32-bit one does not
# exist yet.
mkdir -p "$c/Audio/VST64"
echo "another maker's plug-in" >"$c/Audio/VST64/Other.dll"
# The folders as they are before any install (Windows' own aside).
snapshot() {
  (cd "$c" && find . -path ./windows -prune -o -path ./users -prune -o -path ./ProgramData -prune -o -print |
    LC_ALL=C sort)
}
snapshot >"$work/before.txt"

# Runs the installer (32-bit, as on Windows), expecting the exit status.
setup_status=
run_setup() {  # STATUS ARGS...
  local want=$1
  shift
  setup_status=0
  timeout 120 $wine32 "$setup" "$@" >"$work/setup.log" 2>&1 || setup_status=$?
  # Wine gives the low 8 bits of a Windows exit status (3010: 194).
  [ "$setup_status" -eq $((want % 256)) ] || { echo "setup $*: exit status $setup_status, not $want"; return 1; }
  echo "exit status $want"
}
# A value of the registry, or nothing.
reg_value() {  # KEY NAME VIEW
  $wine64 reg query "$1" /v "$2" "/reg:$3" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QVX-1'
product_key='HKLM\Software\Tolvane Audio\QVX-1'
no_keys_of_ours() {
  local view
  for view in 64 32; do
    for key in "$uninstall_key" 'HKLM\Software\Tolvane Audio'; do
      if $wine64 reg query "$key" "/reg:$view" >/dev/null 2>&1; then echo "$key is left in the $view-bit view"; return 1; fi
    done
  done
}

# ---- A folder that cannot be written ----
# A file where the 64-bit VST 2 folder should be: it can be neither made nor
# written to, and the installer stops before copying anything.
refused_folder() {
  run_setup 5 /S '/VST64=C:\Audio\VST64\Other.dll' '/VST32=C:\Audio\VST32' || return 1
  diff "$work/before.txt" <(snapshot) || { echo "files were left"; return 1; }
  no_keys_of_ours || return 1
  echo "exit status 5, nothing written"
}
check "install into a folder that cannot be written" refused_folder

# ---- Silent install ----
inst='C:\Program Files\Tolvane Audio\QVX-1'
manual_win="$inst\\Manual\\QVX-1 Manual.html"
# Where each file of the zip is installed (Linux paths in the prefix).
installed_files() {  # VST64_DIR VST32_DIR (Linux paths)
  local f
  for f in QVX1.dll QVX1_SC.dll QVX1_SCM.dll; do
    echo "x64/$f|$1/$f"
    echo "x86/$f|$2/$f"
  done
  echo "x64/QVX-1.clap|$c/Program Files/Common Files/CLAP/QVX-1.clap"
  echo "x86/QVX-1.clap|$c/Program Files (x86)/Common Files/CLAP/QVX-1.clap"
  echo "x64/QVX-1.vst3/Contents/x86_64-win/QVX-1.vst3|$c/Program Files/Common Files/VST3/QVX-1.vst3/Contents/x86_64-win/QVX-1.vst3"
  echo "x86/QVX-1.vst3/Contents/x86-win/QVX-1.vst3|$c/Program Files (x86)/Common Files/VST3/QVX-1.vst3/Contents/x86-win/QVX-1.vst3"
  echo "x64/qvxhost.exe|$c/Program Files/Tolvane Audio/QVX-1/qvxhost.exe"
  (cd "$z" && find Manual -type f) | while read -r f; do echo "$f|$c/Program Files/Tolvane Audio/QVX-1/$f"; done
}
same_files() {  # VST64_DIR VST32_DIR
  local from to n=0
  while IFS='|' read -r from to; do
    cmp -s "$z/$from" "$to" || { echo "$to is not the zip's $from"; return 1; }
    n=$((n + 1))
  done < <(installed_files "$1" "$2")
  echo "$n files as in the zip"
}
installed() {
  same_files "$c/Audio/VST64" "$c/Audio/VST32" || return 1
  [ -f "$c/Program Files/Tolvane Audio/QVX-1/Uninstall.exe" ] || { echo "no Uninstall.exe"; return 1; }
  [ "$(cat "$c/Audio/VST64/Other.dll")" = "another maker's plug-in" ] || { echo "Other.dll changed"; return 1; }
  ls "$c/Audio/VST64" "$c/Audio/VST32" | grep -q '\.new$' && { echo "files left half-placed"; return 1; }
  echo "$(installed_files x y | wc -l) files and Uninstall.exe; Other.dll untouched"
}
manual_values() {
  local view got
  for view in 64 32; do
    got=$(reg_value "$product_key" Manual $view)
    [ "$got" = "$manual_win" ] || { echo "Manual in the $view-bit view: '$got'"; return 1; }
  done
  echo "both views: $manual_win"
}
uninstall_entry() {  # VERSION
  local row name want got
  for row in "DisplayName|QVX-1" "DisplayVersion|$1" "Publisher|Tolvane Audio" \
    "UninstallString|\"$inst\\Uninstall.exe\"" "QuietUninstallString|\"$inst\\Uninstall.exe\" /S" \
    "InstallLocation|$inst" 'VST2Folder64|C:\Audio\VST64' 'VST2Folder32|C:\Audio\VST32'; do
    name=${row%%|*} want=${row#*|}
    got=$(reg_value "$uninstall_key" "$name" 64)
    [ "$got" = "$want" ] || { echo "$name: '$got', not '$want'"; return 1; }
  done
  got=$(reg_value "$uninstall_key" EstimatedSize 64)
  [ $((got)) -gt 1000 ] || { echo "EstimatedSize: '$got'"; return 1; }
  # One entry of that name in either view.
  got=$(for view in 64 32; do
    $wine64 reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s "/reg:$view" 2>/dev/null
  done | tr -d '\r' | grep -c 'DisplayName *REG_SZ *QVX-1$' || true)
  [ "$got" -eq 1 ] || { echo "$got entries named QVX-1"; return 1; }
  echo "one entry, $1, $(($(reg_value "$uninstall_key" EstimatedSize 64))) KB"
}
check "silent install" run_setup 0 /S '/VST64=C:\Audio\VST64' '/VST32=C:\Audio\VST32'
check "installed files in both architectures' folders" installed
check "Manual value in both registry views" manual_values
check "uninstall entry" uninstall_entry "$v"

# ---- The editor opens the installed manual ----
# A host with the installed plug-in's editor open (qvxhost --stay).
open_host() {  # WINE QVXHOST DLL(Windows path)
  local log=$work/host.log
  "$1" "$2" editor "$3" --stay --seconds 0.2 >"$log" 2>&1 &
  host_pid=$!
  for _ in $(seq 150); do grep -q 'stays open' "$log" && return 0; sleep 0.2; done
  echo "the editor did not open:"; cat "$log"; return 1
}
close_host() {
  [ -n "$host_pid" ] || return 0
  $wine64 taskkill /im qvxhost.exe >/dev/null 2>&1 || true
  for _ in $(seq 100); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$host_pid" 2>/dev/null || true
  host_pid=
}
# A click on the manual area opens the installed manual through the shell.
click_manual() {
  local window
  rm -f "$work/opened.html"
  window=$(xdotool search --name 'qvxhost editor: QVX-1' | head -n 1)
  [ -n "$window" ] || { echo "no editor window"; return 1; }
  xdotool mousemove --window "$window" 470 30 click 1
  for _ in $(seq 100); do [ -s "$work/opened.html" ] && break; sleep 0.1; done
  cmp -s "$work/opened.html" "$c/Program Files/Tolvane Audio/QVX-1/Manual/QVX-1 Manual.html" ||
    { echo "the installed manual was not opened"; return 1; }
  echo "opened $manual_win"
}
manual_from_editor() {  # WINE QVXHOST DLL
  open_host "$@" || return 1
  click_manual
  local status=$?
  close_host
  return $status
}
check "x64 editor opens the installed manual" manual_from_editor $wine64 "$inst\\qvxhost.exe" \
  'C:\Audio\VST64\QVX1_SC.dll'
check "x86 editor opens the installed manual" manual_from_editor $wine32 "$(winpath "$win32/qvxhost.exe")" \
  'C:\Audio\VST32\QVX1_SCM.dll'

# ---- Install over an earlier one, a DLL held by a running host ----
# An earlier install: every binary another build's (the build trees', with
# their debugging information), another manual, an older version in the
# entry; the registry now names other VST 2 folders, which the earlier
# install's folders outrank.
held=$c/Audio/VST64/QVX1_SC.dll
build_file() {  # ZIP_PATH: the build tree's file of the same name
  local dir=$win64 f=${1#*/}
  [ "${1%%/*}" = x86 ] && dir=$win32
  case "$f" in
    *.dll) echo "$dir/plugins/$f" ;;
    *.clap) echo "$dir/clap/$f" ;;
    *.vst3) echo "$dir/vst3/$f" ;;
    *) echo "$dir/$f" ;;
  esac
}
while IFS='|' read -r from to; do
  case "$from" in Manual/*) ;; *) cp "$(build_file "$from")" "$to" ;; esac
done < <(installed_files "$c/Audio/VST64" "$c/Audio/VST32")
echo "<p>an earlier manual</p>" >>"$c/Program Files/Tolvane Audio/QVX-1/Manual/QVX-1 Manual.html"
$wine64 reg add "$uninstall_key" /v DisplayVersion /t REG_SZ /d 0.9.0 /f /reg:64 >/dev/null 2>&1
for view in 64 32; do
  $wine64 reg add 'HKLM\SOFTWARE\VST' /v VSTPluginsPath /t REG_SZ /d "C:\\Elsewhere$view" /f "/reg:$view" \
    >/dev/null 2>&1
done
upgrade_held() {
  [ -n "$host_pid" ] || { echo "no host holds the DLL"; return 1; }
  run_setup 3010 /S || { close_host; return 1; }
  # Until the restart: the held DLL and qvxhost.exe whole and as they were,
  # the new ones whole beside them.
  local pending
  cmp -s "$held" "$(build_file x64/QVX1_SC.dll)" || { close_host; echo "the held DLL was changed"; return 1; }
  cmp -s "$held.new" "$z/x64/QVX1_SC.dll" || { close_host; echo "no whole new DLL beside it"; return 1; }
  pending=$($wine64 reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
    /v PendingFileRenameOperations 2>/dev/null | tr -d '\r')
  close_host
  [[ $pending == *'C:\Audio\VST64\QVX1_SC.dll.new\0!\??\C:\Audio\VST64\QVX1_SC.dll'* ]] ||
    { echo "no rename at restart: $pending"; return 1; }
  echo "exit status 3010; the held DLL kept, the new one whole beside it, renamed at restart"
}
# The files of the earlier install but the held ones are the new ones.
upgraded_files() {
  local from to n=0
  while IFS='|' read -r from to; do
    case "$to" in "$held" | */qvxhost.exe) continue ;; esac
    cmp -s "$z/$from" "$to" || { echo "$to is not the zip's $from"; return 1; }
    n=$((n + 1))
  done < <(installed_files "$c/Audio/VST64" "$c/Audio/VST32")
  [ ! -e "$c/Elsewhere64" ] && [ ! -e "$c/Elsewhere32" ] || { echo "files went to the registry's VST 2 folders"; return 1; }
  echo "$n files replaced in the same folders"
}
# Wine's restart: the renames Windows makes at boot, then every process
# of the prefix ended.
restart() {
  $wine64 wineboot -r >"$work/restart.log" 2>&1
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  /usr/lib/wine/wineserver64 -w 2>/dev/null || true
  installed
}
# The earlier install's host with its x64 plug-in, left open for the
# install that follows.
held_open() {
  open_host $wine64 "$inst\\qvxhost.exe" 'C:\Audio\VST64\QVX1_SC.dll' >"$work/open.log" 2>&1 || { cat "$work/open.log"; return 1; }
}
held_open || fail "a host holds an earlier DLL" "$(tail -n 3 "$work/open.log" | tr '\n' ' ')"
check "install over an earlier one, a DLL held" upgrade_held
check "upgrade: the same folders, files replaced" upgraded_files
check "upgrade: the entry replaced" uninstall_entry "$v"
close_host
check "upgrade: the held DLL replaced at restart" restart

# ---- Installed again into another 64-bit VST 2 folder ----
# The DLLs leave the old folder (Other.dll stays) for the new one, which the
# entry then names.
moved_folder() {
  run_setup 0 /S '/VST64=C:\Audio\Moved64' || return 1
  same_files "$c/Audio/Moved64" "$c/Audio/VST32" >/dev/null || { same_files "$c/Audio/Moved64" "$c/Audio/VST32"; return 1; }
  [ "$(ls "$c/Audio/VST64")" = Other.dll ] || { echo "left in the old folder: $(ls "$c/Audio/VST64" | tr '\n' ' ')"; return 1; }
  [ "$(reg_value "$uninstall_key" VST2Folder64 64)" = 'C:\Audio\Moved64' ] || { echo "the entry names another folder"; return 1; }
  echo "the DLLs moved, Other.dll left alone"
}
check "install again into another VST 2 folder" moved_folder

# ---- Silent uninstall ----
uninstall() {
  local cmd
  cmd=$(reg_value "$uninstall_key" QuietUninstallString 64)
  [ -n "$cmd" ] || { echo "no QuietUninstallString"; return 1; }
  # "<program>" /S; the uninstaller runs on from a copy of itself: wait for
  # every process.
  local exe=${cmd#\"} args
  args=${exe#*\" } exe=${exe%%\"*}
  timeout 120 $wine32 "$exe" $args >"$work/uninstall.log" 2>&1 || { echo "$exe $args failed"; return 1; }
  /usr/lib/wine/wineserver64 -w
  echo "$cmd"
}
nothing_left() {
  diff "$work/before.txt" <(snapshot) || { echo "the folders are not as before the install"; return 1; }
  [ "$(cat "$c/Audio/VST64/Other.dll")" = "another maker's plug-in" ] || { echo "Other.dll changed"; return 1; }
  no_keys_of_ours || return 1
  echo "folders as before the install, Other.dll kept, no key of ours in either view"
}
check "silent uninstall" uninstall
check "uninstall: nothing of ours left" nothing_left

# ---- The registry's VST 2 folders by default ----
default_folders() {
  run_setup 0 /S || return 1
  same_files "$c/Elsewhere64" "$c/Elsewhere32" >/dev/null || return 1
  uninstall || return 1
  nothing_left >/dev/null || { nothing_left; return 1; }
  echo 'VSTPluginsPath of each view used; removed again by the uninstaller'
}
check "VST 2 folders from the registry when not given" default_folders

# ---- The installer's pages ----
# Each page taken as it comes (Return: Next, Install, Finish) gives the same
# install as the silent one with no options.
pages() {
  local pid window status=0 n
  $wine32 "$setup" >"$work/pages.log" 2>&1 &
  pid=$!
  for _ in $(seq 150); do
    window=$(xdotool search --name "^QVX-1 $v Setup" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { kill "$pid"; echo "no installer window"; return 1; }
  for n in $(seq 20); do
    xdotool search --name "^QVX-1 $v Setup" >/dev/null 2>&1 || break
    xdotool key --window "$window" Return 2>/dev/null || true
    sleep 1
  done
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { echo "exit status $status after $n pages"; return 1; }
  same_files "$c/Elsewhere64" "$c/Elsewhere32" >/dev/null || { same_files "$c/Elsewhere64" "$c/Elsewhere32"; return 1; }
  manual_values >/dev/null || { manual_values; return 1; }
  uninstall >/dev/null || return 1
  nothing_left >/dev/null || { nothing_left; return 1; }
  echo "done after $((n - 1)) presses of Return; the files, values and uninstaller as in silent mode"
}
check "installer pages with their defaults" pages

echo "installer tests took $(($(date +%s) - started)) s"
for f in "${failures[@]}"; do echo "failed: $f"; done
echo "windows installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
