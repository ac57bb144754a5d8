/*
 * Turns database values and free text into numbers and formats numbers as text, with no shared
 * state. readLeadingNumber does the parsing by hand: it copies the sign-free leading number into a
 * plain string for std::from_chars and resolves overflow and underflow itself. leadingNumber and
 * exportedScore both build on it. exportedScore then bounds the result by LargestScore after
 * roundHalfEven. roundToInt16 saturates first and then uses the same rounding.
 */
#include "settings/numeric.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace exam {
namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isLeadingBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Bool counts as a number, so a bool goes through numberOf as 1 or 0. Its text "true" would read
// as no number.
bool isNumberType(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// The value of a number type as QVariant::toDouble() gives it. The types the databases give
// most are read in place: toDouble() converts a whole number through the type registry.
double numberOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
        return double(*static_cast<const qlonglong *>(value.constData()));
    case QMetaType::Int:
        return double(*static_cast<const int *>(value.constData()));
    case QMetaType::Double:
        return *static_cast<const double *>(value.constData());
    default:
        return value.toDouble();
    }
}

// The leading number of `text`, or nothing when the text does not begin with one.
std::optional<double> readLeadingNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isLeadingBlank(text.at(i)))
        ++i;

    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }

    // Collect the unsigned number in the plain form std::from_chars expects.
    std::string number;
    // Counts integer digits from the first nonzero one, e.g. "0012" gives 2.
    int mantissaDigits = 0;
    int significantIntegerDigits = 0; // for telling overflow from underflow
    int leadingFractionZeros = 0;
    bool seenSignificant = false;
    while (i < n && isAsciiDigit(text.at(i))) {
        const char d = char(text.at(i).unicode());
        seenSignificant = seenSignificant || d != '0';
        if (seenSignificant)
            ++significantIntegerDigits;
        number += d;
        ++mantissaDigits;
        ++i;
    }
    // A point with no digits on either side ("." or "-.") leaves mantissaDigits at 0, so there is
    // no number. "5." gives the string "5.", which std::from_chars accepts.
    if (i < n && text.at(i) == u'.') {
        number += '.';
        ++i;
        while (i < n && isAsciiDigit(text.at(i))) {
            const char d = char(text.at(i).unicode());
            if (!seenSignificant && d == '0')
                ++leadingFractionZeros;
            seenSignificant = seenSignificant || d != '0';
            number += d;
            ++mantissaDigits;
            ++i;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    // Any all-zero mantissa returns here, before the exponent is read. So "0e99999" is 0, and "-0"
    // gives +0.
    if (!seenSignificant)
        return 0.0;

    // An exponent counts only when at least one digit follows the letter (and its sign).
    long long exponent = 0;
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        bool negativeExponent = false;
        if (j < n && (text.at(j) == u'+' || text.at(j) == u'-')) {
            negativeExponent = text.at(j) == u'-';
            ++j;
        }
        if (j < n && isAsciiDigit(text.at(j))) {
            while (j < n && isAsciiDigit(text.at(j))) {
                // Caps the exponent so a long run of digits cannot overflow: "1e9999999" keeps
                // 999999, far past any double's range.
                if (exponent < 100000)
                    exponent = exponent * 10 + (text.at(j).unicode() - u'0');
                ++j;
            }
            if (negativeExponent)
                exponent = -exponent;
            number += 'e';
            number += std::to_string(exponent);
        }
    }

    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars reports overflow and underflow alike, so the decimal magnitude decides. "123e400"
    // gives 3+400 > 0, so infinity. "0.001e-400" gives -400-2 < 0, so 0.
    if (result.ec == std::errc::result_out_of_range) {
        const long long magnitude = significantIntegerDigits > 0
                                        ? significantIntegerDigits + exponent
                                        : exponent - leadingFractionZeros;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    // The sign is applied last, so an overflow with a minus becomes negative infinity.
    return negative ? -value : value;
}

} // namespace

double leadingNumber(const QString &text)
{
    return readLeadingNumber(text).value_or(0.0);
}

double leadingNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    // Text takes the leading number, so "12abc" gives 12.
    return isNumberType(value) ? numberOf(value) : leadingNumber(value.toString());
}

std::optional<qint64> exportedScore(const QVariant &value)
{
    double number = 0.0;
    if (value.isValid() && !value.isNull()) {
        if (isNumberType(value)) {
            number = numberOf(value);
        } else {
            const QString text = value.toString();
            // Blank text counts as 0, but text that does not begin with a number counts as no
            // score. So "  " gives 0 and "abc" gives nothing.
            if (!text.trimmed().isEmpty()) {
                const std::optional<double> read = readLeadingNumber(text);
                if (!read)
                    return std::nullopt;
                number = *read;
            }
        }
    }
    // Compared as a double first: a huge value must not reach the saturating conversion.
    if (!std::isfinite(number) || std::fabs(number) >= double(LargestScore) + 1.0)
        return std::nullopt;
    // The check above only rejects magnitudes of 100000 or more. 99999.6 passes it, rounds to
    // 100000, and is rejected below.
    const qint64 rounded = roundHalfEven(number);
    if (rounded > LargestScore || rounded < -LargestScore)
        return std::nullopt;
    return rounded;
}

qint64 roundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    // Limits that are exact doubles; anything beyond saturates.
    constexpr double High = 9223372036854774784.0; // largest double below 2^63
    // Values at or above the limit saturate before the conversion. -2^63 is itself an exact
    // double.
    if (value >= High)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = floor;
    // An odd floor means the even neighbour is above. 2.5 stays 2, 3.5 goes to 4, and -2.5 has
    // floor -3, which is odd, so it gives -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        rounded = floor + 1.0;
    return qint64(rounded);
}

qint16 roundToInt16(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double Min = std::numeric_limits<qint16>::min();
    constexpr double Max = std::numeric_limits<qint16>::max();
    // Saturates before rounding, so 40000.0 gives 32767, while 32766.5 rounds to 32766.
    if (value <= Min)
        return std::numeric_limits<qint16>::min();
    if (value >= Max)
        return std::numeric_limits<qint16>::max();
    return qint16(roundHalfEven(value));
}

QString zeroPadded(qint64 value, int width)
{
    // The magnitude as unsigned, so that the smallest qint64 has one too.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    // A longer number is not cut to `width`. The sign goes outside the zeros: zeroPadded(-5, 3)
    // gives "-005".
    const QString digits = QString::number(magnitude).rightJustified(width, u'0');
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString withAsciiDigits(QString text)
{
    for (QChar &c : text) {
        // Maps U+FF10..U+FF19 by offset, e.g. U+FF13 becomes '3'.
        if (c >= QChar(0xFF10) && c <= QChar(0xFF19))
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    }
    return text;
}

bool isSchoolYear(const QString &text)
{
    // "0" and "000" are rejected, as year 0, while "007" is accepted.
    return !text.isEmpty() && text.size() <= 3 &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return isAsciiDigit(c); }) &&
           threeDigitYear(text) != QLatin1String("000");
}

QString threeDigitYear(const QString &schoolYear)
{
    // Digits as text, so that no length of them can overflow a number.
    qsizetype i = 0;
    while (i < schoolYear.size() && isLeadingBlank(schoolYear.at(i)))
        ++i;
    // Leading zeros are dropped before the digits are collected, so "0095" gives "095". Four or
    // more significant digits are kept whole ("1234"), and no digits gives "000".
    while (i < schoolYear.size() && schoolYear.at(i) == u'0')
        ++i;
    QString digits;
    while (i < schoolYear.size() && isAsciiDigit(schoolYear.at(i)))
        digits += schoolYear.at(i++);
    return digits.rightJustified(3, u'0');
}

} // namespace exam
