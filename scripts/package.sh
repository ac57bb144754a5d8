#!/usr/bin/env bash
# Builds the Debian package exam-assistant_VERSION_ARCH.deb from a clean tree: a fresh build
# folder (no cache or object of an earlier build), a release build without the tests, then CPack.
# Its dependencies come from the libraries the programs link (dpkg-shlibdeps); it recommends the
# SQLite and PostgreSQL ODBC drivers. Install it with
#   apt install ./exam-assistant_*.deb
# The package lands in the top of the repository (or in $EXAM_PACKAGE_DIR).
set -euo pipefail
EXAM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$EXAM_ROOT/scripts/lib.sh"

BUILD=${EXAM_PACKAGE_BUILD_DIR:-$EXAM_ROOT/build-package}
OUT=${EXAM_PACKAGE_DIR:-$EXAM_ROOT}
exam_ensure_packages

if [[ -n $(git -C "$EXAM_ROOT" status --porcelain --untracked-files=no 2>/dev/null) ]]; then
    exam_log "note: uncommitted changes; the version ends in .dirty"
fi
rm -rf "$BUILD"
exam_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF

exam_log "packing"
mkdir -p "$OUT"
cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$BUILD/package" >/dev/null
for deb in "$BUILD"/package/*.deb; do
    mv -f "$deb" "$OUT/"
    printf '%s\n' "$OUT/$(basename "$deb")"
done
