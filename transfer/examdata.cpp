#include "transfer/examdata.h"

#include "db/session.h"
#include "db/statement.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"

#include <QSqlError>

namespace exam {

std::optional<Assessment> currentAssessment(const Session &session)
{
    const QString &no = session.ExamNo;
    if (no != QLatin1String("1") && no != QLatin1String("2") && no != QLatin1String("3"))
        return std::nullopt;
    return Assessment{no, QStringLiteral("periodical") + no, QStringLiteral("s") + no,
                      QStringLiteral("s") + no + QStringLiteral("grade")};
}

std::optional<Assessment> requireAssessment(const Session &session, TransferUi &ui)
{
    auto assessment = currentAssessment(session);
    if (!assessment)
        ui.message(texts::NoAssessmentChosen, MbCritical);
    return assessment;
}

bool executeInTransaction(QSqlDatabase db, const QString &sql, QString *error)
{
    Transaction transaction(db);
    if (!transaction.isActive()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (!execute(db, sql, {}, error))
        return false;
    if (!transaction.commit()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    return true;
}

} // namespace exam
