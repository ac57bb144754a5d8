#pragma once
// Scores and absent marks in the rosters that have not reached the school database yet.
#include <array>
#include <optional>
#include <QSqlDatabase>
#include <QString>

namespace exam {

// The condition of a roster row whose score or absent mark exists nowhere else yet: ready for
// export, or typed and not made ready. Written without Null functions, so that Access reads it.
// A score of 0 typed and not made ready looks like no score at all: the table cannot tell.
QString notExportedCondition();

// How many such rows the roster of each assessment holds (first to third). A roster table the
// marking database lacks holds none, and so does a marking database not open; nothing when a
// roster cannot be read (the file is locked beyond the busy wait, or it lacks a column).
std::optional<std::array<int, 3>> unexportedScoreRows(QSqlDatabase exam);

} // namespace exam
