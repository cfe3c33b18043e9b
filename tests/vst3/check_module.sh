#!/usr/bin/env bash
# Fails unless the module's dynamic symbol table defines exactly the factory
# and the Linux module entry and exit, and it needs no C++ run time of the
# host's.
set -euo pipefail
lib=$1
defined=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$defined" != "GetPluginFactory ModuleEntry ModuleExit " ]; then
  echo "unexpected exported symbols in $lib: $defined" >&2
  exit 1
fi
if readelf -d "$lib" | grep -E 'NEEDED.*(libstdc\+\+|libgcc_s)'; then
  echo "$lib depends on a shared C++ run time" >&2
  exit 1
fi
echo "$lib exports: $defined"
