#!/usr/bin/env bash
# The game from its main menu on the headless backend: the menu, Simulator and its OK into a
# quick mission, Escape to the debriefing and OK back to the menu, About and OK, with a
# screenshot of each; -f and -w write the frame transfer mode; the roster and the abandoned
# mission's film are written into the user's data folder and the game folder stays as it was.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/support/script_test.sh"
script_test_start "${1:-}" "menu_script_test.sh GAME_DIR"
player_folders data   # the player's files, read back below

mark_game_folder
cat > "$work/menu.txt" <<'SCRIPT'
0 shot menu
100 pointer down 120 110    # Simulator
150 pointer up 120 110
400 shot quick
500 pointer down 170 270    # its OK
550 pointer up 170 270
2000 shot flying
2100 tap ESCAPE             # abandon: the debriefing
2500 shot debrief
2600 pointer down 40 270    # its OK: back to the menu
2650 pointer up 40 270
3000 shot back
3100 pointer down 120 230   # About
3150 pointer up 120 230
3500 shot about
3600 pointer down 100 270   # OK
3650 pointer up 100 270
4000 shot menu2
4100 quit
SCRIPT
"$game/orvex" --headless --script "$work/menu.txt" --shots "$work/shots" --config "$work/config" 2>"$work/err"
code=$?
[ "$code" -eq 0 ] || { say "menu run: exit $code"; cat "$work/err"; }
for s in menu quick flying debrief back about menu2; do
  [ -s "$work/shots/$s.png" ] || say "no screenshot $s.png"
done
differ() { cmp -s "$work/shots/$1.png" "$work/shots/$2.png" && say "$1.png and $2.png are the same"; }
differ menu quick
differ quick flying
differ flying debrief
differ debrief back
differ back about
differ about menu2
[ -f "$work/data/orvex/pilots.spt" ] || say "the menu run wrote no roster into the user's data folder"
[ -s "$work/data/orvex/flis/camera.fli" ] || say "the abandoned mission left no camera.fli in the user's data folder"
if [ -x "$game/orvex-tool" ] && [ -f "$work/data/orvex/pilots.spt" ]; then
  ORVEX_CONFIG_DIR="$work/config" "$game/orvex-tool" roster info "$work/data/orvex/pilots.spt" > "$work/roster.txt" 2>&1 ||
    { say "the roster written does not read back"; cat "$work/roster.txt"; }
fi

# The frame transfer mode switches: -w wins over -f.
printf '0 quit\n' > "$work/quit.txt"
for args in "-f:2" "-w:1" "-f -w:1" "-w -f:1"; do
  rm -rf "$work/mode"
  # shellcheck disable=SC2086
  "$game/orvex" ${args%%:*} --headless --script "$work/quit.txt" --config "$work/mode" >/dev/null 2>&1 || say "$args: exit $?"
  grep -q "^MODEBLT=${args##*:}" "$work/mode/settings.ini" 2>/dev/null || say "${args%%:*} does not write MODEBLT=${args##*:}"
done

game_folder_unwritten
exit $fail
