#!/usr/bin/env bash
# The pilot screen and the options screen driven through the whole program on the headless
# backend. Pilots: one added with the name typed, one added with the dialog cancelled (it
# joins with what was typed), a campaign chosen for a pilot, a pilot deleted; the roster
# read back from a copy of the game's data that the settings name as the main folder.
# Options: a table of stored settings, boxes tapped and the settings written on OK. The game
# folder, the user's home and the real settings stay as they were.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/support/script_test.sh"
script_test_start "${1:-}" "pilot_options_script_test.sh GAME_DIR"
tool="$game/orvex-tool"
# The player's files go to the data folder named here; the home folder must stay empty.
player_folders home data
roster="$work/data/orvex/pilots.spt"

mark_game_folder

# --- Pilots --------------------------------------------------------------------------------
main="$work/main"
mkdir -p "$main"
cp -r "$game/orvex.sto" "$game/fonts" "$game/missions" "$game/flis" "$main/"
# A second campaign with a title in both languages, and a file that is no campaign.
cp "$main/missions/MISSIONS.BST" "$main/missions/OTHER.BST"
printf 'Segunda|Second\0' | dd of="$main/missions/OTHER.BST" bs=1 seek=6 conv=notrunc status=none
printf 'not a campaign' > "$main/missions/BROKEN.BST"
mkdir -p "$work/pconfig"
printf '[PATH]\nMAIN-PATH=%s/\n[LANGUAGE]\nLANGUAGE=1\n' "$main" > "$work/pconfig/settings.ini"

# List rows are 13 pixels from y 25: the pilots sort by name, the campaigns come in name
# order (MISSIONS, OTHER; BROKEN is not listed).
cat > "$work/pilots.txt" <<'SCRIPT'
100 pointer down 120 90     # Champain
150 pointer up 120 90
400 shot pilots-empty
500 pointer down 185 75     # Add
550 pointer up 185 75
800 shot asking
900 text Maverick
1000 tap ENTER
1300 pointer down 185 75    # Add, the dialog cancelled after typing
1350 pointer up 185 75
1600 text Goose
1700 tap ESCAPE
2000 shot two-pilots
2100 pointer down 60 45     # Maverick
2150 pointer up 60 45
2300 pointer down 185 115   # Champain: the campaigns
2350 pointer up 185 115
2600 shot campaigns
2700 pointer down 60 45     # Second
2750 pointer up 60 45
2900 pointer down 185 115   # back to the pilots
2950 pointer up 185 115
3100 pointer down 60 32     # Goose
3150 pointer up 60 32
3300 pointer down 185 95    # Delete
3350 pointer up 185 95
3600 shot one-pilot
3700 pointer down 185 35    # OK
3750 pointer up 185 35
4000 shot menu
4100 quit
SCRIPT
"$game/orvex" --headless --script "$work/pilots.txt" --shots "$work/shots" --config "$work/pconfig" 2>"$work/err"
code=$?
[ "$code" -eq 0 ] || { say "pilot run: exit $code"; cat "$work/err"; }
for s in pilots-empty asking two-pilots campaigns one-pilot menu; do
  [ -s "$work/shots/$s.png" ] || say "no screenshot $s.png"
done
differ() { cmp -s "$work/shots/$1.png" "$work/shots/$2.png" && say "$1.png and $2.png are the same"; }
differ pilots-empty asking
differ asking two-pilots
differ two-pilots campaigns
differ campaigns one-pilot
differ one-pilot menu
"$tool" roster info "$roster" > "$work/roster.txt" 2>&1 || say "no roster written: $(cat "$work/roster.txt")"
expected="pilots: 1
  0  Maverick: 0 points, 0 victories, shot down 0, campaign OTHER.BST at 0 (reached 0)"
[ "$(cat "$work/roster.txt")" = "$expected" ] || say "the roster holds $(cat "$work/roster.txt"), not $expected"

# Before the deletion both pilots were written, the cancelled one with the name typed.
cat > "$work/added.txt" <<'SCRIPT'
100 pointer down 120 90
150 pointer up 120 90
500 pointer down 185 75
550 pointer up 185 75
900 text Iceman
1000 tap ESCAPE
1300 pointer down 185 45    # Cancel
1350 pointer up 185 45
1600 quit
SCRIPT
"$game/orvex" --headless --script "$work/added.txt" --config "$work/pconfig" 2>>"$work/err" || say "second pilot run: exit $?"
"$tool" roster info "$roster" 2>&1 | grep -q "^  1  Iceman: 0 points, 0 victories, shot down 0, campaign MISSIONS.BST at 0" ||
  say "a pilot added with the dialog cancelled is not in the roster: $("$tool" roster info "$roster" 2>&1)"

# A script that ends with the dialog open ends the run all the same.
printf '100 pointer down 120 90\n150 pointer up 120 90\n500 pointer down 185 75\n550 pointer up 185 75\n900 text Viper\n' > "$work/open.txt"
timeout 60 "$game/orvex" --headless --script "$work/open.txt" --config "$work/pconfig" 2>>"$work/err" || say "a script ending in the dialog: exit $?"
"$tool" roster info "$roster" 2>&1 | grep -q "^  2  Viper:" || say "the pilot of a dialog left open is not in the roster"

# From the game folder itself a scripted run writes the player's folder, never the game folder.
mkdir -p "$work/gconfig"
"$game/orvex" --headless --script "$work/added.txt" --config "$work/gconfig" 2>>"$work/err" || say "game folder run: exit $?"

# --- Options -------------------------------------------------------------------------------
# Rows of 15 pixels from y 30: Calibrate 37, Constellations 52, Shader 67, Internal view 82,
# Engine glow 97, Debris 112, Milky way 127, Invulnerability 142, Unlimited ammo 157,
# No collisions 172, Sound 187, Engine sound 202, Normal 217, Medium 232, Easy 247; OK 272.
# Each case: name | stored settings (SECTION.NAME=VALUE) | rows tapped | settings after OK.
cases=(
  "stored|QUALITY.RENDERMODE=2 QUALITY.TEXTURE-QUALITY=0 QUALITY.INTERNALVIEW=2 QUALITY.GALAXIES=0 QUALITY.GOURAUD=1 QUALITY.ENGINES=0 QUALITY.DEBRIS=1 QUALITY.VIALACTEA=0 QUALITY.SOUND=0 QUALITY.ENGINESND=1 QUALITY.FX=0 QUALITY.LEVEL=5 QUALITY.LIGHT=40 QUALITY.FILLSOLID=1 TRAIN.INV=1 TRAIN.UNL=0 TRAIN.COL=0 TRAIN.DIF=3||QUALITY.RENDERMODE=2 QUALITY.TEXTURE-QUALITY=0 QUALITY.INTERNALVIEW=2 QUALITY.GALAXIES=0 QUALITY.GOURAUD=1 QUALITY.ENGINES=0 QUALITY.DEBRIS=1 QUALITY.VIALACTEA=0 QUALITY.SOUND=0 QUALITY.ENGINESND=3 QUALITY.FX=0 QUALITY.LEVEL=5 QUALITY.LIGHT=40 QUALITY.FILLSOLID=1 TRAIN.INV=1 TRAIN.UNL=0 TRAIN.COL=0 TRAIN.DIF=4"
  "toggled|QUALITY.RENDERMODE=2 QUALITY.TEXTURE-QUALITY=0 QUALITY.INTERNALVIEW=2 QUALITY.GALAXIES=0 QUALITY.GOURAUD=1 QUALITY.ENGINES=0 QUALITY.DEBRIS=1 QUALITY.VIALACTEA=0 QUALITY.SOUND=0 QUALITY.ENGINESND=1 TRAIN.INV=1 TRAIN.UNL=0 TRAIN.COL=0 TRAIN.DIF=3|37 52 67 82 97 112 127 142 157 172 187 202 217|QUALITY.RENDERMODE=1 QUALITY.TEXTURE-QUALITY=0 QUALITY.INTERNALVIEW=0 QUALITY.GALAXIES=1 QUALITY.GOURAUD=0 QUALITY.ENGINES=1 QUALITY.DEBRIS=0 QUALITY.VIALACTEA=1 QUALITY.SOUND=1 QUALITY.ENGINESND=20 TRAIN.INV=0 TRAIN.UNL=1 TRAIN.COL=1 TRAIN.DIF=0"
  "fresh|QUALITY.MODEBLT=1|37 232|QUALITY.RENDERMODE=2 QUALITY.TEXTURE-QUALITY=0 QUALITY.INTERNALVIEW=1 QUALITY.GALAXIES=1 QUALITY.ENGINESND=3 QUALITY.MODEBLT=1 QUALITY.LIGHT= QUALITY.FILLSOLID= QUALITY.SUNBLIND= TRAIN.COL=1 TRAIN.DIF=2"
  "medium|TRAIN.DIF=1 QUALITY.ENGINESND=4 QUALITY.RENDERMODE=1 QUALITY.TEXTURE-QUALITY=1|37 37 202|TRAIN.DIF=2 QUALITY.ENGINESND=3 QUALITY.RENDERMODE=2 QUALITY.TEXTURE-QUALITY=0"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name stored taps want <<<"$c"
  conf="$work/options-$name"
  mkdir -p "$conf"
  for kv in $stored; do
    "$tool" settings --config "$conf" set "${kv%%.*}" "$(echo "${kv#*.}" | cut -d= -f1)" "${kv#*=}" >/dev/null ||
      say "$name: cannot store $kv"
  done
  {
    echo "100 pointer down 120 130"   # Options
    echo "150 pointer up 120 130"
    echo "400 shot options-$name"
    t=500
    for y in $taps; do
      echo "$t pointer down 20 $y"; echo "$((t + 50)) pointer up 20 $y"; t=$((t + 200))
    done
    echo "$t shot options-$name-tapped"
    echo "$((t + 100)) pointer down 120 272"   # OK
    echo "$((t + 150)) pointer up 120 272"
    echo "$((t + 400)) shot options-$name-menu"
    echo "$((t + 500)) quit"
  } > "$work/options-$name.txt"
  "$game/orvex" --headless --script "$work/options-$name.txt" --shots "$work/shots" --config "$conf" 2>>"$work/err" ||
    say "$name: exit $?"
  differ "options-$name-tapped" "options-$name-menu"
  for kv in $want; do
    key=${kv%%=*} value=${kv#*=}
    got=$("$tool" settings --config "$conf" get "${key%%.*}" "${key#*.}" 2>/dev/null)
    [ "$got" = "$value" ] || say "$name: $key is '$got', not '$value'"
  done
done

game_folder_unwritten
[ -z "$(ls -A "$work/home")" ] || say "the runs wrote into the home folder: $(ls -A "$work/home")"
[ "$fail" -eq 0 ] && echo "pilot and options screens: all runs as expected"
exit $fail
