#!/usr/bin/env bash
# The picture gallery: it refuses a folder inside the game folder, and from the built game it
# draws every model three times, every image and a frame of every mission; planets and the
# sun are drawn, not left as empty sky.
# Usage: gallery_test.sh SOURCE_DIR GAME_DIR
set -euo pipefail
src=${1:?usage: gallery_test.sh SOURCE_DIR GAME_DIR}
. "$(dirname "${BASH_SOURCE[0]}")/support/script_test.sh"
script_test_start "${2:-}" "gallery_test.sh SOURCE_DIR GAME_DIR"
if bash "$src/scripts/gallery.sh" "$game/gallery-test" "$game" > "$work/refused.txt" 2>&1; then
    echo "FAIL: a folder inside the game folder was accepted"; fail=1
fi
[ ! -e "$game/gallery-test" ] || { echo "FAIL: the refused folder was made"; rm -rf "$game/gallery-test"; fail=1; }
bash "$src/scripts/gallery.sh" "$work/out" "$game" > "$work/made.txt" 2>&1 || { echo "FAIL: gallery"; cat "$work/made.txt"; exit 1; }
models=$(ls "$game"/orvex.sto > /dev/null && "$game/orvex-tool" store list "$game/orvex.sto" | awk 'NR > 1' | grep -ciE '\.(spo|ob3)[[:space:]]')
images=$("$game/orvex-tool" store list "$game/orvex.sto" | awk 'NR > 1' | grep -ciE '\.iab[[:space:]]')
missions=$(( $(ls "$game"/missions/*.scn | wc -l) + 2 ))
[ "$(ls "$work/out/models" | wc -l)" -eq $((3 * models)) ] || { echo "FAIL: not every model three times"; fail=1; }
[ "$(ls "$work/out/images" | wc -l)" -eq "$images" ] || { echo "FAIL: not every image"; fail=1; }
[ "$(ls "$work/out/missions" | wc -l)" -eq "$missions" ] || { echo "FAIL: not every mission"; fail=1; }
# An empty frame, for the size of a picture with nothing in it.
(cd "$work" && "$game/orvex-tool" store extract "$game/orvex.sto" Tierra.spo > /dev/null)
"$game/orvex-tool" obj render "$work/Tierra.spo" "$work/empty.png" --distance 100000000 > /dev/null
empty=$(stat -c %s "$work/empty.png")
for body in Tierra Jupiter planeta1 io luna1 sol; do
    for view in front side top; do
        size=$(stat -c %s "$work/out/models/$body-$view.png")
        if [ "$size" -le $((2 * empty)) ]; then echo "FAIL: $body ($view) is drawn as empty sky"; fail=1; fi
    done
done
exit $fail
