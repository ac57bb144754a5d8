/*
 * Turns an assessment number into the names of its tables and columns, accepting only 1, 2 or 3.
 * It also lets the transfers take that number from the session, and tells the user when none fits.
 */
#include "transfer/examdata.h"

#include "db/session.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"

namespace exam {

std::optional<Assessment> assessmentOf(const QString &no)
{
    if (no != QLatin1String("1") && no != QLatin1String("2") && no != QLatin1String("3"))
        return std::nullopt;
    // For "2" this gives periodical2, s2 and s2grade.
    return Assessment{no, QStringLiteral("periodical") + no, QStringLiteral("s") + no,
                      QStringLiteral("s") + no + QStringLiteral("grade")};
}

std::optional<Assessment> currentAssessment(const Session &session)
{
    return assessmentOf(session.examNumber);
}

std::optional<Assessment> requireAssessment(const Session &session, TransferUi &ui)
{
    auto assessment = currentAssessment(session);
    if (!assessment)
        ui.message(texts::NoAssessmentChosen, MbCritical);
    return assessment;
}

} // namespace exam
