// Each master-data import on a small school database: the rows it writes and the messages it shows.
#include "settings/scramble.h"
#include "tests/support/wine.h"
#include "tests/transfer/importfixture.h"
#include "tools/devdata/generator.h"
#include "transfer/texts.h"
#include "transfer/transfers.h"

#include <QTest>

using namespace exam;
using namespace exam::test;

namespace {

// A null QVariant that still carries the QString type, so an insert binds SQL NULL into a text
// column. Both the "<null>" entries in fill() and the Null values passed to addStudent end up as
// this value.
const QVariant Null = QVariant(QMetaType::fromType<QString>());

// Turns a UTF-8 literal into a QString. Every literal goes through here, so the non-ASCII test
// data is read as UTF-8.
QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Fills `table` from a flat list, `columns.size()` values a row; "<null>" stands for Null.
bool fill(ImportFixture &f, const QString &table, const QStringList &columns,
          const QStringList &flat, const QVariantList &fixed = {})
{
    // Only the leading `width` columns come from `flat`, and `fixed` fills the trailing ones, so
    // callers must list the fixed columns last. Example: classes() passes 5 columns with one fixed
    // school number, so width is 4 and its 32 strings make 8 rows.
    const qsizetype width = columns.size() - fixed.size();
    // The bound i + width <= flat.size() drops any trailing partial row. An empty list inserts
    // nothing and still returns true.
    for (qsizetype i = 0; i + width <= flat.size(); i += width) {
        QVariantList values;
        for (qsizetype j = 0; j < width; ++j) {
            const QString &v = flat.at(i + j);
            // The comparison is exact, so only the literal "<null>" becomes Null. Blank strings
            // such as "" or "   " stay text, which lets the tests tell a blank value from a
            // missing one.
            values.append(v == QLatin1String("<null>") ? Null : QVariant(v));
        }
        values.append(fixed);
        // Stops at the first insert that fails and keeps the rows already written. Callers wrap
        // fill() in QVERIFY, so a set-up failure aborts the test function.
        if (!f.school->insert(table, columns, values))
            return false;
    }
    return true;
}

// `values` must hold the nine columns from stdno to year32 in that order. The school number and
// the status are appended last, into schno and del.
bool addStudent(ImportFixture &f, const QVariantList &values, const QString &status,
                const QString &schoolNo = FixtureSchoolNo)
{
    return f.school->insert(
        QStringLiteral("student"),
        QStringLiteral("stdno,year,name,year11,year12,year21,year22,year31,year32,schno,del")
            .split(QLatin1Char(',')),
        values + QVariantList{schoolNo, status});
}

using Import = void (*)(Session &, TransferUi &);

} // namespace

// Registers the function-pointer type so afterAFailedReconnect_data can store each import function
// in a column and QFETCH can read it back.
Q_DECLARE_METATYPE(Import)

class TestMasterImports : public QObject
{
    Q_OBJECT

private slots:
    void classes_data();
    void classes();
    void departments_data();
    void departments();
    void students_data();
    void students();
    void studentDuplicates_data();
    void studentDuplicates();
    void subjects_data();
    void subjects();
    // teachers() builds its data in its own body, so its table holds only the per-kind rows, and
    // the same case runs once for each school kind.
    void teachers_data() { addSchoolKindRows(); }
    void teachers();
    void teacherCases_data();
    void teacherCases();
    void courses_data();
    void courses();
    void afterAFailedReconnect_data();
    void afterAFailedReconnect();
};

void TestMasterImports::classes_data()
{
    // The school column is never fetched in these tests; the rows are repeated for each entry of
    // schoolKinds(). Expected rows have the form class|name|dep|yy.
    QTest::addColumn<QString>("school");
    QTest::addColumn<QString>("schoolYear");
    QTest::addColumn<QStringList>("rows");
    for (const QString &kind : schoolKinds()) {
        // With year 94, the semester-1 rows of seyear 094 come out. 301 loses its trailing blanks,
        // 101 keeps its leading blank, and 102's null name and the null classid both appear as
        // empty. yy is the first digit of the class (3 for 301) and is empty when the class is;
        // dep is 00 on every row.
        newKindRow(kind, "year 94") << s("94")
                                    << QStringList{s("||00|"), s("101| 一年一班|00|1"),
                                                   s("102||00|1"), s("301|三年一班|00|3")};
        // Session year "95" matches seyear "095", so the match does not depend on the leading
        // zero.
        newKindRow(kind, "year 95 sent as 095") << s("95") << QStringList{s("105|九五學年|00|1")};
        newKindRow(kind, "year 100") << s("100") << QStringList{s("110|一百學年|00|1")};
        // A year that is not a number selects the seyear 000 row, 100|無學年.
        newKindRow(kind, "year not a number") << s("abc") << QStringList{s("100|無學年|00|1")};
    }
}

void TestMasterImports::classes()
{
    QFETCH(QString, schoolYear);
    QFETCH(QStringList, rows);
    OPEN_IMPORT_FIXTURE(f);
    const QStringList columns =
        QStringLiteral("classid,classname,seyear,sesem,schno").split(QLatin1Char(','));
    // Each group of four is classid, classname, seyear, sesem. The row after 102 has a null
    // classid and an empty name, and it still yields a row.
    QVERIFY(fill(
        *f, QStringLiteral("bascls"), columns,
        {s("301"), s("三年一班  "), s("094"), s("1"), // trailing blanks go
         s("101"), s(" 一年一班"),  s("094"), s("1"), // leading blanks stay
         s("102"), s("<null>"),     s("094"), s("1"),      s("<null>"), s(""),
         s("094"), s("1"),          s("201"), s("下學期"), s("094"),    s("2"), // other semester
         s("105"), s("九五學年"),   s("095"), s("1"),      s("110"),    s("一百學年"),
         s("100"), s("1"),          s("100"), s("無學年"), s("000"),    s("1")},
        {FixtureSchoolNo}));
    // Same year and semester, but under OtherSchoolNo. Class 202 must never appear, which shows
    // the import keeps only the session school's rows.
    QVERIFY(fill(*f, QStringLiteral("bascls"), columns, {s("202"), s("別校"), s("094"), s("1")},
                 {OtherSchoolNo}));
    f->session->schoolYear = schoolYear;

    importClasses(*f->session, f->ui);

    QCOMPARE(messageList(f->ui), QStringList{msg(MbOk, texts::Classes.completion)});
    QCOMPARE(f->markingRows(QStringLiteral("select class,name,dep,yy from class order by class")),
             rows);
    // markingRows prints NULL and empty alike, so this count shows that the empty values above are
    // stored as empty strings, not NULLs.
    QCOMPARE(f->marking
                 .rows(QStringLiteral("select count(*) from class where class is null or "
                                      "name is null or yy is null"))
                 .value(0)
                 .value(0),
             QStringLiteral("0"));
}

void TestMasterImports::departments_data()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QStringList>("groups"); // code, name, ...
    QTest::addColumn<QStringList>("departments");
    QTest::addColumn<QString>("dropTable");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("rows");
    // Group codes come out padded to two digits, and the non-numeric "x" becomes 00. Names lose
    // their trailing blanks: "7" gives 07|自然組 and " 3" gives 03|社會組.
    const QStringList groups{s("7"),  s("自然組  "), s(" 3"), s("社會組"),
                             s("12"), s("第十二組"), s("x"),  s("不明")};
    // Department 00 is left out of the result. "01 " keeps its trailing blank in the code while
    // its name is trimmed.
    const QStringList departments{s("00"), s("不讀"), s("01 "), s("普通科  "), s("21"), s("商科")};
    const QStringList groupRows{s("00|不明"), s("03|社會組"), s("07|自然組"), s("12|第十二組")};
    const QStringList departmentRows{s("01 |普通科"), s("21|商科")};
    for (const QString &kind : schoolKinds()) {
        // Groups and departments land in the same dep table. The old 99 row is gone as soon as
        // anything is written.
        newKindRow(kind, "both") << groups << departments << QString()
                                 << QStringList{msg(MbOk, texts::ClassGroups.completion),
                                                msg(MbOk, texts::Departments.completion)}
                                 << QStringList{s("00|不明"),   s("01 |普通科"),  s("03|社會組"),
                                                s("07|自然組"), s("12|第十二組"), s("21|商科")};
        // With no groups, only the information message is shown for them; the departments are
        // still written and the old row is still cleared.
        newKindRow(kind, "no groups") << QStringList{} << departments << QString()
                                      << QStringList{msg(MbInformation, texts::ClassGroups.empty),
                                                     msg(MbOk, texts::Departments.completion)}
                                      << departmentRows;
        // With no groups and only department 00, both sources count as empty and the old 99 row is
        // kept.
        newKindRow(kind, "nothing") << QStringList{} << QStringList{s("00"), s("不讀")} << QString()
                                    << QStringList{msg(MbInformation, texts::ClassGroups.empty),
                                                   msg(MbInformation, texts::Departments.empty)}
                                    << QStringList{s("99|舊資料")};
        // Group "1" becomes 01 and is written first, so department 01 then fails to write. The
        // critical message carries a count of one failed row, and the group's name is the one
        // kept.
        newKindRow(kind, "codes collide")
            << QStringList{s("1"), s("第一類組")} << QStringList{s("01"), s("普通科")} << QString()
            << QStringList{msg(MbOk, texts::ClassGroups.completion),
                           msg(MbCritical, texts::Departments.completion +
                                               s("\r\n有 1 筆資料寫入失敗, 請檢查!"))}
            << QStringList{s("01|第一類組")};
        // A missing z_ugroup ends the import with the group failure message alone, without any
        // department message, and the old row stays.
        newKindRow(kind, "groups cannot be read")
            << groups << departments << s("z_ugroup")
            << QStringList{msg(MbCritical, texts::ClassGroups.failure)}
            << QStringList{s("99|舊資料")};
        // Both sources are read before anything is written: the old rows stay.
        newKindRow(kind, "departments cannot be read")
            << groups << departments << s("z_dept")
            << QStringList{msg(MbCritical, s("科別資料匯入失敗, 請重新執行!"))}
            << QStringList{s("99|舊資料")};
    }
}

void TestMasterImports::departments()
{
    QFETCH(QStringList, groups);
    QFETCH(QStringList, departments);
    QFETCH(QString, dropTable);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, rows);
    OPEN_IMPORT_FIXTURE(f);
    // This pre-existing row shows when the import clears dep and when it leaves it alone.
    QVERIFY(f->marking.exec(QStringLiteral("insert into dep values ('99','舊資料')")));
    QVERIFY(fill(*f, QStringLiteral("z_ugroup"), {s("類組碼"), s("類組名稱")}, groups));
    QVERIFY(fill(*f, QStringLiteral("z_dept"), {s("科別簡碼"), s("科別中文名")}, departments));
    // Dropping a source table after filling makes that read fail while the other table still has
    // data.
    if (!dropTable.isEmpty())
        QVERIFY(f->school->exec(QStringLiteral("DROP TABLE ") + dropTable));

    importDepartments(*f->session, f->ui);

    QCOMPARE(messageList(f->ui), messages);
    QCOMPARE(f->markingRows(QStringLiteral("select class,name from dep order by class")), rows);
    // Checked for every row, failures included: the window is enabled again and the progress is
    // hidden once the import returns.
    QVERIFY(f->ui.windowEnabled);
    QVERIFY(!f->ui.progressVisible);
}

void TestMasterImports::students_data()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QString>("semester");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("rows");
    const QString done = msg(MbOk, texts::Students.completion);
    for (const QString &kind : schoolKinds()) {
        // Class is the grade plus the first two characters of year{grade}{semester}, seat is the
        // rest, and examno is class followed by seat. S01 has grade 1 and year11 0512, which gives
        // 105, 12 and 10512. Each &#n; reference in a name becomes ＊, while "A&B #1;" is not such
        // a reference and stays. S04's " 7 8" is not trimmed, giving 2 7 and seat " 8". Grade 4,
        // grade "x" (read as 0) or a null term column give the grade alone with an empty seat.
        // S11's grade " 3" loses its blank.
        newKindRow(kind, "semester 1") << s("1") << done
                                       << QStringList{s("105|12|王＊明|S01|10512|00"),
                                                      s("205|12|李大同|S02|20512|00"),
                                                      s("303|01|＊＊|S03|30301|00"),
                                                      s("2 7| 8| 張 三 |S04|2 7 8|00"),
                                                      s("4||四年級|S07|4|00"),
                                                      s("0||無年級|S08|0|00"),
                                                      s("2|||S09|2|00"),
                                                      s("101|04|O'Brien|S10|10104|00"),
                                                      s("304|01|年級前空白|S11|30401|00"),
                                                      s("104|09|A&B #1;|S12|10409|00")};
        // Semester 2 reads year12, year22 and year32 instead. S01's 0613 gives 106|13, S09's 0203
        // gives 202|03, and S11's null year32 leaves class 3. In the semester 3 case that follows,
        // all four colliding students are still written.
        newKindRow(kind, "semester 2")
            << s("2") << done
            << QStringList{s("106|13|王＊明|S01|10613|00"), s("206|12|李大同|S02|20612|00"),
                           s("303|02|＊＊|S03|30302|00"),   s("2 7| 9| 張 三 |S04|2 7 9|00"),
                           s("4||四年級|S07|4|00"),         s("0||無年級|S08|0|00"),
                           s("202|03||S09|20203|00"),       s("101|05|O'Brien|S10|10105|00"),
                           s("3||年級前空白|S11|3|00"),     s("104|10|A&B #1;|S12|10410|00")};
        // Like students without a code: the grade alone, so one grade's students collide.
        newKindRow(kind, "semester 3 names no column")
            << s("3")
            << msg(MbCritical, s("[S02李大同] 與 [S04 張 三 ] 有相同班級座號 - 2!\r\n請檢查!"))
            << QStringList{s("1||王＊明|S01|1|00"), s("2||李大同|S02|2|00"), s("3||＊＊|S03|3|00"),
                           s("2|| 張 三 |S04|2|00")};
    }
}

void TestMasterImports::students()
{
    QFETCH(QString, semester);
    QFETCH(QString, message);
    QFETCH(QStringList, rows);
    OPEN_IMPORT_FIXTURE(f);
    // S03 is stored under a different status and is still imported, while S05's status below is
    // not, so the import accepts more than one status.
    const QString enrolled = s("在籍");
    // stdno, year, name, year11, year12, year21, year22, year31, year32
    QVERIFY(addStudent(
        *f, {s("S01"), s("1"), s("王&#22531;明"), s("0512"), s("0613"), Null, Null, Null, Null},
        enrolled));
    QVERIFY(addStudent(
        *f, {s("S02"), s("2"), s("李大同"), s("0101"), s("0102"), s("0512"), s("0612"), Null, Null},
        enrolled));
    QVERIFY(addStudent(
        *f, {s("S03"), s("3"), s("&#1;&#2;"), Null, Null, Null, Null, s("0301"), s("0302")},
        s("轉入")));
    QVERIFY(addStudent(
        *f, {s("S04"), s("2"), s(" 張 三 "), Null, Null, s(" 7 8"), s(" 7 9"), Null, Null},
        enrolled));
    // Semester 3 leaves out S07 to S12. With grade-only classes, several of them would also
    // collide (S10 with S01, S11 with S03), and the expected message names only S02 and S04.
    if (semester != QLatin1String("3")) {
        QVERIFY(addStudent(*f,
                           {s("S07"), s("4"), s("四年級"), s("0101"), s("0101"), s("0101"),
                            s("0101"), s("0101"), s("0101")},
                           enrolled));
        QVERIFY(addStudent(*f,
                           {s("S08"), s("x"), s("無年級"), s("0101"), s("0101"), s("0101"),
                            s("0101"), s("0101"), s("0101")},
                           enrolled));
        QVERIFY(addStudent(*f, {s("S09"), s("2"), Null, Null, Null, Null, s("0203"), Null, Null},
                           enrolled));
        QVERIFY(addStudent(
            *f, {s("S10"), s("1"), s("O'Brien"), s("0104"), s("0105"), Null, Null, Null, Null},
            enrolled));
        QVERIFY(addStudent(
            *f, {s("S11"), s(" 3"), s("年級前空白"), Null, Null, Null, Null, s("0401"), Null},
            enrolled));
        QVERIFY(addStudent(
            *f, {s("S12"), s("1"), s("A&B #1;"), s("0409"), s("0410"), Null, Null, Null, Null},
            enrolled));
    }
    // Not imported: another status, another school.
    QVERIFY(addStudent(
        *f, {s("S05"), s("1"), s("畢業生"), s("0501"), s("0501"), Null, Null, Null, Null},
        s("畢業")));
    // S06 is enrolled but belongs to OtherSchoolNo, so only the school filter keeps it out.
    QVERIFY(addStudent(
        *f, {s("S06"), s("1"), s("別校生"), s("0502"), s("0502"), Null, Null, Null, Null}, enrolled,
        OtherSchoolNo));
    // The semester picks which term column is read, as the rows of each case show.
    f->session->semester = semester;

    importStudents(*f->session, f->ui);

    QCOMPARE(messageList(f->ui), QStringList{message});
    QCOMPARE(f->markingRows(
                 QStringLiteral("select class,seat,name,sid,examno,gro from name order by sid")),
             rows);
}

void TestMasterImports::studentDuplicates_data()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QStringList>("students"); // stdno, year, name, year11
    QTest::addColumn<QStringList>("messages");
    for (const QString &kind : schoolKinds()) {
        // Both students get examno 10512. The message names the pair as stdno followed by name.
        newKindRow(kind, "same code")
            << QStringList{s("910203"), s("1"), s("王小明"), s("0512"),
                           s("910204"), s("1"), s("李大同"), s("0512")}
            << QStringList{msg(MbCritical, s("[910203王小明] 與 [910204李大同] 有相同班級座號 - "
                                             "10512!\r\n請檢查!"))};
        // A null year11 falls back to the grade alone, so both students get 1.
        newKindRow(kind, "no code for the term")
            << QStringList{s("910205"), s("1"), s("甲"), s("<null>"),
                           s("910206"), s("1"), s("乙"), s("<null>")}
            << QStringList{msg(MbCritical, s("[910205甲] 與 [910206乙] 有相同班級座號 - 1!\r\n"
                                             "請檢查!"))};
        // Grade 5 has no term column, so year11 is ignored and both students get 5.
        newKindRow(kind, "grade without a column")
            << QStringList{s("910207"), s("5"), s("甲"), s("0101"),
                           s("910208"), s("5"), s("乙"), s("0102")}
            << QStringList{msg(MbCritical, s("[910207甲] 與 [910208乙] 有相同班級座號 - 5!\r\n"
                                             "請檢查!"))};
        newKindRow(kind, "none enrolled")
            << QStringList{} << QStringList{msg(MbInformation, texts::Students.empty)};
    }
}

void TestMasterImports::studentDuplicates()
{
    QFETCH(QStringList, students);
    QFETCH(QStringList, messages);
    OPEN_IMPORT_FIXTURE(f);
    // An old row that the import replaces whenever it reads at least one student.
    QVERIFY(f->marking.exec(s("insert into name values ('101','01','舊生','1','10101','00')")));
    // Six columns minus two fixed values gives width 4, matching the four strings per student in
    // the data.
    QVERIFY(fill(*f, QStringLiteral("student"),
                 QStringLiteral("stdno,year,name,year11,schno,del").split(QLatin1Char(',')),
                 students, {FixtureSchoolNo, s("在籍")}));

    importStudents(*f->session, f->ui);

    QCOMPARE(messageList(f->ui), messages);
    // With no student at all, the old one stays.
    const qsizetype expected = students.isEmpty() ? 1 : students.size() / 4;
    // There are four strings per student, so a colliding pair still writes both rows, and the old
    // row is gone.
    QCOMPARE(f->markingRows(QStringLiteral("select sid from name")).size(), expected);
}

void TestMasterImports::subjects_data()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QStringList>("subjects"); // subno, scname
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("rows");
    for (const QString &kind : schoolKinds()) {
        // Codes and names are trimmed on both sides, and quotes pass through. The old rows 001000
        // and 100001 are cleared, while 000001 stays.
        newKindRow(kind, "subjects")
            << QStringList{s(" 101010 "), s(" 國文 "), s("102020"),
                           s("英文"),     s("1'4"),    s("O'Neil")}
            << QStringList{msg(MbOk, texts::Subjects.completion)}
            << QStringList{s("000001|自訂一"), s("1'4|O'Neil"), s("101010|國文"), s("102020|英文")};
        // The kept row wins, as it is meant to.
        newKindRow(kind, "kept code from the school")
            << QStringList{s("000001"), s("學校的"), s("102020"), s("英文")}
            << QStringList{msg(MbOk, texts::Subjects.completion)}
            << QStringList{s("000001|自訂一"), s("102020|英文")};
        // The seven-character code fails to write and is counted in the message; the six-character
        // one is written.
        newKindRow(kind, "code too long")
            << QStringList{s("1020201"), s("英文"), s("104040"), s("數學")}
            << QStringList{msg(MbCritical,
                               texts::Subjects.completion + s("\r\n有 1 筆資料寫入失敗, 請檢查!"))}
            << QStringList{s("000001|自訂一"), s("104040|數學")};
        // With nothing from the school, only the information message appears and all three old
        // rows stay.
        newKindRow(kind, "no subjects")
            << QStringList{} << QStringList{msg(MbInformation, texts::Subjects.empty)}
            << QStringList{s("000001|自訂一"), s("001000|舊的"), s("100001|舊的")};
    }
}

void TestMasterImports::subjects()
{
    QFETCH(QStringList, subjects);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, rows);
    OPEN_IMPORT_FIXTURE(f);
    // Row 000001 survives every import that has data. The other two old rows show whether the
    // table was cleared.
    QVERIFY(f->marking.exec(s("insert into subject values ('000001','自訂一')")));
    QVERIFY(f->marking.exec(s("insert into subject values ('001000','舊的')")));
    QVERIFY(f->marking.exec(s("insert into subject values ('100001','舊的')")));
    QVERIFY(fill(*f, QStringLiteral("subdat"), {s("subno"), s("scname"), s("schno")}, subjects,
                 {FixtureSchoolNo}));
    // Subject 103030 under another school must never appear.
    QVERIFY(fill(*f, QStringLiteral("subdat"), {s("subno"), s("scname"), s("schno")},
                 {s("103030"), s("別校")}, {OtherSchoolNo}));

    importSubjects(*f->session, f->ui);

    QCOMPARE(messageList(f->ui), messages);
    QCOMPARE(f->markingRows(QStringLiteral("select class,name from subject order by class")), rows);
}

void TestMasterImports::teachers()
{
    OPEN_IMPORT_FIXTURE(f);
    // The school number is the fixed last column, so each account takes three strings: idno,
    // account and passwd.
    const QStringList accountColumns{s("idno"), s("account"), s("passwd"), s("schno")};
    QVERIFY(fill(*f, QStringLiteral("aclidt"), accountColumns,
                 {s("A123456789"), s(" t01 "), s(" pw1 "), // taken, trimmed
                  s("B200000000"), s("t02"), s("<null>"),  // no name, no password
                  s("C300000000"), s("   "), s("x"),       // skipped: blank account
                  s("<null>"), s("t04"), s("x"),           // skipped: no identity number
                  s("  "), s("t05"), s("x"),               // skipped: blank identity number
                  s("E500000000"), s("t'07"), s("p'w")},
                 {FixtureSchoolNo}));
    QVERIFY(fill(*f, QStringLiteral("aclidt"), accountColumns, {s("D400000000"), s("t06"), s("x")},
                 {OtherSchoolNo}));
    QVERIFY(fill(*f, QStringLiteral("teabas"), {s("idno"), s("name"), s("tea_level")},
                 {s("A123456789"), s(" 王老師 "), s("1"), s("E500000000"), s("O'Hara"), s("2")}));

    importTeachers(*f->session, f->ui);

    QCOMPARE(messageList(f->ui), QStringList{msg(MbOk, texts::Teachers.completion)});
    // Six accounts of the school pass through the progress, skipped ones included.
    QVERIFY(f->ui.progressTexts.contains(QStringLiteral("000006/000006")));
    const QString e = QStringLiteral("|");
    // The import adds a ZZZZ row with empty idno and passwd. t02 has no teabas row and a null
    // password, which gives an empty name and an empty passwd. The identity number and password
    // are stored through encodeSetting after trimming (" pw1 " becomes pw1). Ordering by tchno
    // puts t'07 before t01 because the quote sorts before digits.
    QCOMPARE(
        f->markingRows(QStringLiteral("select tchno,name,idno,passwd from teacher order by tchno")),
        (QStringList{
            s("ZZZZ|未設定||"),
            s("t'07|O'Hara|") + encodeSetting(s("E500000000")) + e + encodeSetting(s("p'w")),
            s("t01|王老師|") + encodeSetting(s("A123456789")) + e + encodeSetting(s("pw1")),
            s("t02||") + encodeSetting(s("B200000000")) + e}));
    // Neither the plain identity number nor the plain password is stored.
    QCOMPARE(f->marking.rows(QStringLiteral("select count(*) from teacher where "
                                            "idno='A123456789' or passwd='pw1'")),
             (QVector<QStringList>{{s("0")}}));
}

void TestMasterImports::teacherCases_data()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QStringList>("accounts"); // idno, account
    QTest::addColumn<QStringList>("names");    // idno, name
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("rows");
    for (const QString &kind : schoolKinds()) {
        // An account called ZZZZ clashes with the row the import adds and is reported with both
        // teachers' names. Both rows are still written.
        newKindRow(kind, "account named ZZZZ")
            << QStringList{s("F1"), s("ZZZZ")} << QStringList{s("F1"), s("張老師")}
            << QStringList{msg(MbCritical, s("[張老師] 與 [未設定] 有相同帳號 - ZZZZ!\r\n請檢查!"))}
            << QStringList{s("ZZZZ|張老師"), s("ZZZZ|未設定")};
        // Without teabas rows, the names in the duplicate message are empty.
        newKindRow(kind, "same account without names")
            << QStringList{s("G1"), s("t09"), s("G2"), s("t09")} << QStringList{}
            << QStringList{msg(MbCritical, s("[] 與 [] 有相同帳號 - t09!\r\n請檢查!"))}
            << QStringList{s("ZZZZ|未設定"), s("t09|"), s("t09|")};
        // abc and ABC count as different accounts. The order by tchno puts ABC before ZZZZ and
        // ZZZZ before abc.
        newKindRow(kind, "letter case differs")
            << QStringList{s("H1"), s("abc"), s("H2"), s("ABC")} << QStringList{}
            << QStringList{msg(MbOk, texts::Teachers.completion)}
            << QStringList{s("ABC|"), s("ZZZZ|未設定"), s("abc|")};
        // The pairs are idno, account: ("", t1) lacks an identity number and (J1, "") lacks an
        // account, so both are skipped. The import still reports completion, removes the old row
        // and writes only ZZZZ.
        newKindRow(kind, "every account skipped")
            << QStringList{s(""), s("t1"), s("J1"), s("")} << QStringList{}
            << QStringList{msg(MbOk, texts::Teachers.completion)} << QStringList{s("ZZZZ|未設定")};
        // Only when there are no accounts at all does the empty message appear and the old row
        // stay.
        newKindRow(kind, "no accounts")
            << QStringList{} << QStringList{}
            << QStringList{msg(MbInformation, texts::Teachers.empty)}
            << QStringList{s("old|舊老師")};
    }
}

void TestMasterImports::teacherCases()
{
    QFETCH(QStringList, accounts);
    QFETCH(QStringList, names);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, rows);
    OPEN_IMPORT_FIXTURE(f);
    // The old row, in column order tchno, name, idno, passwd.
    QVERIFY(f->marking.exec(s("insert into teacher values ('old','舊老師','','')")));
    // passwd and school are fixed, so each account is an idno, account pair.
    QVERIFY(fill(*f, QStringLiteral("aclidt"), {s("idno"), s("account"), s("passwd"), s("schno")},
                 accounts, {s(""), FixtureSchoolNo}));
    QVERIFY(fill(*f, QStringLiteral("teabas"), {s("idno"), s("name")}, names));

    importTeachers(*f->session, f->ui);

    QCOMPARE(messageList(f->ui), messages);
    // rowid orders rows with equal tchno, so duplicates compare in the order they were written.
    QCOMPARE(f->markingRows(QStringLiteral("select tchno,name from teacher order by tchno,rowid")),
             rows);
}

void TestMasterImports::courses_data()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QStringList>("assignments"); // classid, sesem, subjid, idno
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("rows");
    // Groups of four strings: classid, sesem, subjid and idno.
    const QStringList assignments{
        s("101"), s("1"), s("000101"), s("A1  "), s("102"), s("1"), s("000101"), s("   "),
        s("104"), s("2"), s("000301"), s("B2"),   s("108"), s("1"), s("0'7"),    s("O'1")};
    // Every written course carries the ratios 1|1|1|0|0|0.
    const QString ratios = s("|1|1|1|0|0|0");
    for (const QString &kind : schoolKinds()) {
        // Each chocls row of this school, seyear 095 and semester 1 becomes a course. clsno is the
        // first three characters of yearclass followed by mano, and subjno is the next six. So
        // "11" + "000201" gives 110 and 00201, and "103" + "12345678" gives 123456. The teacher is
        // the trimmed idno of the matching teasub row ("A1  " gives A1). A blank idno, no teasub
        // row, or a row for semester 2 (class 104) gives ZZZZ.
        newKindRow(kind, "courses")
            << assignments << QStringList{msg(MbOk, texts::Courses.completion)}
            << QStringList{s("101|000101|A1") + ratios,   s("101|000102|ZZZZ") + ratios,
                           s("102|000101|ZZZZ") + ratios, s("103|123456|ZZZZ") + ratios,
                           s("104|000301|ZZZZ") + ratios, s("108|0'7|O'1") + ratios,
                           s("110|00201|ZZZZ") + ratios};
        // Two teachers for one class-subject: the table keeps one, the user hears of the other.
        newKindRow(kind, "two teachers")
            << QStringList{s("101"), s("1"), s("000101"), s("A1"),
                           s("101"), s("1"), s("000101"), s("A2")}
            << QStringList{msg(MbCritical,
                               texts::Courses.completion + s("\r\n有 1 筆資料寫入失敗, 請檢查!"))}
            << QStringList{};
    }
}

void TestMasterImports::courses()
{
    QFETCH(QStringList, assignments);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, rows);
    OPEN_IMPORT_FIXTURE(f);
    // The old 999 row is gone after both cases.
    QVERIFY(f->marking.exec(s("insert into course values ('999','999999','old',1,1,1,0,0,0)")));
    const QStringList columns =
        QStringLiteral("mano,yearclass,schno,seyear,sesem").split(QLatin1Char(','));
    QVERIFY(fill(*f, QStringLiteral("chocls"), columns,
                 {s("000101"),   s("101"), FixtureSchoolNo, s("095"), s("1"),
                  s("000102"),   s("101"), FixtureSchoolNo, s("095"), s("1"),
                  s("000101"),   s("102"), FixtureSchoolNo, s("095"), s("1"),
                  s("000201"),   s("11"),  FixtureSchoolNo, s("095"), s("1"), // shifts the split
                  s("12345678"), s("103"), FixtureSchoolNo, s("095"), s("1"), // cut to six
                  s("000301"),   s("104"), FixtureSchoolNo, s("095"), s("1"),
                  s("0'7"),      s("108"), FixtureSchoolNo, s("095"), s("1"),
                  s("000401"),   s("105"), FixtureSchoolNo, s("094"), s("1"), // other year
                  s("000501"),   s("106"), OtherSchoolNo,   s("095"), s("1"),
                  s("000601"),   s("107"), FixtureSchoolNo, s("095"), s("2")}));
    QVERIFY(fill(*f, QStringLiteral("teasub"), {s("classid"), s("sesem"), s("subjid"), s("idno")},
                 assignments));
    // "95" matches seyear "095", as in classes(). Class 105 of 094, class 106 of the other school
    // and class 107 of semester 2 are left out.
    f->session->schoolYear = s("95");

    importCourses(*f->session, f->ui);

    QCOMPARE(messageList(f->ui), messages);
    const QStringList written = f->markingRows(
        QStringLiteral("select clsno,subjno,tchno,ratio1,ratio2,ratio3,ratio4,ratio5,ratio6 "
                       "from course order by clsno,subjno"));
    // The two-teachers case gives no expected rows, so only the count is checked. All seven
    // class-subject rows are written even though one teacher write failed.
    if (!rows.isEmpty())
        QCOMPARE(written, rows);
    else
        QCOMPARE(written.size(), 7);
}

void TestMasterImports::afterAFailedReconnect_data()
{
    QTest::addColumn<Import>("import");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("completion");
    // Each row pairs an import with the marking table it fills and the completion text it shows.
    QTest::newRow("classes") << Import(importClasses) << s("class") << texts::Classes.completion;
    QTest::newRow("students") << Import(importStudents) << s("name")
                              << texts::Students.completion;
    QTest::newRow("subjects") << Import(importSubjects) << s("subject")
                              << texts::Subjects.completion;
    QTest::newRow("teachers") << Import(importTeachers) << s("teacher")
                              << texts::Teachers.completion;
    QTest::newRow("courses") << Import(importCourses) << s("course") << texts::Courses.completion;
}

// The settings dialog switched to a database that did not answer; by the next import it does.
// The import reads the school number of that database, not the empty one of the failed attempt.
void TestMasterImports::afterAFailedReconnect()
{
    QFETCH(Import, import);
    QFETCH(QString, table);
    QFETCH(QString, completion);
    QString whyNot;
    // A fresh SQLite school, separate from the fixture, so the session can later be pointed at a
    // copy of it.
    const auto school = SchoolDb::create(SchoolKind::Sqlite, &whyNot);
    if (!school)
        EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
    // Generated data gives every import below rows to read.
    QVERIFY2(devdata::generateSchool(school->db(), devdata::SchoolSize{1, 1, 3, 2},
                                     devdata::DemoTerm(), 1, &whyNot),
             qPrintable(whyNot));
    MarkingFolder marking;
    // The session starts out connected to the generated school, with `marking` as the target.
    const auto session = openSession(*school, marking);
    QVERIFY(session);

    QTemporaryDir later;
    const QString laterFile = later.filePath(s("school.db"));
    // Points the session at a path in an empty temporary folder. The reconnect there must fail,
    // which the next check requires.
    session->databaseName = driverPath(laterFile);
    session->reconnectSchool();
    QVERIFY(!session->schoolConnected);
    // The data reaches that path only after the failed reconnect. VACUUM INTO writes a copy of the
    // school database to laterFile, so the import finds the generated school and its school number
    // there.
    QVERIFY(school->exec(s("VACUUM INTO ?"), {laterFile}));

    RecordingUi ui;
    import(*session, ui);
    // Only the completion text appears, with no failure or empty message.
    QCOMPARE(ui.texts(), QStringList{completion});
    // A non-empty target table shows that rows were written from the copied school.
    QVERIFY(!marking.rows(s("select * from ") + table).isEmpty());
}

// Runs the tests without a GUI application object. The moc include that follows is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestMasterImports)
#include "tst_masterimports.moc"
