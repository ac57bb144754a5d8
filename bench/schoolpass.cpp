/*
 * Runs one benchmark pass over a generated school database. The school is generated and a marking
 * folder is created, with its indexes optionally dropped. A session is then opened over both, and
 * each transfer in a fixed list of steps is timed in turn against its floor plan. Each Step
 * bundles the transfer, the answer the silent window gives to questions, an untimed preparation
 * that restores the state every run expects, and a factory for the floor built after the
 * transfer's first traced run. Steps run in list order because later transfers work on the tables
 * earlier ones filled. Scores are marked just before the school export, and the roster rebuild and
 * update steps add a plain-script comparison and the window's share, all stored in the outcome.
 */
#include "bench/schoolpass.h"

#include "bench/floors.h"
#include "bench/meter.h"
#include "bench/plainscript.h"
#include "bench/silentui.h"
#include "db/readtrace.h"
#include "db/session.h"
#include "db/statement.h"
#include "tools/devdata/markscores.h"
#include "transfer/transfers.h"

#include <functional>
#include <optional>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace exam::bench {

namespace {

using Procedure = void (*)(Session &, TransferUi &);

// One entry of the pass. Prepare and floor are callables, so each can capture the marking
// connection, roster table and exam number when the list is built.
struct Step
{
    QString name;
    Procedure procedure;
    // Handed to SilentUi, which returns it only for yes/no and yes/no/cancel boxes. The two roster
    // steps run the same procedure and differ in this answer, their preparation and their floor.
    int answer;                       // to the roster's question
    // Given to measureInTurn as the second part of the transfer's Work; it is empty for the table
    // imports and the roster rebuild.
    std::function<void()> prepare;    // untimed, before every run of the transfer
    // Whatever FloorPlan it returns gets the reads traced in the transfer's first run before any
    // floor run uses it.
    std::function<FloorPlan()> floor; // built after the transfer's first run
};

QTextStream &log()
{
    // A function-local static, so the stream over stderr is made on first use and shared by every
    // message of the pass.
    static QTextStream err(stderr);
    return err;
}

// Preparation failures are only logged and the pass goes on, so a failed reset leaves the next
// timed run on whatever state the previous run left.
void execOrWarn(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    Statement statement(db, sql);
    if (!statement.exec(values))
        log() << "  warning: " << sql << ": " << statement.lastError() << Qt::endl;
}

// Drops every index that can be dropped (those a key constraint makes cannot).
bool dropIndexes(const QString &file, QString *error)
{
    // A connection name of its own keeps this short-lived connection apart from the session's in
    // Qt's registry.
    const QString name = QStringLiteral("bench-drop-indexes");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open();
        // Names are collected and the select finished first, so no statement is still reading
        // sqlite_master while the drops change it.
        QStringList indexes;
        QSqlQuery query(db);
        // 'sql is not null' leaves out the automatic indexes behind primary-key and unique
        // constraints, which SQLite stores without SQL text and does not let be dropped.
        ok = ok && query.exec(QStringLiteral(
                       "select name from sqlite_master where type='index' and sql is not null"));
        while (ok && query.next())
            indexes.append(query.value(0).toString());
        query.finish();
        for (const QString &index : std::as_const(indexes))
            ok = ok && query.exec(QStringLiteral("drop index \"%1\"").arg(index));
        if (!ok && error)
            *error = query.lastError().text();
        // Replacing the query releases its statement before the connection is closed.
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

// Returns false at the first failure of generation, the marking folder, index dropping, session
// opening or score marking, with error set by the failing call or here. Failures of preparation,
// floors and the plain script are only logged, and the pass still returns true.
bool runSchoolPass(SchoolKind kind, const DataSources &sources, const PassOptions &options,
                   PassOutcome &outcome, QString *error)
{
    const QString kindName = schoolKindName(kind);
    // One term serves generation, the session, clearing the school's scores and the export floor,
    // so all of them address the same year and semester.
    const devdata::DemoTerm term;
    log() << "== school database: " << kindName << Qt::endl;

    std::unique_ptr<BenchSchool> school = BenchSchool::create(kind, sources, error);
    if (!school)
        return false;
    QElapsedTimer generation;
    generation.start();
    devdata::SchoolSummary summary;
    if (!school->generate(options.size, term, options.seed, error, &summary))
        return false;
    log() << "  generated " << summary.enrolledStudents << " students, " << summary.classSubjects
          << " class-subjects, " << summary.rosterRows[0] << " roster rows in "
          << QString::number(generation.elapsed() / 1000.0, 'f', 1) << " s" << Qt::endl;

    BenchMarkingFolder marking;
    // The indexes go before the session opens the marking file, so every step of an unindexed pass
    // runs without them.
    if (!marking.create(error) ||
        (options.unindexed && !dropIndexes(marking.path() + QStringLiteral("/exam.mdb"), error)))
        return false;
    std::unique_ptr<Session> session = openBenchSession(*school, marking, term, error);
    if (!session)
        return false;
    // The marking connection, exam number and roster name are captured by value in the step
    // lambdas, while the school connection is fetched through the session at each call.
    QSqlDatabase exam = session->markingConnection();
    const QString examNo = session->examNumber;
    const QString roster = session->rosterTable();

    // A plain table import answers IdYes, needs no preparation, and gets its floor from
    // importFloor over the table and the listed columns.
    auto importStep = [&](const QString &name, Procedure procedure, const QString &table,
                          const QStringList &columns) {
        return Step{name, procedure, IdYes, {}, [exam, table, columns] {
                        return importFloor(exam, table, columns);
                    }};
    };
    // Listed in the order the transfers run. A later step works on the tables earlier steps
    // filled, which is why steps left out by options.only still run.
    const QVector<Step> steps = {
        importStep(QStringLiteral("ImportClasses"), importClasses, QStringLiteral("class"),
                   {QStringLiteral("class"), QStringLiteral("name"), QStringLiteral("dep"),
                    QStringLiteral("yy")}),
        importStep(QStringLiteral("ImportStudents"), importStudents, QStringLiteral("name"),
                   {QStringLiteral("class"), QStringLiteral("seat"), QStringLiteral("name"),
                    QStringLiteral("sid"), QStringLiteral("examno"), QStringLiteral("gro")}),
        importStep(QStringLiteral("ImportSubjects"), importSubjects, QStringLiteral("subject"),
                   {QStringLiteral("class"), QStringLiteral("name")}),
        importStep(QStringLiteral("ImportTeachers"), importTeachers, QStringLiteral("teacher"),
                   {QStringLiteral("tchno"), QStringLiteral("name"), QStringLiteral("idno"),
                    QStringLiteral("passwd")}),
        importStep(QStringLiteral("ImportCourses"), importCourses, QStringLiteral("course"),
                   {QStringLiteral("clsno"), QStringLiteral("subjno"), QStringLiteral("tchno"),
                    QStringLiteral("ratio1"), QStringLiteral("ratio2"), QStringLiteral("ratio3"),
                    QStringLiteral("ratio4"), QStringLiteral("ratio5"), QStringLiteral("ratio6")}),
        importStep(QStringLiteral("ImportDepartments"), importDepartments, QStringLiteral("dep"),
                   {QStringLiteral("class"), QStringLiteral("name")}),
        Step{QStringLiteral("ImportRosterFromSettings-rebuild"),
             importRosterFromSettings,
             IdYes,
             {},
             [exam, examNo] { return rosterInsertFloor(exam, examNo); }},
        Step{QStringLiteral("ImportRosterFromSettings-update"), importRosterFromSettings, IdNo,
             // Every run finds the rows marked stale, as its floor does, so that its writes
             // change every row: SQLite leaves a page alone when a row is rewritten unchanged,
             // which would flatter the transfer.
             [exam, roster] {
                 execOrWarn(exam, QStringLiteral("update ") + roster +
                                      QStringLiteral(" set examsnot='1'"));
             },
             [exam, examNo] { return rosterUpdateFloor(exam, examNo); }},
        // Before the exports the marking system marks the scores (not measured).
        Step{QStringLiteral("ExportScoresToSchool"), exportScoresToSchool, IdYes,
             // Every run finds the rows ready and the school's score column empty, as the
             // first export of an assessment does.
             [exam, roster, examNo, &session, &term] {
                 // Rows with upload 2 go back to 1, and the school's scores for this exam, year
                 // and semester are cleared, so every timed export starts from the same state.
                 execOrWarn(exam, QStringLiteral("update ") + roster +
                                      QStringLiteral(" set upload=1 where upload=2"));
                 // This runs on the school connection, with the same stored year and semester that
                 // the export floor is given.
                 execOrWarn(session->schoolConnection(), clearScoresSql(examNo),
                            clearScoresParams(term.storedYear(), term.semester));
             },
             [exam, examNo, &session, &term] {
                 return exportSchoolFloor(exam, session->schoolConnection(), examNo,
                                          term.storedYear(), term.semester);
             }},
        // The file holds at most 20 subjects; the school has more, so the rows of the first 20
        // stay ready and the others wait (a school exports a part of its subjects at a time).
        Step{QStringLiteral("ExportScoresToFile"), exportScoresToFile, IdYes,
             [exam, roster] {
                 // 'limit -1 offset 20' selects every ready subject after the first 20 in sub
                 // order (-1 meaning no limit in SQLite), and their rows go to upload 0. With 25
                 // ready subjects, the 5 highest sub values drop out and 20 stay ready.
                 execOrWarn(exam, QStringLiteral("update ") + roster +
                                      QStringLiteral(" set upload=0 where upload>0 and sub in "
                                                     "(select distinct sub from ") +
                                      roster +
                                      QStringLiteral(" where upload>0 order by sub limit -1 "
                                                     "offset 20)"));
             },
             [exam, examNo] { return exportFileFloor(exam, examNo); }},
    };

    const Limits &limits = options.limits;
    for (const Step &step : steps) {
        // Matched by procedure pointer: scores are marked once, right before the school export,
        // whether or not that step is measured, so both exports find marked rows.
        if (step.procedure == exportScoresToSchool) {
            QString reason;
            int marked = 0;
            if (!devdata::markScores(exam, examNo, options.seed, &reason, &marked)) {
                if (error)
                    *error = QStringLiteral("marking the scores: ") + reason;
                return false;
            }
            log() << "  scores marked on " << marked << " roster rows" << Qt::endl;
        }
        // A fresh SilentUi per step, so messages() and sawCritical() report only this step's runs.
        SilentUi ui(step.answer);
        // A step left out by options.only runs its preparation and the transfer once, untimed, so
        // the measured steps after it find the state they expect.
        if (!options.only.isEmpty() && !options.only.contains(step.name)) {
            if (step.prepare)
                step.prepare();
            step.procedure(*session, ui);
            continue;
        }
        FloorPlan plan;
        // Once set, it stays set: each floor run ORs its failure into it.
        bool floorFailed = false;
        // The transfer's first run is traced: its floor reads what it read. The floor takes the
        // rows that run wrote, and leaves the same rows behind.
        std::optional<QVector<TracedRead>> reads;
        // Only the first run is traced; later runs skip the trace, so its cost stays out of their
        // times.
        const Work transfer{[&] {
                                if (reads) {
                                    step.procedure(*session, ui);
                                    return;
                                }
                                ReadTrace trace;
                                step.procedure(*session, ui);
                                reads = trace.reads();
                            },
                            step.prepare};
        // The middle callback builds the plan and relies on reads having been set by the
        // transfer's first run; if they were not, value_or gives the floor an empty list.
        const PairTiming timing = measureInTurn(
            transfer,
            [&] {
                plan = step.floor();
                plan.reads = reads.value_or(QVector<TracedRead>());
            },
            Work{[&] { floorFailed = !runFloor(plan) || floorFailed; }, [&] { resetFloor(plan); }},
            limits);

        TransferResult result;
        result.transfer = step.name;
        // The suffix keeps an unindexed pass's results apart from an indexed pass over the same
        // kind of school.
        result.school = options.unindexed ? kindName + QStringLiteral("-unindexed") : kindName;
        // Counts the rows the floor plan writes, not anything the transfer reports.
        result.rows = plan.rows.size();
        result.run = timing.first;
        result.floor = timing.second;
        result.writeFloorSeconds = medianWriteSeconds(plan);
        outcome.results.append(result);
        log() << "  " << step.name << ": " << result.rows << " rows, "
              << QString::number(result.run.seconds, 'f', 4) << " s, floor "
              << QString::number(result.floor.seconds, 'f', 4) << " s, ratio "
              << QString::number(result.floorRatio(), 'f', 2) << " (" << result.run.runs << "/"
              << result.floor.runs << " runs); last message: "
              << (ui.messages().isEmpty() ? QStringLiteral("-") : ui.messages().last()) << Qt::endl;
        // A critical message is only warned about; the timings still go into the outcome.
        if (ui.sawCritical())
            log() << "  warning: " << step.name << " showed a critical message" << Qt::endl;
        if (floorFailed)
            log() << "  warning: floor of " << step.name << ": " << plan.error << Qt::endl;

        // Only after the roster rebuild, and only in an indexed pass.
        if (step.name.endsWith(QLatin1String("-rebuild")) && !options.unindexed) {
            log() << "  the plain script (as a program of its own, in turn with the rebuild, "
                     "then with its floor; inside the bench; its inserts alone)..."
                  << Qt::endl;
            // emplace puts the comparison into the outcome at once. It is filled in below even
            // when the script fails, with sameRows false.
            ScriptComparison &comparison = outcome.plainScript.emplace();
            QString scriptError;
            const auto warn = [&](bool ok) {
                if (!ok)
                    log() << "  warning: plain script: " << scriptError << Qt::endl;
            };
            ScriptProcess scriptProcess;
            // The digest of the rows the rebuild's last run left. An empty digest counts as a
            // mismatch, so sameRows is true only when there is something to compare.
            const QByteArray rebuilt = tableDigest(exam, roster);
            // A script that never ran would leave the rebuild's rows: the same only if it ran.
            bool ran = scriptProcess.start(*session, &scriptError);
            ran = ran && scriptProcess.run(&scriptError);
            warn(ran);
            comparison.sameRows = ran && !rebuilt.isEmpty() && tableDigest(exam, roster) == rebuilt;
            if (!comparison.sameRows)
                log() << "  warning: the plain script left other rows than the rebuild" << Qt::endl;
            const std::optional<ScriptSource> source = scriptSourceOf(*session);
            // The three contenders are the script as a separate process, the same script inside
            // the bench, and only the floor plan's inserts into the roster. With no script source,
            // the inside run warns instead of running.
            const Work script{[&] { warn(scriptProcess.run(&scriptError)); }, {}};
            const Work inProcess{[&] { warn(source && runPlainScript(*source, &scriptError)); },
                                 {}};
            const Work inserts{[&] { warn(runInsertScript(plan, roster, &scriptError)); }, {}};
            // The rebuild step's preparation is empty, so nothing is reset between these
            // alternating runs.
            const PairTiming versus = measureInTurn(
                transfer, [] {}, script, limits);
            // The floor deletes the rows before it writes them again, as the script does.
            const PairTiming floorVersus = measureInTurn(
                Work{[&] { runFloor(plan); }, {}}, [] {}, script, limits);
            const PairTiming inProcessVersus = measureInTurn(
                transfer, [] {}, inProcess, limits);
            const PairTiming insertsVersus = measureInTurn(
                transfer, [] {}, inserts, limits);
            comparison.transferSeconds = versus.first.seconds;
            comparison.scriptSeconds = versus.second.seconds;
            // The smaller run count, so the figure never claims more runs than either side had.
            comparison.runs = qMin(versus.first.runs, versus.second.runs);
            comparison.floorSeconds = floorVersus.first.seconds;
            comparison.scriptSecondsByFloor = floorVersus.second.seconds;
            comparison.transferSecondsInProcess = inProcessVersus.first.seconds;
            comparison.inProcessSeconds = inProcessVersus.second.seconds;
            comparison.transferSecondsByInserts = insertsVersus.first.seconds;
            comparison.insertsSeconds = insertsVersus.second.seconds;
            // For example, pair("rebuild", 1.23456, "script", 2.5, 2.02) gives "rebuild 1.2346 s,
            // script 2.5000 s (2.02 x)".
            const auto pair = [](const char *first, double a, const char *second, double b,
                                 double ratio) {
                return QStringLiteral("%1 %2 s, %3 %4 s (%5 x)")
                    .arg(QString::fromLatin1(first), QString::number(a, 'f', 4),
                         QString::fromLatin1(second), QString::number(b, 'f', 4),
                         QString::number(ratio, 'f', 2));
            };
            log() << "  "
                  << pair("rebuild", versus.first.seconds, "script", versus.second.seconds,
                          comparison.speedup())
                  << "; "
                  << pair("floor", floorVersus.first.seconds, "script", floorVersus.second.seconds,
                          comparison.floorSpeedup())
                  << "; "
                  << pair("rebuild", inProcessVersus.first.seconds, "script inside the bench",
                          inProcessVersus.second.seconds, comparison.inProcessSpeedup())
                  << "; "
                  << pair("rebuild", insertsVersus.first.seconds, "script's inserts",
                          insertsVersus.second.seconds, comparison.insertsSpeedup())
                  << Qt::endl;
        }

        // Measured at most once per pass, at the update step and only on request.
        // measureWindowShare runs the roster import again on this session after the update has
        // been timed.
        if (options.measureWindow && step.name.endsWith(QLatin1String("-update"))) {
            log() << "  the window's share (roster rebuild, console and window in turn)..."
                  << Qt::endl;
            // The optional is assigned here, which is what makes the dereferences in the log line
            // below valid.
            outcome.windowShare = measureWindowShare(*session, limits);
            log() << "  console " << QString::number(outcome.windowShare->consoleSeconds, 'f', 4)
                  << " s, window " << QString::number(outcome.windowShare->windowSeconds, 'f', 4)
                  << " s, " << outcome.windowShare->runs << " runs each" << Qt::endl;
        }
    }
    return true;
}

} // namespace exam::bench
