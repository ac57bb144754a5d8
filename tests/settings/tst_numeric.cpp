/*
 * Tests the numeric helpers in settings/numeric.h with data-driven rows. leadingNumber reads the
 * number at the start of a text or a QVariant. roundHalfEven and roundToInt16 round ties to the
 * even neighbour, with limits for overflow and NaN. zeroPadded and threeDigitYear build
 * zero-padded text, and exportedScore turns a QVariant into an optional score within a fixed
 * range. Each data slot lists inputs with the expected result for its test slot, including empty,
 * non-numeric, infinite and not-a-number cases.
 */
#include "settings/numeric.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace exam;

class TestNumeric : public QObject
{
    Q_OBJECT

private slots:
    void leadingNumberOfText_data();
    void leadingNumberOfText();
    void leadingNumberOfValue_data();
    void leadingNumberOfValue();
    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void roundsIntoSixteenBits_data();
    void roundsIntoSixteenBits();
    void padsWithZeros_data();
    void padsWithZeros();
    void formatsSchoolYear_data();
    void formatsSchoolYear();
    void readsExportedScore_data();
    void readsExportedScore();
};

// leadingNumber skips leading blanks and takes the longest prefix that forms a number: a sign only
// directly before digits or a point, an optional fraction, and an exponent only when digits follow
// the e; anything else gives 0.
void TestNumeric::leadingNumberOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("digits") << QStringLiteral("94") << 94.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("letters") << QStringLiteral("abc") << 0.0;
    QTest::newRow("blanks before") << QStringLiteral(" \t 12") << 12.0;
    QTest::newRow("text after") << QStringLiteral("12abc") << 12.0;
    QTest::newRow("fraction") << QStringLiteral("2.5") << 2.5;
    QTest::newRow("fraction only") << QStringLiteral(".5") << 0.5;
    QTest::newRow("point only") << QStringLiteral(".") << 0.0;
    // Reading stops at the second point, so 1.2.3 gives 1.2.
    QTest::newRow("second point") << QStringLiteral("1.2.3") << 1.2;
    QTest::newRow("minus") << QStringLiteral("-7") << -7.0;
    QTest::newRow("plus") << QStringLiteral("+7") << 7.0;
    QTest::newRow("sign only") << QStringLiteral("-") << 0.0;
    QTest::newRow("blank after sign") << QStringLiteral("- 3") << 0.0;
    QTest::newRow("exponent") << QStringLiteral("1.5e3") << 1500.0;
    // 25E-1 reads as 2.5, and the x after it is ignored.
    QTest::newRow("negative exponent") << QStringLiteral("25E-1x") << 2.5;
    QTest::newRow("letter e without digits") << QStringLiteral("3e") << 3.0;
    QTest::newRow("e and sign without digits") << QStringLiteral("3e+") << 3.0;
    QTest::newRow("comma is not a point") << QStringLiteral("3,5") << 3.0;
    // Only ASCII digits count, so full-width digits give 0.
    QTest::newRow("full-width digits") << QStringLiteral("９４") << 0.0;
    // A value too small for a double reads as 0 rather than failing.
    QTest::newRow("underflow") << QStringLiteral("1e-999") << 0.0;
}

void TestNumeric::leadingNumberOfText()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(leadingNumber(text), expected);
}

// An invalid or null QVariant reads as 0, numbers pass through as they are, and text or bytes
// follow the same rule as a text.
void TestNumeric::leadingNumberOfValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("invalid") << QVariant() << 0.0;
    QTest::newRow("null text") << QVariant(QMetaType::fromType<QString>()) << 0.0;
    QTest::newRow("null number") << QVariant(QMetaType::fromType<double>()) << 0.0;
    QTest::newRow("int") << QVariant(85) << 85.0;
    QTest::newRow("double") << QVariant(84.5) << 84.5;
    QTest::newRow("long long") << QVariant(qlonglong(-3)) << -3.0;
    QTest::newRow("text") << QVariant(QStringLiteral(" 85.5 points")) << 85.5;
    QTest::newRow("empty text") << QVariant(QString()) << 0.0;
    QTest::newRow("bytes") << QVariant(QByteArray("12")) << 12.0;
}

void TestNumeric::leadingNumberOfValue()
{
    QFETCH(QVariant, value);
    QFETCH(double, expected);
    QCOMPARE(leadingNumber(value), expected);
}

// Ties go to the even neighbour for both signs: 84.5 gives 84, 85.5 gives 86, -2.5 gives -2 and
// -3.5 gives -4; values off a tie round to the nearest whole number.
void TestNumeric::roundsHalfToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("84.5") << 84.5 << qint64(84);
    QTest::newRow("85.5") << 85.5 << qint64(86);
    QTest::newRow("0.5") << 0.5 << qint64(0);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("-2.5") << -2.5 << qint64(-2);
    QTest::newRow("-3.5") << -3.5 << qint64(-4);
    QTest::newRow("84.49") << 84.49 << qint64(84);
    QTest::newRow("84.51") << 84.51 << qint64(85);
    QTest::newRow("-0.4") << -0.4 << qint64(0);
    QTest::newRow("whole") << 7.0 << qint64(7);
    // NaN gives 0, and the infinities clamp to the qint64 limits instead of overflowing.
    QTest::newRow("nan") << std::nan("") << qint64(0);
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity()
                          << std::numeric_limits<qint64>::max();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity()
                          << std::numeric_limits<qint64>::min();
}

void TestNumeric::roundsHalfToEven()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(roundHalfEven(value), expected);
}

// roundToInt16 rounds half to even and then clamps to -32768..32767: 32767.5 ties to 32768 and
// clamps to 32767, and -32768.5 ties to the even -32768.
void TestNumeric::roundsIntoSixteenBits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("3.5") << 3.5 << 4;
    QTest::newRow("32767.4") << 32767.4 << 32767;
    QTest::newRow("32767.5") << 32767.5 << 32767;
    QTest::newRow("70000") << 70000.0 << 32767;
    QTest::newRow("-70000") << -70000.0 << -32768;
    QTest::newRow("-32768.5") << -32768.5 << -32768;
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << 32767;
    // NaN gives 0 here too.
    QTest::newRow("nan") << std::nan("") << 0;
}

void TestNumeric::roundsIntoSixteenBits()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    // The result is widened to int so it compares with the int column.
    QCOMPARE(int(roundToInt16(value)), expected);
}

// zeroPadded pads the digits to width with leading zeros and never truncates; a minus sign goes
// before the zeros and is not counted, so -5 at width 3 gives -005.
void TestNumeric::padsWithZeros_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("94") << qint64(94) << 3 << QStringLiteral("094");
    QTest::newRow("100") << qint64(100) << 3 << QStringLiteral("100");
    QTest::newRow("1234") << qint64(1234) << 3 << QStringLiteral("1234");
    QTest::newRow("0") << qint64(0) << 3 << QStringLiteral("000");
    QTest::newRow("progress") << qint64(7) << 6 << QStringLiteral("000007");
    QTest::newRow("negative") << qint64(-5) << 3 << QStringLiteral("-005");
    QTest::newRow("group 3") << qint64(3) << 2 << QStringLiteral("03");
    QTest::newRow("width 1") << qint64(2) << 1 << QStringLiteral("2");
    // The smallest qint64, whose magnitude no positive qint64 can hold, is still printed in full.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << 3
                              << QStringLiteral("-9223372036854775808");
}

void TestNumeric::padsWithZeros()
{
    QFETCH(qint64, value);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(zeroPadded(value, width), expected);
}

// threeDigitYear skips leading blanks, keeps only the ASCII digits that follow, drops their
// leading zeros and pads to three, so 0094 gives 094 and text with no leading digit gives 000.
void TestNumeric::formatsSchoolYear_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("expected");
    QTest::newRow("94") << QStringLiteral("94") << QStringLiteral("094");
    QTest::newRow("95") << QStringLiteral("95") << QStringLiteral("095");
    QTest::newRow("100") << QStringLiteral("100") << QStringLiteral("100");
    QTest::newRow("padded already") << QStringLiteral("094") << QStringLiteral("094");
    QTest::newRow("not a number") << QStringLiteral("abc") << QStringLiteral("000");
    QTest::newRow("empty") << QString() << QStringLiteral("000");
    QTest::newRow("blank and text") << QStringLiteral(" 94年") << QStringLiteral("094");
    // Only the leading digits count: nothing is rounded, no exponent read, no sign kept.
    QTest::newRow("fraction") << QStringLiteral("94.5") << QStringLiteral("094");
    QTest::newRow("fraction not rounded up") << QStringLiteral("95.5") << QStringLiteral("095");
    QTest::newRow("exponent") << QStringLiteral("1e2") << QStringLiteral("001");
    QTest::newRow("sign") << QStringLiteral("-94") << QStringLiteral("000");
    QTest::newRow("leading zeros") << QStringLiteral("0094") << QStringLiteral("094");
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("000");
    // A 24-digit year is longer than any qint64 can hold and still comes back whole, so the digits
    // are kept as text.
    QTest::newRow("long") << QStringLiteral("123456789012345678901234")
                          << QStringLiteral("123456789012345678901234");
    QTest::newRow("full-width digits") << QStringLiteral("９５") << QStringLiteral("000");
}

void TestNumeric::formatsSchoolYear()
{
    QFETCH(QString, year);
    QFETCH(QString, expected);
    QCOMPARE(threeDigitYear(year), expected);
}

// exportedScore gives a value only when the input rounds half to even into -99999..99999; null,
// empty and blank input count as a readable 0, while text with no leading number, infinities and
// NaN are refused.
void TestNumeric::readsExportedScore_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<qint64>("score");
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("whole") << QVariant(87.0) << true << qint64(87);
    QTest::newRow("half to even") << QVariant(84.5) << true << qint64(84);
    QTest::newRow("integer") << QVariant(qint64(100)) << true << qint64(100);
    QTest::newRow("null") << QVariant() << true << qint64(0);
    QTest::newRow("empty text") << QVariant(QString()) << true << qint64(0);
    QTest::newRow("blank text") << QVariant(QStringLiteral("  ")) << true << qint64(0);
    QTest::newRow("text number") << QVariant(QStringLiteral(" 72.5分")) << true << qint64(72);
    QTest::newRow("text zero") << QVariant(QStringLiteral("0")) << true << qint64(0);
    QTest::newRow("negative") << QVariant(-3.0) << true << qint64(-3);
    QTest::newRow("largest") << QVariant(99999.4) << true << qint64(99999);
    QTest::newRow("smallest") << QVariant(-99999.0) << true << qint64(-99999);
    // 99999.5 ties to the even 100000, which is out of range, so it is refused even though 99999.4
    // is not.
    QTest::newRow("rounds beyond") << QVariant(99999.5) << false << qint64(0);
    QTest::newRow("beyond") << QVariant(100000.0) << false << qint64(0);
    QTest::newRow("1e20") << QVariant(1e20) << false << qint64(0);
    QTest::newRow("1e20 as text") << QVariant(QStringLiteral("1e20")) << false << qint64(0);
    QTest::newRow("infinity") << QVariant(infinity) << false << qint64(0);
    QTest::newRow("minus infinity") << QVariant(-infinity) << false << qint64(0);
    QTest::newRow("not a number") << QVariant(std::nan("")) << false << qint64(0);
    QTest::newRow("text") << QVariant(QStringLiteral("缺")) << false << qint64(0);
    QTest::newRow("text inf") << QVariant(QStringLiteral("inf")) << false << qint64(0);
    QTest::newRow("sign alone") << QVariant(QStringLiteral("-")) << false << qint64(0);
    QTest::newRow("point alone") << QVariant(QStringLiteral(".")) << false << qint64(0);
}

void TestNumeric::readsExportedScore()
{
    QFETCH(QVariant, value);
    QFETCH(bool, readable);
    QFETCH(qint64, score);
    // The score is compared only for readable rows, since an empty optional has no value to
    // compare.
    const std::optional<qint64> read = exportedScore(value);
    QCOMPARE(read.has_value(), readable);
    if (readable)
        QCOMPARE(*read, score);
}

QTEST_GUILESS_MAIN(TestNumeric)
#include "tst_numeric.moc"
