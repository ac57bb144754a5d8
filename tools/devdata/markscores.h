#pragma once
// Plays the marking system's part after an exam: the roster of an assessment gets its scores
// and is made ready for export.
#include <QSqlDatabase>
#include <QString>

namespace exam::devdata {

// Fills score, score1 (some with halves), score2 (the final score: score + score1 + spec, at
// most 100) and spec of every row of the roster table "periodical" + `examNo` ("1" to "3"),
// marks about one row in fifty absent (abs 1, scores 0) and sets upload 1 on every row. The same
// seed on the same roster gives the same scores. `rowsMarked` receives the number of rows.
bool markScores(QSqlDatabase exam, const QString &examNo, quint32 seed, QString *error = nullptr,
                int *rowsMarked = nullptr);

} // namespace exam::devdata
