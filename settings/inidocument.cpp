#include "settings/inidocument.h"

#include "settings/cp950.h"
#include "settings/cp950converter.h"
#include "transfer/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace exam {
namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray LineEnd("\r\n");

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(0x1A);
}

QString trimmedBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s.at(begin)))
        ++begin;
    while (end > begin && isBlank(s.at(end - 1)))
        --end;
    return s.sliced(begin, end - begin).toString();
}

bool isSectionLine(const QString &text)
{
    return text.startsWith(u'[');
}

// The name runs to the last ']' (or to the end of a line that has none).
QString sectionName(const QString &text)
{
    const qsizetype close = text.lastIndexOf(u']');
    const qsizetype end = close > 0 ? close : text.size();
    return trimmedBlanks(QStringView(text).sliced(1, end - 1));
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value that would not read back as written (blanks at an end are trimmed, a pair of matching
// quotes is dropped) is written inside double quotes, which reading removes again.
QString storedForm(const QString &value)
{
    if (value.isEmpty())
        return value;
    const bool blankAtEnd = isBlank(value.front()) || isBlank(value.back());
    const bool quoted =
        value.size() >= 2 && isQuote(value.front()) && value.front() == value.back();
    if (!blankAtEnd && !quoted)
        return value;
    return QLatin1Char('"') + value + QLatin1Char('"');
}

bool hasLineBreakOrNul(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(0));
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

IniDocument::IniDocument(const QByteArray &bytes) : m_bytes(bytes)
{
    m_utf8 = m_bytes.startsWith(Utf8Bom);
    parse();
}

void IniDocument::parse()
{
    m_lines.clear();
    Cp950Converter cp950;
    const qsizetype size = m_bytes.size();
    qsizetype pos = m_utf8 ? Utf8Bom.size() : 0;
    // CR and LF never occur inside a double-byte character, so lines can be cut as bytes; each line
    // is decoded on its own, and bytes that are not valid text only spoil their own line.
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && m_bytes.at(end) != '\r' && m_bytes.at(end) != '\n')
            ++end;
        const QByteArrayView raw(m_bytes.constData() + pos, end - pos);
        QString text;
        if (m_utf8) {
            text = QString::fromUtf8(raw);
        } else if (cp950.isValid()) {
            cp950.decode(raw.toByteArray(), &text);
        } else {
            text = QString::fromLatin1(raw);
        }
        m_lines.append({pos, end, trimmedBlanks(text)});
        pos = end;
        while (pos < size && (m_bytes.at(pos) == '\r' || m_bytes.at(pos) == '\n'))
            ++pos;
    }
}

IniDocument::Location IniDocument::locate(const QString &section, const QString &key) const
{
    Location where;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &text = m_lines.at(i).text;
        if (isSectionLine(text)) {
            if (where.section >= 0)
                break; // only the first section of that name counts
            if (sameName(sectionName(text), section)) {
                where.section = i;
                where.lastKey = i;
            }
            continue;
        }
        if (where.section < 0)
            continue;
        const qsizetype equals = text.indexOf(u'=');
        if (equals < 0)
            continue;
        where.lastKey = i;
        if (where.key < 0 && sameName(trimmedBlanks(QStringView(text).first(equals)), key))
            where.key = i;
    }
    return where;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const Location where = locate(section, key);
    if (where.key < 0)
        return std::nullopt;
    const QString &text = m_lines.at(where.key).text;
    QString value = trimmedBlanks(QStringView(text).sliced(text.indexOf(u'=') + 1));
    if (value.size() >= 2 && isQuote(value.front()) && value.front() == value.back())
        value = value.sliced(1, value.size() - 2);
    return value;
}

QString cutToReadBuffer(const QString &text)
{
    constexpr int MaxBytes = 254;
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const bool pair =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const int code = pair ? -1 : cp950Code(c);
        const int width = code > 0xFF ? 2 : 1;
        if (bytes + width > MaxBytes)
            break;
        bytes += width;
        i += pair ? 2 : 1;
    }
    return text.first(i);
}

bool IniDocument::encodeLine(const QString &text, QByteArray *out) const
{
    if (m_utf8) {
        *out = text.toUtf8();
        return true;
    }
    return encodeCp950(text, out);
}

bool IniDocument::setValue(const QString &section, const QString &key, const QString &value,
                           QString *error)
{
    const bool badSection = section.isEmpty() || section.contains(u']') ||
                            hasLineBreakOrNul(section) || trimmedBlanks(section) != section;
    const bool badKey = key.isEmpty() || key.contains(u'=') || key.startsWith(u'[') ||
                        hasLineBreakOrNul(key) || trimmedBlanks(key) != key;
    if (badSection || badKey) {
        setError(error, texts::SettingsBadName.arg(badSection ? section : key));
        return false;
    }
    if (hasLineBreakOrNul(value)) {
        setError(error, texts::SettingsLineBreak.arg(key));
        return false;
    }
    QByteArray keyLine;
    if (!encodeLine(key + QLatin1Char('=') + storedForm(value), &keyLine)) {
        // A password's characters are not shown on the screen, not even the one that fails.
        if (key.endsWith(QStringLiteral("PASSWD"), Qt::CaseInsensitive)) {
            setError(error, texts::SettingsUnencodableSecret.arg(key));
            return false;
        }
        QString character;
        encodeCp950(value, nullptr, &character);
        setError(error, texts::SettingsUnencodable.arg(key, character));
        return false;
    }
    // Stored in full, it would still be read back cut short at the next start.
    if (cutToReadBuffer(value).size() != value.size()) {
        setError(error, texts::SettingsTooLong.arg(key));
        return false;
    }

    const Location where = locate(section, key);
    if (where.key >= 0) {
        const Line &line = m_lines.at(where.key);
        m_bytes.replace(line.begin, line.end - line.begin, keyLine);
    } else if (where.section >= 0) {
        m_bytes.insert(m_lines.at(where.lastKey).end, LineEnd + keyLine);
    } else {
        QByteArray header;
        if (!encodeLine(QLatin1Char('[') + section + QLatin1Char(']'), &header)) {
            setError(error, texts::SettingsBadName.arg(section));
            return false;
        }
        const qsizetype bodyStart = m_utf8 ? Utf8Bom.size() : 0;
        if (m_bytes.size() > bodyStart && !m_bytes.endsWith('\r') && !m_bytes.endsWith('\n'))
            m_bytes += LineEnd;
        m_bytes += header + LineEnd + keyLine + LineEnd;
    }
    parse();
    return true;
}

IniDocument readIniFile(const QString &fileName, bool *exists, QString *problem)
{
    const QFileInfo info(fileName);
    const bool found = info.exists();
    if (exists)
        *exists = found;
    if (!found)
        return IniDocument();
    const QString shownName = QDir::toNativeSeparators(fileName);
    if (!info.isFile()) {
        setError(problem, texts::SettingsNotRead.arg(shownName, texts::NotARegularFile));
        return IniDocument();
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(problem, texts::SettingsNotRead.arg(shownName, file.errorString()));
        return IniDocument();
    }
    QByteArray bytes = file.read(MaxIniFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        setError(problem, texts::SettingsNotRead.arg(shownName, file.errorString()));
        return IniDocument();
    }
    if (bytes.size() > MaxIniFileBytes) {
        // A line cut at the limit could give a key a wrong value: read whole lines only.
        bytes.truncate(MaxIniFileBytes);
        const qsizetype lastBreak = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        bytes.truncate(lastBreak + 1);
        setError(problem, texts::SettingsTooLarge.arg(shownName));
    }
    return IniDocument(bytes);
}

bool writeIniEntries(const QString &fileName, const QString &section,
                     const QList<std::pair<QString, QString>> &entries, QString *error)
{
    // What is already there must be read in full, or the rewrite would drop it.
    QByteArray old;
    QFile existing(fileName);
    if (existing.exists()) {
        // Never open a pipe or a device (the program would wait), nor rewrite a file that was
        // only read in part at start-up.
        const QFileInfo info(fileName);
        if (!info.isFile()) {
            setError(error, texts::SettingsReadFailed.arg(texts::NotARegularFile));
            return false;
        }
        if (info.size() > MaxIniFileBytes) {
            setError(error, texts::SettingsReadFailed.arg(texts::FileTooLarge));
            return false;
        }
        if (!existing.open(QIODevice::ReadOnly)) {
            setError(error, texts::SettingsReadFailed.arg(existing.errorString()));
            return false;
        }
        old = existing.readAll();
        if (existing.error() != QFileDevice::NoError) {
            setError(error, texts::SettingsReadFailed.arg(existing.errorString()));
            return false;
        }
        existing.close();
    }

    IniDocument document(old);
    for (const auto &[key, value] : entries) {
        if (!document.setValue(section, key, value, error))
            return false;
    }

    // A temporary file beside the old one, renamed over it only once it is complete.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, texts::SettingsSaveFailed.arg(file.errorString()));
        return false;
    }
    // The bytes are flushed and checked here: commit() does not notice a flush that fails (a
    // full disk) and would put a short file in place of the old one.
    if (file.write(document.bytes()) != document.bytes().size() || !file.flush()) {
        setError(error, texts::SettingsSaveFailed.arg(file.errorString()));
        return false; // the temporary file goes with `file`, the old file stays
    }
    if (!file.commit()) {
        setError(error, texts::SettingsSaveFailed.arg(file.errorString()));
        return false;
    }
    return true;
}

} // namespace exam
