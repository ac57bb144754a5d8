#pragma once
// The key the score export compares an absent row's record with the records it wrote, without
// asking the school database.
#include <QString>
#include <QStringView>

namespace exam {

// Subject and student as loosely as a school database may compare plain ASCII: case, trailing
// blanks, hyphens and apostrophes aside. Keys that the database takes as equal are equal here
// too, and a pair equal only here is asked about, so the answer stays the database's. Any other
// character (full-width forms, accents, control characters) may equal another one in ways only
// the database's collation knows: such a key gives a null text, and the database is asked.
// Built in place, into `key`, whose storage is reused from row to row. Anything outside printable
// ASCII ends the key below, so lowering is arithmetic; a tab, which no printable part holds, ends
// each part, so that "ab","c" and "a","bc" stay apart. False, with `key` emptied, for a key only
// the database can compare.
inline bool writeLooseKey(QStringView subject, QStringView student, QString &key)
{
    const auto withoutTrailingBlanks = [](QStringView text) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ')
            --end;
        return text.first(end);
    };
    const QStringView parts[] = {withoutTrailingBlanks(subject), withoutTrailingBlanks(student)};
    key.resize(parts[0].size() + parts[1].size() + 2);
    QChar *out = key.data();
    for (const QStringView part : parts) {
        for (const QChar c : part) {
            const char16_t u = c.unicode();
            if (u < 0x20 || u > 0x7e) {
                key.clear();
                return false;
            }
            if (u == u'-' || u == u'\'')
                continue;
            *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
        }
        *out++ = QChar(u'\t');
    }
    key.truncate(out - key.constData());
    return true;
}

inline QString looseKey(QStringView subject, QStringView student)
{
    QString key;
    return writeLooseKey(subject, student, key) ? key : QString();
}

} // namespace exam
