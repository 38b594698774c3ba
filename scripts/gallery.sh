#!/usr/bin/env bash
# Pictures of the game's art, all in one folder, from a built game folder: every model of the
# packed store from three angles, every image, and an early frame of every mission and quick
# mission as the player sees it from the cockpit. The folder must lie outside the game folder;
# the user's settings are never read or written.
# Usage: scripts/gallery.sh OUTDIR [GAME_DIR]   (GAME_DIR defaults to build/game)
set -euo pipefail
usage() { echo "usage: scripts/gallery.sh OUTDIR [GAME_DIR]" >&2; exit 2; }
[ $# -ge 1 ] && [ $# -le 2 ] || usage
game=$(cd "${2:-build/game}" 2>/dev/null && pwd) || { echo "gallery.sh: no game folder ${2:-build/game}" >&2; exit 1; }
tool="$game/orvex-tool"
[ -x "$tool" ] && [ -f "$game/orvex.sto" ] || { echo "gallery.sh: $game is not a built game folder" >&2; exit 1; }
out=$(realpath -m "$1")
case "$out/" in
    "$game"/*) echo "gallery.sh: $out lies inside the game folder; choose another" >&2; exit 1 ;;
esac
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVEX_CONFIG_DIR="$work/config"
mkdir -p "$out/models" "$out/images" "$out/missions" "$work/data"

# The store's files, one by one.
names=$("$tool" store list "$game/orvex.sto" | awk 'NR > 1 { print $1 }')
failed=0
for name in $names; do
    case "$name" in
        *.spo|*.SPO|*.ob3|*.iab) (cd "$work/data" && "$tool" store extract "$game/orvex.sto" "$name" > /dev/null) ;;
    esac
done

# Models: from the front quarter, the side and above (angles: 32768 to a turn).
views=("front:0 2000 6000" "side:0 0 8192" "top:0 8192 0")
for file in "$work"/data/*.spo "$work"/data/*.SPO "$work"/data/*.ob3; do
    [ -e "$file" ] || continue
    base=$(basename "$file"); base=${base%.*}
    for v in "${views[@]}"; do
        label=${v%%:*}; read -r a b c <<< "${v#*:}"
        if ! "$tool" obj render "$file" "$out/models/$base-$label.png" --angles "$a" "$b" "$c" > /dev/null 2>&1; then
            echo "gallery.sh: could not draw $base ($label)" >&2; failed=1
        fi
    done
done

# Images.
for file in "$work"/data/*.iab; do
    [ -e "$file" ] || continue
    base=$(basename "$file" .iab)
    "$tool" img png "$file" "$out/images/$base.png" > /dev/null 2>&1 ||
        { echo "gallery.sh: could not convert $base.iab" >&2; failed=1; }
done

# Missions: the frame 3 seconds in, drawn as the game draws it.
sceneries=(sim1.scn sim2.scn)
for f in "$game"/missions/*.scn; do [ -e "$f" ] && sceneries+=("missions/$(basename "$f")"); done
for scn in "${sceneries[@]}"; do
    base=$(basename "$scn" .scn)
    frames="$work/frames-$base"
    mkdir -p "$frames"
    (cd "$game" && "$tool" sim "$scn" --seconds 4 --frames "$frames" --every 43) > /dev/null 2>&1 || true
    if [ -f "$frames/frame-00043.png" ]; then
        cp "$frames/frame-00043.png" "$out/missions/$base.png"
    else
        echo "gallery.sh: no frame of $scn" >&2; failed=1
    fi
done

echo "gallery: $(ls "$out/models" | wc -l) model views, $(ls "$out/images" | wc -l) images," \
     "$(ls "$out/missions" | wc -l) mission frames in $out"
exit $failed
