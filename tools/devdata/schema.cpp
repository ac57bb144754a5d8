/*
 * Creates database schemas from SQL scripts built into the program's resources. runScript splits a
 * script into statements at lines ending in ';' and runs them in order, stopping at the first
 * failure. createMarkingDatabase opens a new SQLite file under a connection name unique to the
 * call. createSchoolSchema runs its script on a connection the caller holds.
 */
#include "tools/devdata/devdata.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace exam::devdata {

namespace {

QString resourceText(const QString &name)
{
    QFile file(QStringLiteral(":/devdata/schema/") + name);
    // A missing resource yields empty text, which runScript treats as a script with no statements
    // and reports as success.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

bool runScript(QSqlDatabase db, const QString &script, QString *error)
{
    QString statement;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // Only lines starting with -- are dropped; a comment at the end of a statement line stays
        // in the statement's text.
        if (trimmed.startsWith(QStringLiteral("--")))
            continue;
        statement += line + QLatin1Char('\n');
        if (!trimmed.endsWith(QLatin1Char(';')))
            continue;
        QSqlQuery query(db);
        // The final ';' is cut off before the statement runs.
        if (!query.exec(statement.trimmed().chopped(1))) {
            if (error)
                *error = query.lastError().text() + QStringLiteral(": ") + statement;
            return false;
        }
        statement.clear();
    }
    return true;
}

bool createMarkingDatabase(const QString &path, QString *error)
{
    const QString name = QStringLiteral("devdata-marking-") + QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            ok = runScript(db, resourceText(QStringLiteral("marking.sqlite.sql")), error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool createSchoolSchema(QSqlDatabase db, QString *error)
{
    return runScript(db, resourceText(QStringLiteral("school.sql")), error);
}

} // namespace exam::devdata
