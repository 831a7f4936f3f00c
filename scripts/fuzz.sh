#!/bin/sh
# Runs the PDF text layer's fuzz target for FUZZ_SECONDS (default 300) on a corpus seeded
# with statement fixtures. Needs libclang-rt-14-dev (libFuzzer); CI does not run it.
# The code is built by g++ with comparison hooks: clang 14 cannot compile qpdf 11's
# headers in C++20, so libFuzzer steers by the values compared (-use_value_profile).
set -eu
seconds="${FUZZ_SECONDS:-300}"
build="${FUZZ_BUILD:-build-fuzz}"
jobs="${JOBS:-$(nproc)}"
if ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "ok installed"; then
    echo "make fuzz: libFuzzer is needed (apt-get install libclang-rt-14-dev)" >&2
    exit 1
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVELIN_FUZZ=ON -DKORVELIN_SANITIZE=address,undefined >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_pdf_extract
# Seeds come from the ordinary build's fixture builder (the fuzz build's objects need libFuzzer).
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs" --target make-statement-pdf
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
for layout in fuzz/seeds/*.json; do
    build/tests/make-statement-pdf "$layout" "$corpus/$(basename "$layout" .json).pdf"
done
# Inputs that once killed the text layer, kept by its tests.
cp tests/pdf/hostile/*.pdf "$corpus/"
mkdir -p "$build/fuzz-artifacts"
# -timeout catches inputs that run away despite the work bounds; -rss_limit_mb those that
# hold too much memory.
"$build/fuzz/fuzz_pdf_extract" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -use_value_profile=1 \
    -artifact_prefix="$build/fuzz-artifacts/" -print_final_stats=1 "$corpus"
