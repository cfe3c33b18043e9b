#!/usr/bin/env bash
# Fails unless the library's dynamic symbol table defines exactly main and
# VSTPluginMain and it needs no C++ runtime of the host's.
set -euo pipefail
lib=$1
defined=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$defined" != "VSTPluginMain main " ]; then
  echo "unexpected exported symbols in $lib: $defined" >&2
  exit 1
fi
if readelf -d "$lib" | grep -E 'NEEDED.*(libstdc\+\+|libgcc_s)'; then
  echo "$lib depends on a shared C++ runtime" >&2
  exit 1
fi
echo "$lib exports: $defined"
