// The comma-separated writer of the score file, on an in-memory buffer and on a device that fails.
#include "tests/support/testfiles.h"
#include "transfer/csvwriter.h"

#include <QBuffer>
#include <QTest>

using namespace exam;
using exam::test::FailingDevice;

// Each record goes through writeRecord, which returns false on failure. error() then tells whether
// a character could not be encoded or the device failed.
class TestExportFileCsv : public QObject
{
    Q_OBJECT

private slots:
    void records_data()
    {
        QTest::addColumn<QList<QStringList>>("records");
        QTest::addColumn<QByteArray>("bytes");
        // A single record ends without a line break. The expected bytes are the code page 950
        // encoding of the three fields.
        QTest::newRow("one record, no line break")
            << QList<QStringList>{{QStringLiteral("學年"), QStringLiteral("學期"),
                                   QStringLiteral("學號")}}
            << QByteArray::fromHex("BEC7A67E2CBEC7B4C12CBEC7B8B9");
        // CR LF goes only between records. A null string gives an empty field, and records need
        // not have the same number of fields.
        QTest::newRow("CR LF between records only")
            << QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b")},
                                  {QStringLiteral("1"), QString(), QStringLiteral("3")},
                                  {QStringLiteral("x")}}
            << QByteArray("a,b\r\n1,,3\r\nx");
        // Quotes, apostrophes and surrounding blanks pass through without quoting or trimming.
        QTest::newRow("no quoting")
            << QList<QStringList>{{QStringLiteral("O'Neil \"Q\""), QStringLiteral(" 7 ")}}
            << QByteArray("O'Neil \"Q\", 7 ");
        QTest::newRow("extended characters")
            << QList<QStringList>{{QStringLiteral("＊€")}} << QByteArray::fromHex("A1AFA3E1");
    }
    void records()
    {
        QFETCH(QList<QStringList>, records);
        QFETCH(QByteArray, bytes);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CsvWriter writer(buffer);
        for (const QStringList &record : records)
            QVERIFY(writer.writeRecord(record));
        QCOMPARE(buffer.data(), bytes);
        QCOMPARE(writer.error(), CsvWriter::Error::None);
    }

    // The record with the character is not written at all, and the writer names it.
    void unencodable()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CsvWriter writer(buffer);
        QVERIFY(writer.writeRecord({QStringLiteral("ok")}));
        // The refused record writes nothing, not even the line break before it, so the buffer
        // holds only "ok".
        QVERIFY(!writer.writeRecord({QStringLiteral("a"), QStringLiteral("S\u0E01X")}));
        QCOMPARE(writer.error(), CsvWriter::Error::Unencodable);
        QCOMPARE(writer.unencodableValue(), QStringLiteral("S\u0E01X"));
        QCOMPARE(writer.unencodableChar(), QStringLiteral("\u0E01"));
        QCOMPARE(buffer.data(), QByteArray("ok"));
    }

    void deviceFails()
    {
        FailingDevice device;
        CsvWriter writer(device);
        QVERIFY(!writer.writeRecord({QStringLiteral("a")}));
        QCOMPARE(writer.error(), CsvWriter::Error::Device);
        // The device's own error text is passed on through deviceError.
        QCOMPARE(writer.deviceError(), QStringLiteral("disk full"));
    }
};

QTEST_GUILESS_MAIN(TestExportFileCsv)
#include "tst_exportfilecsv.moc"
