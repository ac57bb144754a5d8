#include "settings/inifile.h"

#include "settings/cp950.h"
#include "settings/inidocument.h"

namespace exam {
namespace {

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
    return cutToReadBuffer(stored ? *stored : withoutTrailingSpaces(defaultValue));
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
