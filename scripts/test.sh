#!/usr/bin/env bash
# Runs every test of the project on a fresh Debian 12 machine (as root): installs the packages,
# builds, starts a throw-away PostgreSQL server on loopback, registers the ODBC data sources in a
# project-local odbc.ini, runs CTest, and stops the server even when tests fail.
set -euo pipefail
EXAM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$EXAM_ROOT/scripts/lib.sh"

BUILD=${EXAM_BUILD_DIR:-$EXAM_ROOT/build}
exam_ensure_packages
exam_build "$BUILD"

trap exam_pg_stop EXIT
exam_pg_start "$(mktemp -d /tmp/exam-pg.XXXXXX)"
exam_write_odbc_ini "$BUILD/odbc/odbc.ini"
export EXAM_TEST_PG_DSN=exam_pg EXAM_TEST_PG_USER=exam EXAM_TEST_PG_PASSWORD=$EXAM_PG_PASSWORD
export EXAM_TEST_SQLITE_DSN=exam_sqlite EXAM_TEST_SQLITE_BLANK_DSN='exam sqlite'

# Qt Test passes a program whose tests skipped. The data sources are configured here, so a skip can
# only hide a broken set-up: every SKIP fails the run unless its reason is a machine limit named in
# tests/allowed-skips.txt; those are listed and counted.
exam_check_skips() {
    local log=$1/Testing/Temporary/LastTest.log line reason known count=0 refused=0
    [[ -s $log ]] || { echo "no test log in $1" >&2; return 1; }
    while IFS= read -r line; do
        known=0
        while IFS= read -r reason; do
            if [[ -n $reason && $reason != \#* && $line == *" $reason" ]]; then known=1; fi
        done <"$EXAM_ROOT/tests/allowed-skips.txt"
        if ((known)); then
            echo "machine limit: $line" >&2
            count=$((count + 1))
        else
            echo "skipped with the data sources configured: $line" >&2
            refused=$((refused + 1))
        fi
    done < <(grep -E '^SKIP +: ' "$log" || true)
    echo "$count skips for a machine limit, $refused other skips" >&2
    ((refused == 0))
}

exam_log "running the tests"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)"
exam_check_skips "$BUILD"

# --- Sanitizer pass -------------------------------------------------------------------------------
# The whole suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer in its own
# folder beside the normal one, against the same PostgreSQL server; undefined behaviour ends the
# test that meets it. Leak detection is off in this pass: every leak it reports comes from the ODBC
# drivers (psqlodbcw.so, libodbcinst.so), often from copies already unloaded when the report is
# made, so no suppression can single them out. The fuzz targets (scripts/fuzz.sh) keep it on.
ASAN_BUILD=$(dirname "$BUILD")/build-asan
exam_build "$ASAN_BUILD" -DEXAM_SANITIZE=ON
exam_log "running the tests with AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$ASAN_BUILD" --output-on-failure -j"$(nproc)"
exam_check_skips "$ASAN_BUILD"
