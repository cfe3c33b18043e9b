#!/usr/bin/env bash
# The Linux release artifacts as users get them, from DIST_DIR (what
# scripts/package.sh makes):
#  - the Debian package: lintian finds no error; installed over an older
#    version (the same tree under a lower version) it holds every file it
#    lists, root's and with package modes, qvxhost reports the version, the
#    key file is its conffile and names the installed manual, `man qvxhost`
#    shows the manual page, Ardour's VST 2 scanner reads the installed
#    plug-in, and the editor's "?" opens the installed manual; an edited
#    conffile survives the upgrade and `dpkg -r`, `dpkg -P` removes it, and
#    nothing of the package is left in /usr or /etc;
#  - the portable archive's install.sh: for a user whose home is a temporary
#    folder, the files, the user's key file next to the user's own settings,
#    qvxhost with its plot script and manual page, the "?" opening the
#    per-user manual, and --uninstall leaving the home as it was; a read-only
#    target, a file of someone else's in the way and a failure halfway each
#    leave it as it was too; as root, --system into the system's folders and
#    out again.
# The package steps need root (CI runs as root); without root they are
# skipped, and so is what needs a tool that is not installed, unless CI=true.
# Usage: test_linux_packages.sh DIST_DIR
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: test_linux_packages.sh DIST_DIR" >&2; exit 2; }
dist=$(cd "$1" && pwd)
shopt -s nullglob
debs=("$dist"/qvx-1_*.deb)
tarballs=("$dist"/qvx-1-*-linux-*.tar.gz)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || { echo "expected one qvx-1_*.deb in $dist, found ${#debs[@]}" >&2; exit 1; }
[ ${#tarballs[@]} -eq 1 ] || { echo "expected one qvx-1-*-linux-*.tar.gz in $dist, found ${#tarballs[@]}" >&2; exit 1; }
deb=${debs[0]} tarball=${tarballs[0]}
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
manual_name="QVX-1 Manual.html"

failures=0
skipped=0
pass() { echo "ok    $*"; }
fail() { echo "FAIL  $*" >&2; failures=$((failures + 1)); }
skip() {
  if [ "${CI:-}" = true ]; then fail "$* (required in CI)"; else echo "skip  $*"; skipped=$((skipped + 1)); fi
}
# Runs a check quietly: passes, or fails showing what it printed.
check() {
  local what=$1 out
  shift
  if out=$("$@" 2>&1); then pass "$what"; else fail "$what"; [ -z "$out" ] || printf '%s\n' "$out" | sed 's/^/      /' >&2; fi
}
have() { command -v "$1" >/dev/null; }

work=$(mktemp -d)
chmod 755 "$work"  # the unprivileged user below reads the unpacked archive here
xvfb_pid="" deb_installed=0 system_installed=0
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  if [ "$system_installed" = 1 ]; then "$work/root-archive/qvx-1-$version/install.sh" --system --uninstall >/dev/null 2>&1 || true; fi
  if [ "$deb_installed" = 1 ]; then dpkg -P qvx-1 >/dev/null 2>&1 || true; fi
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- The editor's "?" ---
# One X server for every editor opened; a recording xdg-open first in PATH.
mkdir -p "$work/opener"
mkdir -m 1777 "$work/record"
cat >"$work/opener/xdg-open" <<'EOF'
#!/bin/sh
printf '%s\n' "$*" >"$QVX_OPENED.tmp" && mv "$QVX_OPENED.tmp" "$QVX_OPENED"
EOF
chmod 755 "$work/opener/xdg-open"
display=""
if have Xvfb && have xdotool; then
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] && display=:$(cat "$work/display")
fi

# Opens the editor of a VST 2 library with `qvxhost editor --stay`, clicks
# the "?" (at 470, 30 of the 560 x 330 panel, scaled to the editor's size),
# and leaves what the opener was given in RECORD. The command runs as given,
# so that a caller can run it as another user and in another environment.
# Usage: click_manual RECORD COMMAND... (COMMAND ends with qvxhost's arguments)
click_manual() {
  local record=$1 pid window geometry width height
  shift
  rm -f "$record"
  "$@" </dev/null >/dev/null 2>&1 &
  pid=$!
  window=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --name "^qvxhost editor" | head -1) || true
  if [ -n "$window" ]; then
    geometry=$(DISPLAY=$display xdotool getwindowgeometry --shell "$window")
    width=$(printf '%s\n' "$geometry" | sed -n 's/^WIDTH=//p')
    height=$(printf '%s\n' "$geometry" | sed -n 's/^HEIGHT=//p')
    # The window may show before the editor inside it does: click until the
    # opener runs, for up to 20 s.
    for _ in $(seq 20); do
      DISPLAY=$display xdotool mousemove --window "$window" $((470 * width / 560)) $((30 * height / 330)) click 1
      for _ in $(seq 10); do [ -f "$record" ] && break 2; sleep 0.1; done
    done
  fi
  # SIGTERM: a background job of a script ignores SIGINT until qvxhost has
  # set its handler, which may come after the click.
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# The editor of PLUGIN run by QVXHOST opens the manual at EXPECTED. Further
# arguments go before the command (env settings, another user).
expect_manual_opened() {
  local what=$1 expected=$2 qvxhost=$3 plugin=$4 record="$work/record/opened" opened=""
  shift 4
  if [ -z "$display" ]; then skip "$what: Xvfb or xdotool is not installed"; return; fi
  click_manual "$record" "$@" env DISPLAY="$display" PATH="$work/opener:/usr/bin:/bin" QVX_OPENED="$record" \
    "$qvxhost" editor "$plugin" --stay
  [ ! -f "$record" ] || opened=$(cat "$record")
  if [ "$opened" = "$expected" ]; then pass "$what"; else fail "$what: the opener got \"$opened\", not \"$expected\""; fi
}

# --- The Debian package ---
echo "== $(basename "$deb")"
if have lintian; then
  if out=$(lintian --fail-on error "$deb" 2>&1); then
    pass "lintian: no errors"
  else
    fail "lintian reports errors"
  fi
  out=$(printf '%s\n' "$out" | grep -v '^running with root privileges' || true)
  [ -z "$out" ] || printf '%s\n' "$out" | sed 's/^/      /'
else
  skip "lintian is not installed"
fi

listing() { find /usr /etc -xdev 2>/dev/null | LC_ALL=C sort; }
# Of the paths given, those an installed package owns.
owned() { [ $# -eq 0 ] || { dpkg -S "$@" 2>/dev/null || true; } | sed 's/^[^:]*: //' | LC_ALL=C sort -u; }
# Compares two listings: nothing added that no installed package owns (a
# leftover of ours), nothing gone that an installed package still owns.
# Other packages installed or removed meanwhile do not count.
same_system() {
  local added lost owned
  added=$(LC_ALL=C comm -13 "$1" "$2")
  lost=$(LC_ALL=C comm -23 "$1" "$2")
  local -a added_paths=() lost_paths=()
  [ -z "$added" ] || mapfile -t added_paths <<<"$added"
  [ -z "$lost" ] || mapfile -t lost_paths <<<"$lost"
  owned=$(owned "${added_paths[@]}")
  added=$(LC_ALL=C comm -23 <(printf '%s\n' "${added_paths[@]}" | sed '/^$/d') <(printf '%s\n' "$owned" | sed '/^$/d'))
  owned=$(owned "${lost_paths[@]}")
  [ -z "$added" ] || printf 'left behind:\n%s\n' "$added"
  [ -z "$owned" ] || printf 'taken away from installed packages:\n%s\n' "$owned"
  [ -z "$added" ] && [ -z "$owned" ]
}

deb_checks() {
  local old="$work/old" conf="/etc/xdg/Tolvane Audio/QVX-1.conf" path
  # The same tree as an earlier version, with a file the newer one dropped.
  dpkg-deb -R "$deb" "$old"
  sed -i 's/^Version: .*/Version: 0.9.0/' "$old/DEBIAN/control"
  echo "an earlier release" >"$old/usr/share/doc/qvx-1/NEWS"
  dpkg-deb --root-owner-group -b "$old" "$work/qvx-1_0.9.0_$arch.deb" >/dev/null

  listing >"$work/before.txt"
  deb_installed=1
  check "dpkg -i the older version (0.9.0)" dpkg -i "$work/qvx-1_0.9.0_$arch.deb"
  echo "# edited by the administrator" >>"$conf"
  check "dpkg -i $version over 0.9.0" dpkg -i "$deb"
  check "installed version is $version" test "$(dpkg-query -W -f='${Version}' qvx-1)" = "$version"
  check "the dropped file is gone after the upgrade" test ! -e /usr/share/doc/qvx-1/NEWS
  check "the edited conffile survives the upgrade" grep -q "^# edited by the administrator" "$conf"

  # Every file of the package, installed, root's, with package modes:
  # programs 0755, everything else 0644, folders 0755.
  local bad="" want
  while IFS= read -r path; do
    [ "$path" != /. ] || continue
    if [ -d "$path" ] || [ "$path" = /usr/bin/qvxhost ]; then want=755; else want=644; fi
    if [ ! -e "$path" ]; then
      bad+=" missing:$path"
    elif [ "$(stat -c '%U:%G %a' "$path")" != "root:root $want" ]; then
      bad+=" $(stat -c '%U:%G:%a' "$path"):$path"
    fi
  done < <(dpkg -L qvx-1)
  check "every packaged file installed, root's, 0644/0755" test -z "$bad"
  [ -z "$bad" ] || echo "     $bad" >&2
  for path in /usr/lib/vst/QVX1.so /usr/lib/vst/QVX1_SC.so /usr/lib/vst/QVX1_SCM.so /usr/lib/lv2/qvx-1.lv2/manifest.ttl \
    /usr/lib/clap/QVX-1.clap "/usr/lib/vst3/QVX-1.vst3/Contents/x86_64-linux/QVX-1.so" /usr/bin/qvxhost \
    /usr/share/qvxhost/qvxplot.py /usr/share/man/man1/qvxhost.1.gz "/usr/share/doc/qvx-1/$manual_name" \
    /usr/share/doc/qvx-1/copyright /usr/share/doc/qvx-1/changelog.gz; do
    [ -f "$path" ] || fail "missing $path"
  done
  check "/usr/share/doc/qvx-1/images/ holds the manual's pictures" test -n "$(ls -A /usr/share/doc/qvx-1/images)"
  local unstripped=""
  for path in /usr/lib/vst/*.so /usr/lib/lv2/qvx-1.lv2/*.so /usr/lib/clap/QVX-1.clap /usr/lib/vst3/QVX-1.vst3/Contents/*/*.so \
    /usr/bin/qvxhost; do
    if readelf -S "$path" | grep -q '\.symtab'; then unstripped+=" $path"; fi
  done
  check "the binaries are stripped" test -z "$unstripped"
  check "qvxhost --version says $version" test "$(qvxhost --version)" = "qvxhost $version"
  check "the key file is the package's conffile" \
    sh -c "dpkg-query -W -f='\${Conffiles}\n' qvx-1 | grep -q '^ $conf '"
  check "the key file names the installed manual" grep -qx "Manual=/usr/share/doc/qvx-1/$manual_name" "$conf"
  check "install.sh --system refuses while the package is installed" \
    sh -c "! '$work/root-archive/qvx-1-$version/install.sh' --system"
  if have man; then
    check "man qvxhost finds the page" test "$(man -w qvxhost)" = /usr/share/man/man1/qvxhost.1.gz
    check "man qvxhost shows it" sh -c 'LC_ALL=C MANWIDTH=100 man -P cat qvxhost 2>/dev/null |
      grep -q "qvxhost - a plug-in host for the command line"'
  else
    skip "man is not installed"
  fi

  local scanner=/usr/lib/ardour7/ardour-vst-scanner cache
  if [ -x "$scanner" ]; then
    mkdir -p "$work/ardour-cache"
    XDG_CACHE_HOME=$work/ardour-cache LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f /usr/lib/vst/QVX1_SC.so \
      >/dev/null 2>&1 || true
    cache=$(grep -l 'binary="/usr/lib/vst/QVX1_SC.so"' "$work"/ardour-cache/ardour7/vst/*.v2i 2>/dev/null || true)
    check "Ardour's scanner reads the installed QVX1_SC.so" grep -qE \
      'id="896360760" name="QVX-1" creator="Tolvane Audio" category="Effect".*n_inputs="4" n_outputs="2".*has_editor="1"' \
      "${cache:-/dev/null}"
  else
    skip "Ardour's VST scanner is not installed"
  fi

  expect_manual_opened "the editor's \"?\" opens the installed manual" "/usr/share/doc/qvx-1/$manual_name" \
    /usr/bin/qvxhost /usr/lib/vst/QVX1_SC.so env XDG_CONFIG_HOME="$work/no-config"

  check "dpkg -r" dpkg -r qvx-1
  check "dpkg -r took the plug-ins and qvxhost" test ! -e /usr/lib/vst/QVX1.so -a ! -e /usr/bin/qvxhost \
    -a ! -e /usr/lib/vst3/QVX-1.vst3 -a ! -e /usr/lib/lv2/qvx-1.lv2
  check "dpkg -r keeps the edited conffile" grep -q "^# edited by the administrator" "$conf"
  check "dpkg -P" dpkg -P qvx-1
  deb_installed=0
  check "dpkg -P removes the conffile and its folder" test ! -e "/etc/xdg/Tolvane Audio"
  listing >"$work/after.txt"
  check "nothing of the package is left in /usr or /etc" same_system "$work/before.txt" "$work/after.txt"
}

# The archive's install.sh as root for every user, then taken out again.
system_checks() {
  local dir="$work/root-archive/qvx-1-$version" path
  listing >"$work/before-system.txt"
  system_installed=1
  check "install.sh --system" "$dir/install.sh" --system
  for path in /usr/lib/vst/QVX1_SC.so /usr/lib/lv2/qvx-1.lv2/qvx-1.so /usr/lib/clap/QVX-1.clap /usr/lib/vst3/QVX-1.vst3 \
    /usr/local/bin/qvxhost /usr/local/share/qvxhost/qvxplot.py /usr/local/share/man/man1/qvxhost.1.gz \
    "/usr/local/share/doc/qvx-1/$manual_name"; do
    [ -e "$path" ] || fail "install.sh --system: missing $path"
  done
  check "install.sh --system: the system's key file names the manual" \
    grep -qx "Manual=/usr/local/share/doc/qvx-1/$manual_name" "/etc/xdg/Tolvane Audio/QVX-1.conf"
  expect_manual_opened "install.sh --system: the editor's \"?\" opens the manual" \
    "/usr/local/share/doc/qvx-1/$manual_name" /usr/local/bin/qvxhost /usr/lib/vst/QVX1_SC.so \
    env XDG_CONFIG_HOME="$work/no-config"
  check "install.sh --system --uninstall" "$dir/install.sh" --system --uninstall
  system_installed=0
  listing >"$work/after-system.txt"
  check "install.sh --system --uninstall leaves /usr and /etc as they were" \
    same_system "$work/before-system.txt" "$work/after-system.txt"
}

mkdir -p "$work/root-archive"
tar -C "$work/root-archive" -xzf "$tarball"
if [ "$(id -u)" != 0 ]; then
  skip "dpkg -i and install.sh --system need root"
elif dpkg-query -W -f='${Status}' qvx-1 2>/dev/null | grep -q "ok installed"; then
  fail "qvx-1 is installed on this machine; the test installs and purges it: remove it first"
else
  deb_checks
  echo "== $(basename "$tarball"), install.sh --system"
  system_checks
fi

# --- The portable archive for one user ---
echo "== $(basename "$tarball"), install.sh for a user"
home="$work/home"
mkdir -p "$home/.vst" "$home/.config/Tolvane Audio" "$work/archive"
tar -C "$work/archive" -xzf "$tarball"
top="$work/archive/qvx-1-$version"
check "the archive's top folder is qvx-1-$version" test -x "$top/install.sh"
# What the user had before: another maker's plug-in, and in the key file a
# manual of an earlier copy and the editor's size the plug-in remembered.
echo "another maker's plug-in" >"$home/.vst/other.so"
printf 'Manual=/opt/old/QVX-1 Manual.html\nEditorSize=150\n' >"$home/.config/Tolvane Audio/QVX-1.conf"
chmod 700 "$home/.config/Tolvane Audio"
chmod 600 "$home/.config/Tolvane Audio/QVX-1.conf"
# The user: root runs it as nobody, so that permissions count.
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown -R nobody:nogroup "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
user_env=(env -i HOME="$home" PATH="$home/.local/bin:/usr/bin:/bin" LANG=C.UTF-8)
as_user() { "${as_user[@]}" "${user_env[@]}" "$@"; }
snapshot() {
  (cd "$home" && find . -printf '%p %y %m %s\n' | sort && find . -type f -exec md5sum {} + | sort)
}
snapshot >"$work/home-before.txt"

check "install.sh --help" sh -c "'$top/install.sh' --help | grep -q -- --uninstall"
refuses_without_home() {
  local out
  if out=$(env -u HOME "$top/install.sh" 2>&1); then return 1; fi
  printf '%s\n' "$out" | grep -q 'HOME is not set'
}
check "install.sh refuses to run without HOME" refuses_without_home
check "install.sh" as_user "$top/install.sh"
missing=""
for path in .vst/QVX1.so .vst/QVX1_SC.so .vst/QVX1_SCM.so .lv2/qvx-1.lv2/manifest.ttl .lv2/qvx-1.lv2/qvx-1_ui.so \
  .clap/QVX-1.clap .vst3/QVX-1.vst3/Contents/x86_64-linux/QVX-1.so .local/bin/qvxhost \
  .local/share/qvxhost/qvxplot.py .local/share/man/man1/qvxhost.1.gz ".local/share/doc/qvx-1/$manual_name" \
  .local/share/doc/qvx-1/images .vst/other.so; do
  [ -e "$home/$path" ] || missing+=" $path"
done
check "install.sh put every file in place" test -z "$missing"
[ -z "$missing" ] || echo "      missing:$missing" >&2
user_manual="$home/.local/share/doc/qvx-1/$manual_name"
check "the user's key file names the manual and keeps the user's setting" \
  diff <(printf 'Manual=%s\nEditorSize=150\n' "$user_manual") "$home/.config/Tolvane Audio/QVX-1.conf"
check "qvxhost from ~/.local/bin says $version" test "$(as_user qvxhost --version)" = "qvxhost $version"
if have man; then
  check "man qvxhost finds the user's page" test "$(as_user man -w qvxhost)" = "$home/.local/share/man/man1/qvxhost.1.gz"
fi
# Matplotlib's cache goes elsewhere: the home is compared below.
if /usr/bin/python3 -c 'import matplotlib' 2>/dev/null; then
  check "qvxhost plot finds its script in ~/.local/share/qvxhost" \
    as_user env MPLCONFIGDIR="$work/record/matplotlib" qvxhost plot "$home/.vst/QVX1_SC.so" --program Vocal \
    -o "$work/record/plot.png"
else
  skip "qvxhost plot: python3-matplotlib is not installed"
fi
# The user's file comes first; the plug-in opens at the remembered 150 %.
expect_manual_opened "the editor's \"?\" opens the user's manual" "$user_manual" \
  "$home/.local/bin/qvxhost" "$home/.vst/QVX1_SC.so" "${as_user[@]}" "${user_env[@]}"
check "install.sh again over the first install" as_user "$top/install.sh"
check "the key file names the manual once" \
  diff <(printf 'Manual=%s\nEditorSize=150\n' "$user_manual") "$home/.config/Tolvane Audio/QVX-1.conf"
check "install.sh --uninstall" as_user "$top/install.sh" --uninstall
check "--uninstall leaves the home as it was" diff "$work/home-before.txt" <(snapshot)

# Installs that cannot finish leave the home as it was: a target folder
# without write permission, someone else's file in the way, and a failure
# halfway (the move of the VST 3 bundle into place fails).
mkdir -p "$work/failing-mv"
cat >"$work/failing-mv/mv" <<'EOF'
#!/bin/sh
for last; do :; done
case "$last" in */QVX-1.vst3) echo "mv: no space left on device" >&2; exit 1 ;; esac
exec /bin/mv "$@"
EOF
chmod 755 "$work/failing-mv/mv"
while IFS='|' read -r what setup undo path_first says; do
  says=${says//\$home/$home} path_first=${path_first//\$work/$work}
  if ! as_user sh -c "$setup"; then fail "$what: could not prepare the home"; continue; fi
  snapshot >"$work/home-case.txt"
  if out=$(as_user env PATH="${path_first:+$path_first:}/usr/bin:/bin" "$top/install.sh" 2>&1); then
    fail "$what: install.sh succeeded"
  elif ! printf '%s' "$out" | grep -qF "$says"; then
    fail "$what: install.sh said \"$out\", not \"$says\""
  else
    check "$what: fails, leaves the home as it was" diff "$work/home-case.txt" <(snapshot)
  fi
  as_user sh -c "$undo" || fail "$what: could not undo the preparation"
done <<'CASES'
read-only ~/.vst|chmod 555 "$HOME/.vst"|chmod 755 "$HOME/.vst"||cannot write to $home/.vst (permission denied)
someone else's ~/.clap/QVX-1.clap|mkdir "$HOME/.clap" && echo x >"$HOME/.clap/QVX-1.clap"|rm -r "$HOME/.clap"||$home/.clap/QVX-1.clap exists and was not installed by this script
a failure halfway|:|:|$work/failing-mv|the install failed
CASES
check "after the failed installs the home is as it was" diff "$work/home-before.txt" <(snapshot)

echo
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
if [ "$skipped" -gt 0 ]; then echo "all checks passed, $skipped skipped"; else echo "all checks passed"; fi
