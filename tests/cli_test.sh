#!/usr/bin/env bash
# The command-line contract of both programs: --help and --version exit 0, an unknown option
# prints one line and exits 2.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/support/script_test.sh"
script_test_start "${1:-}" "cli_test.sh GAME_DIR"
check() {  # expected-status description command...
  local want=$1 what=$2; shift 2
  "$@" >"$work/check.txt" 2>&1
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: $what: exit $got, expected $want"; cat "$work/check.txt"; fail=1
  fi
}
for program in orvex orvex-tool; do
  check 0 "$program --help" "$game/$program" --help
  check 0 "$program --version" "$game/$program" --version
  check 2 "$program --no-such-option" "$game/$program" --no-such-option
  lines=$("$game/$program" --no-such-option 2>&1 >/dev/null | wc -l)
  [ "$lines" -eq 1 ] || { echo "FAIL: $program: $lines lines for a bad option"; fail=1; }
done
# Every subcommand shows its usage on --help; a verb given too few or too many operands is
# refused with one line naming the subcommand, and exit 2.
for cmd in bst content film img obj roster scn settings sim sound store; do
  check 0 "$cmd --help" "$game/orvex-tool" "$cmd" --help
  "$game/orvex-tool" "$cmd" --help | head -1 | grep -q "^Usage: orvex-tool $cmd " ||
    { echo "FAIL: $cmd --help does not start with its usage"; fail=1; }
done
while read -r cmd verb; do
  check 2 "$cmd $verb" "$game/orvex-tool" $cmd $verb
  err=$("$game/orvex-tool" $cmd $verb 2>&1 >/dev/null)
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] && [ "${err#orvex-tool $cmd: }" != "$err" ] ||
    { echo "FAIL: $cmd $verb: not one line naming the subcommand: $err"; fail=1; }
done <<'CASES'
bst info
roster info a b
settings get SECTION
scn check
scn decompile a b
obj info
img info a b
film
film verify
film info a b
sound frame a
sound beeps a
store create a
store extract a
store list a b
content a b
img info a --kind -1
img info a --kind 256
img png a b.png --kind -1
CASES
config="$work/config"
mkdir -p "$config"
check 0 "settings set" "$game/orvex-tool" settings --config "$config" set QUALITY LIGHT 15
check 0 "settings get" "$game/orvex-tool" settings --config "$config" get quality light
[ "$("$game/orvex-tool" settings --config "$config" get QUALITY LIGHT)" = 15 ] || { echo "FAIL: get"; fail=1; }
check 1 "settings get missing" "$game/orvex-tool" settings --config "$config" get QUALITY NONE
check 2 "settings bad verb" "$game/orvex-tool" settings --config "$config" frobnicate
check 0 "sim --help" "$game/orvex-tool" sim --help
check 0 "font --help" "$game/orvex-tool" font --help
check 2 "font without a verb" "$game/orvex-tool" font
check 0 "font info" "$game/orvex-tool" font info "$game/fonts/control.fnt" --json
check 2 "font info on what is no sheet" "$game/orvex-tool" font info "$game/orvex.sto"
check 2 "sim without a scenery" "$game/orvex-tool" sim
check 2 "sim bad seconds" "$game/orvex-tool" sim x.scn --seconds 0
check 2 "sim missing scenery" "$game/orvex-tool" sim "$config/none.scn"
check 2 "sim film without a name" "$game/orvex-tool" sim x.scn --film
# A mission mixed twice sounds the same, and not silent.
here=$(cd "$(dirname "$0")" && pwd)
export ORVEX_CONFIG_DIR="$config"  # the tools read the test's settings, never the user's
"$game/orvex-tool" scn compile "$here/assets/data/sample.json" "$work/s.scn" >/dev/null 2>&1
for n in 1 2; do
  check 0 "sim --wav run $n" "$game/orvex-tool" sim "$work/s.scn" --seconds 20 --wav "$work/$n.wav"
done
if ! cmp -s "$work/1.wav" "$work/2.wav"; then echo "FAIL: two mixes of one mission differ"; fail=1; fi
loud=$(od -An -tu1 -v -j 44 "$work/1.wav" | tr -s ' ' '\n' | grep -cv '^128$\|^$')
[ "$loud" -gt 1000 ] || { echo "FAIL: the mixed mission is silent ($loud samples off the centre)"; fail=1; }
# A flown mission's film replays exactly, drawn or not, and its frames can be looked at.
printf '1 down SPACE\n30 up SPACE\n40 tap R\n50 down LEFT\n80 up LEFT\n150 stop\n' > "$work/keys.txt"
check 0 "sim --input --film --frames" "$game/orvex-tool" sim "$work/s.scn" --input "$work/keys.txt" --film "$work/s.fli" --frames "$work/frames" --every 50
check 0 "film verify" "$game/orvex-tool" film verify "$work/s.fli"
check 0 "film render" "$game/orvex-tool" film render "$work/s.fli" --frames "$work/replayed" --every 50 --as-flown
check 2 "film render without an output" "$game/orvex-tool" film render "$work/s.fli"
check 2 "film render bad seconds" "$game/orvex-tool" film render "$work/s.fli" --gif "$work/s.gif" --from xs
check 2 "film render bad scale" "$game/orvex-tool" film render "$work/s.fli" --gif "$work/s.gif" --scale 9
# Exported: a GIF of the seconds chosen, and a video only where ffmpeg is.
check 0 "film render --gif" "$game/orvex-tool" film render "$work/s.fli" --gif "$work/s.gif" --from 2s --to 4s --scale 2
[ "$(head -c 6 "$work/s.gif")" = "GIF89a" ] || { echo "FAIL: the exported GIF has no GIF header"; fail=1; }
# The video's frames go down the pipe whole: a stand-in ffmpeg keeps what it is given.
mkdir -p "$work/bin"
printf '#!/bin/sh\nfor a; do out=$a; done\ncat > "$out"\n' > "$work/bin/ffmpeg"
chmod +x "$work/bin/ffmpeg"
check 0 "film render --video" env PATH="$work/bin:$PATH" "$game/orvex-tool" film render "$work/s.fli" --video "$work/s.raw" --to 2s
size=$(stat -c %s "$work/s.raw" 2>/dev/null || echo 0)
frame=$((240 * 220 * 3))
[ "$size" -gt 0 ] && [ $((size % frame)) -eq 0 ] || { echo "FAIL: the video pipe got $size bytes, not whole frames of $frame"; fail=1; }
if ! command -v ffmpeg >/dev/null; then
  out=$(PATH=/nonexistent "$game/orvex-tool" film render "$work/s.fli" --video "$work/s.mp4" 2>&1)
  case "$out" in *ffmpeg*) ;; *) echo "FAIL: --video without ffmpeg says: $out"; fail=1 ;; esac
fi
for f in "$work"/frames/*.png; do
  cmp -s "$f" "$work/replayed/$(basename "$f")" || { echo "FAIL: replayed frame $(basename "$f") differs from the flown one"; fail=1; }
done
[ -n "$(ls "$work/frames" 2>/dev/null)" ] || { echo "FAIL: no frames written"; fail=1; }
# Replayed frames are drawn with the game's picture settings: without the Milky Way the
# pictures change, the replay does not.
check 0 "settings set VIALACTEA" "$game/orvex-tool" settings --config "$config" set QUALITY VIALACTEA 0
check 0 "film render without the Milky Way" "$game/orvex-tool" film render "$work/s.fli" --frames "$work/far" --every 50
changed=0
for f in "$work"/replayed/*.png; do cmp -s "$f" "$work/far/$(basename "$f")" || changed=1; done
[ "$changed" -eq 1 ] || { echo "FAIL: film render ignores the game's picture settings"; fail=1; }
check 0 "film verify without the Milky Way" "$game/orvex-tool" film verify "$work/s.fli"
# A FIFO given as a file is refused at once, saying why, by every reader (a reader that
# waited for a writer would hang here until the timeout).
mkfifo "$work/pipe"
while read -r what; do
  check 2 "$what on a FIFO" timeout 10 "$game/orvex-tool" $what
  grep -q "not a regular file" "$work/check.txt" || { echo "FAIL: $what on a FIFO does not say why"; cat "$work/check.txt"; fail=1; }
done <<CASES
scn check $work/pipe
scn compile $work/pipe $work/out.scn
bst info $work/pipe
roster info $work/pipe
obj info $work/pipe
img info $work/pipe
film verify $work/pipe
sound info $work/pipe
font info $work/pipe
sim $work/s.scn --input $work/pipe
CASES
exit $fail
