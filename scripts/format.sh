#!/usr/bin/env bash
# Formats every C++ file of the checkout (tracked, or new and not ignored)
# with the repository's .clang-format. With --check it changes nothing and
# fails, naming each line that differs, when a file is not formatted;
# scripts/test.sh runs that first.
#
# Usage: format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's clang-format 14, by name: another version may fold lines
# differently from the one the files were formatted with.
clang_format=clang-format-14

mode=(-i)
case "${1:-}" in
    "") ;;
    --check) mode=(--dry-run --Werror) ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
esac

files=()
while IFS= read -r -d '' file; do
    if [[ -f "$file" ]]; then # not deleted since the last commit
        files+=("$file")
    fi
done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
"$clang_format" "${mode[@]}" "${files[@]}"
