#!/usr/bin/env bash
# orvex-tool sim stopped by SIGINT or SIGTERM removes its private settings folder.
set -u
tool="$(cd "$1" && pwd)/orvex-tool"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
mkdir -p "$work/tmp"
for sig in INT TERM; do
  # Frames to a folder make the run long enough to be stopped half-way.
  TMPDIR="$work/tmp" "$tool" sim sim1.scn --seconds 600 --frames "$work/frames" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 50); do ls "$work/tmp" | grep -q "^orvex-sim-" && break; sleep 0.1; done
  ls "$work/tmp" | grep -q "^orvex-sim-" || { echo "FAIL: $sig: the run made no private folder"; fail=1; }
  sleep 0.3
  kill -s "$sig" "$pid"
  wait "$pid" 2>/dev/null
  left=$(ls "$work/tmp" | grep "^orvex-sim-")
  [ -z "$left" ] || { echo "FAIL: SIG$sig left $left"; fail=1; }
  rm -rf "${work:?}/tmp/"* "$work/frames"
done
exit $fail
