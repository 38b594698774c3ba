#!/usr/bin/env bash
# The ship database from the main menu on the headless backend: each category tab (by the
# stylus, the fourth by the keyboard), the arrow button, the zoom screen turned by its
# trackball (and still once let go) and closed, OK back to the menu, with a screenshot of
# each; the game folder stays as it was.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/support/script_test.sh"
script_test_start "${1:-}" "database_script_test.sh GAME_DIR"

mark_game_folder
cat > "$work/database.txt" <<'SCRIPT'
0 pointer down 120 170      # Database
50 pointer up 120 170
400 shot fighters
500 pointer down 110 35     # the second tab
550 pointer up 110 35
900 shot cruisers
1000 pointer down 215 35    # the third
1050 pointer up 215 35
1400 shot planets
1500 tap RIGHT              # the fourth by the keyboard
1900 shot missiles
2000 pointer down 236 35    # the last, slid into view
2050 pointer up 236 35
2400 shot special
2500 pointer down 110 270   # the next special object
2550 pointer up 110 270
2900 shot next
3000 pointer down 30 150    # ZOOM
3050 pointer up 30 150
3400 shot zoom
3500 pointer down 195 245   # turn it on the trackball's sphere
3550 pointer move 203 239
3600 pointer move 209 236
3650 pointer up 209 236
3700 shot turned
4200 shot still             # the turned view stops, and the screen hidden below draws nothing
4300 pointer down 50 240    # OK of the zoom screen
4350 pointer up 50 240
4700 shot back
4800 pointer down 170 270   # OK
4850 pointer up 170 270
5200 shot menu
5300 quit
SCRIPT
"$game/orvex" --headless --script "$work/database.txt" --shots "$work/shots" --config "$work/config" 2>"$work/err"
code=$?
[ "$code" -eq 0 ] || { say "database run: exit $code"; cat "$work/err"; }
shots=(fighters cruisers planets missiles special next zoom turned back menu)
for s in "${shots[@]}"; do
  [ -s "$work/shots/$s.png" ] || say "no screenshot $s.png"
done
for ((i = 1; i < ${#shots[@]}; ++i)); do
  cmp -s "$work/shots/${shots[i - 1]}.png" "$work/shots/${shots[i]}.png" && say "${shots[i - 1]}.png and ${shots[i]}.png are the same"
done
cmp -s "$work/shots/turned.png" "$work/shots/still.png" || say "the zoom screen changes after the trackball let go of it"
[ -s "$work/err" ] && { say "the run reported problems"; cat "$work/err"; }

game_folder_unwritten
exit $fail
