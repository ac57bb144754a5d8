// The leading number of a text (scores, grades, years and SINGLE are read with it) on arbitrary
// text: no undefined behaviour, the same value as the C library's reading of the same prefix, and
// the rounding and zero-padding that follow it stay defined for every value, infinities included.
#include "settings/numeric.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace exam;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The prefix as the rule defines it, read by strtod: blanks, a sign, digits with an optional
// point, and an exponent only when a digit follows its letter and sign.
double reference(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    std::string number;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        number += char(text[i++].unicode());
    int digits = 0;
    while (i < n && isDigit(text[i])) {
        number += char(text[i++].unicode());
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        number += '.';
        ++i;
        while (i < n && isDigit(text[i])) {
            number += char(text[i++].unicode());
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            exponent += char(text[j++].unicode());
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                exponent += char(text[j++].unicode());
            number += exponent;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const double value = leadingNumber(text);
    check(!std::isnan(value));
    check(value == reference(text)); // -0 and 0 compare equal, as they should here

    const qint64 rounded = roundHalfEven(value);
    if (std::isfinite(value) && std::fabs(value) < 1e15)
        check(std::fabs(double(rounded) - value) <= 0.5);
    roundToInt16(value);
    const QString year = threeDigitYear(text);
    check(year.size() >= 3);
    for (const QChar c : year)
        check(isDigit(c));
    check(zeroPadded(rounded, 6).size() >= 6);
    return 0;
}
