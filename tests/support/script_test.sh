# What every shell test starts with, sourced before its own checks: the game folder made
# absolute, a temporary folder of the test's own removed at the end (kept when KEEP_SHOTS is
# set, to look at its pictures), say() to note a failure in $fail, and the player's files
# and settings moved into the temporary folder where a test asks.

fail=0
say() { echo "FAIL: $*"; fail=1; }

# script_test_start DIR USAGE: $game is DIR made absolute; a missing folder stops the test
# with USAGE rather than checking the current folder instead.
script_test_start() {
    if [ -z "${1:-}" ] || [ ! -d "$1" ]; then
        echo "usage: $2" >&2
        exit 2
    fi
    game=$(cd "$1" && pwd)
    work=$(mktemp -d)
    trap script_test_end EXIT
}

# A test with more to undo defines script_test_cleanup; it runs before the folder goes.
script_test_end() {
    if declare -F script_test_cleanup > /dev/null; then script_test_cleanup; fi
    [ -n "${KEEP_SHOTS:-}" ] || rm -rf "$work"
}

# player_folders KIND...: data (XDG_DATA_HOME), config (ORVEX_CONFIG_DIR), home (HOME and
# XDG_CONFIG_HOME in an empty folder, ORVEX_CONFIG_DIR unset so the desktop's places are used).
player_folders() {
    local kind
    for kind in "$@"; do
        case $kind in
            data) export XDG_DATA_HOME="$work/data" ;;
            config) export ORVEX_CONFIG_DIR="$work/config" ;;
            home)
                mkdir -p "$work/home"
                export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
                unset ORVEX_CONFIG_DIR
                ;;
            *) echo "player_folders: no kind $kind" >&2; exit 2 ;;
        esac
    done
}

# mark_game_folder before the runs, game_folder_unwritten after: anything the runs wrote
# into the game folder is a failure.
mark_game_folder() {
    touch "$work/marker"
    sleep 0.01
}
game_folder_unwritten() {
    local written
    written=$(find "$game" -newer "$work/marker")
    [ -z "$written" ] || say "the runs wrote into the game folder: $written"
}
