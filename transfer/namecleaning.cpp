#include "transfer/namecleaning.h"

namespace exam {

QString replaceCharacterReferences(const QString &name)
{
    static const QString opening = QStringLiteral("&#");
    static const QChar asterisk(0xFF0A);
    qsizetype start = name.indexOf(opening);
    if (start < 0)
        return name;
    QString result;
    result.reserve(name.size());
    qsizetype from = 0;
    // The text before a replaced run holds no "&#" and the asterisk cannot start one, so one
    // scan from left to right gives what replacing the first run again and again would.
    while (start >= 0) {
        const qsizetype end = name.indexOf(QLatin1Char(';'), start + opening.size());
        if (end < 0)
            break;
        result += QStringView(name).mid(from, start - from);
        result += asterisk;
        from = end + 1;
        start = name.indexOf(opening, from);
    }
    result += QStringView(name).mid(from);
    return result;
}

} // namespace exam
