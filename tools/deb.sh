#!/bin/sh
# tools/deb.sh BUILD [OUTDIR]: what `make deb` does once BUILD holds the
# programs: OUTDIR/ktv_VERSION_ARCH.deb (OUTDIR the current folder unless
# given) from the install rules, staged with DESTDIR for PREFIX /usr, then
# made the way Debian's own packages are: binaries stripped, manual pages
# and the changelog compressed, a copyright file, the dependencies of what
# the binaries load. Says the package's path when done.
#
# The version has no Debian revision, so the package is a native one, and
# its changelog is changelog.gz, as lintian asks of those (changelog.Debian.gz
# is the name in a package of someone else's source).
#
# The maintainer named is $DEBFULLNAME <$DEBEMAIL> when both are set, as
# Debian's tools take them.
set -e
build=$(realpath -- "$1")
out=$(realpath -- "${2:-.}")
source=$(dirname "$(realpath -- "$0")")/..
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
maintainer="KTV developers <ktv@example.org>"
if [ -n "$DEBFULLNAME" ] && [ -n "$DEBEMAIL" ]; then maintainer="$DEBFULLNAME <$DEBEMAIL>"; fi
if [ -z "$version" ]; then
    echo "tools/deb.sh: $build is no configured build folder" >&2
    exit 1
fi

# dpkg-shlibdeps wants the package's tree where Debian's tools put it,
# debian/PACKAGE beside a debian/control.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/debian/ktv
mkdir -p "$root/DEBIAN"
printf 'Source: ktv\n\nPackage: ktv\nArchitecture: any\n' >"$work/debian/control"

DESTDIR=$root cmake --install "$build" --component ktv --prefix /usr >/dev/null
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/ktv" "$root/usr/bin/kinetta"
gzip -9n "$root"/usr/share/man/man1/*.1
doc=$root/usr/share/doc/ktv
cp "$source/share/deb/copyright" "$doc/copyright"
date=$(date -R ${SOURCE_DATE_EPOCH:+-d @$SOURCE_DATE_EPOCH})
printf 'ktv (%s) unstable; urgency=medium\n\n  * Built from the source tree by make deb.\n\n -- %s  %s\n' \
    "$version" "$maintainer" "$date" | gzip -9n >"$doc/changelog.gz"
find "$root" -type d -exec chmod 0755 {} +
find "$root/usr/share" -type f -exec chmod 0644 {} +

# libpng (and the zlib under it) is linked, so its version comes from the
# binaries.
# SDL is opened at run time (host/sdl_library.cpp), out of dpkg-shlibdeps'
# sight: the window's library by hand, from the version Debian's symbols
# file gives every function the window loads.
shlibs=$(cd "$work" && dpkg-shlibdeps -O "$root/usr/bin/ktv" "$root/usr/bin/kinetta")
depends="${shlibs#shlibs:Depends=}, libsdl2-2.0-0 (>= 2.0.12)"
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)

cat >"$root/DEBIAN/control" <<EOF
Package: ktv
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Section: graphics
Priority: optional
Description: check the animation drawn on a PCX or PNG sprite sheet
 ktv loads a sprite sheet, a 256-colour PCX picture or a PNG, lays it out
 as four quadrants of 4 x 3 tiles of 64 x 64 pixels on a control panel, and
 lets you pick tiles, record a sequence, play it back at a set speed, loop
 it and reload the file after editing it, by mouse and keyboard alike.
 kinetta is its simple keyboard-only tile viewer.
 .
 Both are native ports of two DOS-era tools for pixel artists, running over
 a small emulated PC of their own, in a window or headless with scripted
 input, PNG shots and GIF recordings.
EOF
(cd "$root" && find usr -type f -exec md5sum {} + | sort -k2) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

package=$out/ktv_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >/dev/null
echo "$package"
