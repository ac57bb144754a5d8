/*
 * Turns a database's refusal text into words for the user: inWords tries SQLite's message shapes
 * in a fixed order and fills the matching texts template with the column or length it captured.
 * describedRefusal puts that sentence before the original text, or returns the original alone when
 * no shape matched.
 */
#include "transfer/refusalreason.h"

#include "transfer/texts.h"

#include <QRegularExpression>
#include <QStringList>

namespace exam {

namespace {

// "periodical1.sid, periodical1.sub" -> "sid, sub"
QString columnsOf(const QString &qualified)
{
    QStringList columns;
    // Each comma-separated part keeps only what follows its last dot, so an unqualified column
    // stays as it is.
    for (const QString &part : qualified.split(QLatin1Char(','), Qt::SkipEmptyParts))
        columns.append(part.trimmed().section(QLatin1Char('.'), -1));
    return columns.join(QStringLiteral(", "));
}

QString inWords(const QString &text)
{
    static const QRegularExpression tooLong(QStringLiteral(
        "^CHECK constraint failed: length\\((\\w+)\\)\\s*<=\\s*(\\d+)$"));
    static const QRegularExpression unique(QStringLiteral("^UNIQUE constraint failed: (.+)$"));
    static const QRegularExpression notNull(
        QStringLiteral("^NOT NULL constraint failed: (.+)$"));

    QRegularExpressionMatch m = tooLong.match(text);
    if (m.hasMatch())
        return texts::RefusedTooLong.arg(m.captured(1), m.captured(2));
    // This test comes after the length pattern, so a length check gets its column and limit, and
    // any other CHECK only the plain sentence.
    if (text.startsWith(QLatin1String("CHECK constraint failed")))
        return texts::RefusedCheck;
    m = unique.match(text);
    if (m.hasMatch())
        return texts::RefusedDuplicate.arg(columnsOf(m.captured(1)));
    m = notNull.match(text);
    if (m.hasMatch())
        return texts::RefusedEmpty.arg(columnsOf(m.captured(1)));
    if (text.startsWith(QLatin1String("datatype mismatch")))
        return texts::RefusedType;
    if (text.startsWith(QLatin1String("string or blob too big")))
        return texts::RefusedTooBig;
    // An empty result tells describedRefusal that no shape matched.
    return QString();
}

} // namespace

QString describedRefusal(const QString &databaseText)
{
    const QString words = inWords(databaseText);
    return words.isEmpty() ? databaseText : texts::RefusedInWords.arg(words, databaseText);
}

} // namespace exam
