#!/usr/bin/env bash
# Every command the README shows works as written from a fresh build: the table below holds
# each one as the README has it, the folder it is run from and what its output must show.
# Paths under /tmp are taken inside a folder of the test's own, and the game's window
# commands run headless with a script that quits at once. Every example line of the README
# must be in the table, and every row of the table in the README.
# Usage: readme_examples_test.sh GAME_DIR SOURCE_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/support/script_test.sh"
script_test_start "${1:-}" "readme_examples_test.sh GAME_DIR SOURCE_DIR"
source=$(cd "$2" && pwd)
readme="$source/README.md"
player_folders config data

# A repository as the README sees it: build/game holds this build's game folder.
repo="$work/repo"
mkdir -p "$repo/build/game" "$work/tmp"
for f in "$game"/*; do ln -s "$f" "$repo/build/game/"; done
ln -s "$source/tests" "$repo/tests"
printf '0 quit\n' > "$work/quit.txt"

# The README's example script, from its first line to the blank line after it.
awk '/^    # fly.txt:/ {on = 1} on && /^$/ {exit} on {sub(/^    /, ""); print}' "$readme" > "$work/tmp/fly.txt"
grep -q '^3600 tap ESCAPE$' "$work/tmp/fly.txt" || say "the README's example script was not found whole"

# from | command, as in the README | what the output shows (an extended regex, or empty)
TABLE='repo|build/game/orvex|
repo|build/game/orvex --fly missions/m01_patrol.scn|
repo|build/game/orvex build/game/flis/fleet.fli|
repo|build/game/orvex build/game/missions/m02_convoy.scn|
repo|build/game/orvex --scale 2 --data build/game|
repo|build/game/orvex --headless --fly sim1.scn --script /tmp/fly.txt --shots /tmp/shots|
game|./orvex-tool scn compile ../../tests/assets/data/sample.json /tmp/s.scn|
game|./orvex-tool sim /tmp/s.scn --film /tmp/s.fli --wav /tmp/s.wav|destroyed
game|./orvex-tool sim /tmp/s.scn --film /tmp/s.fli --digest|destroyed
game|./orvex-tool film verify /tmp/s.fli|replays exactly, world for world
game|./orvex-tool film render /tmp/s.fli --gif /tmp/s.gif --from 5s --to 15s --scale 2|
game|./orvex-tool content /tmp/data --loose /tmp/data|
game|./orvex-tool obj render /tmp/data/n9.spo /tmp/n9.png|n9.png: 240x294
game|./orvex-tool store extract orvex.sto CRUCERO.SPO /tmp/cruiser.spo|'

# The README's text with its line breaks and runs of spaces made one space, for commands
# that prose wraps.
flat=$(tr '\n' ' ' < "$readme" | tr -s ' ')
while IFS='|' read -r from command shows; do
    case "$from" in repo) dir="$repo" ;; *) dir="$repo/build/game" ;; esac
    printf '%s' "$flat" | grep -qF -- "$command" || say "not in the README: $command"
    run=${command//\/tmp\//$work/tmp/}
    # The window's commands run headless and quit at once.
    case "$command" in
        build/game/orvex*--headless*) ;;
        build/game/orvex*) run="$run --headless --script $work/quit.txt" ;;
    esac
    (cd "$dir" && eval "$run") > "$work/out.txt" 2>&1
    code=$?
    if [ $code -ne 0 ]; then
        say "'$command' exited $code"; cat "$work/out.txt"
    elif [ -n "$shows" ] && ! grep -qE -- "$shows" "$work/out.txt"; then
        say "'$command' does not show /$shows/"; cat "$work/out.txt"
    elif grep -q '^orvex: ' "$work/out.txt"; then
        say "'$command' complained"; cat "$work/out.txt"
    fi
done <<< "$TABLE"
for shot in turning outside; do
    [ -s "$work/tmp/shots/$shot.png" ] || say "the example script wrote no $shot.png"
done
[ -s "$work/tmp/n9.png" ] || say "obj render wrote no picture"
cmp -s "$work/tmp/shots/turning.png" "$work/tmp/shots/outside.png" && say "the example script's two shots are the same"
[ -s "$work/data/orvex/flis/camera.fli" ] || say "the example mission left no camera.fli in the user's data folder"

# Every example line of the README's command blocks is in the table.
while read -r line; do
    printf '%s\n' "$TABLE" | cut -d'|' -f2 | grep -qxF -- "$line" || say "a README example the table lacks: $line"
done < <(grep -E '^    (build/game/orvex|\./orvex-tool)' "$readme" | sed -E 's/^    //; s/ +#.*$//; s/ +$//')

# Each --help: its first line is its own usage, and every verb its usage lines name runs
# (given no operands it asks for them, never calling the verb unknown).
for cmd in $("$game/orvex-tool" --help | awk '/^Commands:/ {on = 1; next} on && !NF {exit} on {print $1}'); do
    help=$("$game/orvex-tool" "$cmd" --help)
    printf '%s\n' "$help" | head -1 | grep -q "^Usage: orvex-tool $cmd\\b" || say "$cmd --help does not start with its own usage"
    while read -r _ named rest; do
        [ "$named" = "$cmd" ] || { say "$cmd --help shows the usage of $named"; continue; }
        verb=${rest##* }
        err=$("$game/orvex-tool" "$cmd" "$verb" 2>&1 >/dev/null)
        case "$err" in *unknown*|*unexpected*verb*|*"a verb is needed"*) say "$cmd --help names '$verb', which is refused: $err" ;; esac
    done < <(printf '%s\n' "$help" | grep -E '^(Usage: | +)orvex-tool ' | grep -oE "orvex-tool [a-z]+( \[[^]]*\])? [a-z]+")
done
"$game/orvex" --help | grep -q 'FILM.fli' || say "orvex --help does not say how to play a film"

[ $fail -eq 0 ] && echo "README examples: ok"
exit $fail
