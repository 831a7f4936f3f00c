#!/bin/sh
# Times our text layer against `pdftotext -layout` (poppler-utils) on the same generated
# 50-page statement, each run as a whole program on the file, and prints the ratio.
# Usage: scripts/bench-text-layer.sh [RUNS]   (default 20; BUILD=build)
set -eu
runs="${1:-20}"
build="${BUILD:-build}"
command -v pdftotext >/dev/null 2>&1 || { echo "pdftotext is needed (apt-get install poppler-utils)" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target extract-lines make-long-statement >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pdf="$work/statement-50.pdf"
"$build/tests/make-long-statement" 50 "$pdf"

now_ns() { date +%s%N; }
ours=0
theirs=0
# Alternate the two, so that a busy moment of the machine falls on both alike.
i=0
while [ "$i" -lt "$runs" ]; do
    t0=$(now_ns)
    "$build/tests/extract-lines" "$pdf" >/dev/null
    t1=$(now_ns)
    pdftotext -layout "$pdf" /dev/null
    t2=$(now_ns)
    ours=$((ours + t1 - t0))
    theirs=$((theirs + t2 - t1))
    i=$((i + 1))
done
lines=$("$build/tests/extract-lines" "$pdf" | wc -l)
awk -v o="$ours" -v t="$theirs" -v n="$runs" -v l="$lines" 'BEGIN {
    printf "50-page statement, %d runs each (%d lines)\n", n, l
    printf "ours (extract-lines):   %8.1f ms a run\n", o / n / 1e6
    printf "pdftotext -layout:      %8.1f ms a run\n", t / n / 1e6
    printf "ratio ours / pdftotext: %8.2f (%s)\n", o / t, (o <= t ? "not slower" : "SLOWER")
    exit (o <= t ? 0 : 1)
}'
