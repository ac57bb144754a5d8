#include "transfer/namecleaning.h"

#include <QTest>

using namespace exam;

class TestNameCleaning : public QObject
{
    Q_OBJECT

private slots:
    void references_data();
    void references();
    void fullWidthAsterisk();
};

void TestNameCleaning::references_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    const QString star = QStringLiteral("＊");
    QTest::newRow("plain") << QStringLiteral("王小明") << QStringLiteral("王小明");
    QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("");
    QTest::newRow("one") << QStringLiteral("王&#22531;明") << QStringLiteral("王＊明");
    QTest::newRow("two adjacent") << QStringLiteral("&#22531;&#22532;") << star + star;
    QTest::newRow("two apart") << QStringLiteral("&#1;王&#2;") << QStringLiteral("＊王＊");
    QTest::newRow("at the end") << QStringLiteral("陳&#x5f3a;") << QStringLiteral("陳＊");
    QTest::newRow("no digits") << QStringLiteral("林&#;") << QStringLiteral("林＊");
    QTest::newRow("ampersand alone") << QStringLiteral("A&B;") << QStringLiteral("A&B;");
    QTest::newRow("number sign alone") << QStringLiteral("#1;") << QStringLiteral("#1;");
    QTest::newRow("ampersand before") << QStringLiteral("&&#1;") << QStringLiteral("&＊");
    QTest::newRow("unpaired") << QStringLiteral("王&#22531明") << QStringLiteral("王&#22531明");
    QTest::newRow("unpaired after one") << QStringLiteral("&#1;王&#2") << QStringLiteral("＊王&#2");
    QTest::newRow("opening inside a run") << QStringLiteral("&#1&#2;x") << QStringLiteral("＊x");
    QTest::newRow("bare opening") << QStringLiteral("&#") << QStringLiteral("&#");
    QTest::newRow("semicolon first") << QStringLiteral(";&#") << QStringLiteral(";&#");
    QTest::newRow("blanks kept") << QStringLiteral(" 王&#1; ") << QStringLiteral(" 王＊ ");
    QTest::newRow("apostrophe") << QStringLiteral("O'&#1;") << QStringLiteral("O'＊");
}

void TestNameCleaning::references()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(replaceCharacterReferences(name), expected);
}

void TestNameCleaning::fullWidthAsterisk()
{
    const QString cleaned = replaceCharacterReferences(QStringLiteral("&#22531;"));
    QCOMPARE(cleaned.size(), 1);
    QCOMPARE(cleaned.at(0).unicode(), char16_t(0xFF0A));
}

QTEST_GUILESS_MAIN(TestNameCleaning)
#include "tst_namecleaning.moc"
