#!/usr/bin/env bash
# The sound of whole battles, as the device plays it: the mixer adds its voices unscaled, so
# the loudest moments of the fiercest missions must stay inside the 8-bit output (1 ... 253,
# the mixer writes 0 and 254 only when a sum is cut off) and still be heard.
# Usage: battle_mix_test.sh GAME_DIR
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/support/script_test.sh"
script_test_start "${1:-}" "battle_mix_test.sh GAME_DIR"
player_folders config   # never the user's settings
for scn in missions/m08_final.scn missions/m06_frigates.scn sim1.scn; do
    (cd "$game" && ./orvex-tool sim "$scn" --seconds 240 --wav "$work/mix.wav") > "$work/out.txt" 2>&1 ||
        { echo "FAIL: $scn did not run"; cat "$work/out.txt"; fail=1; continue; }
    read -r lo hi < <(od -An -tu1 -v -j44 "$work/mix.wav" |
        awk 'BEGIN { lo = 255; hi = 0 } { for (i = 1; i <= NF; i++) { if ($i < lo) lo = $i; if ($i > hi) hi = $i } }
             END { print lo, hi }')
    echo "$scn: samples from $lo to $hi"
    if [ "$lo" -le 0 ] || [ "$hi" -ge 254 ]; then echo "FAIL: $scn clips"; fail=1; fi
    if [ $((hi - lo)) -lt 60 ]; then echo "FAIL: $scn is nearly silent"; fail=1; fi
done
exit $fail
