#!/usr/bin/env bash
# Installs QVX-1 from the folder this script is in: the plug-ins (VST 2, LV2,
# CLAP, VST 3), qvxhost with its manual page, and the user's manual, for the
# current user or for every user of the machine, and takes exactly that out
# again. What it installed is listed in a manifest next to the manual; the
# uninstall removes what the manifest lists and nothing else.
set -euo pipefail
umask 022

usage() {
  cat <<'EOF'
usage: install.sh [--system] [--uninstall]

Installs QVX-1 for the current user (no root needed):
  ~/.vst/QVX1.so, QVX1_SC.so, QVX1_SCM.so   VST 2
  ~/.lv2/qvx-1.lv2                          LV2
  ~/.clap/QVX-1.clap                        CLAP
  ~/.vst3/QVX-1.vst3                        VST 3
  ~/.local/bin/qvxhost                      the command-line host
  ~/.local/share/doc/qvx-1                  the manual
  and the line "Manual=..." in $XDG_CONFIG_HOME/Tolvane Audio/QVX-1.conf
  (~/.config when XDG_CONFIG_HOME is not set), where the editor's "?" finds it.

  --system     for every user (as root): the plug-ins in /usr/lib/vst,
               /usr/lib/lv2, /usr/lib/clap and /usr/lib/vst3, where hosts
               look by default; qvxhost in /usr/local/bin; the manual in
               /usr/local/share/doc/qvx-1; the key file
               /etc/xdg/Tolvane Audio/QVX-1.conf.
  --uninstall  removes what an earlier install.sh (with the same --system
               or without) installed, and nothing else.
  -h, --help   this text.

Folders that do not exist are created. Files of the same name that this
script did not install are never replaced: the install stops and says so.
An install that fails leaves nothing behind.
EOF
}

fail() {
  echo "install.sh: $*" >&2
  exit 1
}

system=0
uninstall=0
for arg in "$@"; do
  case "$arg" in
    --system) system=1 ;;
    --uninstall) uninstall=1 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "install.sh: unknown option $arg" >&2; usage >&2; exit 2 ;;
  esac
done

[ -n "${HOME:-}" ] || fail "HOME is not set: refusing to guess where to install"
case "$HOME" in /*) ;; *) fail "HOME is not an absolute path: $HOME" ;; esac
nl=$'\n'
case "$HOME" in *"$nl"*) fail "HOME holds a line break" ;; esac

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [ "$system" = 1 ]; then
  vst_dir=/usr/lib/vst
  lv2_dir=/usr/lib/lv2
  clap_dir=/usr/lib/clap
  vst3_dir=/usr/lib/vst3
  prefix=/usr/local
  key_dir="/etc/xdg/Tolvane Audio"
  key_mode=644
else
  vst_dir="$HOME/.vst"
  lv2_dir="$HOME/.lv2"
  clap_dir="$HOME/.clap"
  vst3_dir="$HOME/.vst3"
  prefix="$HOME/.local"
  config="${XDG_CONFIG_HOME:-}"
  case "$config" in /*) ;; *) config="$HOME/.config" ;; esac
  case "$config" in *"$nl"*) fail "XDG_CONFIG_HOME holds a line break" ;; esac
  key_dir="$config/Tolvane Audio"
  key_mode=600  # the file also holds the user's own settings, private as the plug-in keeps them
fi
bin_dir="$prefix/bin"
man_dir="$prefix/share/man/man1"
plot_dir="$prefix/share/qvxhost"
doc_dir="$prefix/share/doc/qvx-1"
key_file="$key_dir/QVX-1.conf"
manual="$doc_dir/QVX-1 Manual.html"
manifest="$doc_dir/install-manifest.txt"

# What is installed where: source in this folder, target folder.
items=(
  "vst/QVX1.so|$vst_dir"
  "vst/QVX1_SC.so|$vst_dir"
  "vst/QVX1_SCM.so|$vst_dir"
  "lv2/qvx-1.lv2|$lv2_dir"
  "clap/QVX-1.clap|$clap_dir"
  "vst3/QVX-1.vst3|$vst3_dir"
  "bin/qvxhost|$bin_dir"
  "share/qvxhost/qvxplot.py|$plot_dir"
  "share/man/man1/qvxhost.1.gz|$man_dir"
)
# The manual's folder is ours as a whole: its files go in one by one.
doc_items=()
for entry in "$here"/doc/*; do
  [ -e "$entry" ] || continue
  doc_items+=("doc/$(basename "$entry")|$doc_dir")
done

# Only paths in these folders are ever removed; a manifest that names
# anything else is not ours. Folders are only ever removed when empty.
roots=("$vst_dir" "$lv2_dir" "$clap_dir" "$vst3_dir" "$prefix" "$key_dir")
inside_roots() {
  local path=$1 root
  case "$path" in */../* | */.. | */./* | *"$nl"*) return 1 ;; esac
  for root in "${roots[@]}"; do
    case "$path" in "$root"/?*) return 0 ;; esac
  done
  return 1
}

package_installed() {
  command -v dpkg-query >/dev/null || return 1
  [ "$(dpkg-query -W -f='${Status}' qvx-1 2>/dev/null || true)" = "install ok installed" ]
}

# The nearest folder that exists at or above a path.
existing_parent() {
  local path=$1
  while [ ! -e "$path" ] && [ ! -L "$path" ]; do path=$(dirname "$path"); done
  printf '%s\n' "$path"
}

# Fails unless the folder exists and is writable, or can be created.
check_writable() {
  local dir=$1 at
  at=$(existing_parent "$dir")
  [ -d "$at" ] || fail "$at is not a folder; $untouched"
  if [ ! -w "$at" ] || [ ! -x "$at" ]; then fail "cannot write to $at (permission denied); $untouched"; fi
}

# Removes a key file's Manual line if it is ours, and puts back a value it
# replaced; removes the file if the install created it and nothing else is
# left in it.
restore_key_file() {
  local file=$1 created=$2 previous=$3 tmp line
  [ -f "$file" ] || return 0
  tmp=$(mktemp "$(dirname "$file")/.QVX-1.conf.XXXXXX")
  {
    while IFS= read -r line || [ -n "$line" ]; do
      if [[ "$line" =~ ^[[:space:]]*Manual[[:space:]]*=[[:space:]]*(.*[^[:space:]])[[:space:]]*$ ]] &&
        [ "${BASH_REMATCH[1]}" = "$manual" ]; then
        [ -z "$previous" ] || printf '%s\n' "$previous"
        continue
      fi
      printf '%s\n' "$line"
    done <"$file"
  } >"$tmp"
  if [ "$created" = 1 ] && [ ! -s "$tmp" ]; then
    rm -f -- "$tmp" "$file"
  else
    chmod --reference="$file" "$tmp"
    mv -f -- "$tmp" "$file"
  fi
}

# Reads a manifest into the lists of what an install made. The key file is
# the one the install wrote to, wherever XDG_CONFIG_HOME points now.
read_manifest() {
  made_paths=() made_dirs=() key_target="" key_created="" key_previous=""
  local line kind value
  while IFS= read -r line; do
    kind=${line%% *} value=${line#* }
    case "$kind" in
      key)
        key_created=${value%% *} key_target=${value#* }
        case "$key_target" in
          */"Tolvane Audio/QVX-1.conf") roots+=("$(dirname "$key_target")") ;;
          *) fail "$manifest names $key_target as its key file; $untouched" ;;
        esac
        ;;
    esac
  done <"$manifest"
  while IFS= read -r line; do
    kind=${line%% *} value=${line#* }
    case "$kind" in
      path) inside_roots "$value" || fail "$manifest names $value, which is in no install folder of QVX-1; $untouched" ;;
    esac
    case "$kind" in
      path) made_paths+=("$value") ;;
      dir) made_dirs+=("$value") ;;
      key) ;;
      previous) key_previous=$value ;;
      *) fail "$manifest: a line not understood: $line; $untouched" ;;
    esac
  done <"$manifest"
}

# Takes out what the lists name: the Manual line, the files and folders
# installed, then the folders created, the deepest first, where empty.
remove_installed() {
  local path i
  [ -z "$key_target" ] || restore_key_file "$key_target" "$key_created" "$key_previous"
  for path in "${made_paths[@]}"; do rm -rf -- "$path"; done
  for ((i = ${#made_dirs[@]} - 1; i >= 0; i--)); do
    rmdir -- "${made_dirs[i]}" 2>/dev/null || true
  done
}

uninstall_from_manifest() {
  untouched="nothing was removed"
  [ -f "$manifest" ] || fail "nothing to uninstall: $manifest does not exist"
  if [ "$system" = 1 ] && package_installed; then
    fail "the Debian package qvx-1 is installed and owns /usr/lib/vst/QVX1.so and the rest: remove it with apt"
  fi
  read_manifest
  local path
  for path in "${made_paths[@]}" "$key_target"; do
    if [ -e "$path" ]; then check_writable "$(dirname "$path")"; fi
  done
  made_paths+=("$manifest")
  remove_installed
}

if [ "$uninstall" = 1 ]; then
  uninstall_from_manifest
  echo "QVX-1 uninstalled."
  exit 0
fi

# --- install ---
for entry in "${items[@]}" "${doc_items[@]}"; do
  [ -e "$here/${entry%%|*}" ] || fail "$here/${entry%%|*} is missing: is this the folder of the unpacked archive?"
done
if [ "$system" = 1 ]; then
  [ "$(id -u)" = 0 ] || fail "--system needs root (sudo $0 --system)"
  package_installed && fail "the Debian package qvx-1 is installed: it already provides QVX-1 for every user"
fi
if [ -f "$manifest" ]; then
  echo "An earlier installation is taken out first."
  uninstall_from_manifest
fi

# Everything is checked before anything is written.
untouched="nothing was installed"
for entry in "${items[@]}" "${doc_items[@]}"; do
  source=${entry%%|*} dir=${entry#*|}
  target="$dir/$(basename "$source")"
  if [ -e "$target" ] || [ -L "$target" ]; then
    fail "$target exists and was not installed by this script; move it away and run install.sh again. Nothing was installed."
  fi
  check_writable "$dir"
done
check_writable "$key_dir"
[ ! -e "$key_file" ] || [ -f "$key_file" ] || fail "$key_file is not a file"
[ ! -e "$key_file" ] || [ -w "$key_file" ] || fail "cannot write to $key_file (permission denied)"

made_paths=() made_dirs=() key_target="" key_created="" key_previous="" staging=()
done_ok=0
roll_back() {
  [ "$done_ok" = 1 ] && return
  local path
  for path in "${staging[@]}"; do rm -rf -- "$path"; done
  remove_installed
  echo "install.sh: the install failed; what it had written is taken out again" >&2
}
trap roll_back EXIT

# Creates a folder and its missing parents, each listed as made here.
make_dir() {
  local dir=$1 mode=${2:-755} missing=() at
  at=$dir
  while [ ! -d "$at" ]; do
    missing=("$at" "${missing[@]}")
    at=$(dirname "$at")
  done
  for at in "${missing[@]}"; do
    mkdir -m "$mode" -- "$at"
    made_dirs+=("$at")
  done
}

# Copies a file or folder into a folder of the same file system under a
# temporary name, then renames it into place: no half-copied plug-in is ever
# where a host looks.
put() {
  local source=$1 dir=$2 name tmp
  name=$(basename "$source")
  make_dir "$dir"
  tmp=$(mktemp -d "$dir/.qvx-1-install.XXXXXX")
  staging+=("$tmp")
  cp -R -- "$here/$source" "$tmp/$name"
  chmod -R u+rwX,go+rX,go-w -- "$tmp/$name"
  mv -T -- "$tmp/$name" "$dir/$name"
  made_paths+=("$dir/$name")
  rmdir -- "$tmp"
  unset 'staging[-1]'
}

for entry in "${items[@]}" "${doc_items[@]}"; do put "${entry%%|*}" "${entry#*|}"; done

# The key file: our Manual line in place of the first one there (which the
# manifest keeps for the uninstall), or added at the end.
if [ "$system" = 1 ]; then make_dir "$key_dir"; else make_dir "$key_dir" 700; fi
tmp=$(mktemp "$key_dir/.QVX-1.conf.XXXXXX")
staging+=("$tmp")
if [ -f "$key_file" ]; then
  key_created=0
  while IFS= read -r line || [ -n "$line" ]; do
    if [ -z "$key_previous" ] && [[ "$line" =~ ^[[:space:]]*Manual[[:space:]]*= ]]; then
      key_previous=$line
      printf 'Manual=%s\n' "$manual"
      continue
    fi
    printf '%s\n' "$line"
  done <"$key_file" >"$tmp"
  chmod --reference="$key_file" "$tmp"
else
  key_created=1
  : >"$tmp"
  chmod "$key_mode" "$tmp"
fi
[ -n "$key_previous" ] || printf 'Manual=%s\n' "$manual" >>"$tmp"
key_target=$key_file
mv -f -- "$tmp" "$key_file"
unset 'staging[-1]'

# The manifest, written last and whole.
tmp=$(mktemp "$doc_dir/.install-manifest.XXXXXX")
staging+=("$tmp")
{
  for path in "${made_dirs[@]}"; do printf 'dir %s\n' "$path"; done
  for path in "${made_paths[@]}"; do printf 'path %s\n' "$path"; done
  printf 'key %s %s\n' "$key_created" "$key_file"
  [ -z "$key_previous" ] || printf 'previous %s\n' "$key_previous"
} >"$tmp"
chmod 644 "$tmp"
mv -f -- "$tmp" "$manifest"
done_ok=1

echo "QVX-1 installed:"
echo "  VST 2  $vst_dir/QVX1.so, QVX1_SC.so, QVX1_SCM.so"
echo "  LV2    $lv2_dir/qvx-1.lv2"
echo "  CLAP   $clap_dir/QVX-1.clap"
echo "  VST 3  $vst3_dir/QVX-1.vst3"
echo "  qvxhost in $bin_dir, the manual in $doc_dir"
if [ "$system" = 0 ]; then
  case ":$PATH:" in *":$bin_dir:"*) ;; *) echo "  ($bin_dir is not on your PATH: add it to run qvxhost by name)" ;; esac
fi
if [ "$system" = 1 ]; then
  echo "Take it out again with: $0 --system --uninstall"
else
  echo "Take it out again with: $0 --uninstall"
fi
