#!/usr/bin/env bash
# Each folder's code includes headers only from itself and the folders its row of the
# README's layout table says it may use: a header from a folder above is a layering fault.
set -u
root=$1
readme="$root/README.md"
fail=0
# Rows of the layout table: | `folder/` | `a/`, `b/` | what it holds |
declare -A allowed
while IFS='|' read -r _ folder uses _; do
    folder=$(echo "$folder" | tr -d ' `/')
    [ -n "$folder" ] || continue
    allowed[$folder]=" $(echo "$uses" | tr -d '`/,' | tr -s ' ') "
done < <(sed -n '/^## Layout/,/^## /p' "$readme" | grep -E '^\| `[a-z]+/` \|')
[ ${#allowed[@]} -ge 5 ] || { echo "FAIL: no layout table found in $readme"; exit 1; }
for folder in "${!allowed[@]}"; do
    case "${allowed[$folder]}" in *" all "*) continue ;; esac   # a folder that may use everything
    while IFS= read -r hit; do
        file=${hit%%:*}; rest=${hit#*:}; line=${rest%%:*}
        inc=$(echo "$hit" | sed -E 's/.*#include "([a-z_]+)\/.*/\1/')
        [ "$inc" = "$folder" ] && continue
        [ -n "${allowed[$inc]+x}" ] || continue       # not a layered folder (system, tests)
        case "${allowed[$folder]}" in *" $inc "*) continue ;; esac
        echo "FAIL: ${file#$root/}:$line: $folder/ includes $inc/, which it may not use"
        fail=1
    done < <(grep -rnE '^\s*#\s*include "[a-z_]+/' "$root/$folder" --include='*.h' --include='*.cpp' 2>/dev/null)
done
exit $fail
