#!/usr/bin/env bash
# Installs what the Windows build and its Wine tests need, from Debian's
# archive: the packages of scripts/packages/windows.txt, and 32-bit Wine,
# which needs the i386 architecture (adding it upgrades a number of packages,
# libc6 among them, to the versions shared by both architectures).
# Safe to run again: it installs only what is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

packages=()
while read -r p _; do
  case "$p" in ''|'#'*) ;; *) packages+=("$p") ;; esac
done <"$root/scripts/packages/windows.txt"
packages+=(wine32:i386)

updated=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  "${sudo_cmd[@]}" apt-get update -qq
  updated=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  [ "$updated" = 1 ] || "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
