#!/usr/bin/env bash
# Qtractor's plug-in scanner over QVX-1.clap: a host written by others, with
# its own declarations of the interface, reads the module. The scanner is the
# separate program Qtractor starts for each file it scans; it takes one
# request a line on its standard input, "CLAP:<file>", and writes a line per
# plug-in:
#   CLAP|name|audio ins:outs|midi ins:outs|params ins:outs|flags|file|index|hash
# The audio counts are the channels of the main ports only: the side chain,
# a port that is not main, stays out of them. The flags: GUI (an embedded
# editor), EXT (a state of its own), RT (real-time capable). The hash, the
# last field, changes from one run of the scanner to the next and is not
# compared.
set -euo pipefail
module=$(realpath "$1")
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
if [ ! -x "$scanner" ]; then
  if [ "${CI:-}" = true ]; then echo "Qtractor's scanner is missing" >&2; exit 1; fi
  echo "Qtractor's scanner is not installed; skipping"; exit 77
fi
got=$(echo "CLAP:$module" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" 2>/dev/null | cut -d'|' -f1-8)
want="CLAP|QVX-1|2:2|0:0|21:0|GUI,EXT,RT|$module|0
CLAP|QVX-1 SC|2:2|0:0|21:0|GUI,EXT,RT|$module|1
CLAP|QVX-1 SC Mono|1:1|0:0|21:0|GUI,EXT,RT|$module|2"
if [ "$got" != "$want" ]; then
  echo "the scanner read:" >&2; echo "$got" >&2
  echo "expected:" >&2; echo "$want" >&2
  exit 1
fi
echo "$got"
