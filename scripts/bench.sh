#!/usr/bin/env bash
# The performance benchmark (never part of the tests): builds the project, starts a throw-away
# PostgreSQL server on loopback, registers the ODBC data sources and runs every transfer on a
# generated school against the floor of its driver. Arguments go to the benchmark:
#   scripts/bench.sh                 the large school (about 2,700 students, 40,000 roster rows)
#   scripts/bench.sh --size small    a small school, in under a minute
# The RESULT lines and the rows-per-second chart are written to $BUILD/bench/ as well.
set -euo pipefail
EXAM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$EXAM_ROOT/scripts/lib.sh"

BUILD=${EXAM_BUILD_DIR:-$EXAM_ROOT/build}
exam_ensure_packages
exam_build "$BUILD"

trap exam_pg_stop EXIT
exam_pg_start "$(mktemp -d /tmp/exam-pg.XXXXXX)"
exam_write_odbc_ini "$BUILD/odbc/odbc.ini"

exam_log "running the benchmark"
QT_QPA_PLATFORM=offscreen "$BUILD/bench/exam-assistant-bench" \
    --results "$BUILD/bench/results.txt" \
    --chart-out "$BUILD/bench/bench-rows-per-second.png" "$@"
