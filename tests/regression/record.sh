#!/usr/bin/env bash
# Records the regression films of the given sceneries: for each NAME=SCENERY, a scripted flight
# (flight.txt) as OUT/NAME.fli and a computer-flown one as OUT/NAME_pilot.fli, each with its
# world digest. Usage: record.sh GAME_DIR OUT_DIR NAME=SCENERY...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=$1 out=$2
shift 2
mkdir -p "$out"
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export ORVEX_CONFIG_DIR="$config"   # never the user's settings
for pair in "$@"; do
    name=${pair%%=*} scenery=${pair#*=}
    (cd "$game" && ./orvex-tool sim "$scenery" --seconds 20 --input "$here/flight.txt" \
        --film "$out/$name.fli" --digest) > /dev/null
    (cd "$game" && ./orvex-tool sim "$scenery" --seconds 20 --film "$out/${name}_pilot.fli" --digest) > /dev/null
done
