#!/usr/bin/env bash
# The film screens from the main menu on the headless backend, with screenshots: Videos
# chooses a film by typing its name into the open dialog, plays it and comes back to the
# menu; Help plays the help film, paused and stepped so that two runs show the same world:
# a panel button touched in help mode is explained over the view, and the captions follow
# the language setting. The game folder stays as it was.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/support/script_test.sh"
script_test_start "${1:-}" "film_script_test.sh GAME_DIR"
# The player's files of these runs only: the Videos dialog opens on the player's films.
player_folders data
run() {  # name script-file config-folder
  "$game/orvex" --headless --script "$2" --shots "$work/$1" --config "$3" 2>"$work/$1.err"
  local code=$?
  [ "$code" -eq 0 ] || { say "$1: exit $code"; cat "$work/$1.err"; }
}
same() { cmp -s "$work/$1.png" "$work/$2.png" || say "$1.png and $2.png differ"; }
differ() { cmp -s "$work/$1.png" "$work/$2.png" && say "$1.png and $2.png are the same"; }
before=$(cd "$game" && find . -type f | sort | xargs sha256sum | sha256sum)

cat > "$work/videos.txt" <<'SCRIPT'
0 shot menu
100 pointer down 120 190    # Videos
150 pointer up 120 190
500 shot dialog
600 text fleet.fli
700 tap ENTER
5000 shot film
48000 shot back             # the film's 40 s are over
48100 pointer down 120 230  # About answers: the menu is there
48150 pointer up 120 230
48500 shot about
48600 quit
SCRIPT
mkdir -p "$work/config"
run videos "$work/videos.txt" "$work/config"
for s in menu dialog film back about; do
  [ -s "$work/videos/$s.png" ] || say "no screenshot $s.png"
done
differ videos/menu videos/dialog
differ videos/dialog videos/film
differ videos/film videos/back
differ videos/back videos/about

help() {  # name: the help film paused at 12 s, the panel's L button touched or not, one step
  {
    echo "100 pointer down 120 210    # Help"
    echo "150 pointer up 120 210"
    echo "12000 tap SPACE"
    echo "12500 shot paused"
    if [ "$2" = touch ]; then
      echo "12600 pointer down 184 240  # the panel's L: fire lasers"
      echo "12700 pointer up 184 240"
    fi
    echo "13000 tap K"
    echo "13500 shot stepped"
    echo "14000 tap ESCAPE"
    echo "15000 quit"
  } > "$work/$1.txt"
  mkdir -p "$work/config-$1"
  [ "$3" = es ] && printf '[LANGUAGE]\nLANGUAGE=0\n' > "$work/config-$1/settings.ini"
  run "$1" "$work/$1.txt" "$work/config-$1"
}
help en-plain plain en
help en-touch touch en
help es-touch touch es
same en-plain/paused en-touch/paused        # the same world when paused
differ en-plain/stepped en-touch/stepped    # the button's explanation over the view
differ en-touch/stepped es-touch/stepped    # the caption in the other language

after=$(cd "$game" && find . -type f | sort | xargs sha256sum | sha256sum)
[ "$before" = "$after" ] || say "the game folder changed"
[ "$fail" -eq 0 ] && echo "film screens: all good"
exit $fail
