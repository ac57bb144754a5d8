/*
 * Builds throwaway test databases and the helpers that drive them. SchoolDb puts an empty school
 * schema either in an SQLite file inside a temporary folder or in a freshly created, randomly
 * named PostgreSQL database, which its destructor drops again. MarkingFolder puts exam.mdb in its
 * own temporary folder. Each fixture keeps its own named Qt connection for seeding and inspecting
 * rows, while openSession gives the program's Session the same databases through the settings the
 * program itself would use. RecordingUi stands in for the window, and the data-row helpers encode
 * the school kind and the ODBC marking access in QTest row tags, which markingAccessOfRow reads
 * back.
 */
#include "tests/support/testsupport.h"
#include "tests/support/wine.h"

#include "db/connections.h"
#include "db/datasource.h"
#include "tools/devdata/devdata.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>

namespace exam::test {

namespace {

// Passes "fixture-" plus the role, e.g. "fixture-school", to uniqueConnectionName; the
// constructors and destructors below add and later remove their QSqlDatabase connections under
// these names.
QString nextConnectionName(const char *what)
{
    return uniqueConnectionName(QStringLiteral("fixture-") + QLatin1String(what));
}

// Binds values by position, so values[i] fills the i-th '?' of sql; on a prepare or exec error it
// logs the statement with the driver's text and returns false, leaving the test to decide.
bool execOn(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        qWarning().noquote() << "prepare failed:" << sql << query.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        qWarning().noquote() << "exec failed:" << sql << query.lastError().text();
        return false;
    }
    return true;
}


// Connects with the credentials from EXAM_TEST_PG_DSN, EXAM_TEST_PG_USER and
// EXAM_TEST_PG_PASSWORD; create and the destructor pass QString() here for the server-level CREATE
// and DROP DATABASE, while the school connection passes the new database's name.
void setUpPgAdminConnection(QSqlDatabase &db, const QString &database)
{
    Settings s;
    s.dataSourceName = qEnvironmentVariable("EXAM_TEST_PG_DSN");
    s.databaseUser = qEnvironmentVariable("EXAM_TEST_PG_USER");
    s.databasePassword = qEnvironmentVariable("EXAM_TEST_PG_PASSWORD");
    s.databaseName = database;
    setUpOdbcConnection(db, schoolConnectionFor(s));
}

} // namespace

// Forward-only, because the rows are read once in order. Each value becomes text and SQL NULL
// becomes "<null>", so tests can tell NULL from text; e.g. a row (1, NULL, 'a') gives
// {"1","<null>","a"}.
QVector<QStringList> rowsOn(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QVector<QStringList> result;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        qWarning().noquote() << "prepare failed:" << sql << query.lastError().text();
        return result;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        qWarning().noquote() << "query failed:" << sql << query.lastError().text();
        return result;
    }
    // The column count is taken once from the result record, so every row list has this width.
    const int width = query.record().count();
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < width; ++i) {
            const QVariant v = query.value(i);
            row.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        result.append(row);
    }
    return result;
}

QString schoolKindName(SchoolKind kind)
{
    return kind == SchoolKind::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
}

SchoolKind schoolKindFromName(const QString &name)
{
    // Any name other than "postgres" maps to Sqlite, so this round-trips both names that
    // schoolKindName produces.
    return name == QLatin1String("postgres") ? SchoolKind::Postgres : SchoolKind::Sqlite;
}

// Row tags are the kind name, or "prefix/name" when a prefix is given, e.g. prefix "class change"
// yields "class change/sqlite" and "class change/postgres"; the column value is always the bare
// kind name, for schoolKindFromName.
void addSchoolKindRows(const char *prefix)
{
    QTest::addColumn<QString>("school");
    for (SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
        const QString name = schoolKindName(kind);
        const QByteArray tag =
            prefix ? QByteArray(prefix) + '/' + name.toLatin1() : name.toLatin1();
        QTest::newRow(tag.constData()) << name;
    }
}

// Adds the two plain rows, then "sqlite/odbc marking" whose data is "sqlite"; only its tag sets it
// apart, and markingAccessOfRow reads that tag.
void addSchoolKindRowsWithOdbcMarking()
{
    addSchoolKindRows();
    const QByteArray tag = schoolKindName(SchoolKind::Sqlite).toLatin1() + '/' + OdbcMarkingRow;
    QTest::newRow(tag.constData()) << schoolKindName(SchoolKind::Sqlite);
}

MarkingAccess markingAccessOfRow()
{
    // Matches the tag exactly or as a '/' suffix, so "odbc marking" and "sqlite/odbc marking"
    // select Odbc, while "sqlite" or "postgres" select Sqlite.
    const QByteArray tag(QTest::currentDataTag());
    const QByteArray odbc(OdbcMarkingRow);
    return tag == odbc || tag.endsWith('/' + odbc) ? MarkingAccess::Odbc : MarkingAccess::Sqlite;
}

bool schoolKindConfigured(SchoolKind kind)
{
    return !qEnvironmentVariableIsEmpty(kind == SchoolKind::Sqlite ? "EXAM_TEST_SQLITE_DSN"
                                                                   : "EXAM_TEST_PG_DSN");
}

std::unique_ptr<SchoolDb> SchoolDb::create(SchoolKind kind, QString *whyNot)
{
    // Every early return goes through fail, which sets whyNot only when it is non-null and returns
    // null; the partly built school then goes out of scope and its destructor removes the
    // connection and drops any PostgreSQL database already named.
    std::unique_ptr<SchoolDb> school(new SchoolDb);
    school->m_kind = kind;
    school->m_connection = nextConnectionName("school");
    auto fail = [&](const QString &reason) {
        if (whyNot)
            *whyNot = reason;
        return std::unique_ptr<SchoolDb>();
    };

    if (kind == SchoolKind::Sqlite) {
        if (qEnvironmentVariableIsEmpty("EXAM_TEST_SQLITE_DSN"))
            return fail(QStringLiteral("no ODBC data sources: run under scripts/with-test-env.sh"));
        // The SQLite file lives in a temporary directory that the fixture owns, so it is deleted
        // together with the fixture.
        school->m_dir = std::make_unique<QTemporaryDir>();
        school->m_sqliteFile = school->m_dir->filePath(QStringLiteral("school.db"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), school->m_connection);
        db.setDatabaseName(school->m_sqliteFile);
        if (!db.open())
            return fail(db.lastError().text());
    } else {
        if (qEnvironmentVariableIsEmpty("EXAM_TEST_PG_DSN"))
            return fail(QStringLiteral("no PostgreSQL test server: run under scripts/with-test-env.sh"));
        // The first 16 of the UUID's 32 hex digits keep each run's name distinct and usable
        // unquoted in CREATE DATABASE and DROP DATABASE.
        school->m_pgDatabase =
            QStringLiteral("school_") +
            QUuid::createUuid().toString(QUuid::Id128).left(16);
        const QString admin = nextConnectionName("pgadmin");
        bool created = false;
        QString error;
        {
            // The scope ends this local QSqlDatabase handle, so none remains when
            // removeConnection(admin) runs below.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), admin);
            setUpPgAdminConnection(db, QString());
            if (db.open()) {
                QSqlQuery query(db);
                created = query.exec(QStringLiteral("CREATE DATABASE ") + school->m_pgDatabase);
                if (!created)
                    error = query.lastError().text();
            } else {
                error = db.lastError().text();
            }
        }
        // The admin connection is removed whether or not creation worked; only after that does a
        // failure return.
        removeConnection(admin);
        if (!created)
            return fail(error);
        // The fixture's own connection opens the new database by name with the same credentials as
        // the admin connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), school->m_connection);
        setUpPgAdminConnection(db, school->m_pgDatabase);
        if (!db.open())
            return fail(db.lastError().text());
    }
    QString error;
    // Runs on db(), the fixture connection just opened, so both kinds get their schema by the same
    // call.
    if (!devdata::createSchoolSchema(school->db(), &error))
        return fail(error);
    return school;
}

SchoolDb::~SchoolDb()
{
    // The fixture connection goes first, so it no longer holds the PostgreSQL database; DROP ...
    // WITH (FORCE) also ends other sessions still on it, such as ones opened from
    // connectionSettings(). The drop's result is not checked.
    removeConnection(m_connection);
    if (!m_pgDatabase.isEmpty()) {
        const QString admin = nextConnectionName("pgadmin");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), admin);
            setUpPgAdminConnection(db, QString());
            if (db.open()) {
                QSqlQuery query(db);
                query.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_pgDatabase +
                           QStringLiteral(" WITH (FORCE)"));
            }
        }
        removeConnection(admin);
    }
}

Settings SchoolDb::connectionSettings() const
{
    Settings s;
    if (m_kind == SchoolKind::Sqlite) {
        s.dataSourceName = qEnvironmentVariable("EXAM_TEST_SQLITE_DSN");
        // For SQLite the ODBC driver, not Qt, opens the file, so the path goes through driverPath;
        // for PostgreSQL the name and credentials match those the fixture connection uses.
        s.databaseName = driverPath(m_sqliteFile);
    } else {
        s.dataSourceName = qEnvironmentVariable("EXAM_TEST_PG_DSN");
        s.databaseName = m_pgDatabase;
        s.databaseUser = qEnvironmentVariable("EXAM_TEST_PG_USER");
        s.databasePassword = qEnvironmentVariable("EXAM_TEST_PG_PASSWORD");
    }
    return s;
}

QSqlDatabase SchoolDb::db() const
{
    // Passing false means the lookup never opens the connection again.
    return QSqlDatabase::database(m_connection, false);
}

bool SchoolDb::exec(const QString &sql, const QVariantList &values)
{
    return execOn(db(), sql, values);
}

bool SchoolDb::insert(const QString &table, const QStringList &columns, const QVariantList &values)
{
    // One '?' per column, so the values bind in column order; e.g. insert("student",
    // {"stdno","name"}, ...) runs INSERT INTO student (stdno,name) VALUES (?,?). Table and column
    // names go into the text as given.
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    return exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                values);
}

QVector<QStringList> SchoolDb::rows(const QString &sql, const QVariantList &values) const
{
    return rowsOn(db(), sql, values);
}

// m_ok stays false when the temporary folder is not valid, exam.mdb cannot be created or the
// connection fails to open; callers check isValid(). The 5000 ms busy timeout lets this connection
// wait while another connection to the same file is writing, instead of failing at once.
MarkingFolder::MarkingFolder() : m_connection(nextConnectionName("marking"))
{
    if (!m_dir.isValid())
        return;
    QString error;
    if (!devdata::createMarkingDatabase(markingFile(), &error)) {
        qWarning().noquote() << "cannot create the marking database:" << error;
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(markingFile());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    m_ok = db.open();
}

MarkingFolder::~MarkingFolder()
{
    // Removes only the Qt connection; the folder and exam.mdb go with m_dir when it is destroyed
    // right after this body.
    removeConnection(m_connection);
}

QString MarkingFolder::path() const
{
    return m_dir.path();
}

QString MarkingFolder::markingFile() const
{
    return m_dir.filePath(QStringLiteral("exam.mdb"));
}

QSqlDatabase MarkingFolder::db() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool MarkingFolder::exec(const QString &sql, const QVariantList &values)
{
    return execOn(db(), sql, values);
}

QVector<QStringList> MarkingFolder::rows(const QString &sql, const QVariantList &values) const
{
    return rowsOn(db(), sql, values);
}

std::unique_ptr<Session> openSession(const SchoolDb &school, const MarkingFolder &marking,
                                     MarkingAccess access)
{
    auto session = std::make_unique<Session>();
    // Assigns through the Settings base so the Session's other members are untouched; withTestTerm
    // then starts from these values, so the connection fields survive and only the term fields
    // change.
    static_cast<Settings &>(*session) = school.connectionSettings();
    session->appPath = marking.path();
    static_cast<Settings &>(*session) = withTestTerm(*session);
    // Follows the start-up order of exam names, then the school connection string, then the school
    // number; schoolConnected is checked only after all three.
    session->fillExamNames();
    session->buildSchoolConnectionString();
    session->loadSchoolNumber();
    if (!session->schoolConnected) {
        qWarning().noquote() << "school database:" << session->lastSchoolError();
        return nullptr;
    }
    QString error;
    bool opened = false;
    if (access == MarkingAccess::Sqlite) {
        opened = session->openMarkingConnection(&error);
    } else {
        // The driver reads the file name up to the next ';' and waits for another writer as long
        // as the program waits on SQLite.
        const QString file = driverPath(marking.markingFile());
        OdbcConnectionText connection;
        connection.pieces << QStringLiteral("DRIVER=SQLite3") << QStringLiteral("DATABASE=") + file
                          << QStringLiteral("Timeout=%1").arg(session->markingBusyWaitMs);
        // A path containing ';' is not opened; the error names the path and the session comes back
        // null.
        if (file.contains(QLatin1Char(';')))
            error = QStringLiteral("a ';' in the marking file's path: ") + file;
        else
            opened = session->openMarkingConnectionThroughOdbc(connection, &error);
    }
    // Any failure is logged and returns null, which makes EXAM_OPEN_FIXTURE's QVERIFY fail the
    // test.
    if (!opened) {
        qWarning().noquote() << "marking database:" << error;
        return nullptr;
    }
    return session;
}

int RecordingUi::message(const QString &text, int flags)
{
    // Records every message and counts those shown while the window is disabled. Queued answers
    // are used first, in order. Once the queue is empty, a question whose low three flag bits are
    // MbYesNoCancel or MbYesNo gets defaultAnswer, with IdOk turned into IdYes; e.g. defaultAnswer
    // IdNo gives IdNo. Any other message gets IdOk.
    messages.append({text, flags});
    if (!windowEnabled)
        ++disabledMessages;
    if (!answers.isEmpty())
        return answers.takeFirst();
    if ((flags & 7) == MbYesNoCancel || (flags & 7) == MbYesNo)
        return defaultAnswer == IdOk ? IdYes : defaultAnswer;
    return IdOk;
}

void RecordingUi::setProgressVisible(bool visible)
{
    progressVisible = visible;
    // Each showing of the progress appends an empty text, marking in progressTexts where a new
    // progress run starts.
    if (visible)
        progressTexts.append(QString());
}

void RecordingUi::setProgress(qint64 value, qint64 maximum)
{
    // Keeps the label that progressText builds from value and maximum, so tests can compare the
    // exact texts shown.
    progressTexts.append(progressText(value, maximum));
}

QStringList RecordingUi::texts() const
{
    QStringList result;
    for (const Message &m : messages)
        result.append(m.text);
    return result;
}

QString withoutRefusedDetail(const QString &text)
{
    // Keeps the count line but drops every line after it up to and including either of the two
    // closing lines that name the file. If no closing line follows, the rest of the text is
    // dropped. Lines are split and rejoined on CR LF.
    static const QRegularExpression countLine(QStringLiteral("^有 \\d+ 筆資料寫入失敗, 請檢查!$"));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QStringList kept;
    bool inDetail = false;
    for (const QString &line : lines) {
        if (inDetail) {
            if (line.startsWith(QStringLiteral("寫入失敗的資料已全部列於檔案 ")) ||
                line.startsWith(QStringLiteral("寫入失敗的資料無法存入檔案 ")))
                inDetail = false;
            continue;
        }
        kept.append(line);
        if (countLine.match(line).hasMatch())
            inDetail = true;
    }
    return kept.join(QStringLiteral("\r\n"));
}

QStringList withoutRefusedDetail(const QStringList &texts)
{
    QStringList result;
    for (const QString &text : texts)
        result.append(withoutRefusedDetail(text));
    return result;
}

Settings withTestTerm(const Settings &connection, const QString &examNo)
{
    // Fields not set below keep their values from connection.
    Settings s = connection;
    s.schoolYear = QStringLiteral("94");
    s.semester = QStringLiteral("1");
    s.examNumber = examNo;
    s.examName =
        examNo == QLatin1String("0") ? QStringLiteral("不啟用") : QStringLiteral("定期評量一");
    s.adminPassword = QStringLiteral("5209");
    return s;
}

bool addRosterRow(MarkingFolder &marking, const QVariant &sid, const QVariant &sub,
                  const QString &cls, const QString &seat, const QVariant &score2,
                  const QVariant &abs, const QVariant &upload, const QString &table)
{
    // examno is cls + seat, e.g. class "101" and seat "05" give "10105"; namec, tchno, gro and
    // examsnot are fixed literals, and table goes into the SQL text as given.
    return marking.exec(QStringLiteral("insert into ") + table +
                            QStringLiteral("(sid,class,seat,examno,namec,sub,tchno,gro,examsnot,"
                                           "score2,abs,upload) "
                                           "values(?,?,?,?,'某生',?,'T01','00','0',?,?,?)"),
                        {sid, cls, seat, cls + seat, sub, score2, abs, upload});
}

} // namespace exam::test
