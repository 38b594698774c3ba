#!/usr/bin/env bash
# orvex-tool content never writes outside its output folder, whatever a source names: the
# campaign's "file" is taken as a plain file name or refused; a malformed design is refused.
set -u
tool="$(cd "$1" && pwd)/orvex-tool"
sources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# campaign "file" | exit | where the campaign lands below out/
cases=(
  "../../x.bst|2|"
  "/tmp/orvex-content-escape-$$.bst|2|"
  "..\\\\\\\\x.bst|2|"
  "sub/x.bst|2|"
  "..|2|"
  "OTHER.BST|0|missions/OTHER.BST"
)
for row in "${cases[@]}"; do
  IFS='|' read -r file want lands <<<"$row"
  rm -rf "$work/src" "$work/a"; mkdir -p "$work/a/b"
  cp -r "$sources" "$work/src"
  sed -i "s|\"file\": \"MISSIONS.BST\"|\"file\": \"$file\"|" "$work/src/missions/campaign.json"
  if grep -q '"file": "MISSIONS.BST"' "$work/src/missions/campaign.json"; then echo "FAIL: fixture for '$file'"; fail=1; fi
  "$tool" content "$work/a/b/out" --sources "$work/src" >"$work/log" 2>&1
  got=$?
  [ "$got" -eq "$want" ] || { echo "FAIL: '$file': exit $got, expected $want"; cat "$work/log"; fail=1; }
  outside=$(find "$work/a" -path "$work/a/b/out" -prune -o -type f -print)
  [ -z "$outside" ] || { echo "FAIL: '$file' wrote outside the output folder: $outside"; fail=1; }
  [ ! -e "/tmp/orvex-content-escape-$$.bst" ] || { echo "FAIL: '$file' wrote an absolute path"; rm -f "/tmp/orvex-content-escape-$$.bst"; fail=1; }
  if [ -n "$lands" ] && [ ! -f "$work/a/b/out/$lands" ]; then echo "FAIL: '$file' did not land at $lands"; fail=1; fi
done

# A design's "fit" outside 8 ... 127, or not a number, is refused with a message.
for fit in '"x"' 500 0 -3 null; do
  rm -rf "$work/src" "$work/out"
  cp -r "$sources" "$work/src"
  sed -i "0,/\"fit\": [0-9]*,/s//\"fit\": $fit,/" "$work/src/objects/fighters.json"
  "$tool" content "$work/out" --sources "$work/src" >"$work/log" 2>&1
  got=$?
  [ "$got" -eq 2 ] && grep -q '"fit" is 8' "$work/log" || { echo "FAIL: fit $fit: exit $got"; cat "$work/log"; fail=1; }
done
exit $fail
