/*
 * Counts, for each of the three assessments, the roster rows that match notExportedCondition.
 */
#include "transfer/unexportedscores.h"

#include "db/snapshot.h"
#include "transfer/examdata.h"

#include <QStringList>

namespace exam {

QString notExportedCondition()
{
    // A row with upload 1 always counts and one with upload 2 never does; any other row, null
    // included, counts only when one of the five columns is nonzero.
    return QStringLiteral("upload=1 or ((upload is null or upload<>2) and (score<>0 or score1<>0 "
                          "or score2<>0 or spec<>0 or abs<>0))");
}

std::optional<std::array<int, 3>> unexportedScoreRows(QSqlDatabase exam)
{
    std::array<int, 3> rows{};
    if (!exam.isOpen())
        return rows;
    const QStringList tables = exam.tables();
    // An empty table list is taken as an unreadable file, not as zero rows.
    if (tables.isEmpty())
        return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        const Assessment assessment = *assessmentOf(QString::number(i + 1));
        if (!tables.contains(assessment.rosterTable, Qt::CaseInsensitive))
            continue;
        const auto count =
            openSnapshot(exam, QStringLiteral("select count(*) from ") + assessment.rosterTable +
                                   QStringLiteral(" where ") + notExportedCondition());
        // One failed count makes the whole answer nothing, never a partial array.
        if (!count || count->size() != 1)
            return std::nullopt;
        rows[i] = count->value(0, 0).toInt();
    }
    return rows;
}

} // namespace exam
