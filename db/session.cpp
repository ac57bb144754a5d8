#include "db/session.h"

#include "db/connections.h"
#include "db/connstring.h"
#include "db/recordset.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace exam {

MarkingFormat detectMarkingFormat(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return MarkingFormat::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return MarkingFormat::Unknown;
    const QByteArray head = file.read(32);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return MarkingFormat::Sqlite;
    // Access files name their engine at offset 4.
    const QByteArray engine = head.mid(4, 15);
    if (engine == QByteArrayLiteral("Standard Jet DB") || engine == QByteArrayLiteral("Standard ACE DB"))
        return MarkingFormat::Jet;
    return MarkingFormat::Unknown;
}

Session::Session()
{
    m_schoolName = uniqueConnectionName(QStringLiteral("exam-school"));
    m_examName = uniqueConnectionName(QStringLiteral("exam-marking"));
}

Session::~Session()
{
    closeConnections();
}

void Session::fillExamNames()
{
    ExamNames[0] = QStringLiteral("定期評量一");
    ExamNames[1] = QStringLiteral("定期評量二");
    ExamNames[2] = QStringLiteral("定期評量三");
}

void Session::buildSchoolConnString()
{
    SchoolConnString = schoolConnectionString(*this);
}

void Session::LoadSchoolNumber()
{
    SchoolConnected = false;
    m_schoolError.clear();
    removeConnection(m_schoolName);

    const QString problem = connectionStringProblem(SchoolConnString);
    if (!problem.isEmpty()) {
        m_schoolError = problem;
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_schoolName);
    db.setDatabaseName(qtOdbcDatabaseName(SchoolConnString));
    db.setConnectOptions(
        QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=15"));
    if (!db.open()) {
        m_schoolError = db.lastError().text();
        return;
    }
    QString error;
    const std::optional<Recordset> info =
        OpenRecordset(db, QStringLiteral("SELECT * from basbas"), {}, &error);
    if (!info) {
        m_schoolError = error;
        return;
    }
    if (info->RecordCount() > 0)
        SchoolNo = info->text(QStringLiteral("schno"));
    SchoolConnected = true;
}

bool Session::openExamConnection(QString *error)
{
    removeConnection(m_examName);
    const QString path = markingFile();
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        removeConnection(m_examName);
        return false;
    };

    switch (detectMarkingFormat(path)) {
    case MarkingFormat::Missing:
        return fail(QStringLiteral("找不到檔案"));
    case MarkingFormat::Unknown:
        return fail(QStringLiteral("此檔案既不是 Access 資料庫, 也不是 SQLite 資料庫"));
    case MarkingFormat::Jet: {
#ifdef Q_OS_WIN
        ExamConnString = QStringLiteral("DRIVER={Microsoft Access Driver (*.mdb)};DBQ=") +
                         path + QStringLiteral(";");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_examName);
        db.setDatabaseName(ExamConnString);
        if (!db.open())
            return fail(db.lastError().text());
        return true;
#else
        return fail(QStringLiteral("Access 資料庫需要 Windows 的 Access ODBC 驅動程式才能開啟"));
#endif
    }
    case MarkingFormat::Sqlite: {
        ExamConnString = path;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_examName);
        db.setDatabaseName(path);
        // About one second of patience with another writer, as the command time-out had.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000"));
        if (!db.open())
            return fail(db.lastError().text());
        QSqlQuery probe(db);
        // The write-ahead journal makes each single-row commit cheap; a file that refuses it
        // (read-only folder) still works with its own journal.
        probe.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        probe.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return fail(probe.lastError().text());
        return true;
    }
    }
    return fail(QString());
}

QSqlDatabase Session::SchoolConnection() const
{
    return QSqlDatabase::database(m_schoolName, false);
}

QSqlDatabase Session::ExamConnection() const
{
    return QSqlDatabase::database(m_examName, false);
}

void Session::closeConnections()
{
    removeConnection(m_schoolName);
    removeConnection(m_examName);
    SchoolConnected = false;
}

} // namespace exam
