#include "settings/scramble.h"

#include "settings/cp950.h"

namespace exam {
namespace {

// Codes the transform may produce: characters of the code page that a line of the settings file
// can hold. NUL, LF and CR cannot, so they are neither produced nor shifted.
bool isTarget(int code)
{
    return code != 0x00 && code != 0x0A && code != 0x0D && isCp950Char(code);
}

// Moves `code` two steps in `direction` (+1 or -1). Where that step leaves the target codes, the
// code wraps to the other end of its run of targets spaced two apart (the run ...,c-4,c-2,c,...).
// This keeps the plain rule wherever it gives a character and makes the shift a permutation of
// every run, so the opposite shift always undoes it.
int shift(int code, int direction)
{
    const int step = 2 * direction;
    if (isTarget(code + step))
        return code + step;
    int other = code;
    while (isTarget(other - step))
        other -= step;
    return other;
}

// Even codes go up and odd codes go down for encoding; decoding is the opposite. Each new
// character goes in front of the result, so the output is reversed. A surrogate pair has no code
// and stays as it is, its two halves kept in order.
QString transform(const QString &text, bool encode)
{
    QString result(text.size(), Qt::Uninitialized);
    qsizetype out = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out -= 2;
            result[out] = c;
            result[out + 1] = text.at(++i);
            continue;
        }
        QChar shifted = c;
        const int code = cp950Code(c);
        if (code >= 0 && isTarget(code)) {
            const bool up = (code % 2 == 0) == encode;
            shifted = cp950Char(shift(code, up ? 1 : -1));
        }
        result[--out] = shifted;
    }
    return result;
}

} // namespace

QString encodeSetting(const QString &text)
{
    return transform(text, true);
}

QString decodeSetting(const QString &text)
{
    return transform(text, false);
}

} // namespace exam
