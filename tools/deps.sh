#!/bin/sh
# Installs the Debian packages that the build and the tests need, when any
# is missing. Quiet and quick when everything is there.
set -e
# The build and its tests (giflib reads recordings back); the window test's X
# server and driver; the manual pages' and desktop entry's checkers, and the
# icon cache an install refreshes; what `make deb` makes and checks the
# package with; clang and its runtime for `make fuzz`; the PCX writers of
# other programs, the real-world files the decoder is tried on (Pillow also
# writes the PNG sheets the tests load); gifsicle, the mark the bench holds
# recordings to, and Chromium, whose image decoder the tests read
# recordings back with, as they do with FFmpeg's.
PACKAGES="g++ cmake make pkg-config libsdl2-dev libpng-dev libgif-dev libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth xdotool
groff-base desktop-file-utils gtk-update-icon-cache
dpkg-dev lintian
clang libclang-rt-dev
imagemagick graphicsmagick ffmpeg netpbm python3-pil
gifsicle chromium"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
