#include "db/session.h"

#include "db/connections.h"
#include "db/connstring.h"
#include "db/datasource.h"
#include "db/snapshot.h"
#include "db/timelimit.h"
#include "transfer/texts.h"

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
    if (engine == QByteArrayLiteral("Standard Jet DB") ||
        engine == QByteArrayLiteral("Standard ACE DB"))
        return MarkingFormat::Jet;
    return MarkingFormat::Unknown;
}

Session::Session()
{
    m_schoolName = uniqueConnectionName(QStringLiteral("exam-school"));
    m_markingName = uniqueConnectionName(QStringLiteral("exam-marking"));
    bool ok = false;
    const int wait = qEnvironmentVariableIntValue("EXAM_MARKING_BUSY_WAIT_MS", &ok);
    if (ok && wait >= 0)
        markingBusyWaitMs = wait;
}

Session::~Session()
{
    closeConnections();
}

void Session::fillExamNames()
{
    examNames[0] = QStringLiteral("定期評量一");
    examNames[1] = QStringLiteral("定期評量二");
    examNames[2] = QStringLiteral("定期評量三");
}

void Session::buildSchoolConnectionString()
{
    m_schoolConnection = schoolConnectionFor(*this);
    schoolConnectionString = m_schoolConnection.text();
}

void Session::loadSchoolNumber()
{
    schoolConnected = false;
    m_schoolError.clear();
    removeConnection(m_schoolName);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_schoolName);
    m_schoolError = setUpOdbcConnection(db, m_schoolConnection);
    if (!m_schoolError.isEmpty()) {
        db = QSqlDatabase();
        removeConnection(m_schoolName);
        return;
    }
    db.setConnectOptions(
        QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=15"));
    const SocketSnapshot socketsBefore;
    if (!db.open()) {
        // A driver's message may quote the connection attributes; the password never leaves.
        // Stars in its place elsewhere would tell it all the same (a password that is the user
        // name, in "user "***"", or each "a" of the message starred for a one-letter one): a
        // message that still holds a password of some length is not shown at all.
        m_schoolError = db.lastError().text();
        for (const QString &piece : m_schoolConnection.pieces) {
            if (piece.startsWith(QStringLiteral("PWD=")))
                m_schoolError.replace(piece, QStringLiteral("PWD=***"));
        }
        if (databasePassword.size() >= 4 && m_schoolError.contains(databasePassword))
            m_schoolError = texts::DriverMessageHoldsPassword;
        return;
    }
    watchConnection(db, socketsBefore, schoolTimeLimit());
    QString error;
    const std::optional<Snapshot> info =
        openSnapshot(db, QStringLiteral("SELECT * from basbas"), {}, &error);
    if (!info) {
        m_schoolError = error;
        return;
    }
    if (info->size() > 0)
        schoolNumber = info->text(QStringLiteral("schno"));
    schoolConnected = true;
}

bool Session::openMarkingConnection(QString *error)
{
    removeConnection(m_markingName);
    const QString path = markingFile();
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        removeConnection(m_markingName);
        return false;
    };

    switch (detectMarkingFormat(path)) {
    case MarkingFormat::Missing:
        return fail(QStringLiteral("找不到檔案"));
    case MarkingFormat::Unknown:
        return fail(QStringLiteral("此檔案既不是 Access 資料庫, 也不是 SQLite 資料庫"));
    case MarkingFormat::Jet: {
        // A 64-bit program finds only the newer Access driver; a 32-bit one on an older system
        // may find only the older. The first that opens the file is used.
        const QStringList drivers = {QStringLiteral("Microsoft Access Driver (*.mdb, *.accdb)"),
                                     QStringLiteral("Microsoft Access Driver (*.mdb)")};
        QString reason;
        for (const QString &driver : drivers) {
            OdbcConnectionText connection;
            connection.pieces << QStringLiteral("DRIVER={") + driver + QLatin1Char('}')
                              << QStringLiteral("DBQ=") + quoteOdbcValue(path);
            if (openMarkingConnectionThroughOdbc(connection, &reason))
                return true;
        }
        return fail(QStringLiteral("沒有可開啟此 Access 資料庫的 ODBC 驅動程式 (試過「%1」與「%2」), "
                                   "請安裝 Microsoft Access Database Engine: %3")
                        .arg(drivers.at(0), drivers.at(1), reason));
    }
    case MarkingFormat::Sqlite: {
        markingConnectionString = path;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_markingName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(markingBusyWaitMs));
        if (!db.open())
            return fail(db.lastError().text());
        // The file keeps the journal mode it has: each run commits once, so the write-ahead
        // journal buys nothing, and without it the file alone is the whole database (it can be
        // copied, or opened from a read-only folder).
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return fail(probe.lastError().text());
        return true;
    }
    }
    return fail(QString());
}

bool Session::openMarkingConnectionThroughOdbc(const OdbcConnectionText &connection, QString *error)
{
    removeConnection(m_markingName);
    QString reason;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_markingName);
        reason = setUpOdbcConnection(db, connection);
        if (reason.isEmpty()) {
            if (db.open()) {
                markingConnectionString = connection.text();
                return true;
            }
            reason = db.lastError().text();
        }
    }
    removeConnection(m_markingName);
    if (error)
        *error = reason;
    return false;
}

void Session::reconnectSchool()
{
    buildSchoolConnectionString();
    // The number of the database before must not outlive its connection.
    schoolNumber.clear();
    loadSchoolNumber();
    // A failure is tried again at the next call that needs the connection.
    m_schoolLost = !schoolConnected;
}

QSqlDatabase Session::schoolConnection()
{
    // A connection whose call was cut off at the time limit is never used again. Queries of the
    // run that lost it may still hold it, so it is only released with the session.
    if (m_schoolLost || connectionLost(m_schoolName)) {
        m_lostSchoolNames.append(m_schoolName);
        m_schoolName = uniqueConnectionName(QStringLiteral("exam-school"));
        loadSchoolNumber();
        m_schoolLost = !schoolConnected;
    }
    return QSqlDatabase::database(m_schoolName, false);
}

QSqlDatabase Session::markingConnection() const
{
    return QSqlDatabase::database(m_markingName, false);
}

void Session::closeConnections()
{
    for (const QString &name : std::as_const(m_lostSchoolNames))
        removeConnection(name);
    m_lostSchoolNames.clear();
    removeConnection(m_schoolName);
    removeConnection(m_markingName);
    schoolConnected = false;
}

} // namespace exam
