#!/usr/bin/env bash
# Makes the Linux release artifacts from a finished build (the plug-ins,
# qvxhost and the manual target qvx_manual):
#   DIST_DIR/qvx-1_VERSION_ARCH.deb                 the Debian package
#   DIST_DIR/qvx-1-VERSION-linux-MACHINE.tar.gz     the portable archive with install.sh
# The version is the project's, as the built qvxhost reports it.
# Usage: package-linux.sh BUILD_DIR DIST_DIR
set -euo pipefail

fail() {
  echo "package-linux.sh: $*" >&2
  exit 1
}

[ $# -eq 2 ] || { echo "usage: package-linux.sh BUILD_DIR DIST_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
[ -d "$1" ] || fail "no build folder $1"
build=$(cd "$1" && pwd)
mkdir -p "$2"
dist=$(cd "$2" && pwd)

for tool in dpkg-deb dpkg-shlibdeps strip gzip tar; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/install-deps.sh installs it)"
done

# Everything the artifacts hold, from the build.
manual_dir="$build/manual"
inputs=(
  "$build/plugins/QVX1.so" "$build/plugins/QVX1_SC.so" "$build/plugins/QVX1_SCM.so"
  "$build/lv2/qvx-1.lv2/manifest.ttl" "$build/clap/QVX-1.clap" "$build/vst3/QVX-1.vst3/Contents"
  "$build/qvxhost" "$build/qvxplot.py"
)
for input in "${inputs[@]}"; do [ -e "$input" ] || fail "$input is missing: build first (scripts/build.sh)"; done
if [ ! -f "$manual_dir/QVX-1 Manual.html" ] || [ ! -d "$manual_dir/images" ]; then
  fail "the manual is missing ($manual_dir/QVX-1 Manual.html and images/): build it with cmake --build $build --target qvx_manual"
fi

version=$("$build/qvxhost" --version)
version=${version#qvxhost }
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "qvxhost reports no version of the form N.N.N: $version"
changelog_version=$(sed -n '1s/^qvx-1 (\([^)]*\)).*/\1/p' "$root/packaging/debian/changelog")
[ "$changelog_version" = "$version" ] ||
  fail "packaging/debian/changelog starts with $changelog_version, the project is $version: add an entry for $version"
arch=$(dpkg --print-architecture)
case "$arch" in
  amd64) machine=x86_64 ;;
  arm64) machine=aarch64 ;;
  i386) machine=i686 ;;
  *) machine=$arch ;;
esac
# Every file dated by the last commit, so that the same sources give the same artifacts.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH=$epoch

work=$(mktemp -d "$dist/.package-linux.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Copies a file or a folder tree with the modes a package wants: folders and
# programs 0755, everything else 0644.
copy() {
  local from=$1 to=$2
  mkdir -p "$(dirname "$to")"
  cp -R -- "$from" "$to"
  find "$to" -type d -exec chmod 0755 {} +
  find "$to" -type f -exec chmod 0644 {} +
}
program() {
  mkdir -p "$(dirname "$2")"
  cp -- "$1" "$2"
  chmod 0755 "$2"
}
strip_binaries() {
  find "$1" -type f \( -name '*.so' -o -name '*.clap' -o -name qvxhost \) -print0 |
    xargs -0 strip --strip-unneeded --remove-section=.comment --remove-section=.note
}
manpage() {
  mkdir -p "$(dirname "$1")"
  gzip -9n <"$root/docs/qvxhost.1" >"$1"
  chmod 0644 "$1"
}

# --- The Debian package ---
deb="$work/deb"
for name in QVX1 QVX1_SC QVX1_SCM; do copy "$build/plugins/$name.so" "$deb/usr/lib/vst/$name.so"; done
copy "$build/lv2/qvx-1.lv2" "$deb/usr/lib/lv2/qvx-1.lv2"
copy "$build/clap/QVX-1.clap" "$deb/usr/lib/clap/QVX-1.clap"
copy "$build/vst3/QVX-1.vst3" "$deb/usr/lib/vst3/QVX-1.vst3"
program "$build/qvxhost" "$deb/usr/bin/qvxhost"
copy "$build/qvxplot.py" "$deb/usr/share/qvxhost/qvxplot.py"
manpage "$deb/usr/share/man/man1/qvxhost.1.gz"
doc="$deb/usr/share/doc/qvx-1"
copy "$manual_dir/QVX-1 Manual.html" "$doc/QVX-1 Manual.html"
copy "$manual_dir/images" "$doc/images"
copy "$root/packaging/debian/copyright" "$doc/copyright"
# A package whose version has no Debian revision is native: its changelog is changelog.gz.
gzip -9n <"$root/packaging/debian/changelog" >"$doc/changelog.gz"
chmod 0644 "$doc/changelog.gz"
if [ -f "$root/packaging/debian/lintian-overrides" ]; then
  copy "$root/packaging/debian/lintian-overrides" "$deb/usr/share/lintian/overrides/qvx-1"
fi
mkdir -p "$deb/etc/xdg/Tolvane Audio"
printf '# Where the QVX-1 editor finds the manual.\nManual=/usr/share/doc/qvx-1/QVX-1 Manual.html\n' \
  >"$deb/etc/xdg/Tolvane Audio/QVX-1.conf"
chmod 0644 "$deb/etc/xdg/Tolvane Audio/QVX-1.conf"
strip_binaries "$deb/usr"

# The libraries the binaries need, as packages, from the system's shlibs data.
shlibs="$work/shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: qvx-1\n\nPackage: qvx-1\nArchitecture: any\n' >"$shlibs/debian/control"
mapfile -t binaries < <(find "$deb/usr" -type f \( -name '*.so' -o -name '*.clap' -o -name qvxhost \) | sort)
depends=$(cd "$shlibs" && dpkg-shlibdeps -O -xqvx-1 "${binaries[@]}" 2>"$work/shlibdeps.log") ||
  { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps failed"; }
depends=${depends#shlibs:Depends=}
[ -n "$depends" ] || fail "dpkg-shlibdeps found no dependencies"

# Installed-Size as dpkg counts it: each file in whole KiB, and 1 for anything else.
installed_size=$(find "$deb" -path "$deb/DEBIAN" -prune -o \( -type f -printf '%s\n' -o -printf '0\n' \) |
  awk '{ kib += ($1 > 0 ? int(($1 + 1023) / 1024) : 1) } END { print kib }')

mkdir -p "$deb/DEBIAN"
cat >"$deb/DEBIAN/control" <<EOF
Package: qvx-1
Version: $version
Architecture: $arch
Maintainer: Tolvane Audio <support@tolvane.example>
Installed-Size: $installed_size
Depends: $depends
Recommends: python3-matplotlib, xdg-utils
Section: sound
Priority: optional
Homepage: https://www.tolvane-audio.example/qvx-1/
Description: dynamics processor plug-in (VST 2, LV2, CLAP, VST 3)
 QVX-1 is a compressor with a side-chain input, upward compression,
 program-dependent release, an opto mode, automatic make-up gain, parallel
 mix and an A/B compare in its editor, in three layouts: stereo, stereo with
 a stereo side chain, and mono with a mono side chain.
 .
 This package installs the plug-ins for hosts to find: VST 2 in
 /usr/lib/vst, LV2 in /usr/lib/lv2, CLAP in /usr/lib/clap and VST 3 in
 /usr/lib/vst3; the user's manual, which the editor's "?" button opens; and
 qvxhost, a plug-in host for the command line that describes, renders,
 plots and times plug-ins of any maker.
EOF
echo "/etc/xdg/Tolvane Audio/QVX-1.conf" >"$deb/DEBIAN/conffiles"
(cd "$deb" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$deb/DEBIAN/md5sums"
chmod 0644 "$deb/DEBIAN/control" "$deb/DEBIAN/conffiles" "$deb/DEBIAN/md5sums"
find "$deb" -exec touch -h -d "@$epoch" {} +
deb_name="qvx-1_${version}_$arch.deb"
dpkg-deb --root-owner-group -Zxz --build "$deb" "$work/$deb_name" >/dev/null

# --- The portable archive ---
top="qvx-1-$version"
tree="$work/tar/$top"
for name in QVX1 QVX1_SC QVX1_SCM; do copy "$build/plugins/$name.so" "$tree/vst/$name.so"; done
copy "$build/lv2/qvx-1.lv2" "$tree/lv2/qvx-1.lv2"
copy "$build/clap/QVX-1.clap" "$tree/clap/QVX-1.clap"
copy "$build/vst3/QVX-1.vst3" "$tree/vst3/QVX-1.vst3"
program "$build/qvxhost" "$tree/bin/qvxhost"
copy "$build/qvxplot.py" "$tree/share/qvxhost/qvxplot.py"
manpage "$tree/share/man/man1/qvxhost.1.gz"
copy "$manual_dir/QVX-1 Manual.html" "$tree/doc/QVX-1 Manual.html"
copy "$manual_dir/images" "$tree/doc/images"
copy "$root/packaging/debian/copyright" "$tree/doc/copyright"
program "$root/packaging/linux/install.sh" "$tree/install.sh"
strip_binaries "$tree"
find "$tree" -exec touch -h -d "@$epoch" {} +
tar_name="qvx-1-$version-linux-$machine.tar.gz"
tar -C "$work/tar" --sort=name --owner=0 --group=0 --numeric-owner --format=gnu -cf - "$top" |
  gzip -9n >"$work/$tar_name"

# Into place only when both are whole.
mv -f "$work/$deb_name" "$dist/$deb_name"
mv -f "$work/$tar_name" "$dist/$tar_name"
echo "$dist/$deb_name"
echo "$dist/$tar_name"
