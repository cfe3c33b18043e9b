#!/usr/bin/env bash
# qvxhost editor without a display: it starts its own X server, opens the
# editor, runs audio and writes a PNG of the editor's size.
# Usage: qvxhost_editor_test.sh QVXHOST PLUGIN
set -euo pipefail
qvxhost=$1 plugin=$2
if ! command -v Xvfb >/dev/null; then
  if [ "${CI:-}" = true ]; then echo "Xvfb is not installed"; exit 1; fi
  echo "Xvfb is not installed: skipped"; exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# A user without a saved editor size.
export XDG_CONFIG_HOME=$dir/config
env -u DISPLAY "$qvxhost" editor "$plugin" --screenshot "$dir/shot.png" --program 2 --set Threshold=-20dB --seconds 0.5
# PNG signature, then the IHDR chunk: width 560, height 330.
header=$(od -An -tx1 -N24 "$dir/shot.png" | tr -d ' \n')
[ "${header:0:16}" = 89504e470d0a1a0a ] || { echo "not a PNG: $header"; exit 1; }
[ "${header:32:16}" = 000002300000014a ] || { echo "wrong size in the PNG header: ${header:32:16}"; exit 1; }
# A usage error is reported as one.
set +e
"$qvxhost" editor "$plugin" >/dev/null 2>&1
status=$?
set -e
[ "$status" = 2 ] || { echo "expected a usage error (2), got $status"; exit 1; }
echo "qvxhost editor: screenshot written"
