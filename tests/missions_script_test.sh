#!/usr/bin/env bash
# The way into a mission on the headless backend, with a screenshot of each step: the mission
# list's description of every mission, a briefing's pages turning by themselves and its text
# after the last one, and `orvex FILE.scn` briefing a scenery named from the current folder
# (a missing or damaged one leaves the menu). The game folder stays as it was.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/support/script_test.sh"
script_test_start "${1:-}" "missions_script_test.sh GAME_DIR"
run() {  # script shots [args]: runs the game on the script, exit 0 expected
  local script=$1 shots=$2; shift 2
  (cd "$work" && "$game/orvex" "$@" --headless --script "$script" --shots "$shots" --config "$work/config") 2>"$work/err"
  local code=$?
  [ "$code" -eq 0 ] || { say "$script: exit $code"; cat "$work/err"; }
}
distinct() {  # folder names...: every shot there, no two the same
  local d=$1; shift
  for s in "$@"; do [ -s "$d/$s.png" ] || say "no screenshot $d/$s.png"; done
  local n
  n=$(cd "$d" && for s in "$@"; do sha256sum < "$s.png"; done | sort -u | wc -l)
  [ "$n" -eq "$#" ] || say "$d: $# screenshots, only $n different"
}

mark_game_folder

# The mission list: each row tapped shows its own description.
{
  echo "0 pointer down 120 150"; echo "50 pointer up 120 150"   # Missions
  t=500
  for i in 0 1 2 3 4; do
    y=$((26 + 12 * i))
    echo "$t pointer down 100 $y"; echo "$((t + 50)) pointer up 100 $y"; echo "$((t + 300)) shot row$i"
    t=$((t + 400))
  done
  echo "$t quit"
} > "$work/list.txt"
run "$work/list.txt" "$work/list"
distinct "$work/list" row0 row1 row2 row3 row4

# A briefing from the list: page 0 with its brackets closing in, page 1 after five seconds,
# the text once the pages are over, and the map again with BUTTONR.
cat > "$work/brief.txt" <<'SCRIPT'
0 pointer down 120 150
50 pointer up 120 150
300 pointer down 100 26
350 pointer up 100 26
400 pointer down 35 210
450 pointer up 35 210
600 shot closing
1500 shot page0
6500 shot page1
40000 shot text
40100 pointer down 200 55
40150 pointer up 200 55
41000 shot map
41100 quit
SCRIPT
run "$work/brief.txt" "$work/brief"
distinct "$work/brief" closing page0 page1 text
cmp -s "$work/brief/page0.png" "$work/brief/map.png" || say "BUTTONR does not bring back the first page"

# orvex FILE.scn: a scenery named from the current folder, and one that is not there.
cp "$game/missions/m03_platform.scn" "$work/strike.scn"
printf '0 shot menu\n10 quit\n' > "$work/menu.txt"
printf '500 shot brief\n510 quit\n' > "$work/one.txt"
run "$work/menu.txt" "$work/plain"
run "$work/one.txt" "$work/named" strike.scn
run "$work/one.txt" "$work/missing" missing.scn
printf 'not a scenery at all' > "$work/damaged.scn"
run "$work/one.txt" "$work/damaged" damaged.scn
distinct "$work/named" brief
cmp -s "$work/plain/menu.png" "$work/named/brief.png" && say "strike.scn is not briefed"
cmp -s "$work/plain/menu.png" "$work/missing/brief.png" || say "a missing scenery does not leave the menu"
cmp -s "$work/plain/menu.png" "$work/damaged/brief.png" || say "a damaged scenery does not leave the menu"

game_folder_unwritten
exit $fail
