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
# Sanitizers over the whole suite, ThreadSanitizer over the concurrency
# tests, and the fuzzers for a fixed number of inputs.
"$root/scripts/test-reliability.sh"
