#!/usr/bin/env bash
# Runs every fuzz target of build/fuzz on its seed corpus. The short run (CI, make test) gives
# each target FUZZ_SECONDS (20) seconds. The long run (--long, or FUZZ_LONG=1) takes every
# target to ten million executions, the slow ones as far as FUZZ_LONG_SECONDS (3600) take
# them; FUZZ_TARGETS="film scenery" runs only those.
set -euo pipefail
seconds=${FUZZ_SECONDS:-20}
long=${FUZZ_LONG:-0}
[ "${1:-}" = "--long" ] && long=1
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
targets=("$root"/build/fuzz/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz targets built"; exit 0
fi
if [ "$long" = 1 ]; then
  limits=(-runs=10000000 -max_total_time="${FUZZ_LONG_SECONDS:-3600}")
else
  limits=(-max_total_time="$seconds")
fi
for t in "${targets[@]}"; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" ${name#fuzz_} "* ]]; then continue; fi
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  seeds=()
  [ -d "$corpus" ] && seeds=("$corpus")
  echo "== $name (${limits[*]})"
  mkdir "$work/corpus"
  if ! (cd "$work" && "$t" "${limits[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1); then
    tail -n 80 "$work/log"
    echo "fuzz.sh: $name failed; its input and log are in $work" >&2
    exit 1
  fi
  # The last status line, and how many inputs ran at what rate.
  grep -E '^#[0-9]+' "$work/log" | tail -n 1
  grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec' "$work/log" | tr '\n' ' '
  echo
  rm -rf "$work"
done
