#!/usr/bin/env bash
# A library that hosts load and unload over and over loses nothing:
#   unload_check.sh growth LOAD_CYCLES LIBRARY
#     1000 cycles of load, instance, a few blocks, editor open and close,
#     unload: the process's data after the last cycle is what it was after
#     the tenth (within two pages).
#   unload_check.sh valgrind LOAD_CYCLES LIBRARY
#     20 cycles of load, instance, editor open and close, unload, under
#     valgrind without any suppression file: nothing definitely or
#     indirectly lost, and no memory error.
# The editor runs on a private Xvfb when there is no display.
set -euo pipefail
mode=$1 cycles=$2 library=$3
case $mode in
  growth)
    out=$("$cycles" "$library" 1000 --process --editor --report 10)
    first=$(sed -n 's/^cycle 10: data \([0-9]*\) KB$/\1/p' <<<"$out")
    last=$(sed -n 's/^cycle 1000: data \([0-9]*\) KB$/\1/p' <<<"$out")
    [ -n "$first" ] && [ -n "$last" ] || { echo "no figures: $out"; exit 1; }
    echo "$(basename "$library"): data $first KB after 10 cycles, $last KB after 1000"
    [ $((last - first)) -le 8 ] || { echo "grew by $((last - first)) KB"; exit 1; }
    ;;
  valgrind)
    if ! command -v valgrind >/dev/null; then
      if [ "${CI:-}" = true ]; then echo "valgrind is not installed"; exit 1; fi
      echo "valgrind is not installed: skipped"; exit 77
    fi
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    valgrind --leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
      --error-exitcode=3 --num-callers=30 "$cycles" "$library" 20 --editor >/dev/null 2>"$log" || {
      cat "$log"; exit 1; }
    grep -q 'definitely lost: 0 bytes\|no leaks are possible' "$log" || { cat "$log"; exit 1; }
    echo "$(basename "$library"): 20 cycles under valgrind, $(grep -o 'ERROR SUMMARY: [0-9]* errors' "$log"), $(grep -o 'definitely lost: [0-9,]* bytes' "$log" || echo 'no leaks')"
    ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
