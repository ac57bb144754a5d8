/*
 * Hands out registry names made unique by a process-wide atomic counter, such as "bench-0" then
 * "bench-1", and removes a named connection after unwatching and closing it.
 */
#include "db/connections.h"

#include "db/timelimit.h"

#include <QAtomicInt>
#include <QSqlDatabase>

namespace exam {

namespace {
QAtomicInt connectionCounter;
}

QString uniqueConnectionName(const QString &what)
{
    return what + QLatin1Char('-') + QString::number(connectionCounter.fetchAndAddRelaxed(1));
}

void removeConnection(const QString &name)
{
    if (name.isEmpty() || !QSqlDatabase::contains(name))
        return;
    unwatchConnection(name);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace exam
