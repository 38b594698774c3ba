#!/usr/bin/env bash
# Replays every regression film and checks it world for world against its digest; a film that
# is missing or differs fails, with the first differing tick, object and field.
# Usage: verify.sh GAME_DIR OUT_DIR NAME...
set -uo pipefail
game=$1 out=$2
shift 2
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export ORVEX_CONFIG_DIR="$config"
passed=0 failed=0
for name in "$@"; do
    for film in "$out/$name.fli" "$out/${name}_pilot.fli"; do
        if [[ ! -f $film || ! -f $film.digest ]]; then
            echo "FAIL $(basename "$film"): missing (build the regression_films target)"
            failed=$((failed + 1))
        elif line=$(cd "$game" && ./orvex-tool film verify "$film" 2>&1); then
            passed=$((passed + 1))
        else
            echo "FAIL $line"
            failed=$((failed + 1))
        fi
    done
done
if ((failed > 0)); then
    echo "The simulation no longer replays these films. If the change is meant, re-record them:"
    echo "  cmake --build --preset default --target rerecord_regression"
fi
echo "$passed passed, $failed failed"
((failed == 0))
