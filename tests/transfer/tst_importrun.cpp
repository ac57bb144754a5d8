// The run pattern shared by the master-data imports, seen through the class import: window and
// progress, messages, duplicate report, and what happens when a statement fails.
#include "tests/transfer/importfixture.h"
#include "transfer/importrun.h"
#include "transfer/texts.h"
#include "transfer/transfers.h"

#include <QTest>

using namespace exam;
using namespace exam::test;

namespace {

// Inserts one class row into the source table bascls of the school database and returns whether
// the insert succeeded; the school number and the year "094" with term "1" have defaults, so only
// tests that change them (emptySource passes OtherSchoolNo) must give them.
bool addClass(ImportFixture &f, const QVariant &classId, const QVariant &className,
              const QString &schoolNo = FixtureSchoolNo,
              const QString &year = QStringLiteral("094"))
{
    return f.school->insert(QStringLiteral("bascls"),
                            {QStringLiteral("classid"), QStringLiteral("classname"),
                             QStringLiteral("schno"), QStringLiteral("seyear"),
                             QStringLiteral("sesem")},
                            {classId, className, schoolNo, year, QStringLiteral("1")});
}

// Reads back every column of the target class table in insertion order (rowid), so a comparison
// also checks the order in which the run wrote the rows; markingRows joins each row's columns with
// "|", as in "101|舊班|00|1".
const QString AllClasses = QStringLiteral("select class,name,dep,yy from class order by rowid");

// Keeps every row of `table`: its delete fails as when another program holds the table.
bool lockAgainstDelete(ImportFixture &f, const QString &table)
{
    // The BEFORE DELETE trigger aborts any DELETE on the table, while inserts still work; the
    // trigger is named keep_<table>, so each table can be locked only once per database.
    return f.marking.exec(QStringLiteral("CREATE TRIGGER keep_%1 BEFORE DELETE ON %1 "
                                         "BEGIN SELECT RAISE(ABORT, 'table is locked'); END")
                              .arg(table));
}

} // namespace

// Each private slot is one QtTest case with its _data slot; the data slots fill a school column
// (see the explicit ones, which loop over schoolKinds()), so most cases run once per kind of
// school database.
class TestImportRun : public QObject
{
    Q_OBJECT

private slots:
    void progressAndWindow_data() { addSchoolKindRows(); }
    void progressAndWindow();
    void duplicateReport_data();
    void duplicateReport();
    void sourceCannotBeOpened_data() { addSchoolKindRows(); }
    void sourceCannotBeOpened();
    void emptySource_data() { addSchoolKindRows(); }
    void emptySource();
    void refusedRows_data();
    void refusedRows();
    void halfCharacterRefused_data();
    void halfCharacterRefused();
    void deleteFails_data();
    void deleteFails();
    void deleteFailsWithoutCheck_data() { addSchoolKindRows(); }
    void deleteFailsWithoutCheck();
    void deleteFailsTwoPasses_data() { addSchoolKindRows(); }
    void deleteFailsTwoPasses();
    void checkCannotBeOpened_data() { addSchoolKindRows(); }
    void checkCannotBeOpened();
    void apostrophesUnchanged_data() { addSchoolKindRows(); }
    void apostrophesUnchanged();
    void blankHelpers();
    void wholeNumbers_data();
    void wholeNumbers();
};

void TestImportRun::progressAndWindow()
{
    OPEN_IMPORT_FIXTURE(f);
    // 120 source rows are enough to show the six-digit "current/total" progress text both partway
    // through (row 7) and at the end.
    for (int i = 0; i < 120; ++i)
        QVERIFY(addClass(*f, QString::number(100 + i), QStringLiteral("班%1").arg(i)));

    importClasses(*f->session, f->ui);

    // A clean run shows exactly one box, the completion text, and afterwards the window is enabled
    // again, the progress bar hidden and the wait cursor reset.
    QCOMPARE(messageList(f->ui), QStringList{msg(MbOk, texts::Classes.completion)});
    QCOMPARE(f->ui.disabledMessages, 1);
    QVERIFY(f->ui.windowEnabled);
    QVERIFY(!f->ui.progressVisible);
    QVERIFY(!f->ui.waitCursor);
    QVERIFY(f->ui.progressTexts.contains(QStringLiteral("000007/000120")));
    QVERIFY(f->ui.progressTexts.contains(QStringLiteral("000120/000120")));
    // One event pump per written row and per row read back by the duplicate check.
    QCOMPARE(f->ui.pumps, 240);
    // All 120 rows arrive in the target.
    QCOMPARE(f->markingRows(AllClasses).size(), 120);
}

void TestImportRun::duplicateReport_data()
{
    QTest::addColumn<QString>("school");
    // A flat list read two at a time; an odd last element would be ignored by the loop in the
    // test.
    QTest::addColumn<QStringList>("classes"); // code, name, code, name...
    QTest::addColumn<QString>("expected");
    for (const QString &kind : schoolKinds()) {
        newKindRow(kind, "one pair")
            << QStringList{QStringLiteral("101"), QStringLiteral("一年一班"),
                           QStringLiteral("101"), QStringLiteral("一年二班"),
                           QStringLiteral("102"), QStringLiteral("一年三班")}
            << QStringLiteral("[一年一班] 與 [一年二班] 有相同班級代號 - 101!\r\n請檢查!");
        // Duplicates are reported between neighbouring rows: three rows with code 201 give two
        // lines (甲 with 乙, 乙 with 丙), not three.
        newKindRow(kind, "three alike")
            << QStringList{QStringLiteral("201"), QStringLiteral("甲"),  QStringLiteral("201"),
                           QStringLiteral("乙"),  QStringLiteral("201"), QStringLiteral("丙")}
            << QStringLiteral("[甲] 與 [乙] 有相同班級代號 - 201!\r\n"
                              "[乙] 與 [丙] 有相同班級代號 - 201!\r\n請檢查!");
        // Empty codes count as equal, so the report line ends in "- !".
        newKindRow(kind, "empty codes")
            << QStringList{QStringLiteral(""), QStringLiteral("甲"), QStringLiteral(""),
                           QStringLiteral("乙")}
            << QStringLiteral("[甲] 與 [乙] 有相同班級代號 - !\r\n請檢查!");
        // Each group of equal codes gets its own lines, all in one box that ends once with "請檢查!".
        newKindRow(kind, "two pairs")
            << QStringList{QStringLiteral("101"), QStringLiteral("A"),   QStringLiteral("101"),
                           QStringLiteral("B"),   QStringLiteral("102"), QStringLiteral("C"),
                           QStringLiteral("102"), QStringLiteral("D")}
            << QStringLiteral("[A] 與 [B] 有相同班級代號 - 101!\r\n"
                              "[C] 與 [D] 有相同班級代號 - 102!\r\n請檢查!");
    }
}

void TestImportRun::duplicateReport()
{
    QFETCH(QStringList, classes);
    QFETCH(QString, expected);
    OPEN_IMPORT_FIXTURE(f);
    // i + 1 < size keeps the pair read inside the list even when its length is odd.
    for (int i = 0; i + 1 < classes.size(); i += 2)
        QVERIFY(addClass(*f, classes.at(i), classes.at(i + 1)));

    importClasses(*f->session, f->ui);

    QCOMPARE(messageList(f->ui), QStringList{msg(MbCritical, expected)});
    // The duplicate report does not stop the writing: every source row, duplicates included, is in
    // the target afterwards.
    QCOMPARE(f->markingRows(AllClasses).size(), classes.size() / 2);
}

void TestImportRun::sourceCannotBeOpened()
{
    OPEN_IMPORT_FIXTURE(f);
    // An old target row that the failed run must leave in place.
    QVERIFY(f->marking.exec(QStringLiteral("insert into class values ('101','舊班','00','1')")));
    // Without bascls the source query fails before any row is read, so no progress text is ever
    // set.
    QVERIFY(f->school->exec(QStringLiteral("DROP TABLE bascls")));

    importClasses(*f->session, f->ui);

    QCOMPARE(messageList(f->ui), QStringList{msg(MbCritical, texts::Classes.failure)});
    QCOMPARE(f->ui.disabledMessages, 1);
    QVERIFY(f->ui.windowEnabled);
    QVERIFY(f->ui.progressTexts.isEmpty());
    QVERIFY(!f->ui.waitCursor);
    // The old rows stay when there is nothing to replace them with.
    QCOMPARE(f->markingRows(AllClasses), QStringList{QStringLiteral("101|舊班|00|1")});
}

void TestImportRun::emptySource()
{
    OPEN_IMPORT_FIXTURE(f);
    QVERIFY(f->marking.exec(QStringLiteral("insert into class values ('101','舊班','00','1')")));
    // The only source row belongs to another school, so after filtering by school there is nothing
    // to import.
    QVERIFY(addClass(*f, QStringLiteral("101"), QStringLiteral("別校"), OtherSchoolNo));

    importClasses(*f->session, f->ui);

    // An information box, not a critical one.
    QCOMPARE(messageList(f->ui), QStringList{msg(MbInformation, texts::Classes.empty)});
    // Nothing to import is no reason to empty the table (a mistyped school year would).
    QCOMPARE(f->markingRows(AllClasses), QStringList{QStringLiteral("101|舊班|00|1")});
    QVERIFY(f->ui.windowEnabled);
    QVERIFY(!f->ui.progressVisible);
}

void TestImportRun::refusedRows_data()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<QString>("expected");
    // How many rows the target holds after the run.
    QTest::addColumn<int>("written");
    const QString tooLong = QString(21, QChar(0x73ED)); // 21 characters: one more than fits
    for (const QString &kind : schoolKinds()) {
        // Only the middle row is refused: 2 of 3 rows are written and the completion text gains
        // the count of failed rows.
        newKindRow(kind, "name too long")
            << QStringList{QStringLiteral("101"), QStringLiteral("一年一班"),
                           QStringLiteral("102"), tooLong,
                           QStringLiteral("103"), QStringLiteral("一年三班")}
            << QStringLiteral("班級資料匯入完成!\r\n有 1 筆資料寫入失敗, 請檢查!") << 2;
        // The four-character codes 1011 and 1044 are refused and the two 102 rows are written; the
        // box then holds the duplicate report followed by the failure count, and no completion
        // text.
        newKindRow(kind, "code too long, with a duplicate")
            << QStringList{QStringLiteral("1011"), QStringLiteral("甲"),  QStringLiteral("102"),
                           QStringLiteral("乙"),   QStringLiteral("102"), QStringLiteral("丙"),
                           QStringLiteral("1044"), QStringLiteral("丁")}
            << QStringLiteral("[乙] 與 [丙] 有相同班級代號 - 102!\r\n請檢查!\r\n"
                              "有 2 筆資料寫入失敗, 請檢查!")
            << 2;
    }
}

void TestImportRun::refusedRows()
{
    QFETCH(QStringList, classes);
    QFETCH(QString, expected);
    QFETCH(int, written);
    OPEN_IMPORT_FIXTURE(f);
    for (int i = 0; i + 1 < classes.size(); i += 2)
        QVERIFY(addClass(*f, classes.at(i), classes.at(i + 1)));

    importClasses(*f->session, f->ui);

    // A box with refused rows is critical even though the other rows were imported.
    QCOMPARE(messageList(f->ui), QStringList{msg(MbCritical, expected)});
    QCOMPARE(f->markingRows(AllClasses).size(), written);
}

void TestImportRun::halfCharacterRefused_data()
{
    // Only SQLite keeps such bytes; PostgreSQL refuses them on the way in.
    QTest::addColumn<QString>("school");
    // A single row, so this case runs against SQLite only.
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
}

// A class name holding half of a surrogate pair (bytes another program stored) is not altered on
// its way: its row is refused and counted, the others arrive.
void TestImportRun::halfCharacterRefused()
{
    OPEN_IMPORT_FIXTURE(f);
    QVERIFY(addClass(*f, QStringLiteral("101"), QStringLiteral("一年一班")));
    // Inserted with an ordinary name, then overwritten below with raw bytes through plain SQL.
    QVERIFY(addClass(*f, QStringLiteral("102"), QStringLiteral("placeholder")));
    QVERIFY(addClass(*f, QStringLiteral("103"), QStringLiteral("一年三班")));
    // "一" followed by the bytes of a lone U+D800.
    QVERIFY(f->school->exec(QStringLiteral(
        "update bascls set classname = CAST(X'E4B880EDA080' AS TEXT) where classid = '102'")));

    importClasses(*f->session, f->ui);

    QCOMPARE(messageList(f->ui),
             QStringList{msg(MbCritical,
                             QStringLiteral("班級資料匯入完成!\r\n有 1 筆資料寫入失敗, 請檢查!"))});
    // Sorted by code, so the check does not depend on write order; rows 101 and 103 arrive
    // untouched.
    QCOMPARE(f->markingRows(QStringLiteral("select class, name from class order by class")),
             (QStringList{QStringLiteral("101|一年一班"), QStringLiteral("103|一年三班")}));
}

void TestImportRun::deleteFails_data()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QStringList>("classes");
    for (const QString &kind : schoolKinds()) {
        // Old and new rows under the same code and under different codes: they never mix.
        // (A source without rows writes nothing at all: see emptySource.)
        newKindRow(kind, "same code") << QStringList{QStringLiteral("101"), QStringLiteral("新班")};
        // A new row under a code the old row does not use must not be written either.
        newKindRow(kind, "other code")
            << QStringList{QStringLiteral("102"), QStringLiteral("新班")};
    }
}

// The old rows cannot be removed: the run writes nothing and says that it failed.
void TestImportRun::deleteFails()
{
    QFETCH(QStringList, classes);
    OPEN_IMPORT_FIXTURE(f);
    // The old row that the locked delete must keep.
    QVERIFY(f->marking.exec(QStringLiteral("insert into class values ('101','舊班','00','1')")));
    QVERIFY(lockAgainstDelete(*f, QStringLiteral("class")));
    for (int i = 0; i + 1 < classes.size(); i += 2)
        QVERIFY(addClass(*f, classes.at(i), classes.at(i + 1)));

    importClasses(*f->session, f->ui);

    QCOMPARE(messageList(f->ui),
             QStringList{msg(MbCritical, QStringLiteral("班級資料匯入失敗, 請重新執行!"))});
    // Only the old row remains: the new rows are not added next to it.
    QCOMPARE(f->markingRows(AllClasses), QStringList{QStringLiteral("101|舊班|00|1")});
    QVERIFY(f->ui.windowEnabled);
}

void TestImportRun::deleteFailsWithoutCheck()
{
    OPEN_IMPORT_FIXTURE(f);
    // The same locked-delete case through the subject import, whose target table subject has the
    // columns class and name.
    QVERIFY(f->marking.exec(QStringLiteral("insert into subject values ('001000','舊的')")));
    QVERIFY(lockAgainstDelete(*f, QStringLiteral("subject")));
    const QStringList columns{QStringLiteral("subno"), QStringLiteral("scname"),
                              QStringLiteral("schno")};
    QVERIFY(f->school->insert(QStringLiteral("subdat"), columns,
                              {QStringLiteral("001000"), QStringLiteral("新的"), FixtureSchoolNo}));
    QVERIFY(f->school->insert(QStringLiteral("subdat"), columns,
                              {QStringLiteral("002000"), QStringLiteral("國文"), FixtureSchoolNo}));

    importSubjects(*f->session, f->ui);

    QCOMPARE(messageList(f->ui),
             QStringList{msg(MbCritical, QStringLiteral("科目資料匯入失敗, 請重新執行!"))});
    // Neither new subject is written, including 002000, which clashes with nothing in the old
    // data.
    QCOMPARE(f->markingRows(QStringLiteral("select class,name from subject order by class")),
             QStringList{QStringLiteral("001000|舊的")});
}

// Both passes share the target table: neither of them writes, and the box names both.
void TestImportRun::deleteFailsTwoPasses()
{
    OPEN_IMPORT_FIXTURE(f);
    QVERIFY(f->marking.exec(QStringLiteral("insert into dep values ('01','舊類組')")));
    // Group and department rows both land in dep, so one lock makes both passes fail.
    QVERIFY(lockAgainstDelete(*f, QStringLiteral("dep")));
    // Source rows for the first pass (groups), from z_ugroup.
    QVERIFY(f->school->insert(QStringLiteral("z_ugroup"),
                              {QStringLiteral("類組碼"), QStringLiteral("類組名稱")},
                              {QStringLiteral("1"), QStringLiteral("第一類組")}));
    // Source rows for the second pass (departments), from z_dept.
    QVERIFY(f->school->insert(QStringLiteral("z_dept"),
                              {QStringLiteral("科別簡碼"), QStringLiteral("科別中文名")},
                              {QStringLiteral("11"), QStringLiteral("普通科")}));

    importDepartments(*f->session, f->ui);

    // A single critical box holds one failure line per pass, joined by CRLF, groups first.
    QCOMPARE(messageList(f->ui),
             QStringList{msg(MbCritical, QStringLiteral("類組資料匯入失敗, 請重新執行!\r\n"
                                                        "科別資料匯入失敗, 請重新執行!"))});
    QCOMPARE(f->markingRows(QStringLiteral("select class,name from dep order by class")),
             QStringList{QStringLiteral("01|舊類組")});
}

void TestImportRun::checkCannotBeOpened()
{
    OPEN_IMPORT_FIXTURE(f);
    // A class table without the name column refuses every insert and the read-back.
    QVERIFY(f->marking.exec(QStringLiteral("DROP TABLE class")));
    // The recreated table is empty, so any row found afterwards would come from this run.
    QVERIFY(f->marking.exec(QStringLiteral("CREATE TABLE class (class TEXT, dep TEXT, yy TEXT)")));
    QVERIFY(addClass(*f, QStringLiteral("101"), QStringLiteral("甲")));
    QVERIFY(addClass(*f, QStringLiteral("102"), QStringLiteral("乙")));

    importClasses(*f->session, f->ui);

    // The rows cannot be checked, so none of them stays.
    QCOMPARE(messageList(f->ui),
             QStringList{msg(MbCritical, QStringLiteral("班級資料匯入失敗, 請重新執行!"))});
    // Nothing written by the run is left behind.
    QCOMPARE(f->markingRows(QStringLiteral("select class from class")), QStringList{});
    QVERIFY(f->ui.windowEnabled);
    QVERIFY(!f->ui.progressVisible);
}

void TestImportRun::apostrophesUnchanged()
{
    OPEN_IMPORT_FIXTURE(f);
    // Quotes in both the code and the name must reach the target as they are.
    QVERIFY(addClass(*f, QStringLiteral("1'1"), QStringLiteral("O'Neil's 班")));
    // A name shaped like SQL text; the class table must still exist and hold it literally after
    // the run.
    QVERIFY(addClass(*f, QStringLiteral("102"), QStringLiteral("');drop table class")));

    importClasses(*f->session, f->ui);

    QCOMPARE(messageList(f->ui), QStringList{msg(MbOk, texts::Classes.completion)});
    // Ordered by code, "1'1" sorts before "102" because the apostrophe (0x27) comes before the
    // digit 0 (0x30).
    QCOMPARE(f->markingRows(QStringLiteral("select class,name from class order by class")),
             (QStringList{QStringLiteral("1'1|O'Neil's 班"),
                          QStringLiteral("102|');drop table class")}));
}

void TestImportRun::blankHelpers()
{
    // Only trailing blanks go; the leading ones stay.
    QCOMPARE(trimmedRightBlanks(QStringLiteral("  一年一班  ")), QStringLiteral("  一年一班"));
    // Both ends are trimmed while the inner blank stays; a string of blanks only becomes empty.
    QCOMPARE(trimmedBlanks(QStringLiteral("  一年 一班  ")), QStringLiteral("一年 一班"));
    QCOMPARE(trimmedBlanks(QStringLiteral("   ")), QStringLiteral(""));
    // Only the blank counts: tabs and the ideographic space stay.
    QCOMPARE(trimmedBlanks(QStringLiteral("\t班\u3000")), QStringLiteral("\t班\u3000"));
}

void TestImportRun::wholeNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    // width is a minimum digit count filled with leading zeros: 7 becomes "07".
    QTest::newRow("7") << 7.0 << 2 << QStringLiteral("07");
    QTest::newRow("12") << 12.0 << 2 << QStringLiteral("12");
    // A number wider than width is not cut: 123 stays "123".
    QTest::newRow("123") << 123.0 << 2 << QStringLiteral("123");
    QTest::newRow("0") << 0.0 << 2 << QStringLiteral("00");
    // Halves round away from zero, so 2.5 gives 3 where round-half-to-even would give 2.
    QTest::newRow("2.5 away from zero") << 2.5 << 1 << QStringLiteral("3");
    QTest::newRow("2.4") << 2.4 << 1 << QStringLiteral("2");
    // The sign comes before the zeros and is not counted in the width: -3 with width 2 gives
    // "-03".
    QTest::newRow("negative") << -3.0 << 2 << QStringLiteral("-03");
    // Large values are written out in full, without an exponent.
    QTest::newRow("huge") << 1e20 << 2 << QStringLiteral("100000000000000000000");
}

void TestImportRun::wholeNumbers()
{
    QFETCH(double, value);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(wholeNumberText(value, width), expected);
}

// The tests need no GUI application object; window, progress, cursor and message boxes are all
// fields on the fixture's ui.
QTEST_GUILESS_MAIN(TestImportRun)
#include "tst_importrun.moc"
