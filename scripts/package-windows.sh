#!/usr/bin/env bash
# The Windows release artifacts:
#   scripts/package-windows.sh LINUX_BUILD WIN64_BUILD WIN32_BUILD DIST_DIR
# makes in DIST_DIR
#   QVX-1-<version>-setup.exe    the installer (installer/qvx-1.nsi, makensis)
#   QVX-1-<version>-windows.zip  the same files for installing by hand, with
#                                a README.txt (installer/README-windows.txt)
# The version is the CMake project's. The Windows trees are configured and
# built as scripts/test-windows.sh does (the cross compilers installed by
# scripts/install-windows-deps.sh); the user's manual is the Linux build's
# target qvx_manual, <LINUX_BUILD>/manual/QVX-1 Manual.html with its images/.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 LINUX_BUILD WIN64_BUILD WIN32_BUILD DIST_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
linux=$(realpath -m "$1") win64=$(realpath -m "$2") win32=$(realpath -m "$3") dist=$(realpath -m "$4")
jobs=${QVX_JOBS:-$(nproc)}
names=(QVX1 QVX1_SC QVX1_SCM)
manual_name="QVX-1 Manual.html"

# ---- Tools ----
"$root/scripts/install-windows-deps.sh"
needed=()
while read -r p _; do
  case "$p" in ''|'#'*) ;; *) dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || needed+=("$p") ;; esac
done <"$root/scripts/packages/release-windows.txt"
if [ ${#needed[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "installing: ${needed[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${needed[@]}" >/dev/null
fi

# ---- Builds ----
for arch in x86_64:$win64 i686:$win32; do
  dir=${arch#*:}
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-${arch%%:*}.cmake" >/dev/null
  cmake --build "$dir" -j "$jobs" --target "${names[@]}" qvx_clap qvx_vst3 qvxhost >/dev/null
done
if [ ! -f "$linux/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$linux" -j "$jobs" --target qvx_manual >/dev/null ||
  { echo "the user's manual did not build (target qvx_manual in $linux)" >&2; exit 1; }
[ -f "$linux/manual/$manual_name" ] || { echo "no user's manual: $linux/manual/$manual_name" >&2; exit 1; }

version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"; }
v=$(version "$win64")
[ -n "$v" ] && [ "$v" = "$(version "$win32")" ] ||
  { echo "the two Windows builds give versions '$v' and '$(version "$win32")'" >&2; exit 1; }

# ---- The files, laid out as the zip has them ----
work=$(mktemp -d "${TMPDIR:-/tmp}/qvx-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/QVX-1-$v
# The binaries without their debugging information (a third of their size).
for arch in x64:$win64:x86_64-win:x86_64-w64-mingw32 x86:$win32:x86-win:i686-w64-mingw32; do
  IFS=: read -r tag dir vst3_arch triple <<<"$arch"
  out=$stage/$tag
  mkdir -p "$out/QVX-1.vst3/Contents/$vst3_arch"
  for f in "${names[@]/%/.dll}"; do "$triple-strip" -o "$out/$f" "$dir/plugins/$f"; done
  "$triple-strip" -o "$out/QVX-1.clap" "$dir/clap/QVX-1.clap"
  "$triple-strip" -o "$out/qvxhost.exe" "$dir/qvxhost.exe"
  "$triple-strip" -o "$out/QVX-1.vst3/Contents/$vst3_arch/QVX-1.vst3" \
    "$dir/vst3/QVX-1.vst3/Contents/$vst3_arch/QVX-1.vst3"
done
mkdir -p "$stage/Manual"
cp "$linux/manual/$manual_name" "$stage/Manual/"
[ -d "$linux/manual/images" ] && cp -r "$linux/manual/images" "$stage/Manual/"
# Windows line ends, for every text editor there.
sed -e "s/@VERSION@/$v/g" -e 's/$/\r/' "$root/installer/README-windows.txt" >"$stage/README.txt"

# ---- Installer and zip ----
mkdir -p "$dist"
setup=$dist/QVX-1-$v-setup.exe zip=$dist/QVX-1-$v-windows.zip
makensis -V2 -NOCD -DVERSION="$v" -DSTAGE="$stage" -DOUTFILE="$setup" "$root/installer/qvx-1.nsi"
rm -f "$zip"
(cd "$work" && zip -q -r -X "$zip" "QVX-1-$v")
for f in "$setup" "$zip"; do printf '%s  %s bytes\n' "$f" "$(stat -c %s "$f")"; done
