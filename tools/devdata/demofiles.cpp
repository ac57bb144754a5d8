/*
 * Builds demo copies of the marking and school databases, either as SQLite files in a program
 * folder or as tables filled on a server reached through ODBC. Every database step runs inside
 * withConnection, which opens a uniquely named Qt connection, hands it to a callback and removes
 * it again. createDemoFolder checks its options and clears all three target files through
 * makeRoomFor before writing any of them. It then creates the marking file, the school file, the
 * settings file and finally odbc.ini, stopping at the first failure with the reason in error. The
 * demo*File helpers give each file's path, so the writer and markFolderScores agree on the names.
 */
#include "tools/devdata/demofiles.h"

#include "db/connstring.h"
#include "settings/settings.h"
#include "tools/devdata/devdata.h"
#include "tools/devdata/markscores.h"

#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace exam::devdata {

namespace {

// Stores the message only when the caller passed somewhere to put it, and always returns false so
// callers can write return fail(...).
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Runs `work` on a connection of its own, removed again afterwards.
bool withConnection(const QString &driver, const QString &databaseName,
                    const std::function<bool(QSqlDatabase)> &work, QString *error)
{
    // A fresh UUID in the name keeps this connection apart from any other open connection,
    // including one opened by a nested or parallel call.
    const QString name = QStringLiteral("devdata-") + QUuid::createUuid().toString();
    bool ok = false;
    {
        // The inner block ends db's lifetime before removeDatabase, which Qt expects when a
        // connection is removed with no handle to it still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        db.setDatabaseName(databaseName);
        // A running program may hold the marking file for a moment.
        if (driver == QLatin1String("QSQLITE"))
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            ok = fail(error, db.lastError().text());
        else
            ok = work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Clears the way for a new file; an existing one is only removed when asked to.
bool makeRoomFor(const QString &file, bool replace, QString *error)
{
    QStringList files{file};
    // The journals of an SQLite file belong to it.
    files << file + QStringLiteral("-wal") << file + QStringLiteral("-shm")
          << file + QStringLiteral("-journal");
    // Without replace only the main file is checked, and nothing is deleted; a leftover journal of
    // a missing main file does not block the run.
    if (!replace) {
        if (QFileInfo::exists(file))
            return fail(error, file + QStringLiteral(" exists already (replace it with --force)"));
        return true;
    }
    // Each of the four names is removed if present. A missing file is no error, but a file that
    // cannot be removed stops the run.
    for (const QString &f : files) {
        if (QFileInfo::exists(f) && !QFile::remove(f))
            return fail(error, QStringLiteral("cannot remove ") + f);
    }
    return true;
}

bool fillSchool(QSqlDatabase db, const SchoolSize &size, const DemoTerm &term, quint32 seed,
                QString *error, SchoolSummary *summary)
{
    // The table list is compared without case, so basbas is found whatever case the driver
    // reports. The schema is created only when basbas is absent, and generateSchool then refuses a
    // basbas that already holds rows.
    if (!db.tables().contains(QStringLiteral("basbas"), Qt::CaseInsensitive) &&
        !createSchoolSchema(db, error))
        return false;
    return generateSchool(db, size, term, seed, error, summary);
}

// The school stand-in behaves like a server: its readers never wait for its writer. The mode
// stays in the file.
bool useWriteAheadJournal(QSqlDatabase db, QString *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return fail(error, query.lastError().text());
    return true;
}

bool writeOdbcIni(const QString &file, const QString &dataSource, const QString &database,
                  QString *error)
{
    QFile ini(file);
    // Truncate replaces an existing odbc.ini. Its only caller, createDemoFolder, has already
    // checked the data source name against its pattern.
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return fail(error, file + QStringLiteral(": ") + ini.errorString());
    // With dataSource exam_demo the file reads [exam_demo], then Driver, Description, Database set
    // to the school file's path, and Timeout.
    const QString text = QLatin1Char('[') + dataSource + QStringLiteral("]\n") +
                         QStringLiteral("Driver=SQLite3\n"
                                        "Description=Demo school database\n"
                                        "Database=") +
                         database + QStringLiteral("\nTimeout=2000\n");
    ini.write(text.toUtf8());
    // The || turns a successful flush into true, and a failed one into the recorded error and
    // false.
    return ini.flush() || fail(error, file + QStringLiteral(": ") + ini.errorString());
}

} // namespace

// Each helper joins the folder with a fixed file name; folder demo gives demo/exam.mdb.
QString demoMarkingFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("exam.mdb"));
}

QString demoSchoolFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("school.db"));
}

QString demoSettingsFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("ASSISTANT.INI"));
}

QString demoOdbcIniFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("odbc.ini"));
}

bool createSchoolFile(const QString &file, const SchoolSize &size, const DemoTerm &term,
                      quint32 seed, bool replace, QString *error, SchoolSummary *summary)
{
    // The files are cleared before connecting, because opening an SQLite connection creates the
    // file.
    if (!makeRoomFor(file, replace, error))
        return false;
    return withConnection(
        QStringLiteral("QSQLITE"), file,
        [&](QSqlDatabase db) {
            return useWriteAheadJournal(db, error) &&
                   fillSchool(db, size, term, seed, error, summary);
        },
        error);
}

bool fillSchoolOdbc(const QString &connectionString, const SchoolSize &size, const DemoTerm &term,
                    quint32 seed, QString *error, SchoolSummary *summary)
{
    // A problem in the connection string is reported without opening any connection. Otherwise the
    // string is rewritten into the database name the Qt ODBC driver takes.
    const QString problem = connectionStringProblem(connectionString);
    if (!problem.isEmpty())
        return fail(error, problem);
    return withConnection(
        QStringLiteral("QODBC"), qtOdbcDatabaseName(connectionString),
        [&](QSqlDatabase db) { return fillSchool(db, size, term, seed, error, summary); }, error);
}

bool createDemoFolder(const QString &folder, const DemoFolderOptions &options, QString *error,
                      SchoolSummary *summary)
{
    const QString problem = sizeProblem(options.size);
    if (!problem.isEmpty())
        return fail(error, problem);
    // Static, so the pattern is compiled once. The whole name must match, so a name with blanks or
    // brackets is refused before any file is touched.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (!plainName.match(options.dataSource).hasMatch())
        return fail(error, QStringLiteral("the data source name may hold letters, digits, '_', "
                                          "'.' and '-' only"));
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("cannot create the folder ") + folder);
    // The absolute path is what ends up in ASSISTANT.INI and odbc.ini, so both files keep working
    // from any current directory.
    const QString root = QFileInfo(folder).absoluteFilePath();
    const QString marking = demoMarkingFile(root);
    const QString school = demoSchoolFile(root);
    // All three files are cleared before any is written, so a refusal leaves the folder as it was.
    // createSchoolFile's own makeRoomFor then finds nothing left to remove.
    if (!makeRoomFor(marking, options.replace, error) ||
        !makeRoomFor(school, options.replace, error) ||
        !makeRoomFor(demoSettingsFile(root), options.replace, error))
        return false;

    // The marking database keeps SQLite's own rollback journal, as a file copied from another
    // computer would: the assistant commits once a run and needs nothing else.
    if (!createMarkingDatabase(marking, error))
        return false;

    if (!createSchoolFile(school, options.size, options.term, options.seed, options.replace, error,
                          summary))
        return false;

    // The settings describe assessment 1 of the generated term. The school database is reached
    // through the data source, with an empty password for the demo user.
    Settings settings;
    settings.dataSourceName = options.dataSource;
    settings.databaseName = school; // the SQLite3 ODBC driver opens the file named as catalog
    settings.databaseUser = QStringLiteral("demo");
    settings.databasePassword = QString();
    settings.adminPassword = QStringLiteral("5209");
    settings.schoolYear = options.term.schoolYear;
    settings.semester = options.term.semester;
    settings.examNumber = QStringLiteral("1");
    settings.examName = QStringLiteral("定期評量一");
    settings.dedicatedOperator = 0;
    if (!saveSettingsFile(demoSettingsFile(root), settings, error))
        return false;
    // odbc.ini comes last and maps the data source name kept in the settings to the school file.
    return writeOdbcIni(demoOdbcIniFile(root), options.dataSource, school, error);
}

bool markFolderScores(const QString &folder, const QString &examNo, quint32 seed, QString *error,
                      int *rowsMarked)
{
    // The existence check comes first, because opening a missing path through QSQLITE would create
    // an empty database instead of failing.
    const QString marking = demoMarkingFile(folder);
    if (!QFileInfo::exists(marking))
        return fail(error, marking + QStringLiteral(" does not exist"));
    return withConnection(
        QStringLiteral("QSQLITE"), marking,
        [&](QSqlDatabase db) { return markScores(db, examNo, seed, error, rowsMarked); }, error);
}

} // namespace exam::devdata
