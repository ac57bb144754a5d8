/*
 * Builds and tears down the databases a benchmark pass measures. BenchSchool::create makes an
 * empty school database and lays the schema down over a short-lived fill connection. The database
 * is either a SQLite file in a temporary folder or a newly named PostgreSQL database created over
 * a maintenance connection. generate later fills it over another fill connection and then closes
 * that connection. connectionSettings gives the ODBC settings that openBenchSession copies into a
 * Session, which opens both the school database and the marking folder's exam.mdb. The destructor
 * drops a PostgreSQL database, forcing off any connection still on it, so sessions built on a
 * BenchSchool belong before its end.
 */
#include "bench/benchschool.h"

#include "db/connections.h"
#include "db/datasource.h"
#include "tools/devdata/devdata.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace exam::bench {

namespace {

QString nextConnectionName(const char *what)
{
    return uniqueConnectionName(QStringLiteral("bench-") + QLatin1String(what));
}

// Only the PostgreSQL fields of Settings are filled, and the rest keep their defaults.
// execOnPgServer passes an empty `database` for its statements on the server as a whole.
void setUpPgConnection(QSqlDatabase &db, const DataSources &sources, const QString &database)
{
    Settings s;
    s.dataSourceName = sources.pgDsn;
    s.databaseUser = sources.pgUser;
    s.databasePassword = sources.pgPassword;
    s.databaseName = database;
    setUpOdbcConnection(db, schoolConnectionFor(s));
}

// Runs one statement on the server's maintenance database (CREATE / DROP DATABASE).
bool execOnPgServer(const DataSources &sources, const QString &sql, QString *error)
{
    const QString name = nextConnectionName("pgadmin");
    bool ok = false;
    {
        // The handle lives only in this block, so it is gone before removeConnection runs. Qt
        // warns when a connection is removed while a handle to it still exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        setUpPgConnection(db, sources, QString());
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(sql);
            // `error` may be null. The destructor passes null, since a failed drop has nowhere to
            // be reported.
            if (!ok && error)
                *error = query.lastError().text();
        } else if (error) {
            *error = db.lastError().text();
        }
    }
    removeConnection(name);
    return ok;
}

} // namespace

QString schoolKindName(SchoolKind kind)
{
    return kind == SchoolKind::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
}

DataSources DataSources::fromEnvironment()
{
    DataSources sources;
    // Only the password comes from the environment, and the DSN names and user keep the struct's
    // defaults. An unset variable gives an empty password.
    sources.pgPassword = qEnvironmentVariable("EXAM_PG_PASSWORD");
    return sources;
}

std::unique_ptr<BenchSchool> BenchSchool::create(SchoolKind kind, const DataSources &sources,
                                                 QString *error)
{
    // The constructor is private, so std::make_unique cannot reach it; hence the plain new.
    std::unique_ptr<BenchSchool> school(new BenchSchool);
    school->m_kind = kind;
    school->m_sources = sources;
    if (kind == SchoolKind::Sqlite) {
        // The folder, and the school.db in it, lasts as long as the BenchSchool, since
        // QTemporaryDir removes it when destroyed.
        school->m_dir = std::make_unique<QTemporaryDir>();
        if (!school->m_dir->isValid()) {
            if (error)
                *error = school->m_dir->errorString();
            return nullptr;
        }
        school->m_sqliteFile = school->m_dir->filePath(QStringLiteral("school.db"));
    } else {
        // A name distinct per process and per call. For example, process 4242 and a UUID starting
        // 3f2a9c1b give bench_school_4242_3f2a9c1b. Id128 has no braces or dashes, so the eight
        // characters can stand in an unquoted identifier.
        const QString database = QStringLiteral("bench_school_%1_%2")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
        // m_pgDatabase is set only after the CREATE succeeded. A failure here therefore leaves the
        // destructor of the discarded object nothing to drop.
        if (!execOnPgServer(sources, QStringLiteral("CREATE DATABASE ") + database, error))
            return nullptr;
        school->m_pgDatabase = database;
    }
    // From here on, returning null destroys `school`. Its destructor drops the PostgreSQL database
    // just created, and m_dir takes the SQLite folder with it.
    QSqlDatabase db = school->openFillConnection(error);
    if (!db.isOpen())
        return nullptr;
    const bool created = devdata::createSchoolSchema(db, error);
    // The handle is released before the connection is removed, as in execOnPgServer. The schema
    // connection is closed whether the schema was made or not, and generate opens its own.
    db = QSqlDatabase();
    removeConnection(school->m_connection);
    if (!created)
        return nullptr;
    return school;
}

BenchSchool::~BenchSchool()
{
    removeConnection(m_connection);
    // The drop's result is ignored, because a destructor has no caller to tell.
    if (!m_pgDatabase.isEmpty())
        execOnPgServer(m_sources,
                       QStringLiteral("DROP DATABASE IF EXISTS ") + m_pgDatabase +
                           QStringLiteral(" WITH (FORCE)"),
                       nullptr);
}

QSqlDatabase BenchSchool::openFillConnection(QString *error)
{
    // Each opening takes a fresh name and keeps it in m_connection, the name create, generate and
    // the destructor remove. Only one fill connection exists at a time.
    m_connection = nextConnectionName("fill");
    QSqlDatabase db;
    if (m_kind == SchoolKind::Sqlite) {
        // Filling goes through Qt's own SQLite driver, which is quicker than ODBC; the session
        // reads the same file through ODBC.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_sqliteFile);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connection);
        setUpPgConnection(db, m_sources, m_pgDatabase);
    }
    // The handle is returned even when it did not open. Callers check isOpen, and the reason is
    // already in `error`.
    if (!db.open() && error)
        *error = db.lastError().text();
    return db;
}

bool BenchSchool::generate(const devdata::SchoolSize &size, const devdata::DemoTerm &term,
                           quint32 seed, QString *error, devdata::SchoolSummary *summary)
{
    QSqlDatabase db = openFillConnection(error);
    // The generator runs only on an open connection. A closed one leaves `error` as
    // openFillConnection set it.
    bool ok = db.isOpen() && devdata::generateSchool(db, size, term, seed, error, summary);
    if (ok && m_kind == SchoolKind::Sqlite) {
        // The write-ahead journal stays with the file. Like the test server, which runs without
        // fsync, the stand-in then measures the driver and not the disk's flush latency.
        QSqlQuery wal(db);
        ok = wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        if (!ok && error)
            *error = wal.lastError().text();
    }
    if (ok && m_kind == SchoolKind::Postgres) {
        // Fresh tables have no statistics yet; a server would have them after its next round.
        QSqlQuery analyze(db);
        // Without a table name, ANALYZE covers every table of the database just filled.
        ok = analyze.exec(QStringLiteral("ANALYZE"));
        if (!ok && error)
            *error = analyze.lastError().text();
    }
    // Release and removal happen on success and failure alike, so no fill connection outlives
    // generate.
    db = QSqlDatabase();
    removeConnection(m_connection);
    return ok;
}

Settings BenchSchool::connectionSettings() const
{
    Settings s;
    // SQLite takes no user or password. Its database name is the file path, the same file the fill
    // connection wrote through Qt's driver.
    if (m_kind == SchoolKind::Sqlite) {
        s.dataSourceName = m_sources.sqliteDsn;
        s.databaseName = m_sqliteFile;
    } else {
        s.dataSourceName = m_sources.pgDsn;
        s.databaseName = m_pgDatabase;
        s.databaseUser = m_sources.pgUser;
        s.databasePassword = m_sources.pgPassword;
    }
    return s;
}

BenchMarkingFolder::BenchMarkingFolder() = default;

bool BenchMarkingFolder::create(QString *error)
{
    // QTemporaryDir makes the folder when constructed. create only checks that it exists and
    // writes exam.mdb into it.
    if (!m_dir.isValid()) {
        if (error)
            *error = m_dir.errorString();
        return false;
    }
    return devdata::createMarkingDatabase(m_dir.filePath(QStringLiteral("exam.mdb")), error);
}

std::unique_ptr<Session> openBenchSession(const BenchSchool &school,
                                          const BenchMarkingFolder &marking,
                                          const devdata::DemoTerm &term, QString *error)
{
    auto session = std::make_unique<Session>();
    // Assigning through the Settings reference replaces only the Settings part of the Session. Its
    // own fields keep their defaults until set below.
    static_cast<Settings &>(*session) = school.connectionSettings();
    session->appPath = marking.path();
    session->schoolYear = term.schoolYear;
    session->semester = term.semester;
    session->examNumber = QStringLiteral("1");
    session->fillExamNames();
    // Assessment 1 is examNames[0], so fillExamNames has to run first and leave at least one name.
    session->examName = session->examNames[0];
    // Everything the connection string and school number depend on is set above these two calls.
    // schoolConnected is read only after both.
    session->buildSchoolConnectionString();
    session->loadSchoolNumber();
    if (!session->schoolConnected) {
        if (error)
            *error = QStringLiteral("school database: ") + session->lastSchoolError();
        return nullptr;
    }
    if (school.kind() == SchoolKind::Sqlite) {
        // Per connection: commits of the write-ahead journal are not flushed one by one.
        QSqlQuery sync(session->schoolConnection());
        // This runs on the session's own connection, since the fill connection's setting ends with
        // that connection.
        if (!sync.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))) {
            if (error)
                *error = QStringLiteral("school database: ") + sync.lastError().text();
            return nullptr;
        }
    }
    QString reason;
    // The marking connection is opened last, so a school failure returns before exam.mdb is
    // touched.
    if (!session->openMarkingConnection(&reason)) {
        if (error)
            *error = QStringLiteral("marking database: ") + reason;
        return nullptr;
    }
    return session;
}

} // namespace exam::bench
