#!/usr/bin/env bash
# Fails unless the CLAP module's dynamic symbol table defines exactly
# clap_entry and it needs no C++ runtime of the host's.
set -euo pipefail
module=$1
defined=$(nm -D --defined-only "$module" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$defined" != "clap_entry " ]; then
  echo "unexpected exported symbols in $module: $defined" >&2
  exit 1
fi
if readelf -d "$module" | grep -E 'NEEDED.*(libstdc\+\+|libgcc_s)'; then
  echo "$module depends on a shared C++ runtime" >&2
  exit 1
fi
echo "$module exports: $defined"
