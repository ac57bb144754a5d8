#pragma once
// Why the marking database refused a row, in the user's words: SQLite's constraint messages
// ("CHECK constraint failed: length(name) <= 20") become a Chinese sentence naming the column,
// with the database's own text kept after it for whoever looks further. A text it does not
// know (another driver's, already Chinese, or the program's own) stays as it is.
#include <QString>

namespace exam {

QString describedRefusal(const QString &databaseText);

} // namespace exam
