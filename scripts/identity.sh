#!/usr/bin/env bash
# Prints a digest of everything the game does that a change of structure must not alter:
# the game folder's data bytes, and for every mission and quick mission a computer-flown
# run (its report, film, sound and every 100th frame), a person-flown run, and each film
# replayed (verify, and the frames drawn from it). Two builds that print the same digest
# behave the same. Usage: scripts/identity.sh [GAME_DIR] > digest.txt
set -euo pipefail
game=$(cd "${1:-build/game}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVEX_CONFIG_DIR="$work/config"   # never the user's settings
tool="$game/orvex-tool"
digest() { sha256sum | cut -c1-16; }

echo "# game folder"
(cd "$game" && find . -type f ! -name orvex ! -name orvex-tool | sort | xargs sha256sum | cut -c1-16,65-)

sceneries=(sim1.scn sim2.scn)
for f in "$game"/missions/*.scn; do sceneries+=("missions/$(basename "$f")"); done

printf '1 down SPACE\n40 up SPACE\n50 tap R\n60 down UP\n90 up UP\n120 down LEFT\n200 up LEFT\n900 stop\n' > "$work/input.txt"

run() {  # name scenery [extra args]
    local name=$1 scn=$2; shift 2
    local d="$work/$name"; mkdir -p "$d/frames" "$d/replay"
    (cd "$game" && "$tool" sim "$scn" --seconds 90 --film "$d/f.fli" --wav "$d/s.wav" \
        --frames "$d/frames" --every 100 "$@") > "$d/out.txt" 2>&1 || true
    echo "$name report $(digest < "$d/out.txt") film $(digest < "$d/f.fli") wav $(digest < "$d/s.wav") frames $(cat "$d"/frames/* | digest)"
    (cd "$game" && "$tool" film verify "$d/f.fli") > "$d/verify.txt" 2>&1 || true
    (cd "$game" && "$tool" film render "$d/f.fli" --frames "$d/replay" --every 100) > /dev/null 2>&1 || true
    echo "$name verify: $(tail -1 "$d/verify.txt" | sed "s|$d/||") replay frames $(cat "$d"/replay/* | digest)"
}

echo "# runs"
for s in "${sceneries[@]}"; do run "$(basename "$s" .scn)" "$s"; done
run m01_person missions/m01_patrol.scn --input "$work/input.txt"
run sim1_person sim1.scn --input "$work/input.txt"
for f in "$game"/flis/*.fli; do
    echo "$(basename "$f") verify: $(cd "$game" && "$tool" film verify "$f" 2>&1 | tail -1 | sed "s|$game/||")"
done
