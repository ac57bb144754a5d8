#pragma once
// What the exam-data transfers share: the assessment they work on and the text form of a value.
#include <optional>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace exam {

class Session;
class TransferUi;

// The tables and columns of one assessment. Their names go into SQL text, so they are only ever
// formed from a checked assessment number, never from the setting as it stands.
struct Assessment
{
    QString number;      // "1", "2" or "3"
    QString rosterTable; // periodical1 .. periodical3
    QString flagColumn;  // nieset.s1 .. s3
    QString scoreColumn; // per_niegen.s1grade .. s3grade
};

// The assessment numbered `no` ("1" to "3"), or nothing when it names none of the three.
std::optional<Assessment> assessmentOf(const QString &no);

// The assessment of session.examNumber, or nothing when it names none of the three.
std::optional<Assessment> currentAssessment(const Session &session);

// The same, telling the user when there is none. The window is not touched.
std::optional<Assessment> requireAssessment(const Session &session, TransferUi &ui);

// The text form of a database value, Null giving the empty text.
inline QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace exam
