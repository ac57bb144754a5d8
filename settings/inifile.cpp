#include "settings/inifile.h"

#include "settings/cp950.h"
#include "settings/inidocument.h"

namespace exam {
namespace {

// What a 255-byte buffer receives: at most 254 bytes in code page 950 and never half of a
// double-byte character. A character without a code would go out as one "?" byte.
QString cutToBufferSize(const QString &text)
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

QString withoutTrailingSpaces(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

} // namespace

QString readIniString(const IniDocument &document, const QString &section, const QString &key,
                      const QString &defaultValue)
{
    // Like the platform's read: a missing key gives the default without its trailing blanks.
    // Blanks inside quotes are part of the value and stay, so every value written reads back.
    const std::optional<QString> stored = document.value(section, key);
    return cutToBufferSize(stored ? *stored : withoutTrailingSpaces(defaultValue));
}

QString readIniString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &fileName)
{
    return readIniString(readIniFile(fileName), section, key, defaultValue);
}

bool writeIniString(const QString &section, const QString &key, const QString &value,
                    const QString &fileName, QString *error)
{
    return writeIniEntries(fileName, section, {{key, value}}, error);
}

} // namespace exam
