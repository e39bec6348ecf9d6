#!/bin/sh
# Lists what each module of the given folders (viewer and simple when none
# are named) includes of the project, and fails when modules include each
# other, directly or round a longer circle. A module is a .h/.cpp pair,
# named by its path without the extension. Run from the source root:
#   tools/include_circles.sh [FOLDER...]
set -e
[ $# -gt 0 ] || set -- viewer simple
for folder in "$@"; do
    for f in "$folder"/*.h "$folder"/*.cpp; do
        [ -f "$f" ] || continue
        echo "${f%.*} ${f%.*}"
        sed -n 's/^#include "\(.*\)\.h".*/\1/p' "$f" | while read -r to; do echo "${f%.*} $to"; done
    done
done | sort -u | awk '
    { modules[$1] = 1 }
    $1 != $2 { uses[$1] = uses[$1] " " $2 }
    # Depth first; a module met again while still on the path closes a circle.
    function visit(m, path,    n, i, next_m, list) {
        if (on_path[m]) { print "circle:" substr(path, index(path " ", " " m " ")) " " m; circles++; return }
        if (done[m]) return
        on_path[m] = 1
        n = split(uses[m], list, " ")
        for (i = 1; i <= n; i++) { next_m = list[i]; visit(next_m, path " " m) }
        on_path[m] = 0
        done[m] = 1
    }
    END {
        for (m in modules) printf "%s:%s\n", m, uses[m] | "sort"
        close("sort")
        for (m in modules) visit(m, "")
        if (circles) exit 1
        print "no circles"
    }'
