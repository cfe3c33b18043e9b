#!/usr/bin/env bash
# Installs, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QVX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
# The Windows DLLs, cross-built, tested under Wine against the Linux build.
"$root/scripts/test-windows.sh"
# The release artifacts (scripts/package.sh) installed, used and removed as a
# user would: the Debian package and the portable archive, then the Windows
# installer and zip under Wine. The Windows builds are test-windows.sh's.
if [ -n "${QVX_BUILD_DIR:-}" ]; then
  export QVX_WIN64_BUILD_DIR=${QVX_WIN64_BUILD_DIR:-$QVX_BUILD_DIR/win64}
  export QVX_WIN32_BUILD_DIR=${QVX_WIN32_BUILD_DIR:-$QVX_BUILD_DIR/win32}
fi
dist=${QVX_DIST_DIR:-$root/dist}
QVX_DIST_DIR=$dist "$root/scripts/package.sh"
bash "$root/tests/release/test_linux_packages.sh" "$dist"
bash "$root/tests/release/test_windows_installer.sh" "$dist" "${QVX_WIN64_BUILD_DIR:-$root/build-win64}" \
  "${QVX_WIN32_BUILD_DIR:-$root/build-win32}"
# Sanitizers over the whole suite, ThreadSanitizer over the concurrency
# tests, and the fuzzers for a fixed number of inputs.
"$root/scripts/test-reliability.sh"
