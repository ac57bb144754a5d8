#pragma once
// Trimming as the school and marking data have always been trimmed: only the blank (U+0020)
// counts. Tabs and the ideographic space are part of the text.
#include <QString>

namespace exam {

inline QString trimmedRightBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

inline QString trimmedBlanks(const QString &text)
{
    const qsizetype end = trimmedRightBlanks(text).size();
    qsizetype begin = 0;
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    return text.mid(begin, end - begin);
}

} // namespace exam
