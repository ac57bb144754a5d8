#pragma once
// The databases one benchmark pass works on: a generated school database of one kind, reached
// by the session through ODBC exactly as the program reaches it, and a fresh marking folder.
#include "db/session.h"
#include "tools/devdata/generator.h"

#include <memory>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

namespace exam::bench {

enum class SchoolKind { Sqlite, Postgres };

// "sqlite" / "postgres", as the result lines name them.
QString schoolKindName(SchoolKind kind);

// Where the ODBC data sources are: the names of scripts/lib.sh, the PostgreSQL password from
// the environment the server was started with.
struct DataSources
{
    QString sqliteDsn = QStringLiteral("exam_sqlite");
    QString pgDsn = QStringLiteral("exam_pg");
    QString pgUser = QStringLiteral("exam");
    QString pgPassword; // EXAM_PG_PASSWORD
    static DataSources fromEnvironment();
};

class BenchSchool
{
public:
    // Creates an empty school database of `kind` with every table. Null with a reason on failure.
    static std::unique_ptr<BenchSchool> create(SchoolKind kind, const DataSources &sources,
                                               QString *error);
    ~BenchSchool();
    BenchSchool(const BenchSchool &) = delete;
    BenchSchool &operator=(const BenchSchool &) = delete;

    SchoolKind kind() const { return m_kind; }
    // Fills the database with a generated school; the generator's own connection is closed
    // afterwards, so that the session is the only client during the measurements.
    bool generate(const devdata::SchoolSize &size, const devdata::DemoTerm &term, quint32 seed,
                  QString *error, devdata::SchoolSummary *summary = nullptr);
    // The settings that reach this database through ODBC.
    Settings connectionSettings() const;

private:
    BenchSchool() = default;
    QSqlDatabase openFillConnection(QString *error);

    SchoolKind m_kind = SchoolKind::Sqlite;
    DataSources m_sources;
    QString m_connection;
    QString m_sqliteFile;
    QString m_pgDatabase;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A program folder with a fresh SQLite exam.mdb.
class BenchMarkingFolder
{
public:
    BenchMarkingFolder();
    bool create(QString *error);
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// A session on both databases as start-up leaves it, for the demo term and assessment 1.
std::unique_ptr<Session> openBenchSession(const BenchSchool &school,
                                          const BenchMarkingFolder &marking,
                                          const devdata::DemoTerm &term, QString *error);

} // namespace exam::bench
