#!/usr/bin/env bash
# The game driven by a script on the headless backend: a few seconds of sim1.scn with keys,
# two screenshots that exist and differ as the view turns, in well under the time flown;
# malformed scripts exit 2 naming the line; the game folder and the user's settings stay as
# they were.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/support/script_test.sh"
script_test_start "${1:-}" "script_test.sh GAME_DIR"
player_folders data

mark_game_folder
cat > "$work/fly.txt" <<'SCRIPT'
# sim1.scn: turn left, then look from outside
0 down LEFT
300 tap 9          # throttle three quarters
2500 shot turning
2600 up LEFT
2600 down UP
4000 up UP
4100 tap F8
5000 shot outside
5100 quit
SCRIPT
start=$(date +%s%N)
"$game/orvex" --headless --fly sim1.scn --script "$work/fly.txt" --shots "$work/shots" --config "$work/config" 2>"$work/err"
code=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$code" -eq 0 ] || { say "scripted run: exit $code"; cat "$work/err"; }
for s in turning outside; do
  [ -s "$work/shots/$s.png" ] || say "no screenshot $s.png"
done
if cmp -s "$work/shots/turning.png" "$work/shots/outside.png"; then say "the two screenshots are the same"; fi
head -c 8 "$work/shots/turning.png" | od -An -tx1 | grep -q '89 50 4e 47' || say "turning.png is no PNG"
[ "$took" -lt 4000 ] || say "5 s of play took $took ms"
game_folder_unwritten

bad() {  # script-text expected-message
  printf '%b' "$1" > "$work/bad.txt"
  "$game/orvex" --headless --script "$work/bad.txt" --shots "$work/shots" --config "$work/config" >/dev/null 2>"$work/err"
  local got=$?
  [ "$got" -eq 2 ] || say "'$1': exit $got, expected 2"
  grep -qF "$2" "$work/err" || { say "'$1': no '$2' in:"; cat "$work/err"; }
}
bad '0 down LEFT\n\n100 jump\n' 'bad.txt: line 3: unknown event'
bad '0 down NOSUCHKEY\n' 'line 1: unknown key'
bad '500 quit\n100 quit\n' 'line 2: 100 ms is before'
printf '0 shot x\n' > "$work/noshots.txt"
"$game/orvex" --headless --script "$work/noshots.txt" --config "$work/config" >/dev/null 2>&1
[ $? -eq 2 ] || say "a shot without --shots is not refused"
"$game/orvex" --headless --config "$work/config" >/dev/null 2>&1
[ $? -eq 2 ] || say "--headless without --script is not refused"
"$game/orvex" --headless --script "$work/none.txt" --config "$work/config" >/dev/null 2>&1
[ $? -eq 2 ] || say "a missing script is not refused"

# A film named on the command line, from the current folder, plays; one that is missing or
# no film is one line on stderr, and the menu follows.
mkdir -p "$work/films"
cp "$game/flis/fleet.fli" "$work/films/fleet.fli"
head -c 300 /dev/urandom > "$work/films/noise.fli"
printf '100 shot first\n2000 shot later\n2100 quit\n' > "$work/film.txt"
(cd "$work/films" && "$game/orvex" --headless --script "$work/film.txt" --shots "$work/filmshots" \
    --config "$work/config" fleet.fli) > "$work/out" 2>&1 || { say "playing a film: exit $?"; cat "$work/out"; }
[ -s "$work/out" ] && { say "playing a film said something"; cat "$work/out"; }
if cmp -s "$work/filmshots/first.png" "$work/filmshots/later.png"; then say "the film does not move"; fi
printf '100 shot menu\n200 quit\n' > "$work/menu.txt"
while IFS='|' read -r film says; do
  rm -rf "$work/menushots"
  (cd "$work/films" && "$game/orvex" --headless --script "$work/menu.txt" --shots "$work/menushots" \
      --config "$work/config" "$film") > "$work/out" 2>&1
  code=$?
  [ $code -eq 0 ] || say "$film: exit $code"
  [ "$(wc -l < "$work/out")" -eq 1 ] && grep -q "^orvex: $work/films/$film: $says" "$work/out" ||
      { say "$film: not one line saying '$says':"; cat "$work/out"; }
  [ -s "$work/menushots/menu.png" ] || say "$film: no menu after it"
done <<'CASES'
missing.fli|no such file
noise.fli|not a film
CASES
"$game/orvex" --headless --script "$work/menu.txt" --shots "$work/menushots" a.fli b.fli > /dev/null 2>&1
[ $? -eq 2 ] || say "two films are not refused"
exit $fail
