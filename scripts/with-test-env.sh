#!/usr/bin/env bash
# Runs one command inside the test environment: a throw-away PostgreSQL server and the project's
# ODBC data sources. For developers running a single test by hand:
#   scripts/with-test-env.sh build/tests/db/tst_snapshot
set -euo pipefail
EXAM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$EXAM_ROOT/scripts/lib.sh"
trap exam_pg_stop EXIT
exam_pg_start "$(mktemp -d /tmp/exam-pg.XXXXXX)"
ODBC_DIR=$(mktemp -d /tmp/exam-odbc.XXXXXX)
exam_write_odbc_ini "$ODBC_DIR/odbc.ini"
export EXAM_TEST_PG_DSN=exam_pg EXAM_TEST_PG_USER=exam EXAM_TEST_PG_PASSWORD=$EXAM_PG_PASSWORD
export EXAM_TEST_SQLITE_DSN=exam_sqlite EXAM_TEST_SQLITE_BLANK_DSN='exam sqlite' QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export EXAM_SOURCE_DIR=$EXAM_ROOT
"$@"
