#!/usr/bin/env bash
# Fails on any C++ file of the tree that differs from the repo's .clang-format, naming each one, so a
# change that is not formatted never lands.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
command -v clang-format > /dev/null || { echo "clang-format is not installed" >&2; exit 1; }
# Another version formats the same file otherwise: the tree is formatted by clang-format 14.
version=$(clang-format --version | grep -oE 'version [0-9]+' | cut -d' ' -f2)
[ "$version" = 14 ] || { echo "clang-format 14 formats this tree; this one is version ${version:-unknown}" >&2; exit 1; }
# Files not yet added to git are checked too: they are the next commit's.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.hpp' '*.c' |
    while read -r file; do [ -f "$file" ] && echo "$file"; done)
[ ${#files[@]} -gt 0 ] || { echo "No C++ files found: is this a git checkout?" >&2; exit 1; }
report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1) && exit_code=0 || exit_code=$?
if [ "$exit_code" -ne 0 ]; then
    echo "Not formatted as .clang-format asks (run clang-format -i on each):" >&2
    grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<< "$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
    # A failure of clang-format itself names no file: show what it said.
    grep -qE ': error' <<< "$report" || echo "$report" >&2
    exit 1
fi
echo "${#files[@]} files formatted as .clang-format asks"
