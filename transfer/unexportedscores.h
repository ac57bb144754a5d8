#pragma once
// Scores and absent marks in the rosters that have not reached the school database yet.
#include <optional>
#include <QSqlDatabase>
#include <QString>

namespace exam {

// The condition of a roster row whose score or absent mark exists nowhere else yet: ready for
// export, or typed and not made ready. Written without Null functions, so that Access reads it.
QString notExportedCondition();

// How many such rows the rosters of the three assessments hold together. A roster table the
// marking database lacks holds none; nothing when the rosters cannot be read.
std::optional<int> unexportedScoreRows(QSqlDatabase exam);

} // namespace exam
