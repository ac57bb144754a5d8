#include "transfer/unexportedscores.h"

#include "db/snapshot.h"
#include "transfer/examdata.h"

#include <QStringList>

namespace exam {

QString notExportedCondition()
{
    return QStringLiteral("upload=1 or ((upload is null or upload<>2) and (score<>0 or score1<>0 "
                          "or score2<>0 or spec<>0 or abs<>0))");
}

std::optional<int> unexportedScoreRows(QSqlDatabase exam)
{
    if (!exam.isOpen())
        return std::nullopt;
    const QStringList tables = exam.tables();
    if (tables.isEmpty())
        return std::nullopt;
    int rows = 0;
    for (const QString &number : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
        const Assessment assessment = *assessmentOf(number);
        if (!tables.contains(assessment.rosterTable, Qt::CaseInsensitive))
            continue;
        const auto count = openSnapshot(exam, QStringLiteral("select count(*) from ") +
                                                  assessment.rosterTable +
                                                  QStringLiteral(" where ") +
                                                  notExportedCondition());
        if (!count || count->size() != 1)
            return std::nullopt;
        rows += count->value(0, 0).toInt();
    }
    return rows;
}

} // namespace exam
