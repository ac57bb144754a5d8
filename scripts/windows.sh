#!/usr/bin/env bash
# The Windows build, cross-compiled on a fresh Debian 12 machine (as root) and checked under Wine.
#   scripts/windows.sh            cross-builds Qt's base module once (kept in the cache folder), then
#                                 the project against it, and gathers each program with the DLLs and
#                                 plugins it needs in build-win/dist/, ready to zip
#   scripts/windows.sh --test     the same, then runs the test programs under Wine, headless, against
#                                 the same SQLite files, ODBC data sources and PostgreSQL server as
#                                 the Linux tests
#   scripts/windows.sh --qt-only  only the Qt cross-build (to prepare the cache)
# Not part of CI: the Linux build and tests (scripts/test.sh) stay the project's check.
set -euo pipefail
EXAM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$EXAM_ROOT/scripts/lib.sh"

MODE=build
case "${1:-}" in
'') ;;
--test) MODE=test ;;
--qt-only) MODE=qt ;;
*)
    echo "usage: $0 [--test | --qt-only]" >&2
    exit 2
    ;;
esac

QT_CACHE=${EXAM_QT_WIN_CACHE:-/var/cache/exam-assistant/qt-win}
QT_PREFIX=$QT_CACHE/qt
QT_LOGS=$QT_CACHE/logs
BUILD=${EXAM_WIN_BUILD_DIR:-$EXAM_ROOT/build-win}
TRIPLE=x86_64-w64-mingw32
MINGW_ROOT=/usr/$TRIPLE
# The posix threads variant: std::thread and friends, which the project uses, need it.
MINGW_CXX=$TRIPLE-g++-posix
MINGW_CC=$TRIPLE-gcc-posix
JOBS=${EXAM_JOBS:-$(nproc)}

# wine64 runs the 64-bit programs, and wine brings the commands that start them (wine, wineboot,
# wineserver); mingw-w64 ships odbc32's import library and sql.h/sqlext.h, which Qt's ODBC driver
# and the project's own ODBC reads build against.
exam_ensure_packages g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
    wine wine64 dpkg-dev perl ninja-build tcl

mkdir -p "$QT_LOGS"

# --- Qt's base module, cross-built once ------------------------------------------------------------
# The same Qt version as the host's (6.4.2): a cross-build takes its tools (moc, rcc, uic) from the
# host Qt, which must match. Debian's source package is that version, with Debian's fixes.
qt_fetch_source() {
    local src=$QT_CACHE/src
    if [[ -d $src/qtbase ]]; then
        return 0
    fi
    if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
        ! grep -qs '^deb-src ' /etc/apt/sources.list; then
        exam_log "adding a deb-src entry for the Debian archive"
        cat >/etc/apt/sources.list.d/exam-assistant-src.sources <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
        apt-get update -qq
    fi
    local version
    version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
    exam_log "fetching the source of qt6-base $version"
    rm -rf "$src.tmp"
    mkdir -p "$src.tmp"
    (cd "$src.tmp" && apt-get source -qq "qt6-base=$version" >"$QT_LOGS/source.log" 2>&1 ||
        apt-get source -qq qt6-base >>"$QT_LOGS/source.log" 2>&1)
    mkdir -p "$src"
    mv "$src.tmp"/qt6-base-*/ "$src/qtbase.tmp"
    rm -rf "$src.tmp"
    qt_fetch_sqlite "$src/qtbase.tmp/src/3rdparty/sqlite"
    mv "$src/qtbase.tmp" "$src/qtbase"
}

# Debian's Qt source leaves out Qt's copy of SQLite (Debian's Qt uses the system library, which
# does not exist for Windows). Its place takes the single-file form of the SQLite version the host
# runs, generated from Debian's source of it.
qt_fetch_sqlite() {
    local dest=$1 work=$QT_CACHE/src/sqlite.tmp version
    version=$(dpkg-query -W -f='${source:Version}' libsqlite3-0)
    exam_log "fetching the source of sqlite3 $version"
    rm -rf "$work"
    mkdir -p "$work"
    (cd "$work" && apt-get source -qq "sqlite3=$version" >"$QT_LOGS/sqlite-source.log" 2>&1 ||
        apt-get source -qq sqlite3 >>"$QT_LOGS/sqlite-source.log" 2>&1)
    mkdir -p "$work/build"
    (cd "$work/build" && ../sqlite3-*/configure --disable-tcl && make sqlite3.c) \
        >"$QT_LOGS/sqlite-amalgamation.log" 2>&1
    mkdir -p "$dest"
    cp "$work/build/sqlite3.c" "$work/build/sqlite3.h" "$dest/"
    rm -rf "$work"
}

qt_write_toolchain() {
    cat >"$QT_CACHE/mingw-w64-x86_64.cmake" <<EOF
# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $MINGW_CC)
set(CMAKE_CXX_COMPILER $MINGW_CXX)
set(CMAKE_RC_COMPILER $TRIPLE-windres)
set(CMAKE_FIND_ROOT_PATH $MINGW_ROOT)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

# Only what the project needs: Core, Gui, Widgets, Sql (SQLite and ODBC drivers), Test, and the
# offscreen and windows platform plugins. No OpenGL, no ICU (code page 950 goes through the
# Windows API there), SQLite from Qt's own copy.
QT_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    # -no-opengl as configure says it: FEATURE_opengl=OFF alone leaves dynamic OpenGL on for
    # Windows, and the windows plugin then does not compile.
    -DINPUT_opengl=no
    -DFEATURE_opengl=OFF
    -DFEATURE_opengl_dynamic=OFF
    -DFEATURE_dynamicgl=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_network=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_xml=OFF
    # The tablet support of the windows plugin needs Wacom's wintab headers, which neither
    # Debian's Qt source nor mingw-w64 carries; the program takes no pen input.
    -DFEATURE_tabletevent=OFF
    # Pictures are PNG and ICO: no JPEG. FreeType stays (Qt's own copy): Qt builds the offscreen
    # platform plugin only with it. Direct2D stays: Qt 6.4 builds its DirectWrite font support
    # only with it, and the windows plugin needs that.
    -DFEATURE_freetype=ON
    -DFEATURE_system_freetype=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_direct2d=ON
    -DFEATURE_sql=ON
    -DFEATURE_sql_sqlite=ON
    -DFEATURE_system_sqlite=OFF
    -DFEATURE_sql_odbc=ON
    -DFEATURE_sql_psql=OFF
    -DFEATURE_sql_mysql=OFF
    -DFEATURE_sql_ibase=OFF
    -DFEATURE_sql_oci=OFF
    -DFEATURE_sql_db2=OFF
    -DFEATURE_testlib=ON
    -DFEATURE_widgets=ON
    -DFEATURE_gui=ON
)

qt_build() {
    local stamp=$QT_PREFIX/.exam-built options
    options=$(printf '%s\n' "${QT_OPTIONS[@]}" "$MINGW_CXX" "$(dpkg-query -W -f='${Version}' qt6-base-dev)")
    if [[ -f $stamp && $(cat "$stamp") == "$options" ]]; then
        exam_log "Qt for Windows: reusing $QT_PREFIX"
        return 0
    fi
    local start=$SECONDS
    qt_fetch_source
    qt_write_toolchain
    exam_log "Qt for Windows: configuring (log: $QT_LOGS/configure.log)"
    nice -n 19 cmake -G Ninja -S "$QT_CACHE/src/qtbase" -B "$QT_CACHE/build" \
        -DCMAKE_TOOLCHAIN_FILE="$QT_CACHE/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" "${QT_OPTIONS[@]}" >"$QT_LOGS/configure.log" 2>&1 || {
        tail -n 40 "$QT_LOGS/configure.log" >&2
        return 1
    }
    exam_log "Qt for Windows: building with $JOBS jobs at low priority (log: $QT_LOGS/build.log)"
    nice -n 19 cmake --build "$QT_CACHE/build" -j"$JOBS" >"$QT_LOGS/build.log" 2>&1 || {
        tail -n 40 "$QT_LOGS/build.log" >&2
        return 1
    }
    cmake --install "$QT_CACHE/build" >"$QT_LOGS/install.log" 2>&1 || {
        tail -n 40 "$QT_LOGS/install.log" >&2
        return 1
    }
    printf '%s\n' "$options" >"$stamp"
    exam_log "Qt for Windows: built in $((SECONDS - start)) s"
}

qt_build
[[ $MODE == qt ]] && exit 0

# --- The project, cross-built against that Qt ------------------------------------------------------
# Qt's toolchain file chains the one above and points at the host's tools.
QT_TOOLCHAIN=$QT_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake
WINE_RUNNER=$BUILD/wine-run.sh

# The runner CTest puts before every test program (CMAKE_CROSSCOMPILING_EMULATOR): Wine, with the
# Qt and MinGW runtime DLLs on the program's path. Written before the project is configured.
write_wine_runner() {
    local gcc_dir
    gcc_dir=$(dirname "$($MINGW_CXX -print-libgcc-file-name)")
    mkdir -p "$BUILD"
    cat >"$WINE_RUNNER" <<EOF2
#!/usr/bin/env bash
# Runs one Windows program of this build under Wine (written by scripts/windows.sh).
export WINEDEBUG=\${WINEDEBUG:--all}
export WINEDLLOVERRIDES=\${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPATH='$(winepath_of "$QT_PREFIX/bin");$(winepath_of "$gcc_dir");$(winepath_of "$MINGW_ROOT/lib")'
export QT_PLUGIN_PATH='$(winepath_of "$QT_PREFIX/plugins")'
# Without the offscreen plugin (a Qt built without FreeType) the minimal one stands in.
[[ -f $QT_PREFIX/plugins/platforms/qoffscreen.dll ]] || export QT_QPA_PLATFORM=minimal
# The offscreen platform reads its fonts from one folder: the host's CJK fonts, which hold the
# Latin letters too.
export QT_QPA_FONTDIR=\${QT_QPA_FONTDIR:-'$(winepath_of "$CJK_FONT_DIR")'}
# Wine hands no QT_* variable of the host to a Windows program (they would confuse a Windows Qt);
# it hands on WINEQT_* as QT_*.
for variable in \$(compgen -e); do
    [[ \$variable == QT_* ]] && export "WINE\$variable=\${!variable}"
done
exec wine "\$@"
EOF2
    chmod +x "$WINE_RUNNER"
}

# Noto's CJK fonts (fonts-noto-cjk, which scripts/lib.sh installs for the Linux tests).
CJK_FONT_DIR=/usr/share/fonts/opentype/noto

# The Windows form of a host path as Wine sees it (its Z: drive is the host's root).
winepath_of() {
    local path=${1//\//\\}
    printf 'Z:%s' "$path"
}

build_project() {
    local start=$SECONDS launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    write_wine_runner
    exam_log "cross-building the project in $BUILD"
    cmake -G Ninja -S "$EXAM_ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$QT_TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR="$WINE_RUNNER" \
        "${launcher[@]}" >"$BUILD/configure.log" 2>&1 || {
        tail -n 40 "$BUILD/configure.log" >&2
        return 1
    }
    if ! cmake --build "$BUILD" -j"$JOBS" >"$BUILD/build.log" 2>&1; then
        grep -E 'error|FAILED' "$BUILD/build.log" | head -n 40 >&2
        echo "the cross-build failed; see $BUILD/build.log" >&2
        return 1
    fi
    # The build is to be free of warnings on Windows as on Linux.
    grep -E 'warning:' "$BUILD/build.log" >&2 || true
    exam_log "project cross-built in $((SECONDS - start)) s"
}

# --- build-win/dist: the programs with what they load ----------------------------------------------
# Every DLL a program imports, followed through the DLLs it finds: Qt's, then the MinGW runtime.
# Windows' own DLLs are not found in these folders and stay out.
dll_folders() {
    dirname "$($MINGW_CXX -print-libgcc-file-name)"
    echo "$QT_PREFIX/bin" "$MINGW_ROOT/lib" "$MINGW_ROOT/bin"
}

copy_needed_dlls() {
    local file=$1 dest=$2 dll folder
    while read -r dll; do
        [[ -e $dest/$dll ]] && continue
        for folder in $(dll_folders); do
            if [[ -f $folder/$dll ]]; then
                cp "$folder/$dll" "$dest/"
                copy_needed_dlls "$dest/$dll" "$dest"
                break
            fi
        done
    done < <($TRIPLE-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
}

gather_dist() {
    local dist=$BUILD/dist program plugin
    exam_log "gathering the programs and their DLLs in $dist"
    rm -rf "$dist"
    mkdir -p "$dist"/{platforms,sqldrivers,styles,imageformats,translations}
    for program in app/exam-assistant.exe batch/exam-assistant-batch.exe; do
        cp "$BUILD/$program" "$dist/"
        copy_needed_dlls "$dist/$(basename "$program")" "$dist"
    done
    # Plugins Qt loads by name: the window system (offscreen for a headless run), the two
    # database drivers the program uses, the native widget style and the pictures it reads.
    for plugin in platforms/qwindows.dll platforms/qoffscreen.dll sqldrivers/qsqlite.dll \
        sqldrivers/qsqlodbc.dll styles/qwindowsvistastyle.dll imageformats/qico.dll \
        imageformats/qgif.dll imageformats/qjpeg.dll; do
        if [[ -f $QT_PREFIX/plugins/$plugin ]]; then
            cp "$QT_PREFIX/plugins/$plugin" "$dist/$plugin"
            copy_needed_dlls "$dist/$plugin" "$dist"
        fi
    done
    # Qt's own dialog texts in Traditional Chinese (the program looks beside itself).
    cp /usr/share/qt6/translations/qtbase_zh_TW.qm "$dist/translations/" 2>/dev/null || true
    cp "$EXAM_ROOT/README.md" "$dist/"
    (cd "$dist" && find . -type f | sort) >"$BUILD/dist-files.txt"
    exam_log "$(wc -l <"$BUILD/dist-files.txt") files in $dist"
}

build_project
gather_dist
[[ $MODE == test ]] || exit 0

# --- The tests under Wine --------------------------------------------------------------------------
# CTest runs each test program through the Wine runner, headless (offscreen platform), in a
# throw-away Wine prefix, with the data sources of the Linux tests: Wine's odbc32 hands every ODBC
# call to the host's unixODBC, which reads the same odbc.ini and loads the same Linux drivers.
# Tests that fail for a reason of Wine's, not ours, are listed with that reason in
# tests/wine-skips.txt and left out of this run only.
WINE_RESULTS=$BUILD/wine-results.txt

wine_cleanup() {
    exam_pg_stop
    if [[ -n "${WINEPREFIX:-}" && -d $WINEPREFIX ]]; then
        wineserver -k 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    fi
}
trap wine_cleanup EXIT

WINEPREFIX=$(mktemp -d /tmp/exam-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
exam_log "preparing the Wine prefix $WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
wineserver -w

exam_pg_start "$(mktemp -d /tmp/exam-pg.XXXXXX)"
exam_write_odbc_ini "$BUILD/odbc/odbc.ini"
export EXAM_TEST_PG_DSN=exam_pg EXAM_TEST_PG_USER=exam EXAM_TEST_PG_PASSWORD=$EXAM_PG_PASSWORD
export EXAM_TEST_SQLITE_DSN=exam_sqlite EXAM_TEST_SQLITE_BLANK_DSN='exam sqlite'
export QT_QPA_PLATFORM=offscreen

skipped=()
while read -r name reason; do
    [[ -z $name || $name == \#* ]] && continue
    skipped+=("$name")
    echo "left out under Wine: $name ($reason)" >&2
done <"$EXAM_ROOT/tests/wine-skips.txt"
exclude=()
if ((${#skipped[@]})); then
    exclude=(-E "^($(
        IFS='|'
        echo "${skipped[*]}"
    ))\$")
fi

exam_log "running the tests under Wine"
set +e
ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" "${exclude[@]}" 2>&1 |
    tee "$BUILD/wine-tests.log"
status=${PIPESTATUS[0]}
set -e
{
    echo "# Test programs under Wine ($(wine --version)), $(date -u '+%Y-%m-%d %H:%M UTC')"
    grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$BUILD/wine-tests.log" |
        sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) [. ]*([A-Za-z*]+[A-Za-z ()*]*[A-Za-z)]).*/\1 \2/'
    for name in "${skipped[@]}"; do
        echo "$name left out: $(sed -n "s/^$name[[:space:]]\+//p" "$EXAM_ROOT/tests/wine-skips.txt")"
    done
} >"$WINE_RESULTS"
exam_log "results in $WINE_RESULTS"
exit "$status"
