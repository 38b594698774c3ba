#!/usr/bin/env bash
# Runs every fuzz target of build/fuzz for a short, bounded time on its seed corpus.
set -euo pipefail
seconds=${FUZZ_SECONDS:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
targets=("$root"/build/fuzz/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz targets built"; exit 0
fi
for t in "${targets[@]}"; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  seeds=()
  [ -d "$corpus" ] && seeds=("$corpus")
  echo "== $name (${seconds}s)"
  mkdir "$work/corpus"
  if ! (cd "$work" && "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1); then
    tail -n 80 "$work/log"
    echo "fuzz.sh: $name failed" >&2
    exit 1
  fi
  tail -n 1 "$work/log"
  rm -rf "$work"
done
