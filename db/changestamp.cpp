#include "db/changestamp.h"

#include <QSqlQuery>

namespace exam {

std::optional<qint64> changeStamp(QSqlDatabase db)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return std::nullopt;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
        return std::nullopt;
    bool ok = false;
    const qint64 stamp = query.value(0).toLongLong(&ok);
    return ok ? std::optional<qint64>(stamp) : std::nullopt;
}

} // namespace exam
