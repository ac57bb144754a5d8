// exam-assistant-bench: every transfer on a generated school, timed against the floor of its
// driver, with the growth of the roster import, the main window's share and the memory peak.
// Run through scripts/bench.sh, which starts the database server and the data sources.
#include "bench/chart.h"
#include "bench/growth.h"
#include "bench/machine.h"
#include "bench/report.h"
#include "bench/schoolpass.h"
#include "db/sqlitedirect.h"

#include <algorithm>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

using namespace exam;
using namespace exam::bench;

namespace {

// All but ScriptGoal are upper bounds passed to verdict. ScriptGoal is a lower bound on the
// rebuild's speedup, compared directly in the goals section.
constexpr double FloorGoal = 1.25;
constexpr double GrowthGoal = 1.2;
constexpr double UnindexedGoal = 1.5; // roster update over rebuild, without indexes
constexpr double WindowGoal = 1.1;
constexpr double MemoryGoalMb = 200;
constexpr double ScriptGoal = 2.0; // how many times faster the roster rebuild than the plain script

// A value equal to its goal still passes: with GrowthGoal 1.2, a ratio of 1.200 is ok and 1.201 is
// ABOVE GOAL.
QString verdict(double value, double goal)
{
    return value <= goal ? QStringLiteral("ok") : QStringLiteral("ABOVE GOAL");
}

// Gives 1, the exit status that every failing return of main passes on.
int fail(const QString &what)
{
    QTextStream(stderr) << "exam-assistant-bench: " << what << Qt::endl;
    return 1;
}

// Redraws the chart from a saved results file. The subtitle comes from the file's last "# machine:
// " line, so the figures are read against the machine that made them. Only a file without such a
// line falls back on this machine's description.
int drawOnly(const QString &resultsFile, const QString &pngFile)
{
    QFile file(resultsFile);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + resultsFile);
    const QString text = QString::fromUtf8(file.readAll());
    QString subtitle = machineDescription();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // 11 is the length of the "# machine: " prefix, which main writes at the top of every
        // results text.
        if (line.startsWith(QLatin1String("# machine: ")))
            subtitle = line.mid(11).trimmed();
    }
    QString error;
    if (!drawChart(text, pngFile, subtitle, &error))
        return fail(error);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The plain script runs as a program of its own: a child with SQLite as it comes.
    if (argc == 2 && qstrcmp(argv[1], exam::bench::ScriptProcessOption) == 0)
        return exam::bench::runScriptProcess(argc, argv);
    // As the assistant runs.
    exam::configureSqliteLibrary();
    // The window's share is measured without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A full QApplication, which widgets need, since the SQLite pass also measures the main
    // window's share.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("exam-assistant-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs every transfer on a generated school with the school database as SQLite and as "
        "PostgreSQL through ODBC, and compares each with the floor of its driver."));
    parser.addHelpOption();
    const QCommandLineOption sizeOption(QStringLiteral("size"),
                                        QStringLiteral("small or large (the default)."),
                                        QStringLiteral("size"), QStringLiteral("large"));
    const QCommandLineOption schoolOption(QStringLiteral("school"),
                                          QStringLiteral("sqlite, postgres or both (the default)."),
                                          QStringLiteral("kind"), QStringLiteral("both"));
    const QCommandLineOption growthOption(
        QStringLiteral("growth"),
        QStringLiteral("Roster rows of the two growth schools, e.g. 10000,100000."),
        QStringLiteral("rows,rows"));
    const QCommandLineOption runsOption(
        QStringLiteral("runs"),
        QStringLiteral("Runs of every measurement at least (5); 1 with no time budget, for a "
                       "profiler."),
        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption onlyOption(
        QStringLiteral("only"),
        QStringLiteral("Measure only these transfers (comma-separated names as in the RESULT "
                       "lines); the others still run once, for the data the later ones need."),
        QStringLiteral("names"));
    const QCommandLineOption resultsOption(QStringLiteral("results"),
                                           QStringLiteral("Also write the RESULT lines here."),
                                           QStringLiteral("file"));
    const QCommandLineOption chartOutOption(QStringLiteral("chart-out"),
                                            QStringLiteral("Draw the rows-per-second chart here."),
                                            QStringLiteral("png"));
    const QCommandLineOption chartOption(
        QStringLiteral("chart"),
        QStringLiteral("Only draw the chart from a file of RESULT lines: --chart results.txt "
                       "out.png."),
        QStringLiteral("results"));
    const QCommandLineOption unindexedOption(
        QStringLiteral("no-unindexed"),
        QStringLiteral("Skip the pass over a marking database without indexes."));
    parser.addOptions({sizeOption, schoolOption, growthOption, runsOption, onlyOption,
                       resultsOption, chartOutOption, chartOption, unindexedOption});
    // Exits here on --help or on an unknown option, before any school is generated.
    parser.process(app);

    // --chart bypasses everything else: no pass runs, and neither the server nor ODBC is checked.
    // Exactly one positional argument, the picture's name, must follow.
    if (parser.isSet(chartOption)) {
        if (parser.positionalArguments().size() != 1)
            return fail(QStringLiteral("--chart needs the results file and the picture's name"));
        return drawOnly(parser.value(chartOption), parser.positionalArguments().first());
    }

    // The size picks both the generated school and the default growth sizes: 2000 and 20000 roster
    // rows when small, 10000 and 100000 when large.
    const QString size = parser.value(sizeOption);
    if (size != QLatin1String("small") && size != QLatin1String("large"))
        return fail(QStringLiteral("--size is small or large"));
    const bool small = size == QLatin1String("small");
    // Any other value leaves kinds empty and fails. With both, SQLite comes first, so its pass's
    // results lead the table.
    const QString schools = parser.value(schoolOption);
    QVector<SchoolKind> kinds;
    if (schools == QLatin1String("sqlite") || schools == QLatin1String("both"))
        kinds.append(SchoolKind::Sqlite);
    if (schools == QLatin1String("postgres") || schools == QLatin1String("both"))
        kinds.append(SchoolKind::Postgres);
    if (kinds.isEmpty())
        return fail(QStringLiteral("--school is sqlite, postgres or both"));
    int smallerRows = small ? 2000 : 10000;
    int largerRows = small ? 20000 : 100000;
    if (parser.isSet(growthOption)) {
        const QStringList parts = parser.value(growthOption).split(QLatin1Char(','));
        smallerRows = parts.value(0).toInt();
        largerRows = parts.value(1).toInt();
        // The parts are read before their count is checked, so the check covers every bad form.
        // "10000" leaves largerRows at 0, "5000,5000" is not growing, and a part that is not a
        // number reads as 0; all three fail.
        if (parts.size() != 2 || smallerRows < 1 || largerRows <= smallerRows)
            return fail(QStringLiteral("--growth takes two row counts, the smaller first"));
    }

    PassOptions options;
    // A value that is not a number gives 0 from toInt and so fails the range check.
    options.limits.minRuns = parser.value(runsOption).toInt();
    if (options.limits.minRuns < 1 || options.limits.minRuns > 100)
        return fail(QStringLiteral("--runs is a number from 1 to 100"));
    // A budget of 0 also reaches measureGrowth, which raises only a positive budget to 6 s, so a
    // profiler run stays at one run everywhere.
    if (options.limits.minRuns == 1)
        options.limits.budgetSeconds = 0;

    // SkipEmptyParts lets a trailing comma pass: "a,b," gives two names.
    if (parser.isSet(onlyOption))
        options.only = parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts);

    const DataSources sources = DataSources::fromEnvironment();
    // An empty pgPassword is taken as no server, but only when a PostgreSQL pass is asked for.
    // ODBCINI is required on every run, SQLite-only included.
    if (kinds.contains(SchoolKind::Postgres) && sources.pgPassword.isEmpty())
        return fail(QStringLiteral("no PostgreSQL server: run it through scripts/bench.sh (or "
                                   "choose --school sqlite)"));
    if (qEnvironmentVariableIsEmpty("ODBCINI"))
        return fail(QStringLiteral("no ODBC data sources: run it through scripts/bench.sh"));

    options.size = small ? devdata::smallSchool() : devdata::largeSchool();
    QTextStream out(stdout);
    const QString machine = machineDescription();
    const QString sizeText = QStringLiteral("%1 school: %2 grades x %3 classes x %4 students, %5 "
                                            "subjects a grade")
                                 .arg(size)
                                 .arg(options.size.grades)
                                 .arg(options.size.classesPerGrade)
                                 .arg(options.size.studentsPerClass)
                                 .arg(options.size.subjectsPerGrade);
    // The same two header lines open the results text, which is where drawOnly finds the machine.
    out << "# machine: " << machine << '\n' << "# " << sizeText << Qt::endl;

    QVector<TransferResult> results;
    std::optional<WindowShare> windowShare;
    QVector<QPair<QString, ScriptComparison>> plainScripts; // school kind, comparison
    // Each kind gets a full pass, and a failing one ends the program before any table is printed.
    // Only the SQLite pass asks for the window's share; an outcome holding one replaces any
    // earlier one.
    for (SchoolKind kind : kinds) {
        PassOutcome outcome;
        options.measureWindow = kind == SchoolKind::Sqlite;
        QString error;
        if (!runSchoolPass(kind, sources, options, outcome, &error))
            return fail(schoolKindName(kind) + QStringLiteral(": ") + error);
        results += outcome.results;
        if (outcome.windowShare)
            windowShare = outcome.windowShare;
        if (outcome.plainScript)
            plainScripts.append({schoolKindName(kind), *outcome.plainScript});
    }
    // The roster on a marking file without any index: the update must stay near the rebuild.
    std::optional<double> unindexedRatio;
    // A second SQLite pass, limited to the two roster transfers; the others still run once, as the
    // --only help says. Its results join the table beside the indexed ones.
    if (!parser.isSet(unindexedOption) && kinds.contains(SchoolKind::Sqlite)) {
        PassOptions unindexed = options;
        unindexed.unindexed = true;
        unindexed.measureWindow = false;
        unindexed.only = {QStringLiteral("ImportRosterFromSettings-rebuild"),
                          QStringLiteral("ImportRosterFromSettings-update")};
        PassOutcome outcome;
        QString error;
        if (!runSchoolPass(SchoolKind::Sqlite, sources, unindexed, outcome, &error))
            return fail(QStringLiteral("sqlite-unindexed: ") + error);
        // Update seconds over rebuild seconds: 0.30 s against 0.25 s gives 1.2, within
        // UnindexedGoal. A rebuild of 0 s leaves the ratio unset, so neither its RESULT line nor
        // its goal is printed.
        double rebuild = 0, update = 0;
        for (const TransferResult &r : std::as_const(outcome.results)) {
            if (r.transfer == unindexed.only.at(0))
                rebuild = r.run.seconds;
            if (r.transfer == unindexed.only.at(1))
                update = r.run.seconds;
        }
        if (rebuild > 0)
            unindexedRatio = update / rebuild;
        results += outcome.results;
    }
    // Growth runs last, with the passes' seed and base limits.
    Growth growth;
    {
        QString error;
        if (!measureGrowth(sources, smallerRows, largerRows, options.seed, options.limits, growth,
                           &error))
            return fail(QStringLiteral("growth: ") + error);
    }

    out << '\n';
    printTable(out, results);
    out << '\n';
    // The extra milliseconds are the window's seconds minus the console's, times 1000: 0.1234 s
    // against 0.1200 s prints 3.4 ms more a run.
    if (windowShare)
        out << "window's share (" << windowShare->transfer << ", sqlite, " << windowShare->runs
            << " runs each): console " << QString::number(windowShare->consoleSeconds, 'f', 4)
            << " s, window " << QString::number(windowShare->windowSeconds, 'f', 4) << " s ("
            << QString::number((windowShare->windowSeconds - windowShare->consoleSeconds) * 1000,
                               'f', 1)
            << " ms more a run)\n";
    // One line for each school kind whose pass brought a plain-script comparison, with its four
    // speedups. The closing note shows when the script left other rows than the rebuild.
    for (const auto &[school, script] : std::as_const(plainScripts))
        out << "the roster rebuild against the plain script (" << school << ", " << script.runs
            << " runs each): rebuild " << QString::number(script.transferSeconds, 'f', 4)
            << " s, script " << QString::number(script.scriptSeconds, 'f', 4) << " s ("
            << QString::number(script.speedup(), 'f', 2) << " x as fast); its floor "
            << QString::number(script.floorSeconds, 'f', 4) << " s, script "
            << QString::number(script.scriptSecondsByFloor, 'f', 4) << " s ("
            << QString::number(script.floorSpeedup(), 'f', 2) << " x as fast); rebuild "
            << QString::number(script.transferSecondsInProcess, 'f', 4)
            << " s, the script inside the bench "
            << QString::number(script.inProcessSeconds, 'f', 4) << " s ("
            << QString::number(script.inProcessSpeedup(), 'f', 2) << " x as fast); rebuild "
            << QString::number(script.transferSecondsByInserts, 'f', 4) << " s, the script's "
            << "inserts alone " << QString::number(script.insertsSeconds, 'f', 4) << " s ("
            << QString::number(script.insertsSpeedup(), 'f', 2) << " x as fast)"
            << (script.sameRows ? "" : "; THE SCRIPT LEFT OTHER ROWS") << "\n";
    // Seconds per row are printed in microseconds: 0.5 s over 100000 rows prints 5.00 µs a row.
    // The memory figure is the larger school's peak only.
    out << "growth of the roster import: " << growth.smaller.rows << " rows "
        << QString::number(growth.smaller.secondsPerRow() * 1e6, 'f', 2) << " µs a row, "
        << growth.larger.rows << " rows "
        << QString::number(growth.larger.secondsPerRow() * 1e6, 'f', 2) << " µs a row ("
        << QString::number(growth.ratio(), 'f', 3) << "); its floor "
        << QString::number(growth.smaller.floorSecondsPerRow() * 1e6, 'f', 2) << " and "
        << QString::number(growth.larger.floorSecondsPerRow() * 1e6, 'f', 2) << " µs a row ("
        << QString::number(growth.floorRatio(), 'f', 3) << ")\n"
        << "peak memory of the " << growth.larger.rows
        << "-row roster import: " << QString::number(growth.larger.timing.peakMb, 'f', 1)
        << " MB\n\n";

    // The RESULT lines are the part that other tools read. They are printed here, and with the
    // header lines they form the text written to --results and drawn by the chart.
    QStringList lines;
    for (const TransferResult &r : results)
        lines.append(resultLine(r));
    // growth_ratio and peak_rss_mb are always present. gui_ratio and unindexed_update_ratio appear
    // only when they were measured.
    lines.append(QStringLiteral("RESULT growth_ratio=") + QString::number(growth.ratio(), 'f', 3));
    if (windowShare)
        lines.append(QStringLiteral("RESULT gui_ratio=") +
                     QString::number(windowShare->ratio(), 'f', 3));
    lines.append(QStringLiteral("RESULT peak_rss_mb=") +
                 QString::number(growth.larger.timing.peakMb, 'f', 1));
    if (unindexedRatio)
        lines.append(QStringLiteral("RESULT unindexed_update_ratio=") +
                     QString::number(*unindexedRatio, 'f', 3));
    // One line for each school kind with a script comparison, its key suffixed with
    // schoolKindName, and same_rows as yes or no.
    for (const auto &[school, script] : std::as_const(plainScripts))
        lines.append(QStringLiteral("RESULT script_speedup_%1=%2 floor_script_speedup=%3 "
                                    "in_process_script_speedup=%4 inserts_script_speedup=%5 "
                                    "same_rows=%6")
                         .arg(school, QString::number(script.speedup(), 'f', 3),
                              QString::number(script.floorSpeedup(), 'f', 3),
                              QString::number(script.inProcessSpeedup(), 'f', 3),
                              QString::number(script.insertsSpeedup(), 'f', 3),
                              script.sameRows ? QStringLiteral("yes") : QStringLiteral("no")));
    for (const QString &line : lines)
        out << line << '\n';

    // Only transfers above FloorGoal are listed one by one, so their verdict always reads ABOVE
    // GOAL. The count after them covers every result.
    out << "\ngoals:\n";
    for (const TransferResult &r : results) {
        if (r.floorRatio() > FloorGoal)
            out << "  " << r.transfer << " (" << r.school
                << "): " << QString::number(r.floorRatio(), 'f', 2) << " x its floor, "
                << verdict(r.floorRatio(), FloorGoal) << " (" << FloorGoal << ")\n";
    }
    out << "  transfers within " << FloorGoal << " x their floor: "
        << std::count_if(results.cbegin(), results.cend(),
                         [](const TransferResult &r) { return r.floorRatio() <= FloorGoal; })
        << " of " << results.size() << '\n';
    out << "  growth " << QString::number(growth.ratio(), 'f', 3) << ": "
        << verdict(growth.ratio(), GrowthGoal) << " (" << GrowthGoal << ")\n";
    if (windowShare)
        out << "  window " << QString::number(windowShare->ratio(), 'f', 3) << ": "
            << verdict(windowShare->ratio(), WindowGoal) << " (" << WindowGoal << ")\n";
    if (unindexedRatio)
        out << "  roster update without indexes " << QString::number(*unindexedRatio, 'f', 3)
            << " x the rebuild: " << verdict(*unindexedRatio, UnindexedGoal) << " ("
            << UnindexedGoal << ")\n";
    // The script goal runs the other way: the speedup must reach ScriptGoal, and differing rows
    // override both outcomes, because the two runs did not leave the same rows.
    for (const auto &[school, script] : std::as_const(plainScripts))
        out << "  roster rebuild " << QString::number(script.speedup(), 'f', 2)
            << " x as fast as the plain script (" << school << "): "
            << (!script.sameRows                 ? "NOT COMPARABLE (other rows)"
                : script.speedup() >= ScriptGoal ? "ok"
                                                 : "BELOW GOAL")
            << " (" << ScriptGoal << "; its floor "
            << QString::number(script.floorSpeedup(), 'f', 2) << " x)\n";
    // Judged on the larger growth school's peak: 180.0 MB is ok, 200.1 MB is ABOVE GOAL.
    out << "  memory " << QString::number(growth.larger.timing.peakMb, 'f', 1)
        << " MB: " << verdict(growth.larger.timing.peakMb, MemoryGoalMb) << " (" << MemoryGoalMb
        << " MB)" << Qt::endl;

    const QString resultsText = QStringLiteral("# machine: ") + machine + QLatin1Char('\n') +
                                QStringLiteral("# ") + sizeText + QLatin1Char('\n') +
                                lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // Truncate replaces an older file. A failure to open or write gives status 1 after the whole
    // report has already been printed.
    if (parser.isSet(resultsOption)) {
        QFile file(parser.value(resultsOption));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(resultsText.toUtf8()) < 0)
            return fail(QStringLiteral("cannot write ") + parser.value(resultsOption));
    }
    // Drawn from the same text that --results holds, so a later --chart on that file gets the same
    // data and the same subtitle.
    if (parser.isSet(chartOutOption)) {
        QString error;
        if (!drawChart(resultsText, parser.value(chartOutOption), machine, &error))
            return fail(error);
    }
    return 0;
}
