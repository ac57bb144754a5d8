# Shared steps of the project's commands. Sourced, never run.
# Every command installs what it needs itself, so that a fresh Debian 12 machine is enough.

EXAM_PACKAGES=(build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev
    libqt6sql6-sqlite libqt6sql6-odbc libqt6sql6-psql unixodbc unixodbc-dev libsqliteodbc
    odbc-postgresql postgresql fonts-noto-cjk xvfb sqlite3 libsqlite3-dev xauth
    qt6-translations-l10n help2man dpkg-dev file desktop-file-utils)

exam_log() { printf '\n== %s\n' "$*" >&2; }

# Installs the Debian packages that are missing (apt-get update only when something is).
exam_ensure_packages() {
    local missing=() extra=("$@")
    for p in "${EXAM_PACKAGES[@]}" "${extra[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    if ((${#missing[@]})); then
        exam_log "installing ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# exam_build BUILD_DIR [cmake options...]: configures and builds the whole project.
exam_build() {
    local dir=$1
    shift
    exam_log "building in $dir"
    cmake -S "$EXAM_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

# exam_pg_start DIR: a throw-away PostgreSQL 15 cluster on a free loopback port, owned by the
# postgres user, socket inside DIR. Sets EXAM_PG_PORT. Stop it with exam_pg_stop.
# Loopback logins need a password; the test role's holds the characters that break an unquoted
# ODBC connection string.
EXAM_PG_PASSWORD='p;w{d}}x= y'
exam_pg_start() {
    EXAM_PG_DIR=$1
    local bin=/usr/lib/postgresql/15/bin
    mkdir -p "$EXAM_PG_DIR"
    chown postgres:postgres "$EXAM_PG_DIR"
    runuser -u postgres -- "$bin/initdb" -D "$EXAM_PG_DIR/data" --auth-local=trust --auth-host=scram-sha-256 -E UTF8 \
        --locale=C.UTF-8 -U postgres >/dev/null
    local port
    for port in $(shuf -i 20000-45000 -n 20); do
        if runuser -u postgres -- "$bin/pg_ctl" -D "$EXAM_PG_DIR/data" -w -t 30 \
            -l "$EXAM_PG_DIR/server.log" \
            -o "-p $port -c listen_addresses=127.0.0.1 -k $EXAM_PG_DIR -c fsync=off" \
            start >/dev/null 2>&1; then
            EXAM_PG_PORT=$port
            runuser -u postgres -- psql -h "$EXAM_PG_DIR" -p "$port" -q -c \
                "CREATE ROLE exam LOGIN SUPERUSER PASSWORD '$EXAM_PG_PASSWORD'" >/dev/null
            export EXAM_PG_PORT EXAM_PG_PASSWORD
            return 0
        fi
    done
    echo "PostgreSQL did not start; see $EXAM_PG_DIR/server.log" >&2
    return 1
}

exam_pg_stop() {
    if [[ -n "${EXAM_PG_DIR:-}" && -d "$EXAM_PG_DIR/data" ]]; then
        runuser -u postgres -- /usr/lib/postgresql/15/bin/pg_ctl -D "$EXAM_PG_DIR/data" \
            -m fast stop >/dev/null 2>&1 || true
        rm -rf "$EXAM_PG_DIR"
    fi
}

# exam_write_odbc_ini FILE: the project's data sources. unixODBC reads them through ODBCINI.
#   exam_sqlite  the SQLite3 ODBC driver; the database file is named as the catalog
#   exam sqlite  the same, under a name with a blank (as Windows users name their sources)
#   exam_pg      the PostgreSQL Unicode driver, on the test server (when one runs)
exam_write_odbc_ini() {
    local file=$1
    mkdir -p "$(dirname "$file")"
    {
        printf '[exam_sqlite]\nDriver=SQLite3\nDescription=School database (SQLite)\n'
        printf 'Timeout=2000\nNoWCHAR=0\n\n'
        printf '[exam sqlite]\nDriver=SQLite3\nDescription=School database (SQLite)\n'
        printf 'Timeout=2000\nNoWCHAR=0\n\n'
        if [[ -n "${EXAM_PG_PORT:-}" ]]; then
            printf '[exam_pg]\nDriver=PostgreSQL Unicode\nDescription=School database (PostgreSQL)\n'
            printf 'Servername=127.0.0.1\nPort=%s\nDatabase=postgres\nUsername=exam\n' "$EXAM_PG_PORT"
            printf 'UseServerSidePrepare=1\n\n'
        fi
    } >"$file"
    export ODBCINI=$file
}
