#!/usr/bin/env bash
# The instrumented runs, each in a build directory of its own:
#   asan  the whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer
#         (not the Ardour tests: that host's own binaries are not instrumented
#         and cannot load an instrumented plug-in; not the unload tests: they
#         measure the process's memory, or run valgrind, on the shipped build)
#   tsan  the concurrency tests under ThreadSanitizer
#   fuzz  the libFuzzer target of each build for a fixed number of inputs,
#         starting from the corpus in tests/fuzz/corpus, and the CLAP state
#         stream's reader from tests/fuzz/clap_state_corpus, the CLAP
#         plug-in's event lists from tests/fuzz/clap_events_corpus, and the
#         VST 3 module's entry points from tests/fuzz/vst3_corpus
# Exits non-zero on any failure or sanitizer report.
#
# Environment: QVX_REL_BUILD_PREFIX (build directories are PREFIXasan, ...;
# default build-), QVX_FUZZ_RUNS (inputs per build, default 4000),
# QVX_REL_JOBS (default 2), QVX_REL_STEPS (default "asan tsan fuzz").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${QVX_REL_BUILD_PREFIX:-$root/build-}
jobs=${QVX_REL_JOBS:-2}
runs=${QVX_FUZZ_RUNS:-4000}
steps=${QVX_REL_STEPS:-asan tsan fuzz}
cd "$root"

# Every report is fatal and says where it came from.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

configure() {  # preset
  cmake --preset "$1" -B "$prefix$1" >/dev/null
}

status=0
for step in $steps; do
  start=$SECONDS
  case $step in
    asan)
      echo "== AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite"
      configure asan
      cmake --build "$prefix"asan -j "$jobs"
      # The instrumented builds run the long render and the silence for less
      # time; their point is the checks, not the duration. Other makers'
      # hosts (Ardour and its scanners, the LV2 tools, jalv) cannot load an instrumented
      # library: their tests run on the plain build only.
      QVX_LONG_RENDER_SECONDS=120 QVX_SILENCE_MINUTES=1 \
        ctest --test-dir "$prefix"asan --output-on-failure -j "$jobs" \
        -E '^(ardour_|exports\.|unload\.|lv2\.bundle|(lv2|vst3)\.ardour_)' || status=1
      ;;
    tsan)
      echo "== ThreadSanitizer: the concurrency tests"
      configure tsan
      cmake --build "$prefix"tsan -j "$jobs" --target qvx_stress_tests qvx_engine_tsan QVX1 QVX1_SC QVX1_SCM
      ctest --test-dir "$prefix"tsan --output-on-failure -j 1 -R 'Concurrent' || status=1
      ;;
    fuzz)
      echo "== libFuzzer: $runs inputs per build"
      configure fuzz
      cmake --build "$prefix"fuzz -j "$jobs" --target qvx_fuzz_QVX1 qvx_fuzz_QVX1_SC qvx_fuzz_QVX1_SCM \
        qvx_fuzz_clap_state qvx_fuzz_clap_events qvx_fuzz_vst3
      for name in QVX1 QVX1_SC QVX1_SCM clap_state clap_events vst3; do
        corpus=tests/fuzz/corpus
        [ "$name" = clap_state ] && corpus=tests/fuzz/clap_state_corpus
        [ "$name" = clap_events ] && corpus=tests/fuzz/clap_events_corpus
        [ "$name" = vst3 ] && corpus=tests/fuzz/vst3_corpus
        work=$(mktemp -d)
        # New inputs go to the scratch directory; the kept corpus is only read.
        if ! "$prefix"fuzz/tests/fuzz/qvx_fuzz_$name -runs="$runs" -seed=1 -max_len=4096 -timeout=30 \
          -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$work/" \
          "$work" "$corpus" 2>"$work/log"; then
          tail -n 60 "$work/log"
          for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
            [ -f "$crash" ] && echo "reproducer: $crash (base64: $(base64 -w0 "$crash"))"
          done
          status=1
        fi
        grep -E '^#[0-9]+.*(DONE|cov:)' "$work/log" | tail -n 1 | sed "s/^/$name: /"
        grep -E 'stat::number_of_executed_units' "$work/log" | sed "s/^/$name: /"
        rm -rf "$work"
      done
      ;;
    *) echo "unknown step: $step" >&2; exit 2 ;;
  esac
  echo "== $step: $((SECONDS - start)) s"
done
exit $status
