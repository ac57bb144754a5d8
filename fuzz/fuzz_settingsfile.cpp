// The settings-file reader on arbitrary bytes, and one write into them: no crash, no undefined
// behaviour, every lookup bounded, and a value that the writer accepts reads back unchanged. The
// scrambled passwords come from the same file, so their transform is checked to undo itself.
#include "settings/inidocument.h"
#include "settings/scramble.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace exam;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input is the file; after the last NUL byte (when there is one) comes the value to write.
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.lastIndexOf('\0');
    const QByteArray file = split < 0 ? input : input.first(split);
    const QString value = split < 0 ? QString() : QString::fromUtf8(input.sliced(split + 1));

    const IniDocument document(file);
    const QString section = QStringLiteral("SCHOOL");
    for (const char *key : {"SERVER", "PASSWD", "SYEAR", "SINGLE", "ADMPASSWD"}) {
        const QString read = readIniString(document, section, QLatin1String(key), QString());
        // What a 255-byte buffer can hold: at most 254 characters, each taking a byte or more.
        check(read.toUcs4().size() <= 254);
        check(decodeSetting(encodeSetting(read)) == read);
        check(encodeSetting(read).size() == read.size());
    }

    IniDocument edited(file);
    QString error;
    if (edited.setValue(section, QStringLiteral("SEXAMNAME"), value, &error)) {
        const IniDocument reread(edited.bytes());
        const std::optional<QString> back = reread.value(section, QStringLiteral("SEXAMNAME"));
        check(back.has_value() && *back == value);
    } else {
        check(!error.isEmpty());
    }
    return 0;
}
