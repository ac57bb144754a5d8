#include "db/statement.h"

#include "db/commitguard.h"
#include "db/sqlitedirect.h"
#include "db/timelimit.h"

#include <QSqlError>

namespace exam {

QVariant bindableValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    return value;
}

namespace {

// The parameter markers of a statement: each "?" outside quotes, bracketed names and comments.
// Known from the text itself, so that every driver binds all of them, whether it can count them
// or not.
qsizetype parameterCount(const QString &sql)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        const auto skipTo = [&](QStringView end) {
            const qsizetype found = QStringView(sql).indexOf(end, i + 1);
            i = found < 0 ? sql.size() : found + end.size() - 1;
        };
        if (c == u'?')
            ++count;
        else if (c == u'\'')
            skipTo(u"'"); // a doubled quote inside is two quoted parts in a row
        else if (c == u'"')
            skipTo(u"\"");
        else if (c == u'[')
            skipTo(u"]");
        else if (c == u'-' && sql.mid(i, 2) == QLatin1String("--"))
            skipTo(u"\n");
        else if (c == u'/' && sql.mid(i, 2) == QLatin1String("/*"))
            skipTo(u"*/");
    }
    return count;
}

// Why the database refused a statement, in its own words ("refused" from a trigger, the ODBC
// driver's diagnostic), as SQLite's own interface reports it: Qt's text adds a generic English
// phrase ("Unable to fetch row") that tells the user nothing more.
QString reasonOf(const QSqlError &error)
{
    const QString own = error.databaseText();
    return own.isEmpty() ? error.text() : own;
}

} // namespace

Statement::Statement(QSqlDatabase db, const QString &sql)
    : m_direct(SqliteStatement::open(db, sql)),
      m_watched(m_direct ? nullptr : watchedConnection(db)),
      m_query(m_direct ? QSqlQuery() : QSqlQuery(db))
{
    if (m_direct) {
        m_prepared = m_direct->isPrepared();
        m_error = m_direct->lastError();
        return;
    }
    CallWatch watch(m_watched);
    if (watch.lost()) {
        m_error = m_watched->lostText();
        return;
    }
    m_prepared = m_query.prepare(sql);
    m_parameterCount = parameterCount(sql);
    if (!m_prepared)
        m_error = watch.lost() ? m_watched->lostText() : reasonOf(m_query.lastError());
    else if (m_watched && !m_watched->canCut())
        setQueryTimeout(m_query, m_watched.get());
}

Statement::~Statement() = default;

bool Statement::exec(const QVariantList &values)
{
    m_rowsAffected = 0;
    if (!m_prepared)
        return false;
    if (m_direct) {
        const bool ok = m_direct->exec(values);
        m_rowsAffected = m_direct->rowsAffected();
        m_error = m_direct->lastError();
        return ok;
    }
    CallWatch watch(m_watched);
    // Nothing more goes to a connection that was cut off.
    if (watch.lost()) {
        m_error = m_watched->lostText();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        m_query.bindValue(i, bindableValue(values.at(i)));
    // As on SQLite's own path: a parameter given no value is NULL, not the value of the row
    // before (Qt keeps bound values from one execution to the next), nor missing, which some
    // drivers refuse.
    for (qsizetype i = values.size(); i < m_parameterCount; ++i)
        m_query.bindValue(int(i), QVariant());
    if (!m_query.exec()) {
        m_error = watch.lost() ? m_watched->lostText() : reasonOf(m_query.lastError());
        return false;
    }
    m_rowsAffected = m_query.numRowsAffected();
    m_query.finish();
    m_error.clear();
    return true;
}

bool Statement::execEncoded(std::span<const EncodedValue> values)
{
    if (m_direct && m_prepared) {
        const bool ok = m_direct->execEncoded(values);
        m_rowsAffected = m_direct->rowsAffected();
        m_error = m_direct->lastError();
        return ok;
    }
    QVariantList decoded;
    decoded.reserve(qsizetype(values.size()));
    for (const EncodedValue &value : values)
        decoded.append(value.isNumber ? QVariant(qlonglong(value.number))
                                      : QVariant(QString::fromUtf8(value.text)));
    return exec(decoded);
}

bool execute(QSqlDatabase db, const QString &sql, const QVariantList &values, QString *error,
             int *rowsAffected)
{
    Statement statement(db, sql);
    const bool ok = statement.exec(values);
    if (!ok && error)
        *error = statement.lastError();
    if (rowsAffected)
        *rowsAffected = statement.rowsAffected();
    return ok;
}

Transaction::Transaction(QSqlDatabase db)
    : m_db(db), m_sqlite(db.driverName() == QLatin1String("QSQLITE"))
{
    CallWatch watch(m_db);
    m_active = !watch.lost() && run(QStringLiteral("BEGIN IMMEDIATE"), &QSqlDatabase::transaction);
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::run(const QString &sqliteSql, bool (QSqlDatabase::*generic)())
{
    if (m_sqlite) {
        // Qt's own BEGIN is deferred: the lock would only be asked for at the first write, when
        // the run has already read and is half-way.
        QSqlQuery query(m_db);
        if (query.exec(sqliteSql))
            return true;
        m_error = query.lastError().text();
        return false;
    }
    if ((m_db.*generic)())
        return true;
    m_error = m_db.lastError().text();
    return false;
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    // An interruption waits for the commit; a driver may report success for a connection that
    // was cut off (it ended the transaction itself), so such a commit is a failure.
    CommitGuard guard;
    CallWatch watch(m_db);
    if (!watch.lost() && run(QStringLiteral("COMMIT"), &QSqlDatabase::commit) && !watch.lost()) {
        guard.committed();
        return true;
    }
    run(QStringLiteral("ROLLBACK"), &QSqlDatabase::rollback);
    return false;
}

void Transaction::rollback()
{
    if (m_active) {
        m_active = false;
        CallWatch watch(m_db);
        const QString reason = m_error;
        run(QStringLiteral("ROLLBACK"), &QSqlDatabase::rollback);
        m_error = reason;
    }
}

} // namespace exam
