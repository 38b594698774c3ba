#!/usr/bin/env bash
# orvex-tool scn, bst and roster from the shell: a source compiles, its decompile compiles
# to the same bytes, damaged files are refused with one line and exit 2.
set -u
game=$1
data=$2
tool="$game/orvex-tool"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
expect() {  # status description command...
  local want=$1 what=$2; shift 2
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" -ne "$want" ]; then echo "FAIL: $what: exit $got, expected $want"; cat "$work/err"; fail=1; fi
}
types=(--types "$data/types.txt")
expect 0 "compile" "$tool" scn compile "$data/sample.json" "$work/a.scn" "${types[@]}"
expect 0 "decompile" "$tool" scn decompile "$work/a.scn" "${types[@]}"
cp "$work/out" "$work/a.json"
expect 0 "recompile" "$tool" scn compile "$work/a.json" "$work/b.scn" "${types[@]}"
cmp -s "$work/a.scn" "$work/b.scn" || { echo "FAIL: recompiled bytes differ"; fail=1; }
expect 0 "check --json" "$tool" scn check "$work/a.scn" --json "${types[@]}"
grep -q '"groups": 3' "$work/out" || { echo "FAIL: check summary"; cat "$work/out"; fail=1; }
head -c 100 "$work/a.scn" > "$work/short.scn"
expect 2 "truncated scenery" "$tool" scn check "$work/short.scn" "${types[@]}"
[ "$(wc -l < "$work/err")" -eq 1 ] || { echo "FAIL: not one line"; fail=1; }
printf '{"groups": [{"name": "a name far too long for it"}]}' > "$work/bad.json"
expect 2 "bad source" "$tool" scn compile "$work/bad.json" "$work/c.scn" "${types[@]}"
[ ! -e "$work/c.scn" ] || { echo "FAIL: a refused source wrote a file"; fail=1; }
expect 2 "no arguments" "$tool" scn
expect 0 "scn --help" "$tool" scn --help
expect 2 "bst of a scenery" "$tool" bst info "$work/a.scn"
expect 2 "roster of nothing" "$tool" roster info "$work/none.spt"
printf '\x02\x00\x00\x00' > "$work/p.spt"
expect 2 "roster cut short" "$tool" roster info "$work/p.spt"

# obj render frames every model of the game whole: inside the frame with a margin, centred,
# its larger side at least three fifths of the frame's (no fighter cut off, no capital ship lost in the middle).
"$tool" content "$work/content" --loose "$work/loose" > /dev/null 2>&1 || { echo "FAIL: content --loose"; fail=1; }
models=0
for model in "$work"/loose/*.[sS][pP][oO]; do
  [ -e "$model" ] || continue
  models=$((models + 1))
  line=$("$tool" obj render "$model" "$work/model.png" 2>&1)
  read -r left right bottom top <<< "$(printf '%s\n' "$line" | sed -nE 's/.*drawn in ([0-9]+)\.\.([0-9]+) x ([0-9]+)\.\.([0-9]+)$/\1 \2 \3 \4/p')"
  name=$(basename "$model")
  if [ -z "${top:-}" ]; then echo "FAIL: $name: nothing drawn: $line"; fail=1; continue; fi
  w=$((right - left + 1)); h=$((top - bottom + 1))
  cx=$(((left + right + 1) / 2 - 120)); cy=$(((bottom + top + 1) / 2 - 147))
  { [ "$left" -ge 2 ] && [ "$right" -le 237 ] && [ "$bottom" -ge 2 ] && [ "$top" -le 291 ]; } ||
    { echo "FAIL: $name reaches the frame's edge: $line"; fail=1; }
  { [ "$w" -ge 144 ] || [ "$h" -ge 176 ]; } || { echo "FAIL: $name fills too little of the frame: $line"; fail=1; }
  { [ "${cx#-}" -le 12 ] && [ "${cy#-}" -le 12 ]; } || { echo "FAIL: $name is off the centre: $line"; fail=1; }
done
[ "$models" -gt 0 ] || { echo "FAIL: no object files to draw"; fail=1; }
exit $fail
