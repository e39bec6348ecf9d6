#!/bin/sh
# tools/uninstall.sh MANIFEST PREFIX DESTDIR: what `make uninstall` does.
#
# Removes the files an install listed in MANIFEST, then the documentation
# folders once they are empty, and refreshes the icon theme's cache that
# the install refreshed. Only when that install went to this PREFIX and
# DESTDIR, as the record the install left beside the manifest says
# (MANIFEST with .where for .txt): a manifest of another install names
# files that are not the ones meant, so it is refused, and nothing is
# removed.
set -e
manifest=$1 prefix=$2 destdir=$3
record=${manifest%.txt}.where

if [ ! -f "$manifest" ]; then
    echo "make uninstall: nothing installed from this build: no $manifest" >&2
    exit 1
fi
if [ ! -f "$record" ]; then
    echo "make uninstall: no $record to say where the install listed in $manifest went;" >&2
    echo "  install again with the same PREFIX and DESTDIR, then uninstall" >&2
    exit 1
fi

# A place as it reads to people: PREFIX, and DESTDIR when there is one.
place() {
    if [ -n "$2" ]; then echo "PREFIX $1 under DESTDIR $2"; else echo "PREFIX $1, no DESTDIR"; fi
}

# The same folder however it was written (relative, with a trailing /);
# no folder at all only as itself.
same_path() {
    if [ -z "$1" ] || [ -z "$2" ]; then [ "$1" = "$2" ]; return; fi
    [ "$(realpath -m -- "$1")" = "$(realpath -m -- "$2")" ]
}

# Each line of the manifest, the last one too, which has no newline.
listed() {
    while IFS= read -r file || [ -n "$file" ]; do printf '%s\n' "$file"; done <"$manifest"
}

installed_prefix=$(sed -n 's/^PREFIX=//p' "$record")
installed_destdir=$(sed -n 's/^DESTDIR=//p' "$record")
if ! same_path "$installed_prefix" "$prefix" || ! same_path "$installed_destdir" "$destdir"; then
    echo "make uninstall: $manifest lists the install into $(place "$installed_prefix" "$installed_destdir")," >&2
    echo "  not into $(place "$prefix" "$destdir"): nothing removed." >&2
    echo "  To remove that one: make uninstall PREFIX=$installed_prefix${installed_destdir:+ DESTDIR=$installed_destdir}" >&2
    exit 1
fi

echo "removing the install into $(place "$prefix" "$destdir"), as listed in $manifest"
listed | while IFS= read -r file; do rm -fv -- "$destdir$file"; done
listed | sed -n 's|/[^/]*$||p' | grep '/doc/ktv' | sort -ru | while IFS= read -r folder; do
    rmdir --ignore-fail-on-non-empty -- "$destdir$folder"
done

# The install refreshed the icon cache where the tool was; so does this,
# so that the cache no longer names the icons just removed.
if [ -z "$destdir" ] && command -v gtk-update-icon-cache >/dev/null; then
    listed | sed -n 's|\(/icons/hicolor\)/.*|\1|p' | sort -u | while IFS= read -r theme; do
        if [ -f "$theme/icon-theme.cache" ]; then gtk-update-icon-cache -q -t -f "$theme" || true; fi
    done
fi
