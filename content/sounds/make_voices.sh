#!/usr/bin/env bash
# Speaks the voice lines of voice_lines.txt into the game's .wav framing.
#   make_voices.sh ORVEX_TOOL OUTDIR [LINES]
# With espeak-ng and sox: spoken, band-limited like a radio, 22,050 Hz 8-bit mono.
# With espeak-ng alone: spoken, without the radio colour. Without espeak-ng: beeps, one per
# word, so that the game still has a sound at every place (the build goes on either way).
set -euo pipefail

tool=${1:?usage: make_voices.sh ORVEX_TOOL OUTDIR [LINES]}
out=${2:?usage: make_voices.sh ORVEX_TOOL OUTDIR [LINES]}
lines=${3:-"$(dirname "$0")/voice_lines.txt"}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

have_espeak=0
have_sox=0
command -v espeak-ng >/dev/null 2>&1 && have_espeak=1
command -v sox >/dev/null 2>&1 && have_sox=1
if [ $have_espeak -eq 0 ]; then
  echo "make_voices.sh: espeak-ng not found: the voice lines are beeps (scripts/deps.sh installs it)" >&2
elif [ $have_sox -eq 0 ]; then
  echo "make_voices.sh: sox not found: the voice lines are spoken without the radio filter" >&2
fi

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; s=${s%"${s##*[![:space:]]}"}; printf '%s' "$s"; }

while IFS='|' read -r file voice text || [ -n "$file" ]; do
  file=$(trim "$file")
  case "$file" in ''|'#'*) continue ;; esac
  voice=$(trim "$voice")
  text=$(trim "$text")
  target="$out/$file"
  if [ $have_espeak -eq 1 ] && espeak-ng -v "$voice" -s 165 -p 40 -w "$work/spoken.wav" -- "$text" 2>"$work/err"; then
    if [ $have_sox -eq 1 ]; then
      # -R: repeatable; -D: no dither, so the same text gives the same bytes.
      sox -R -D -q "$work/spoken.wav" -r 22050 -c 1 -b 8 -e unsigned-integer "$work/radio.wav" \
          highpass 300 lowpass 3400 gain -n -11 pad 0.05 0.08
      "$tool" sound frame "$work/radio.wav" "$target"
    else
      "$tool" sound frame "$work/spoken.wav" "$target"
    fi
  else
    [ $have_espeak -eq 1 ] && echo "make_voices.sh: espeak-ng failed on $file ($(head -c 200 "$work/err")): beeps" >&2
    "$tool" sound beeps "$target" "$text"
  fi
done < "$lines"
