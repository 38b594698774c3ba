#!/usr/bin/env bash
# Installing into a temporary prefix: the programs, the data, the desktop entry, the icons and
# the metadata land where a desktop looks for them; the installed game, its data folder made
# read-only, plays a scripted mission from any folder and writes its roster and film only
# under the user's data folder; the manifest's uninstall removes everything it installed.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/support/script_test.sh"
script_test_start "${1:-}" "install_test.sh BUILD_DIR SOURCE_DIR"
build=$game
source=$(cd "$2" && pwd)
manifest="$build/install_manifest.txt"
# The build's own manifest (a real install's) is put back afterwards.
[ -f "$manifest" ] && cp -p "$manifest" "$work/manifest.saved"
script_test_cleanup() {
    chmod -R u+w "$work" 2>/dev/null
    if [ -f "$work/manifest.saved" ]; then cp -p "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.txt" 2>&1 || { cat "$work/install.txt"; say "cmake --install failed"; exit 1; }
cp "$manifest" "$work/manifest.test"

id=org.orvex.Orvex
for f in bin/orvex bin/orvex-tool share/orvex/orvex.sto share/orvex/fonts/control.fnt \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/256x256/apps/$id.png; do
    [ -f "$prefix/$f" ] || say "$f was not installed"
done
for f in share/orvex/orvex share/orvex/orvex-tool share/orvex/pilots.spt share/orvex/flis/camera.fli; do
    [ -e "$prefix/$f" ] && say "$f does not belong in the data folder"
done
[ -x "$prefix/bin/orvex" ] || say "bin/orvex is not executable"
ls "$prefix"/share/orvex/missions/*.scn > /dev/null 2>&1 || say "the missions were not installed"
grep -q '^Exec=orvex' "$prefix/share/applications/$id.desktop" || say "the desktop entry does not start orvex"
grep -q "^Icon=$id\$" "$prefix/share/applications/$id.desktop" || say "the desktop entry names another icon"
if head -c 8 "$prefix/share/icons/hicolor/256x256/apps/$id.png" | od -An -tx1 | grep -q '89 50 4e 47'; then :; else
    say "the icon is not a PNG"
fi
if command -v appstreamcli > /dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" > "$work/as.txt" 2>&1 ||
        { cat "$work/as.txt"; say "the AppStream metadata does not validate"; }
fi

# The installed game, from elsewhere, on read-only data: a mission flown for a few seconds and
# abandoned (its film is kept), then the menu until quit (the roster is saved at the end).
chmod -R a-w "$prefix/share/orvex"
mkdir "$work/elsewhere"
touch "$work/marker"
sleep 0.01
printf '0 down LEFT\n2000 shot flying\n2100 up LEFT\n3000 tap ESCAPE\n' > "$work/fly.txt"
printf '500 shot menu\n600 quit\n' > "$work/menu.txt"
for run in "--fly sim1.scn --script $work/fly.txt" "--script $work/menu.txt"; do
    # shellcheck disable=SC2086
    (cd "$work/elsewhere" && XDG_DATA_HOME="$work/xdg" ORVEX_CONFIG_DIR="$work/config" \
        "$prefix/bin/orvex" --headless $run --shots "$work/shots") > "$work/out.txt" 2>&1
    code=$?
    [ $code -eq 0 ] || { cat "$work/out.txt"; say "the installed game ($run) exited $code"; }
done
[ -s "$work/xdg/orvex/pilots.spt" ] || say "no roster in the user's data folder"
[ -s "$work/xdg/orvex/flis/camera.fli" ] || say "no camera.fli in the user's data folder"
[ -f "$work/shots/flying.png" ] && [ -f "$work/shots/menu.png" ] || say "the shots were not written"
changed=$(find "$prefix" "$work/elsewhere" -newer "$work/marker")
[ -z "$changed" ] || say "the runs wrote into the install or the current folder: $changed"
# The film it left plays back whole, with the installed tool finding the installed data.
XDG_DATA_HOME="$work/xdg" ORVEX_CONFIG_DIR="$work/config" \
    "$prefix/bin/orvex-tool" film info "$work/xdg/orvex/flis/camera.fli" > "$work/info.txt" 2>&1
grep -q '^complete: *yes' "$work/info.txt" || { cat "$work/info.txt"; say "the saved camera.fli does not play back whole"; }
chmod -R u+w "$prefix/share/orvex"

# Uninstalling removes every file it installed and the data folder with it.
cmake -DMANIFEST="$work/manifest.test" -P "$source/cmake/uninstall.cmake" > "$work/uninstall.txt" 2>&1 ||
    { cat "$work/uninstall.txt"; say "the uninstall failed"; }
left=$(find "$prefix" -type f)
[ -z "$left" ] || say "the uninstall left: $left"
[ -e "$prefix/share/orvex" ] && say "the uninstall left the data folder"
cmake -DMANIFEST="$work/none.txt" -P "$source/cmake/uninstall.cmake" > /dev/null 2>&1 && say "an uninstall without a manifest succeeded"

[ $fail -eq 0 ] && echo "install: ok"
exit $fail
