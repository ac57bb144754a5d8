#pragma once
// A stamp that moves whenever another connection commits to the database: with it a transfer can
// tell that what it read earlier is still what the database holds. SQLite keeps one per
// connection (data_version); other databases cannot tell, and get no stamp.
#include <optional>
#include <QSqlDatabase>

namespace exam {

std::optional<qint64> changeStamp(QSqlDatabase db);

} // namespace exam
