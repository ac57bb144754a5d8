/*
 * Checks the code page 950 routines from settings/cp950.h. encodeCp950 turns a QString into bytes
 * and reports the first character it cannot write. decodeCp950 turns bytes back into text and
 * reports whether every byte was valid. isCp950Char, cp950Char and cp950Code map between one
 * numeric code and one QChar. Each data slot feeds rows to its test slot through QTest columns,
 * everyCodeRoundTrips walks all codes from 0 to 0xFFFF, and encodesAsTheConverterDoes compares the
 * encoder with Cp950Converter one character at a time and then on one combined text.
 */
#include "settings/cp950.h"
#include "settings/cp950converter.h"
#include "tests/support/wine.h"

#include <QTest>

using namespace exam;

class TestCp950 : public QObject
{
    Q_OBJECT

private slots:
    void encodes_data();
    void encodes();
    void refusesUnencodable_data();
    void refusesUnencodable();
    void decodes_data();
    void decodes();
    void singleCharacters_data();
    void singleCharacters();
    void everyCodeRoundTrips();
    void encodesAsTheConverterDoes();
};

// Empty and ASCII input must come out as the same single bytes, and each other character must give
// exactly the two bytes the row lists, including a code in the user-defined area.
void TestCp950::encodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ascii") << QStringLiteral("kvt5830") << QByteArray("kvt5830");
    QTest::newRow("terms") << QStringLiteral("學年,學期,學號")
                           << QByteArray("\xBE\xC7\xA6\x7E,\xBE\xC7\xB4\xC1,\xBE\xC7\xB8\xB9");
    QTest::newRow("full-width asterisk") << QStringLiteral("＊") << QByteArray("\xA1\xAF");
    QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\xA3\xE1");
    QTest::newRow("ideographic space") << QStringLiteral("\u3000") << QByteArray("\xA1\x40");
    QTest::newRow("user-defined area") << QStringLiteral("\uE000") << QByteArray("\xFA\x40");
}

void TestCp950::encodes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QByteArray out;
    // The row fails either on a false return or on any byte that differs, so success and output
    // are both checked.
    QVERIFY(encodeCp950(text, &out));
    QCOMPARE(out, bytes);
}

// Each row pairs a text with the first character encodeCp950 must report as unencodable; a
// character outside the basic plane and a lone high surrogate are refused as one character, not
// split into halves.
void TestCp950::refusesUnencodable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("character");
    QTest::newRow("accent") << QStringLiteral("caf\u00e9 au lait") << QStringLiteral("\u00e9");
    QTest::newRow("no-break space") << QStringLiteral("a\u00a0b") << QStringLiteral("\u00a0");
    // The first character encodes and the second does not, so the report must name the second
    // rather than the start of the text.
    QTest::newRow("simplified after traditional") << QStringLiteral("學习") << QStringLiteral("习");
    QTest::newRow("outside the basic plane")
        << QStringLiteral("x\U0001F600y") << QStringLiteral("\U0001F600");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QString(QChar(0xD800));
}

void TestCp950::refusesUnencodable()
{
    QFETCH(QString, text);
    QFETCH(QString, character);
    // out starts non-empty so the test can see that a refused text leaves the output as it was
    // rather than holding a partial result.
    QByteArray out("untouched");
    QString found;
    QVERIFY(!encodeCp950(text, &out, &found));
    QCOMPARE(found, character);
    QCOMPARE(out, QByteArray("untouched"));
}

// decodeCp950 returns false on bad input but still fills the output: a lead byte cut off at the
// end is dropped, and a bad trail byte yields U+FFFD while the byte itself is read again as its
// own character, as in 81 30 x giving U+FFFD, 0, x.
void TestCp950::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::newRow("terms") << QByteArray("\xBE\xC7\xA6\x7E") << true << QStringLiteral("學年");
    QTest::newRow("ideographic space")
        << QByteArray("\xA1\x40") << true << QStringLiteral("\u3000");
    QTest::newRow("truncated pair") << QByteArray("ab\xA4") << false << QStringLiteral("ab");
    QTest::newRow("bad trail byte keeps the next character")
        << QByteArray("\x81\x30x") << false << QStringLiteral("\uFFFD0x");
}

void TestCp950::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    QString out;
    QCOMPARE(decodeCp950(bytes, &out), valid);
    QCOMPARE(out, text);
}

// A code below 0x100 is one byte, and a larger code is lead times 256 plus trail, so 0xBEC7 stands
// for the byte pair BE C7.
void TestCp950::singleCharacters_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("character"); // empty: the code has no character
    QTest::newRow("nul") << 0x00 << QString(QChar(0));
    QTest::newRow("a") << 0x61 << QStringLiteral("a");
    QTest::newRow("tilde") << 0x7E << QStringLiteral("~");
    QTest::newRow("0x80") << 0x80 << QStringLiteral("\u0080");
    QTest::newRow("0xFF") << 0xFF << QStringLiteral("\uF8F8");
    QTest::newRow("lead byte alone") << 0xA4 << QString();
    QTest::newRow("school") << 0xBEC7 << QStringLiteral("學");
    QTest::newRow("year") << 0xA67E << QStringLiteral("年");
    QTest::newRow("trail byte 0x5D") << 0xA15D << QStringLiteral("（");
    QTest::newRow("ten") << 0xA451 << QStringLiteral("十");
    // cp950Code must invert cp950Char, so each character keeps one code: 十 is listed at 0xA451,
    // and this other code must not count as a character.
    QTest::newRow("second code of ten") << 0xA2CC << QString();
    QTest::newRow("bad trail byte") << 0xA680 << QString();
    QTest::newRow("no lead byte") << 0x0141 << QString();
    // Codes outside 0 to 0xFFFF are rejected rather than masked, so -1 and 0x10000 have no
    // character.
    QTest::newRow("negative") << -1 << QString();
    QTest::newRow("too large") << 0x10000 << QString();
}

void TestCp950::singleCharacters()
{
    QFETCH(int, code);
    QFETCH(QString, character);
    // Under Wine the single byte 0xFF decodes differently from the U+F8F8 this row expects, so
    // that one row is skipped there.
    if (code == 0xFF && test::underWine())
        QSKIP("Wine: code page 950 does not decode the single byte FF (Windows gives U+F8F8)");
    // isCp950Char must be true exactly when the row lists a character.
    QCOMPARE(isCp950Char(code), !character.isEmpty());
    if (character.isEmpty()) {
        QVERIFY(cp950Char(code).isNull());
        return;
    }
    QCOMPARE(cp950Char(code), character.at(0));
    // The reverse lookup must give back the same code, so each listed pair is checked in both
    // directions.
    QCOMPARE(cp950Code(character.at(0)), code);
}

void TestCp950::everyCodeRoundTrips()
{
    // Every character of the table encodes to its own code, and the whole table as one text
    // survives encoding and decoding.
    int characters = 0;
    QString all;
    QByteArray allBytes;
    // Single-byte codes add one byte and larger codes add their high byte and then their low byte,
    // building the exact bytes the encoder must emit for the whole text.
    for (int code = 0; code <= 0xFFFF; ++code) {
        if (!isCp950Char(code))
            continue;
        ++characters;
        const QChar c = cp950Char(code);
        QCOMPARE(cp950Code(c), code);
        all += c;
        if (code > 0xFF)
            allBytes += char(code >> 8);
        allBytes += char(code & 0xFF);
    }
    // The lower bound catches a table that lost most of its entries while every remaining entry
    // still round-trips.
    QVERIFY(characters > 13000);
    QByteArray encoded;
    QVERIFY(encodeCp950(all, &encoded));
    QCOMPARE(encoded, allBytes);
    QString decoded;
    QVERIFY(decodeCp950(encoded, &decoded));
    QCOMPARE(decoded, all);
    // cp950Code answers -1 both for a lone surrogate and for a character the table lacks.
    QCOMPARE(cp950Code(QChar(0xD800)), -1);
    QCOMPARE(cp950Code(QChar(0x00E9)), -1);
}

// The encoder writes its bytes from its own table: they must be the converter's, character for
// character, and a whole text of them must equal the converter's output for that text.
void TestCp950::encodesAsTheConverterDoes()
{
    QString all;
    // Every basic-plane character from 0x20 up is tried; surrogates are skipped because a lone one
    // cannot be encoded, and characters encodeCp950 refuses are left out of both comparisons.
    for (int u = 0x20; u < 0x10000; ++u) {
        const QChar c{char16_t(u)};
        if (c.isSurrogate())
            continue;
        QByteArray ours;
        if (!encodeCp950(QString(c), &ours))
            continue;
        // A fresh converter for each character keeps each comparison independent of earlier calls.
        Cp950Converter converter;
        QByteArray theirs;
        QVERIFY(converter.encode(QString(c), &theirs));
        QCOMPARE(ours, theirs);
        all += c;
    }
    // Only characters both sides accept are joined here, so the whole-text comparison also shows
    // any difference that appears only between neighbouring characters.
    QVERIFY(all.size() > 13000);
    QByteArray ours;
    QVERIFY(encodeCp950(all, &ours));
    Cp950Converter converter;
    QByteArray theirs;
    QVERIFY(converter.encode(all, &theirs));
    QCOMPARE(ours, theirs);
}

QTEST_GUILESS_MAIN(TestCp950)
#include "tst_cp950.moc"
