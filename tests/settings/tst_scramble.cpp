#include "settings/cp950.h"
#include "settings/scramble.h"

#include <QSet>
#include <QTest>

#include <algorithm>

using namespace exam;

namespace {

QString fromCp950(const QByteArray &bytes)
{
    QString text;
    if (!decodeCp950(bytes, &text))
        qFatal("bad fixture");
    return text;
}

bool storableInALine(int code)
{
    return code != 0x00 && code != 0x0A && code != 0x0D;
}

} // namespace

class TestScramble : public QObject
{
    Q_OBJECT

private slots:
    void encodes_data();
    void encodes();
    void encodesOutsideTheTable_data();
    void encodesOutsideTheTable();
    void everyCharacterRoundTrips();
    void keepsThePlainRuleWhereItGivesACharacter();
};

void TestScramble::encodes_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("scrambled");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("ad_");
    QTest::newRow("administrator default") << QStringLiteral("5209") << QStringLiteral("7243");
    QTest::newRow("printable ascii edges") << QStringLiteral("!~ ") << fromCp950("\"\x80\x1F");
    QTest::newRow("chinese") << QStringLiteral("帆學") << fromCp950("\xBE\xC5\xA6\x7E");
    // A67E + 2 has no character (trail byte 0x80): the code wraps to the lowest code of its run
    // A640, A642, ..., A67E.
    QTest::newRow("chinese at the end of a run") << QStringLiteral("年") << fromCp950("\xA6\x40");
    // 0x01 - 2 is no code: wraps to the top of 0x01, 0x03, ..., 0x0B (0x0D is never produced).
    QTest::newRow("control at the start of a run")
        << QStringLiteral("\x01") << QStringLiteral("\x0B");
    QTest::newRow("below carriage return") << QStringLiteral("\x0F") << QStringLiteral("\x7F");
    QTest::newRow("alone in its run") << fromCp950("\xFF") << fromCp950("\xFF");
}

void TestScramble::encodes()
{
    QFETCH(QString, plain);
    QFETCH(QString, scrambled);
    QCOMPARE(encodeSetting(plain), scrambled);
    QCOMPARE(decodeSetting(scrambled), plain);
}

void TestScramble::encodesOutsideTheTable_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("scrambled");
    QTest::newRow("line breaks and nul stay")
        << QString::fromUtf16(u"a\r\n\0b", 5) << QString::fromUtf16(u"d\0\n\r_", 5);
    QTest::newRow("no code page character")
        << QStringLiteral("\u00e9a") << QStringLiteral("_\u00e9");
    QTest::newRow("surrogate pair keeps its order")
        << QStringLiteral("a\U0001F600b") << QStringLiteral("d\U0001F600_");
}

void TestScramble::encodesOutsideTheTable()
{
    QFETCH(QString, plain);
    QFETCH(QString, scrambled);
    QCOMPARE(encodeSetting(plain), scrambled);
    QCOMPARE(decodeSetting(scrambled), plain);
}

void TestScramble::everyCharacterRoundTrips()
{
    // Over every character of the code page: decoding undoes encoding, encoding is one-to-one,
    // and what it produces from a storable character is again a storable character.
    QString all;
    QSet<QChar> images;
    for (int code = 0; code <= 0xFFFF; ++code) {
        if (!isCp950Char(code))
            continue;
        const QString c(cp950Char(code));
        all += c;
        const QString encoded = encodeSetting(c);
        QCOMPARE(encoded.size(), 1);
        QCOMPARE(decodeSetting(encoded), c);
        const int encodedCode = cp950Code(encoded.at(0));
        QVERIFY2(encodedCode >= 0, qPrintable(QString::number(code, 16)));
        QCOMPARE(storableInALine(encodedCode), storableInALine(code));
        QCOMPARE(encodedCode % 2, code % 2);
        images.insert(encoded.at(0));
    }
    QCOMPARE(images.size(), all.size());

    const QString encoded = encodeSetting(all);
    QCOMPARE(decodeSetting(encoded), all);
    QVERIFY(encodeCp950(encoded, nullptr));
    std::reverse(all.begin(), all.end());
    QCOMPARE(encodeSetting(decodeSetting(all)), all);
}

void TestScramble::keepsThePlainRuleWhereItGivesACharacter()
{
    // Wherever c + 2 (even c) or c - 2 (odd c) is a storable character, that is the result, as
    // the settings files written so far expect.
    int plainRule = 0;
    for (int code = 0; code <= 0xFFFF; ++code) {
        if (!isCp950Char(code) || !storableInALine(code))
            continue;
        const int target = code % 2 == 0 ? code + 2 : code - 2;
        if (!isCp950Char(target) || !storableInALine(target))
            continue;
        ++plainRule;
        QCOMPARE(encodeSetting(QString(cp950Char(code))), QString(cp950Char(target)));
    }
    QVERIFY(plainRule > 13000);
}

QTEST_GUILESS_MAIN(TestScramble)
#include "tst_scramble.moc"
