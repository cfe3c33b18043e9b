#!/usr/bin/env bash
# Builds every release artifact into dist/ (or $QVX_DIST_DIR): installs what
# is needed, builds the Linux tree into build/ (or $QVX_BUILD_DIR) with the
# user's manual (target qvx_manual), makes the Linux artifacts
# (scripts/package-linux.sh: the Debian package and the portable archive),
# then the Windows ones (scripts/package-windows.sh, from build-win64/ and
# build-win32/, or $QVX_WIN64_BUILD_DIR and $QVX_WIN32_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QVX_BUILD_DIR:-$root/build}
dist=${QVX_DIST_DIR:-$root/dist}

"$root/scripts/install-deps.sh"
QVX_BUILD_DIR=$build "$root/scripts/build.sh"
if ! cmake --build "$build" --target qvx_manual; then
  echo "package.sh: the user's manual did not build (target qvx_manual in $build)" >&2
  exit 1
fi
mkdir -p "$dist"
"$root/scripts/package-linux.sh" "$build" "$dist"
if [ -f "$root/scripts/package-windows.sh" ]; then
  "$root/scripts/package-windows.sh" "$build" "${QVX_WIN64_BUILD_DIR:-$root/build-win64}" \
    "${QVX_WIN32_BUILD_DIR:-$root/build-win32}" "$dist"
fi
echo "Artifacts in $dist:"
ls -l "$dist"
