// Rows the marking database refuses are told by name: the first 20 in the final message, all of
// them in a text file beside exam.mdb and in the batch front-end's output; only rows that were
// really lost count.
#include "batch/consoleui.h"
#include "tests/transfer/importfixture.h"
#include "transfer/refusalreason.h"
#include "transfer/refusedrows.h"
#include "transfer/texts.h"
#include "transfer/transfers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace exam;
using namespace exam::test;

namespace {

bool addClass(ImportFixture &f, const QString &classId, const QString &className)
{
    return f.school->insert(
        QStringLiteral("bascls"),
        {QStringLiteral("classid"), QStringLiteral("classname"), QStringLiteral("schno"),
         QStringLiteral("seyear"), QStringLiteral("sesem")},
        {classId, className, FixtureSchoolNo, QStringLiteral("094"), QStringLiteral("1")});
}

// The name of class 100 + i: 21 characters, one more than the column holds.
QString refusedName(int i)
{
    return QStringLiteral("名%1").arg(i, 2, 10, QLatin1Char('0')) + QString(18, QChar(0x73ED));
}

// `count` classes whose names are one character too long, after one that fits.
bool addRefusedClasses(ImportFixture &f, int count)
{
    if (!addClass(f, QStringLiteral("100"), QStringLiteral("一年零班")))
        return false;
    for (int i = 1; i <= count; ++i) {
        if (!addClass(f, QString::number(100 + i), refusedName(i)))
            return false;
    }
    return true;
}

// The refused-rows files in `folder`.
QStringList listFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*_寫入失敗_*.txt")}, QDir::Files, QDir::Name);
}

} // namespace

class TestRefusedRows : public QObject
{
    Q_OBJECT

private slots:
    void messageAndFile_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<int>("refused");
        for (const QString &kind : schoolKinds()) {
            newKindRow(kind, "one") << 1;
            newKindRow(kind, "twenty") << 20;
            newKindRow(kind, "twenty-five") << 25;
        }
    }

    void messageAndFile()
    {
        QFETCH(int, refused);
        OPEN_IMPORT_FIXTURE(f);
        QVERIFY(addRefusedClasses(*f, refused));

        importClasses(*f->session, f->ui);

        QCOMPARE(f->ui.messages.size(), 1);
        QCOMPARE(f->ui.lastFlags(), int(MbCritical));
        const QStringList lines = f->ui.lastText().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.at(0), QStringLiteral("班級資料匯入完成!"));
        QCOMPARE(lines.at(1), QStringLiteral("有 %1 筆資料寫入失敗, 請檢查!").arg(refused));
        // The first 20 by class code and name, each with the reason in words and the database's.
        const int shown = qMin(refused, 20);
        for (int i = 1; i <= shown; ++i) {
            const QString line = lines.value(1 + i);
            const QString key = QString::number(100 + i) + QLatin1Char(' ') + refusedName(i) +
                                QStringLiteral(": 「name」欄位最多只能有 20 個字 (資料庫訊息: ");
            QVERIFY2(line.startsWith(key) && line.size() > key.size() + 1 && line.endsWith(u')'),
                     qPrintable(line));
        }
        int next = 2 + shown;
        if (refused > 20)
            QCOMPARE(lines.value(next++),
                     QStringLiteral("…另有 %1 筆, 請見檔案").arg(refused - 20));
        QCOMPARE(lines.size(), next + 1);

        // The file beside exam.mdb, named with the transfer and the time, holds every row.
        const QStringList files = listFiles(f->marking.path());
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^班級資料匯入_寫入失敗_\\d{8}-\\d{6}\\.txt$"))
                     .match(files.first())
                     .hasMatch(),
                 qPrintable(files.first()));
        const QString path = QDir(f->marking.path()).filePath(files.first());
        QCOMPARE(lines.value(next),
                 QStringLiteral("寫入失敗的資料已全部列於檔案 ") + QDir::toNativeSeparators(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList fileLines =
            QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(fileLines.size(), refused + 1);
        QVERIFY2(fileLines.first().startsWith(QStringLiteral("班級資料匯入 寫入失敗的資料 (")),
                 qPrintable(fileLines.first()));
        QVERIFY(fileLines.first().endsWith(QStringLiteral("), 共 %1 筆:").arg(refused)));
        // The window was handed the same list.
        QCOMPARE(fileLines.mid(1), f->ui.refusedRows);
        for (int i = 1; i <= refused; ++i)
            QVERIFY(fileLines.at(i).startsWith(QString::number(100 + i) + QLatin1Char(' ') +
                                               refusedName(i) + QStringLiteral(": ")));
    }

    // SQLite's constraint messages in words; any other text as it came.
    void reasonInWords_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("words"); // empty: the text stays as it is
        QTest::newRow("too long") << QStringLiteral("CHECK constraint failed: length(namec) <= 20")
                                  << QStringLiteral("「namec」欄位最多只能有 20 個字");
        QTest::newRow("other check") << QStringLiteral("CHECK constraint failed: score >= 0")
                                     << QStringLiteral("不符合資料表的檢查條件");
        QTest::newRow("duplicate key")
            << QStringLiteral("UNIQUE constraint failed: periodical1.sid, periodical1.sub")
            << QStringLiteral("與已有的資料重複 (sid, sub)");
        QTest::newRow("empty column") << QStringLiteral("NOT NULL constraint failed: class.class")
                                      << QStringLiteral("「class」欄位不可空白");
        QTest::newRow("type") << QStringLiteral("datatype mismatch")
                              << QStringLiteral("資料型態與欄位不符");
        QTest::newRow("another driver's text")
            << QStringLiteral("[ODBC] field too small") << QString();
        QTest::newRow("already words") << QStringLiteral("無法以 Big5 字碼寫入") << QString();
    }

    void reasonInWords()
    {
        QFETCH(QString, database);
        QFETCH(QString, words);
        QCOMPARE(describedRefusal(database),
                 words.isEmpty() ? database
                                 : words + QStringLiteral(" (資料庫訊息: ") + database +
                                       QLatin1Char(')'));
    }

    void batchPrintsEveryRow_data()
    {
        QTest::addColumn<QString>("school");
        for (const QString &kind : schoolKinds())
            newKindRow(kind, "twenty-five");
    }

    void batchPrintsEveryRow()
    {
        OPEN_IMPORT_FIXTURE(f);
        QVERIFY(addRefusedClasses(*f, 25));
        QBuffer output;
        QBuffer errors;
        QVERIFY(output.open(QIODevice::WriteOnly));
        QVERIFY(errors.open(QIODevice::WriteOnly));
        {
            batch::ConsoleUi console(output, errors, false);
            importClasses(*f->session, console);
        }
        const QStringList printed = QString::fromUtf8(output.data()).split(QLatin1Char('\n'));
        QCOMPARE(printed.value(0), QStringLiteral("寫入失敗的資料 (共 25 筆):"));
        for (int i = 1; i <= 25; ++i) {
            const QString key = QStringLiteral("  ") + QString::number(100 + i) + QLatin1Char(' ') +
                                refusedName(i) + QStringLiteral(": ");
            QVERIFY2(printed.value(i).startsWith(key), qPrintable(printed.value(i)));
        }
        QCOMPARE(printed.value(26), QStringLiteral("[16] 班級資料匯入完成!"));
        QCOMPARE(printed.value(27), QStringLiteral("有 25 筆資料寫入失敗, 請檢查!"));
    }

    // Only rows that were lost count: a row equal to one already stored was not lost.
    void sameTeacherTwice_data() { addSchoolKindRows(); }
    void sameTeacherTwice()
    {
        OPEN_IMPORT_FIXTURE(f);
        QVERIFY(f->school->insert(QStringLiteral("chocls"),
                                  {QStringLiteral("mano"), QStringLiteral("yearclass"),
                                   QStringLiteral("schno"), QStringLiteral("seyear"),
                                   QStringLiteral("sesem")},
                                  {QStringLiteral("000101"), QStringLiteral("101"), FixtureSchoolNo,
                                   QStringLiteral("094"), QStringLiteral("1")}));
        QVERIFY(f->school->insert(QStringLiteral("teasub"),
                                  {QStringLiteral("classid"), QStringLiteral("sesem"),
                                   QStringLiteral("subjid"), QStringLiteral("idno")},
                                  {QStringLiteral("101"), QStringLiteral("1"),
                                   QStringLiteral("000101"), QStringLiteral("A1")}));
        // The same teacher twice in teabas doubles the joined row.
        for (int i = 0; i < 2; ++i)
            QVERIFY(f->school->insert(QStringLiteral("teabas"),
                                      {QStringLiteral("idno"), QStringLiteral("name")},
                                      {QStringLiteral("A1"), QStringLiteral("王老師")}));

        importCourses(*f->session, f->ui);

        QCOMPARE(messageList(f->ui),
                 QStringList{msg(MbOk, QStringLiteral("考試科目資料匯入完成!"))});
        QCOMPARE(f->markingRows(QStringLiteral("select clsno,subjno,tchno from course")),
                 QStringList{QStringLiteral("101|000101|A1")});
        QVERIFY(listFiles(f->marking.path()).isEmpty());
    }

    // A "0000" code is an expected refusal only when a kept row has that code.
    void keptSubjectCodes_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("messages");
        for (const QString &kind : schoolKinds()) {
            newKindRow(kind, "kept code")
                << QStringLiteral("000001")
                << QStringList{msg(MbOk, QStringLiteral("科目資料匯入完成!"))};
            newKindRow(kind, "too long, nothing kept")
                << QStringLiteral("00001234")
                << QStringList{
                       msg(MbCritical,
                           QStringLiteral("科目資料匯入完成!\r\n有 1 筆資料寫入失敗, 請檢查!"))};
        }
    }

    void keptSubjectCodes()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, messages);
        OPEN_IMPORT_FIXTURE(f);
        QVERIFY(f->marking.exec(QStringLiteral("insert into subject values ('000001','自訂一')")));
        QVERIFY(f->school->insert(
            QStringLiteral("subdat"),
            {QStringLiteral("subno"), QStringLiteral("scname"), QStringLiteral("schno")},
            {code, QStringLiteral("學校的"), FixtureSchoolNo}));

        importSubjects(*f->session, f->ui);

        QCOMPARE(messageList(f->ui), messages);
        if (messages.first().startsWith(QString::number(MbCritical))) {
            QCOMPARE(f->ui.refusedRows.size(), 1);
            QVERIFY2(f->ui.refusedRows.first().startsWith(code + QStringLiteral(" 學校的: ")),
                     qPrintable(f->ui.refusedRows.first()));
        } else {
            QVERIFY(f->ui.refusedRows.isEmpty());
        }
    }

    // The file's name is made safe for Windows, and a second list in the same second gets a
    // file of its own.
    void fileNames()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        RefusedRows rows;
        rows.add(QStringLiteral("10101 王小明"), QStringLiteral("too long\nsecond line"));
        rows.add(QStringLiteral("10102 李小華"), QString());
        const QDateTime at(QDate(2026, 3, 4), QTime(9, 8, 7));
        const QString first = rows.writeFile(folder.path(), QStringLiteral("94/1 匯入"), at);
        const QString second = rows.writeFile(folder.path(), QStringLiteral("94/1 匯入"), at);
        QCOMPARE(QFileInfo(first).fileName(),
                 QStringLiteral("94_1 匯入_寫入失敗_20260304-090807.txt"));
        QCOMPARE(QFileInfo(second).fileName(),
                 QStringLiteral("94_1 匯入_寫入失敗_20260304-090807-2.txt"));
        QFile file(first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll().mid(3)),
                 QStringLiteral("94/1 匯入 寫入失敗的資料 (2026/03/04 09:08:07), 共 2 筆:\r\n"
                                "10101 王小明: too long second line\r\n"
                                "10102 李小華: 資料庫未提供原因\r\n"));
        QString error;
        QVERIFY(rows.writeFile(folder.filePath(QStringLiteral("missing")), QStringLiteral("x"), at,
                               &error)
                    .isEmpty());
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRefusedRows)
#include "tst_refusedrows.moc"
