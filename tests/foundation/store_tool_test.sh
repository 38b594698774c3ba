#!/usr/bin/env bash
# orvex-tool store on crafted stores: a name with a folder part, an absolute path or control
# bytes is reported by check, extraction writes only inside the folder it is given, and list
# shows control bytes escaped.
set -u
tool="$(cd "$1" && pwd)/orvex-tool"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# A store of one stored entry "abc" under the name $1 (printf escapes allowed).
craft() {
  local name
  name=$(printf "$1")
  local n=${#name}
  {
    printf 'cr\x14\x00\x00\x00'
    printf '\x23\x37\x03\x00\x00\x00\x00\x00\x00abc\xff\xff'
    printf "\\x$(printf %02x "$n")"
    printf '%s' "$name"
    printf '\x06\x00\x00\x00\x00'
  } > "$2"
}

# name | check's exit | the file extraction writes in the folder
cases=(
  "../../x|1|x"
  '..\\\\..\\\\y|1|y'
  "/abs/path/z|1|z"
  "dir/..|1|"
  "tab\\tname|1|"
  "plain.txt|0|plain.txt"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name want out <<<"$row"
  rm -rf "$work/run" "$work/x" "$work/y"; mkdir -p "$work/run/deep/er"
  craft "$name" "$work/s.sto"
  "$tool" store check "$work/s.sto" >"$work/out" 2>&1
  got=$?
  [ "$got" -eq "$want" ] || { echo "FAIL: check '$name': exit $got, expected $want"; cat "$work/out"; fail=1; }
  stored=$(printf "$name")
  (cd "$work/run/deep/er" && "$tool" store extract "$work/s.sto" "$stored" >/dev/null 2>&1)
  written=$(cd "$work/run/deep/er" && find . -type f | sed 's|^\./||')
  [ "$written" = "$out" ] || { echo "FAIL: extract '$name' wrote '$written', expected '$out'"; fail=1; }
  outside=$(find "$work" -path "$work/run/deep/er" -prune -o -type f -print | grep -v -e "/s.sto$" -e "/out$")
  [ -z "$outside" ] || { echo "FAIL: extract '$name' wrote outside: $outside"; fail=1; }
  if [ ! -e /abs ] && [ -e /abs/path/z ]; then echo "FAIL: wrote /abs/path/z"; fail=1; fi
done

craft 'bell\x07\x1b[31m' "$work/c.sto"
"$tool" store list "$work/c.sto" >"$work/out" 2>&1
grep -q 'bell\\x07\\x1B\[31m' "$work/out" || { echo "FAIL: list does not escape control bytes"; cat -v "$work/out"; fail=1; }
if grep -q $'\x07' "$work/out"; then echo "FAIL: list printed a raw control byte"; fail=1; fi
exit $fail
