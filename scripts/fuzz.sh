#!/usr/bin/env bash
# Fuzzes the parsers that read text from outside the program, each for a bounded time, with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer:
#   fuzz_settingsfile   the settings-file reader (and a write into what it read)
#   fuzz_namecleaning   the replacement of "&#…;" runs in student names
#   fuzz_leadingnumber  the leading number of a text (scores, grades, years)
# Usage: scripts/fuzz.sh [SECONDS_EACH]   (default 60). Seeds come from fuzz/corpus/<target>;
# what a run learns is kept in the build folder, a crashing input in its artifacts/ folder.
set -euo pipefail
EXAM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$EXAM_ROOT/scripts/lib.sh"

SECONDS_EACH=${1:-60}
if ! [[ $SECONDS_EACH =~ ^[0-9]+$ ]] || ((SECONDS_EACH < 1)); then
    echo "usage: $0 [SECONDS_EACH]" >&2
    exit 2
fi
BUILD=${EXAM_FUZZ_BUILD_DIR:-$EXAM_ROOT/build-fuzz}

exam_ensure_packages clang-14 libclang-rt-14-dev
exam_log "building the fuzz targets in $BUILD"
cmake -S "$EXAM_ROOT/fuzz" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in settingsfile namecleaning leadingnumber; do
    exam_log "fuzzing $target for $SECONDS_EACH s"
    mkdir -p "$BUILD/corpus/$target" "$BUILD/artifacts"
    # New inputs go to the first folder; the committed seeds are only read.
    "$BUILD/fuzz_$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$target-" \
        "$BUILD/corpus/$target" "$EXAM_ROOT/fuzz/corpus/$target"
done
exam_log "fuzzing found nothing"
