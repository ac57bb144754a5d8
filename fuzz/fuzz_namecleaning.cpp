// The replacement of "&#…;" runs in student names, on arbitrary text: it ends, leaves no "&#"
// that still has a ";" after it, and gives what replacing the first run again and again gives.
#include "transfer/namecleaning.h"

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

// The rule as written: find the first "&#", then the first ";" after it, replace the run by one
// full-width asterisk, start again; stop when there is no such run.
QString byTheRule(QString name)
{
    for (;;) {
        const qsizetype start = name.indexOf(QStringLiteral("&#"));
        if (start < 0)
            return name;
        const qsizetype end = name.indexOf(QLatin1Char(';'), start + 2);
        if (end < 0)
            return name;
        name.replace(start, end - start + 1, QChar(0xFF0A));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // UTF-16 straight from the bytes, so that every code unit (lone surrogates too) is reached.
    const QString name(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    const QString cleaned = replaceCharacterReferences(name);
    check(cleaned.size() <= name.size());
    const qsizetype open = cleaned.indexOf(QStringLiteral("&#"));
    check(open < 0 || cleaned.indexOf(QLatin1Char(';'), open + 2) < 0);
    if (name.size() <= 4096)
        check(cleaned == byTheRule(name));
    return 0;
}
