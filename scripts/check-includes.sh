#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a folder above its own, or of a sibling. The
# layers, lowest first; folders on one line are siblings and do not include each other:
#   support
#   db
#   package
#   install import reconcile
#   maintenance changes
#   app            its rooms: wizard below cli and qt, which are siblings; main.cpp above them all
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
level() {
    case "$1" in
    support) echo 0 ;; db) echo 1 ;; package) echo 2 ;;
    install | import | reconcile) echo 3 ;; maintenance | changes) echo 4 ;;
    app/wizard) echo 5 ;; app/cli | app/qt) echo 6 ;; app) echo 7 ;;
    *) echo -1 ;;
    esac
}
# The folder that is a layer: the first one, or app/ and its room.
roomOf() {
    case "$1" in
    app/*/*) echo "${1%%/*}/$(echo "$1" | cut -d/ -f2)" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
    esac
}
status=0
while IFS= read -r -d '' file; do
    rel="${file#"$src"/}"
    own=$(roomOf "$rel")
    ownLevel=$(level "$own")
    if [ "$ownLevel" -lt 0 ]; then
        continue # files at the top of src/ are not part of a layer
    fi
    while IFS=: read -r line include; do
        target=$(roomOf "$include")
        targetLevel=$(level "$target")
        [ "$targetLevel" -lt 0 ] && continue # not a folder of src/
        if [ "$target" != "$own" ] && [ "$targetLevel" -ge "$ownLevel" ]; then
            echo "$rel:$line: includes \"$include\" of $target/, which is not below $own/" >&2
            status=1
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
# app/ holds main.cpp and its three rooms only.
strays=$(find "$src/app" -mindepth 1 -maxdepth 1 ! -name main.cpp ! -name wizard ! -name cli ! -name qt -printf '%f\n')
if [ -n "$strays" ]; then
    echo "app/ holds main.cpp and the rooms wizard/, cli/, qt/ only, not: $strays" >&2
    status=1
fi
if [ "$status" -eq 0 ]; then
    echo "includes point downwards only"
fi
exit "$status"
