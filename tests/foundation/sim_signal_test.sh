#!/usr/bin/env bash
# orvex-tool sim stopped by a signal (SIGINT, SIGTERM, SIGHUP, an abort) removes its private
# folders: the settings folder and the folder of unpacked store files.
set -u
ulimit -c 0  # the abort leaves no core file
tool="$(cd "$1" && pwd)/orvex-tool"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
mkdir -p "$work/tmp"
for sig in INT TERM HUP ABRT; do
  # Frames to a folder make the run long enough to be stopped half-way.
  TMPDIR="$work/tmp" "$tool" sim sim1.scn --seconds 600 --frames "$work/frames" >/dev/null 2>&1 &
  pid=$!
  for prefix in orvex-sim- orvex-data-; do
    for _ in $(seq 50); do ls "$work/tmp" | grep -q "^$prefix" && break; sleep 0.1; done
    ls "$work/tmp" | grep -q "^$prefix" || { echo "FAIL: SIG$sig: the run made no $prefix folder"; fail=1; }
  done
  sleep 0.3
  kill -s "$sig" "$pid"
  wait "$pid" 2>/dev/null
  left=$(ls "$work/tmp")
  [ -z "$left" ] || { echo "FAIL: SIG$sig left $left"; fail=1; }
  rm -rf "${work:?}/tmp/"* "$work/frames"
done
exit $fail
