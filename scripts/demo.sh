#!/usr/bin/env bash
# The demonstration, on a fresh Debian 12 machine (as root): installs the packages, builds, makes
# a demo program folder (exam.mdb, a filled school database, ASSISTANT.INI and the ODBC data
# source that reaches the school), then
#   without a display (or with --batch): runs a whole term with the batch front-end;
#   with a display (or with --gui):      opens the window program on the same folder.
set -euo pipefail
EXAM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$EXAM_ROOT/scripts/lib.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/demo.sh [--batch | --gui] [--size small|large]

  --batch   run a whole term with exam-assistant-batch (the default without $DISPLAY)
  --gui     open the window program exam-assistant (the default with $DISPLAY)
  --size    size of the demo school (default small: 3 grades x 2 classes x 8 students)

Environment: EXAM_BUILD_DIR (default build/), EXAM_DEMO_DIR (default demo/; recreated each run).
EOF
}

MODE=auto
SIZE=small
while (($#)); do
    case $1 in
    --batch) MODE=batch ;;
    --gui) MODE=gui ;;
    --size)
        (($# >= 2)) || { usage >&2; exit 2; }
        SIZE=$2
        shift
        ;;
    --size=*) SIZE=${1#--size=} ;;
    -h | --help) usage; exit 0 ;;
    *) echo "demo.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
case $SIZE in small | large) ;; *) echo "demo.sh: --size is small or large" >&2; exit 2 ;; esac
if [[ $MODE == auto ]]; then
    if [[ -n ${DISPLAY:-} ]]; then MODE=gui; else MODE=batch; fi
fi

BUILD=${EXAM_BUILD_DIR:-$EXAM_ROOT/build}
DEMO=${EXAM_DEMO_DIR:-$EXAM_ROOT/demo}
BATCH=$BUILD/batch/exam-assistant-batch
GUI=$BUILD/app/exam-assistant
DEMO_TOOL=$BUILD/tools/demo/exam-demo
# The accounts of the generated school (basnet): admin/1234, exam/EXAM99, guest without password.
DEMO_USER=admin
DEMO_PASSWORD=1234

exam_ensure_packages
exam_build "$BUILD"

# A fresh folder every run; an old write-ahead journal must never meet a new exam.mdb. Only a
# folder that is empty or holds a marking database is ever removed.
exam_log "demo folder $DEMO"
if [[ -e $DEMO ]]; then
    if [[ -f $DEMO/exam.mdb || -z $(ls -A "$DEMO") ]]; then
        rm -rf "$DEMO"
    else
        echo "demo.sh: $DEMO exists and is no demo folder; set EXAM_DEMO_DIR elsewhere" >&2
        exit 1
    fi
fi
"$DEMO_TOOL" create-folder "$DEMO" --size "$SIZE"
# The folder's own odbc.ini defines the data source exam_demo (SQLite3 driver, school.db);
# unixODBC adds it to the system's data sources through ODBCINI.
export ODBCINI=$DEMO/odbc.ini

if [[ $MODE == gui ]]; then
    if [[ -z ${DISPLAY:-} ]]; then
        cat >&2 <<EOF
demo.sh: --gui needs a display, and DISPLAY is not set. Either run the whole term without
windows (bash scripts/demo.sh --batch), or open the window on a virtual display:
    xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/demo.sh --gui
(xvfb-run comes with the xvfb package, which this script installs).
EOF
        exit 1
    fi
    cat <<EOF

== 視窗版 / The window program
   資料夾 / folder: $DEMO
   登入 / Login:  使用者名稱 $DEMO_USER, 密碼 $DEMO_PASSWORD
                  (also: exam / exam99 — passwords ignore case and surrounding blanks)
   The settings choose 94學年第1學期 定期評量一, so the exam-data menu is enabled.
   A term, in menu order: 基本資料匯入 → 班級, 學生, 科目, 教師, 考試科目 (科別類組 stays greyed);
   考試資料匯入及匯出 → 匯入 (是 = rebuild). Then mark the roster as the marking system would:
       ODBCINI=$ODBCINI $DEMO_TOOL mark-scores $DEMO
   and use 產生轉檔 (CSV file in the folder) and 匯出 (scores to the school database).
   系統維護 → 參數設定 shows every setting (the administrator password there is 5209).

EOF
    exec "$GUI" --folder "$DEMO"
fi

SHOWN_DEMO=${DEMO#"$EXAM_ROOT"/}
STEP=0
step() {
    STEP=$((STEP + 1))
    printf '\n== 步驟 %d / Step %d: %s\n' "$STEP" "$STEP" "$1"
}

# batch TITLE ARGS...: one command of the batch front-end; any exit status but 0 ends the demo.
batch() {
    local title=$1
    shift
    step "$title"
    printf '   $ exam-assistant-batch --folder %s --user %s --password-stdin %s\n\n' \
        "$SHOWN_DEMO" "$DEMO_USER" "$*"
    local status=0
    printf '%s\n' "$DEMO_PASSWORD" |
        "$BATCH" --folder "$DEMO" --user "$DEMO_USER" --password-stdin "$@" || status=$?
    if ((status != 0)); then
        echo "demo.sh: step $STEP ($*) ended with exit status $status" >&2
        exit 1
    fi
}

# The department import is greyed in the window's menu; the batch front-end offers it, and the
# demo runs it so that every transfer is seen once.
batch "科別類組資料匯入 / departments and class groups" import-departments
batch "班級資料匯入 / classes" import-classes
batch "學生資料匯入 / students" import-students
batch "科目資料匯入 / subjects" import-subjects
batch "教師資料匯入 / teachers" import-teachers
batch "考試科目資料匯入 / exam subjects" import-courses
batch "匯入考試資料, 重新建立名冊 / the roster of the assessment, rebuilt" import-roster --rebuild

step "閱卷 / the marking system scores the roster"
printf '   $ exam-demo mark-scores %s\n\n' "$SHOWN_DEMO"
"$DEMO_TOOL" mark-scores "$DEMO"

batch "更新名冊, 成績保留 / the roster updated, the scores stay" import-roster --update
batch "匯出成績至校務行政資料庫 / scores to the school database" export-school
batch "產生轉檔 / scores to the CSV file" export-csv

CSV=$(ls "$DEMO"/*.csv)
step "成績檔 / the score file"
printf '   %s (Big5), first lines:\n\n' "$CSV"
head -n 6 "$CSV" | iconv -f CP950 -t UTF-8
TERM_RECORDS="from per_niegen where seyear='094' and sesem='1'"
printf '\n\n   成績已寫入校務行政資料庫 / assessment records of the term with a score: %s of %s\n' \
    "$(sqlite3 "$DEMO/school.db" "select count(*) $TERM_RECORDS and s1grade is not null")" \
    "$(sqlite3 "$DEMO/school.db" "select count(*) $TERM_RECORDS")"
printf '   (缺考的成績不匯出 / the scores of absent students are not exported)\n'
printf '\nDone. The demo folder is %s; run single steps again with\n' "$DEMO"
printf '   ODBCINI=%s EXAM_ASSISTANT_PASSWORD=%s %s --folder %s --user %s COMMAND\n' \
    "$ODBCINI" "$DEMO_PASSWORD" "$BATCH" "$DEMO" "$DEMO_USER"
if [[ -z ${DISPLAY:-} ]]; then
    printf '\nThere is no display here, so the term ran without windows. To see the window program on\n'
    printf 'the same folder, use a virtual display: xvfb-run -a bash scripts/demo.sh --gui\n'
fi
