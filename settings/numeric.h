#pragma once
// Number rules shared by the transfers: the leading number of a text, rounding half to even, and
// zero-padded formatting.
#include <optional>
#include <QString>
#include <QVariant>

namespace exam {

// Numeric value of the leading number of `text`: leading blanks skipped, an optional sign, digits
// with an optional decimal point and exponent. 0 when the text does not begin with a number.
double leadingNumber(const QString &text);

// The same for a database value: Null and empty give 0; numbers are taken as they are.
double leadingNumber(const QVariant &value);

// The largest whole score, either way, that the school's assessment records hold: their score
// columns keep five digits before the point.
constexpr qint64 LargestScore = 99999;

// A score as the exports send it: the leading number of the value rounded half to even, Null and
// empty or blank text giving 0. Nothing when the value holds no score: text that does not begin
// with a number, an infinite number, or one whose whole number lies beyond LargestScore.
std::optional<qint64> exportedScore(const QVariant &value);

// Rounds to the nearest whole number, a fraction of exactly one half going to the even neighbour.
qint64 roundHalfEven(double value);

// Rounds half to even into a 16-bit integer (saturating at its limits).
qint16 roundToInt16(double value);

// Pattern "000…": at least `width` digits with leading zeros; a negative number keeps its sign.
QString zeroPadded(qint64 value, int width);

// The school year as the school database stores it: the digits it begins with (after blanks),
// at least three with leading zeros; "000" when it begins with none. "95.5" gives 095, "1e2" 001.
QString threeDigitYear(const QString &schoolYear);

// `text` with full-width digits (as a Chinese input method types them) turned into ASCII ones.
QString withAsciiDigits(QString text);

// A school year as the settings dialog accepts it: one to three ASCII digits ("94", "114"), not
// year 0.
bool isSchoolYear(const QString &text);

} // namespace exam
