#!/usr/bin/env bash
# Fails when clang-format would change a C++ file of the project (.clang-format holds the style).
# The fix is one command: clang-format -i $(git ls-files '*.cpp' '*.h')
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing (apt-get install clang-format)" >&2; exit 1; }
status=0
while IFS= read -r file; do
    if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
        echo "$file: not formatted (clang-format -i $file)" >&2
        status=1
    fi
done < <(git ls-files '*.cpp' '*.h')
if [ "$status" -eq 0 ]; then
    echo "every C++ file is formatted"
fi
exit "$status"
