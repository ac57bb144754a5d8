#pragma once
// Test fixtures on real databases: a school database reached through ODBC (SQLite3 driver or the
// PostgreSQL Unicode driver on the test server), a marking folder with an SQLite exam.mdb, a
// session on both, and a window stand-in that records what a run shows and answers its questions.
#include "db/session.h"
#include "transfer/transferui.h"

#include <memory>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVector>

namespace exam::test {

enum class SchoolKind { Sqlite, Postgres };

// "sqlite" / "postgres": the row names of data-driven tests.
QString schoolKindName(SchoolKind kind);
SchoolKind schoolKindFromName(const QString &name);
// Adds the column "school" with one row per kind, for QTest _data() functions.
void addSchoolKindRows(const char *prefix = nullptr);
// Whether this machine is set up to test `kind`: EXAM_TEST_SQLITE_DSN or EXAM_TEST_PG_DSN is set.
bool schoolKindConfigured(SchoolKind kind);

// A fresh school database with every table and no rows.
class SchoolDb
{
public:
    // Returns null with the reason in `whyNot` when the database cannot be made; the caller ends
    // the test with EXAM_SET_UP_FAILED.
    static std::unique_ptr<SchoolDb> create(SchoolKind kind, QString *whyNot);
    ~SchoolDb();

    SchoolKind kind() const { return m_kind; }
    // The settings that reach this database through ODBC, as the program would use them.
    Settings connectionSettings() const;
    // A connection of the fixture's own, for filling and inspecting.
    QSqlDatabase db() const;
    // Runs one statement with bound values; fails the current test on error.
    bool exec(const QString &sql, const QVariantList &values = {});
    // Inserts one row: insert("student", {"stdno","name"}, {"001","王"}).
    bool insert(const QString &table, const QStringList &columns, const QVariantList &values);
    // All rows of a query as text lists (Null as "<null>").
    QVector<QStringList> rows(const QString &sql, const QVariantList &values = {}) const;

private:
    SchoolDb() = default;
    SchoolKind m_kind = SchoolKind::Sqlite;
    QString m_connection;
    QString m_sqliteFile;
    QString m_pgDatabase;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A program folder holding an SQLite exam.mdb with every table.
class MarkingFolder
{
public:
    MarkingFolder();
    ~MarkingFolder();
    bool isValid() const { return m_ok; }
    QString path() const;
    QString markingFile() const;
    QSqlDatabase db() const; // the fixture's own connection
    bool exec(const QString &sql, const QVariantList &values = {});
    QVector<QStringList> rows(const QString &sql, const QVariantList &values = {}) const;

private:
    QTemporaryDir m_dir;
    QString m_connection;
    bool m_ok = false;
};

// All rows of a query on `db` as text lists (Null as "<null>"); empty after a warning on error.
QVector<QStringList> rowsOn(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

// Inserts one roster row (examno: class and seat) into `table` of exam.mdb.
bool addRosterRow(MarkingFolder &marking, const QVariant &sid, const QVariant &sub,
                  const QString &cls, const QString &seat, const QVariant &score2,
                  const QVariant &abs, const QVariant &upload = 1,
                  const QString &table = QStringLiteral("periodical1"));

// `connection` with the test term: schoolYear "94", semester "1", examNumber `examNo`, examName
// "定期評量一" ("不啟用" for "0"), adminPassword "5209".
Settings withTestTerm(const Settings &connection, const QString &examNo = QStringLiteral("1"));

// How a session reaches exam.mdb: through Qt's SQLite driver, as the program opens an SQLite
// file, or through ODBC and the SQLite3 driver, so that the transfers take the path of an Access
// file (rows selected by their key columns, transactions with autocommit off) on the same file.
enum class MarkingAccess { Sqlite, Odbc };

// The name of a data row that opens exam.mdb through ODBC, or the end of one:
// "sqlite/class change/odbc marking". EXAM_OPEN_FIXTURE tells the access from the row's name.
inline constexpr char OdbcMarkingRow[] = "odbc marking";
MarkingAccess markingAccessOfRow();
// addSchoolKindRows(), and one more row on an SQLite school database with exam.mdb through ODBC.
void addSchoolKindRowsWithOdbcMarking();

// A session connected to both databases as start-up leaves it (schoolNumber read, exam.mdb open).
// Term defaults: schoolYear "94", semester "1", examNumber "1", examName "定期評量一".
std::unique_ptr<Session> openSession(const SchoolDb &school, const MarkingFolder &marking,
                                     MarkingAccess access = MarkingAccess::Sqlite);

// A window stand-in: records every message and the progress, answers questions from a queue
// (or with `defaultAnswer`).
class RecordingUi : public TransferUi
{
public:
    struct Message
    {
        QString text;
        int flags;
    };
    QVector<Message> messages;
    QVector<int> answers; // taken from the front
    int defaultAnswer = IdOk;
    QStringList progressTexts; // every label text set
    bool windowEnabled = true;
    bool waitCursor = false;
    bool progressVisible = false;
    int pumps = 0;
    int disabledMessages = 0; // messages shown while the window was disabled

    int message(const QString &text, int flags) override;
    void setWindowEnabled(bool enabled) override { windowEnabled = enabled; }
    void setWaitCursor(bool wait) override { waitCursor = wait; }
    void setProgressVisible(bool visible) override;
    void setProgress(qint64 value, qint64 maximum) override;
    void pumpEvents() override { ++pumps; }
    void listRefusedRows(const QStringList &lines) override { refusedRows += lines; }
    QStringList refusedRows; // every "key: reason" handed over, in order

    QStringList texts() const;
    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    int lastFlags() const { return messages.isEmpty() ? -1 : messages.last().flags; }
};

// `text` without the refused rows by name that follow its count line ("有 N 筆資料寫入失敗,
// 請檢查!"): their reasons are the driver's and their file is named by the clock.
QString withoutRefusedDetail(const QString &text);
QStringList withoutRefusedDetail(const QStringList &texts);

} // namespace exam::test

// Ends the test whose set-up on a school database of `kind` failed for `whyNot`: a skip when this
// machine is not set up for that kind, a failure when it is, so that a broken set-up never passes.
#define EXAM_SET_UP_FAILED(kind, whyNot)                                                           \
    do {                                                                                           \
        if (::exam::test::schoolKindConfigured(kind))                                              \
            QFAIL(qPrintable(whyNot));                                                             \
        QSKIP(qPrintable(whyNot));                                                                 \
    } while (false)

// Declares `Fixture f` and opens it: the school database of `kind` into f.school, a session on
// it and f.marking into f.session (through ODBC on an "odbc marking" row). Skips the test row
// only when that kind is not set up here.
#define EXAM_OPEN_FIXTURE(f, kind)                                                                 \
    Fixture f;                                                                                     \
    {                                                                                              \
        QString whyNot;                                                                            \
        f.school = ::exam::test::SchoolDb::create(kind, &whyNot);                                  \
        if (!f.school)                                                                             \
            EXAM_SET_UP_FAILED(kind, whyNot);                                                      \
        QVERIFY(f.marking.isValid());                                                              \
        f.session =                                                                                \
            ::exam::test::openSession(*f.school, f.marking, ::exam::test::markingAccessOfRow());   \
        QVERIFY(f.session);                                                                        \
    }
