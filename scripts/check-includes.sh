#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a folder above its own. The layers, lowest first;
# folders on one line are siblings and do not include each other:
#   support
#   db
#   package
#   install import reconcile
#   app            (app/qt and app/console belong to app)
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
level() {
    case "$1" in
    support) echo 0 ;; db) echo 1 ;; package) echo 2 ;;
    install | import | reconcile) echo 3 ;; app) echo 4 ;;
    *) echo -1 ;;
    esac
}
status=0
while IFS= read -r -d '' file; do
    rel="${file#"$src"/}"
    own="${rel%%/*}"
    ownLevel=$(level "$own")
    if [ "$ownLevel" -lt 0 ]; then
        continue # files at the top of src/ (none today) are not part of a layer
    fi
    while IFS=: read -r line include; do
        target="${include%%/*}"
        targetLevel=$(level "$target")
        [ "$targetLevel" -lt 0 ] && continue # not a folder of src/
        if [ "$target" != "$own" ] && [ "$targetLevel" -ge "$ownLevel" ]; then
            echo "$rel:$line: includes \"$include\" of $target/, which is not below $own/" >&2
            status=1
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
if [ "$status" -eq 0 ]; then
    echo "includes point downwards only"
fi
exit "$status"
