#!/bin/sh
# Instructions per frame of every engine benchmark case, counted by callgrind
# (stable where timings are not). Usage: count_instructions.sh BENCH [CASE...]
# BENCH is the built qvx_engine_bench; without CASE, every case.
set -eu
bench=$1
shift
if [ $# -eq 0 ]; then
  set -- $("$bench" --list)
fi
frames=65536
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '%-32s %12s\n' case instr/frame
for name in "$@"; do
  out="$dir/callgrind.out"
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*MeasuredBlocks*' \
    "$bench" --instructions "$name" "$frames" >/dev/null 2>&1
  total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out")
  awk -v n="$name" -v t="$total" -v f="$frames" 'BEGIN { printf "%-32s %12.1f\n", n, t / f }'
done
