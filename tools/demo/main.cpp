// exam-demo: sets up demo and test copies of the school database and the marking database.
#include "db/connstring.h"
#include "tools/devdata/demofiles.h"
#include "tools/devdata/generator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

using namespace exam::devdata;

namespace {

// Builds one QTextStream on stdout at the first call and keeps it for the rest of the run, so
// every message shares one buffer; the Qt::endl at the end of each message flushes it.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// A single stderr stream kept the same way as out(), so error text is not mixed with a second
// buffer.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Returns 1 so that main can end with return failure(...) and the shell sees a non-zero exit code;
// the text goes to stderr after the program name.
int failure(const QString &text)
{
    err() << "exam-demo: " << text << Qt::endl;
    return 1;
}

// Appended both to the --help description and to the errors for a wrong argument count or an
// unknown command, so it has to list the same four commands that main dispatches on.
const QString commandsHelp = QStringLiteral(
    "Commands:\n"
    "  create-folder DIR             program folder: exam.mdb, school.db, ASSISTANT.INI, odbc.ini\n"
    "  mark-scores DIR               score the roster of an assessment in DIR/exam.mdb\n"
    "  create-school-sqlite FILE     an SQLite school database file\n"
    "  fill-school-odbc CONNSTRING   fill the school database of an ODBC connection string\n"
    "                                (DSN=...;UID=...;PWD=...;DATABASE=...)");

// Each option is built once here; main registers every member with the parser, so an option added
// here must also be added to that list, or the parser rejects it on the command line.
struct Options
{
    // Defaults to "small", so readSize always has a preset name to match even when --size is not
    // given.
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("School size: small (3x2x8, 5 subjects), large "
                                           "(3x20x45, 15 subjects) or huge (about 100,000 roster "
                                           "rows)."),
                            QStringLiteral("SIZE"), QStringLiteral("small")};
    // Has no default: when it is unset, readSize leaves its count at 0 and the --size preset
    // stands.
    QCommandLineOption rosterRows{QStringLiteral("roster-rows"),
                                  QStringLiteral("A school whose roster of assessment 1 has "
                                                 "about N rows (instead of --size)."),
                                  QStringLiteral("N")};
    // This option and the three below have no default, so an unset one keeps the preset's value;
    // readNumber itself only demands a whole number of at least 1.
    QCommandLineOption grades{QStringLiteral("grades"), QStringLiteral("Grades (1 to 3)."),
                              QStringLiteral("N")};
    QCommandLineOption classes{QStringLiteral("classes"),
                               QStringLiteral("Classes per grade (1 to 99)."), QStringLiteral("N")};
    QCommandLineOption students{QStringLiteral("students"),
                                QStringLiteral("Students per class (1 to 90)."),
                                QStringLiteral("N")};
    QCommandLineOption subjects{QStringLiteral("subjects"),
                                QStringLiteral("Subjects per grade (1 to 99)."),
                                QStringLiteral("N")};
    // Its default of "1" means readSeed always has text to parse.
    QCommandLineOption seed{QStringLiteral("seed"),
                            QStringLiteral("Seed of the generated data (default 1)."),
                            QStringLiteral("N"), QStringLiteral("1")};
    // Year, semester and school number are copied into DemoTerm as strings, with no check in this
    // file.
    QCommandLineOption year{QStringLiteral("year"), QStringLiteral("School year (default 94)."),
                            QStringLiteral("YEAR"), QStringLiteral("94")};
    QCommandLineOption semester{QStringLiteral("semester"),
                                QStringLiteral("Semester, 1 or 2 (default 1)."),
                                QStringLiteral("N"), QStringLiteral("1")};
    QCommandLineOption schoolNo{QStringLiteral("school-no"),
                                QStringLiteral("School number (default 064601)."),
                                QStringLiteral("NO"), QStringLiteral("064601")};
    QCommandLineOption dsn{QStringLiteral("dsn"),
                           QStringLiteral("create-folder: ODBC data source name written to "
                                          "ASSISTANT.INI and odbc.ini (default exam_demo)."),
                           QStringLiteral("NAME"), QStringLiteral("exam_demo")};
    // Passed as text to markFolderScores and also spliced into the printed table name, e.g.
    // "periodical2" for --exam 2.
    QCommandLineOption exam{QStringLiteral("exam"),
                            QStringLiteral("mark-scores: assessment 1, 2 or 3 (default 1)."),
                            QStringLiteral("N"), QStringLiteral("1")};
    QCommandLineOption force{QStringLiteral("force"),
                             QStringLiteral("Replace existing demo files.")};
};

// Returns true and leaves *value untouched when the option is absent, so the caller's preset
// survives. Text that is not an integer, and any value below 1, fail with the option's first name,
// e.g. --grades 0 gives "--grades needs a positive number".
bool readNumber(const QCommandLineParser &parser, const QCommandLineOption &option, int *value,
                QString *error)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const int n = parser.value(option).toInt(&ok);
    if (!ok || n < 1) {
        *error = QStringLiteral("--%1 needs a positive number").arg(option.names().first());
        return false;
    }
    *value = n;
    return true;
}

// Works in three layers: the named preset, then --roster-rows, which replaces the whole preset,
// then the single counts, which override one field each. For example, --size large --students 10
// keeps the large preset but sets 10 students per class.
bool readSize(const QCommandLineParser &parser, const Options &o, SchoolSize *size, QString *error)
{
    const QString name = parser.value(o.size);
    if (name == QLatin1String("small"))
        *size = smallSchool();
    else if (name == QLatin1String("large"))
        *size = largeSchool();
    else if (name == QLatin1String("huge"))
        *size = hugeSchool();
    else {
        *error = QStringLiteral("unknown size ") + name;
        return false;
    }
    // This stays 0 when --roster-rows is absent, because readNumber never writes a value below 1.
    int rows = 0;
    if (!readNumber(parser, o.rosterRows, &rows, error))
        return false;
    if (rows > 0)
        *size = schoolForRosterRows(rows);
    // The || chain stops at the first bad option, so the error reported is the one that option
    // wrote.
    if (!readNumber(parser, o.grades, &size->grades, error) ||
        !readNumber(parser, o.classes, &size->classesPerGrade, error) ||
        !readNumber(parser, o.students, &size->studentsPerClass, error) ||
        !readNumber(parser, o.subjects, &size->subjectsPerGrade, error))
        return false;
    *error = sizeProblem(*size);
    // The error text is overwritten with the result of sizeProblem, and an empty result is what
    // counts as an accepted size.
    return error->isEmpty();
}

// Always parses, since --seed has a default. Text or a negative number such as "-1" makes toUInt
// fail, and the call returns false with an error.
bool readSeed(const QCommandLineParser &parser, const Options &o, quint32 *seed, QString *error)
{
    bool ok = false;
    *seed = parser.value(o.seed).toUInt(&ok);
    if (!ok)
        *error = QStringLiteral("--seed needs a number");
    return ok;
}

// Prints the requested shape, then the counts that were actually generated; rosterRows[0..2]
// belong to assessments 1 to 3.
void printSummary(const SchoolSize &size, const SchoolSummary &s)
{
    out() << "  " << size.grades << " grades x " << size.classesPerGrade << " classes x "
          << size.studentsPerClass << " students, " << size.subjectsPerGrade
          << " subjects a grade\n"
          << "  classes " << s.classes << ", students " << s.students << " (enrolled "
          << s.enrolledStudents << "), subjects " << s.subjects << ", teacher accounts "
          << s.teacherAccounts << ", class-subjects " << s.classSubjects << ", assessment records "
          << s.assessmentRecords << "\n"
          << "  roster rows of assessments 1/2/3: " << s.rosterRows[0] << '/' << s.rosterRows[1]
          << '/' << s.rosterRows[2] << Qt::endl;
}

} // namespace

// Size and seed are read before the command is known, so a bad --size fails every command, even
// those that don't use it.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("exam-demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Demo and test data for the exam assistant.\n\n") + commandsHelp);
    parser.addHelpOption();
    const Options o;
    for (const QCommandLineOption *option :
         {&o.size, &o.rosterRows, &o.grades, &o.classes, &o.students, &o.subjects, &o.seed, &o.year,
          &o.semester, &o.schoolNo, &o.dsn, &o.exam, &o.force})
        parser.addOption(*option);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."));
    parser.addPositionalArgument(QStringLiteral("target"),
                                 QStringLiteral("Folder, file or connection string."));
    // Ends the process by itself for --help or an unknown option, before any command runs.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    // Exactly two positional arguments are needed; a missing or extra one stops the run with the
    // command list.
    if (args.size() != 2)
        return failure(QStringLiteral("a command and its target are needed\n") + commandsHelp);
    const QString command = args.at(0);
    const QString target = args.at(1);

    QString error;
    SchoolSize size;
    quint32 seed = 1;
    // The || chain stops at the first failure, so error holds only that function's message.
    if (!readSize(parser, o, &size, &error) || !readSeed(parser, o, &seed, &error))
        return failure(error);
    // Only year, semester and school number come from the command line; the other DemoTerm fields
    // keep their defaults.
    DemoTerm term;
    term.schoolYear = parser.value(o.year);
    term.semester = parser.value(o.semester);
    term.schoolNo = parser.value(o.schoolNo);
    SchoolSummary summary;

    if (command == QLatin1String("create-folder")) {
        DemoFolderOptions options;
        options.size = size;
        options.term = term;
        options.seed = seed;
        options.dataSource = parser.value(o.dsn);
        options.replace = parser.isSet(o.force);
        if (!createDemoFolder(target, options, &error, &summary))
            return failure(error);
        // Made absolute so that the printed ODBCINI path and --folder still work from any working
        // directory.
        const QString root = QFileInfo(target).absoluteFilePath();
        out() << "Demo folder " << root << "\n"
              << "  marking database " << demoMarkingFile(root) << "\n"
              << "  school database  " << demoSchoolFile(root) << "\n"
              << "  settings         " << demoSettingsFile(root) << " (data source "
              << options.dataSource << ", " << term.schoolYear << QStringLiteral("學年第")
              << term.semester << QStringLiteral("學期定期評量一") << ")\n"
              << "  data source      " << demoOdbcIniFile(root) << "\n";
        printSummary(size, summary);
        // When quoting would change the database path, only a warning is printed; the folder stays
        // created and the exit code is still 0.
        if (exam::quoteOdbcValue(demoSchoolFile(root)) != demoSchoolFile(root))
            out() << "Warning: the SQLite3 ODBC driver cannot read a database path with "
                     "blanks, ';', '=' or braces; choose another folder."
                  << Qt::endl;
        out() << "Start the assistant with:\n  ODBCINI=" << demoOdbcIniFile(root)
              << " exam-assistant --folder " << root << "\nand log in as admin, password 1234."
              << Qt::endl;
        return 0;
    }
    // Uses only the seed and --exam; the parsed size and term play no part here.
    if (command == QLatin1String("mark-scores")) {
        int rows = 0;
        if (!markFolderScores(target, parser.value(o.exam), seed, &error, &rows))
            return failure(error);
        out() << "Scored " << rows << " rows of periodical" << parser.value(o.exam) << " in "
              << demoMarkingFile(target) << "; all are ready for export (upload 1)." << Qt::endl;
        return 0;
    }
    // --force is passed through so that an existing file can be replaced rather than refused.
    if (command == QLatin1String("create-school-sqlite")) {
        if (!createSchoolFile(target, size, term, seed, parser.isSet(o.force), &error, &summary))
            return failure(error);
        out() << "School database " << QFileInfo(target).absoluteFilePath() << "\n";
        printSummary(size, summary);
        return 0;
    }
    // Here the target is an ODBC connection string rather than a path, so nothing absolute is
    // printed.
    if (command == QLatin1String("fill-school-odbc")) {
        if (!fillSchoolOdbc(target, size, term, seed, &error, &summary))
            return failure(error);
        out() << "School database filled\n";
        printSummary(size, summary);
        return 0;
    }
    // Any other command word falls through to here and exits with 1.
    return failure(QStringLiteral("unknown command ") + command + QLatin1Char('\n') + commandsHelp);
}
