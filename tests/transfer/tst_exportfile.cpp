// The score export to the term's CSV file, against an SQLite marking database (on "odbc marking"
// rows reached through ODBC).
#include "db/session.h"
#include "tests/support/testfiles.h"
#include "tests/support/testsupport.h"
#include "transfer/texts.h"
#include "transfer/transfers.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <limits>

using namespace exam;
using namespace exam::test;

namespace {

// 學年,學期,學號 in code page 950
const QByteArray HeaderStart = QByteArray::fromHex("BEC7A67E2CBEC7B4C12CBEC7B8B9");

// Holds what one test function works on: an SQLite school database, the marking folder whose path
// is also where the export writes its CSV file, a session over both and the recording UI. The
// helpers add roster rows, read and seed the term file, and build the expected success text for
// the session's default term.
struct Fixture
{
    std::unique_ptr<SchoolDb> school;
    MarkingFolder marking;
    std::unique_ptr<Session> session;
    RecordingUi ui;

    // Wraps the shared insert in QVERIFY, so a refused insert is reported against the running
    // test. Upload defaults to 1 and table to periodical1, so a call without them adds a ready row
    // of assessment one.
    void addRosterRow(const QString &sid, const QString &sub, const QString &cls,
                      const QString &seat, const QVariant &score2, const QVariant &abs,
                      const QVariant &upload = 1,
                      const QString &table = QStringLiteral("periodical1"))
    {
        QVERIFY(exam::test::addRosterRow(marking, sid, sub, cls, seat, score2, abs, upload, table));
    }
    // The default name is the term file of the fixture's session. The three-digit year 094,
    // semester 1 and assessment 1 give 09411.csv; year 95, semester 1 and assessment 2 give
    // 09512.csv.
    QString filePath(const QString &name = QStringLiteral("09411.csv")) const
    {
        return marking.path() + QLatin1Char('/') + name;
    }
    QByteArray file(const QString &name = QStringLiteral("09411.csv")) const
    {
        return fileBytes(filePath(name));
    }
    // Seeds the term file with known content. The failing cases then check that a refused run
    // leaves it byte for byte. The QFile closes when it goes out of scope.
    void writeFile(const QByteArray &content)
    {
        QFile f(filePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The default prefix matches the session the fixture opens: year 94, semester 1, assessment
    // one. The path is compared in native separators, as the message shows it.
    QString doneText(const QString &name = QStringLiteral("09411.csv"),
                     const QString &prefix = QStringLiteral("94學年第1學期定期評量一")) const
    {
        return prefix + texts::FileDone + QStringLiteral("\r\n") + texts::FileWord +
               QDir::toNativeSeparators(filePath(name));
    }
    // Row count of the merge work table. The tests expect it emptied after a run that reads the
    // roster, and left alone when the roster cannot be read.
    int mergeRows() const
    {
        return marking.rows(QStringLiteral("select count(*) from merge")).value(0).value(0).toInt();
    }
    // A small finished export: two subjects, three students.
    void fillSmall()
    {
        // Two subjects give the file two score columns, in subject-code order.
        const QString a = QStringLiteral("123456");
        const QString b = QStringLiteral("234567");
        // Classes and seats run against student numbers; the lines follow the numbers.
        addRosterRow(QStringLiteral("S002"), a, QStringLiteral("101"), QStringLiteral("01"), 87, 0);
        addRosterRow(QStringLiteral("S001"), a, QStringLiteral("102"), QStringLiteral("01"), 0, 0);
        // A present student with a null score is written as 0, not left empty.
        addRosterRow(QStringLiteral("S003"), a, QStringLiteral("103"), QStringLiteral("01"),
                     QVariant(), 0);
        // Absent (abs 1): the field stays empty in the file.
        addRosterRow(QStringLiteral("S002"), b, QStringLiteral("101"), QStringLiteral("01"), 70, 1);
        // Upload 2 still goes to the file, because the file export reads rows of both upload 1 and
        // 2. The score 84.5 rounds half to even, giving 84.
        addRosterRow(QStringLiteral("S001"), b, QStringLiteral("102"), QStringLiteral("01"), 84.5,
                     0, 2);
        // A null absent mark counts as absent here, so the field is empty. The school export
        // treats a null mark as present.
        addRosterRow(QStringLiteral("S003"), b, QStringLiteral("103"), QStringLiteral("01"), 66,
                     QVariant());
        // Not ready: not exported.
        addRosterRow(QStringLiteral("S004"), b, QStringLiteral("103"), QStringLiteral("02"), 99, 0,
                     0);
    }
};

// The header, then one line per student number in ascending order, with no line break after the
// last line. S003 is 0 in subject 123456 (null score) and empty in 234567 (null absent mark).
const QByteArray SmallFile = HeaderStart + QByteArray(",123456,234567\r\n"
                                                      "94,1,S001,0,84\r\n"
                                                      "94,1,S002,87,\r\n"
                                                      "94,1,S003,0,");

} // namespace

// Every test here uses an SQLite school database. The marking access follows the row name, as the
// column comment in addMarkingAccessRows says.
#define OPEN_FIXTURE(f) EXAM_OPEN_FIXTURE(f, SchoolKind::Sqlite)

namespace {

// exam.mdb through Qt's SQLite driver and through ODBC, where the ready rows are read as any
// driver returns them.
void addMarkingAccessRows()
{
    QTest::addColumn<bool>("throughOdbc"); // as the row's name tells EXAM_OPEN_FIXTURE
    // Each test with this data function runs once per marking access.
    QTest::newRow("sqlite marking") << false;
    QTest::newRow(OdbcMarkingRow) << true;
}

} // namespace

// Each slot opens its own fixture, runs exportScoresToFile once or twice, and then checks the file
// bytes, the recorded messages and flags, the merge table and the state the UI is left in.
class TestExportFile : public QObject
{
    Q_OBJECT

private slots:
    void smallFile_data() { addMarkingAccessRows(); }
    void smallFile()
    {
        OPEN_FIXTURE(f);
        f.fillSmall();
        exportScoresToFile(*f.session, f.ui);
        QCOMPARE(f.file(), SmallFile);
        QCOMPARE(f.ui.texts(), QStringList{f.doneText()});
        QCOMPARE(f.ui.lastFlags(), int(MbOk));
        // Merge holds one row per exam number. The subjects go to scorea1 and scoreb1 in code
        // order, and -9 fills absent fields and unused subject columns. A null score becomes 0, as
        // in the file.
        QCOMPARE(f.marking.rows(QStringLiteral("select examno,scorea1,scoreb1,scorec1,scoret1 "
                                               "from merge order by examno")),
                 (QVector<QStringList>{
                     {QStringLiteral("S001"), QStringLiteral("0"), QStringLiteral("84"),
                      QStringLiteral("-9"), QStringLiteral("-9")},
                     {QStringLiteral("S002"), QStringLiteral("87"), QStringLiteral("-9"),
                      QStringLiteral("-9"), QStringLiteral("-9")},
                     {QStringLiteral("S003"), QStringLiteral("0"), QStringLiteral("-9"),
                      QStringLiteral("-9"), QStringLiteral("-9")},
                 }));
        // After the run, the window is enabled again and the progress and wait cursor are gone.
        QVERIFY(f.ui.windowEnabled);
        QVERIFY(!f.ui.progressVisible);
        QVERIFY(!f.ui.waitCursor);
        // The progress counts the students written, as six-digit current/total: three students
        // give 000003/000003.
        QCOMPARE(f.ui.progressTexts.last(), QStringLiteral("000003/000003"));
        // The roster is only read.
        QCOMPARE(f.marking
                     .rows(QStringLiteral("select count(*) from periodical1 where "
                                          "upload=1"))
                     .value(0)
                     .value(0),
                 QStringLiteral("5"));
    }

    // Students come and go between subjects, change class and seat (and so their place in a
    // subject), and one is listed twice in a subject: each gets one row, the later score of a
    // subject counting, and the message counts the score it replaced.
    void studentsVaryBySubject()
    {
        OPEN_FIXTURE(f);
        const QString a = QStringLiteral("100001");
        const QString b = QStringLiteral("100002");
        const QString c = QStringLiteral("100003");
        const QString cls = QStringLiteral("101");
        f.addRosterRow(QStringLiteral("S001"), a, cls, QStringLiteral("01"), 10, 0);
        f.addRosterRow(QStringLiteral("S002"), a, cls, QStringLiteral("02"), 20, 0);
        f.addRosterRow(QStringLiteral("S003"), a, cls, QStringLiteral("03"), 30, 0);
        f.addRosterRow(QStringLiteral("S003"), b, cls, QStringLiteral("03"), 31, 0);
        f.addRosterRow(QStringLiteral("S004"), b, cls, QStringLiteral("04"), 41, 0);
        f.addRosterRow(QStringLiteral("S002"), c, cls, QStringLiteral("01"), 22, 0);
        f.addRosterRow(QStringLiteral("S001"), c, cls, QStringLiteral("02"), 12, 0);
        f.addRosterRow(QStringLiteral("S005"), c, cls, QStringLiteral("05"), 55, 0);
        // S001 appears a second time in subject c, at a later seat. The 13 replaces the 12, and
        // that single replaced score is the 1 in the message.
        f.addRosterRow(QStringLiteral("S001"), c, cls, QStringLiteral("06"), 13, 0);
        exportScoresToFile(*f.session, f.ui);
        QCOMPARE(f.ui.texts(), QStringList{f.doneText() + QStringLiteral("\r\n") +
                                           texts::FileSharedStudentNumber.arg(1)});
        // The lines follow student numbers, not seats. S004 has only subject b and S005 only c, so
        // each has empty fields in the other columns.
        QCOMPARE(f.file(), HeaderStart + QByteArray(",100001,100002,100003\r\n"
                                                    "94,1,S001,10,,13\r\n"
                                                    "94,1,S002,20,,22\r\n"
                                                    "94,1,S003,30,31,\r\n"
                                                    "94,1,S004,,41,\r\n"
                                                    "94,1,S005,,,55"));
    }

    // Two exam numbers of one student number, and students without one, share a line: the later
    // score of a subject stays, and the message counts the scores replaced.
    void sharedStudentNumber()
    {
        OPEN_FIXTURE(f);
        const QString a = QStringLiteral("123456");
        const QString cls = QStringLiteral("101");
        f.addRosterRow(QString(), a, cls, QStringLiteral("01"), 70, 0);
        f.addRosterRow(QStringLiteral("S001"), a, cls, QStringLiteral("02"), 55, 0);
        f.addRosterRow(QString(), a, cls, QStringLiteral("03"), 90, 0);
        f.addRosterRow(QStringLiteral("S001"), a, cls, QStringLiteral("04"), 65, 0);
        f.addRosterRow(QStringLiteral("S002"), a, cls, QStringLiteral("05"), 80, 0);
        exportScoresToFile(*f.session, f.ui);
        // Rows without a student number share one line with an empty student field, which sorts
        // first. Of the blank rows 90 replaces 70, and for S001 65 replaces 55, so the message
        // counts two.
        QCOMPARE(f.file(), HeaderStart + QByteArray(",123456\r\n"
                                                    "94,1,,90\r\n"
                                                    "94,1,S001,65\r\n"
                                                    "94,1,S002,80"));
        QCOMPARE(f.ui.texts(),
                 QStringList{f.doneText() +
                             QStringLiteral("\r\n有 2 筆成績的學號與科目和另一筆相同 (學號重複或"
                                            "空白), 檔案中每個學號只有一行, 已被後一筆的成績取代, "
                                            "請檢查!")});
        // Replaced scores raise the flags to MbCritical even though the file was written.
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
    }

    // Name from the three-digit year, the semester and the assessment; lines carry the year
    // as set. A single student gives exactly two lines, a missing subject an empty field.
    void nameAndSingleStudent()
    {
        OPEN_FIXTURE(f);
        // Exam number 2 makes the export read periodical2. The S002 row in periodical1 is
        // therefore not in the file.
        f.session->schoolYear = QStringLiteral("95");
        f.session->examNumber = QStringLiteral("2");
        f.session->examName = QStringLiteral("定期評量二");
        f.addRosterRow(QStringLiteral("S001"), QStringLiteral("123456"), QStringLiteral("101"),
                       QStringLiteral("01"), 100, 0, 1, QStringLiteral("periodical2"));
        f.addRosterRow(QStringLiteral("S002"), QStringLiteral("999999"), QStringLiteral("101"),
                       QStringLiteral("02"), 50, 0, 1);
        exportScoresToFile(*f.session, f.ui);
        // Year 95 padded to 095, semester 1 and assessment 2 give 09512.csv. The lines carry 95,
        // as set. One subject and one student give a header and a single line, with no final line
        // break.
        QCOMPARE(f.file(QStringLiteral("09512.csv")),
                 HeaderStart + QByteArray(",123456\r\n95,1,S001,100"));
        QCOMPARE(f.ui.lastText(), f.doneText(QStringLiteral("09512.csv"),
                                             QStringLiteral("95學年第1學期定期評量二")));
    }

    // The rounding rule itself is tst_numeric's; here each of its cases is one student's line of
    // one file: the rounded number of a present student, an empty field for an absent one.
    void rounding_data() { addMarkingAccessRows(); }
    void rounding()
    {
        struct Case
        {
            const char *name;
            QVariant score2;
            QVariant abs;
            const char *field;
        };
        // 84.5 to 84 and 85.5 to 86 show halves rounding to even. A null score is 0. A text score
        // is read as the number it starts with, so 75.5 rounds to 76. Absence by 1, by 2 or by a
        // null mark leaves the field empty.
        const Case cases[] = {
            {"84.5 to even", 84.5, 0, "84"},
            {"85.5 to even", 85.5, 0, "86"},
            {"84.6", 84.6, 0, "85"},
            {"zero", 0, 0, "0"},
            {"null score", QVariant(), 0, "0"},
            {"text score", QStringLiteral("75.5分"), 0, "76"},
            {"absent", 90, 1, ""},
            {"null absent mark", 90, QVariant(), ""},
            {"absent mark 2", 90, 2, ""},
        };
        OPEN_FIXTURE(f);
        QByteArray expected = HeaderStart + QByteArray(",123456");
        for (int i = 0; i < int(std::size(cases)); ++i) {
            // Student numbers S000 to S008 keep the file's line order equal to the case order, and
            // their last two digits give distinct seats.
            const QString sid = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
            f.addRosterRow(sid, QStringLiteral("123456"), QStringLiteral("101"), sid.right(2),
                           cases[i].score2, cases[i].abs);
            expected += "\r\n94,1," + sid.toLatin1() + ',' + cases[i].field;
        }
        exportScoresToFile(*f.session, f.ui);
        QCOMPARE(f.file(), expected);
    }

    // A score that is no score is never written as 0 or as the largest number: its field stays
    // empty, the rest of the file is written, and the message counts it.
    void unreadableScores_data()
    {
        // Each row name carries the marking access as a suffix. "/odbc marking" makes the fixture
        // reach the marking database through ODBC.
        QTest::addColumn<QVariant>("score2");
        const double infinity = std::numeric_limits<double>::infinity();
        for (const QByteArray &access : {QByteArray(), '/' + QByteArray(OdbcMarkingRow)}) {
            // Returns a pointer to the new QTestData, so each call reads `*row(name) << value`.
            const auto row = [&](const char *name) {
                return &QTest::newRow((QByteArray(name) + access).constData());
            };
            // A text in a number column is SQLite's alone, which an Access file cannot hold (the
            // SQLite3 ODBC driver reads it as the number it begins with, or 0).
            if (access.isEmpty())
                *row("text") << QVariant(QStringLiteral("缺"));
            *row("infinity") << QVariant(infinity);
            *row("minus infinity") << QVariant(-infinity);
            *row("1e20") << QVariant(1e20);
            *row("beyond the column") << QVariant(-100000);
        }
    }
    void unreadableScores()
    {
        QFETCH(QVariant, score2);
        OPEN_FIXTURE(f);
        const QString a = QStringLiteral("123456");
        const QString b = QStringLiteral("234567");
        f.addRosterRow(QStringLiteral("S001"), a, QStringLiteral("101"), QStringLiteral("01"),
                       score2, 0);
        f.addRosterRow(QStringLiteral("S002"), a, QStringLiteral("101"), QStringLiteral("02"), 70,
                       0);
        f.addRosterRow(QStringLiteral("S001"), b, QStringLiteral("101"), QStringLiteral("01"), 88,
                       0);
        exportScoresToFile(*f.session, f.ui);
        // Only the unreadable field is empty. S001's score in the second subject and S002's line
        // are still written.
        QCOMPARE(f.file(), HeaderStart + QByteArray(",123456,234567\r\n"
                                                    "94,1,S001,,88\r\n"
                                                    "94,1,S002,70,"));
        QCOMPARE(f.ui.texts(),
                 QStringList{f.doneText() +
                             QStringLiteral("\r\n有 1 筆成績不是有效的分數 (不是數字或超出成績欄位"
                                            "範圍), 未寫入檔案, 該欄空白, 請檢查!")});
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
        // Merge keeps the unreadable score as null, not as 0 or -9.
        QCOMPARE(f.marking.rows(QStringLiteral("select scorea1 from merge where examno='S001'")),
                 QVector<QStringList>{{QStringLiteral("<null>")}});
        // The file export changes no export state.
        QCOMPARE(f.marking.rows(QStringLiteral("select count(*) from periodical1 where upload=1")),
                 QVector<QStringList>{{QStringLiteral("3")}});
    }

    void secondRunOverwrites()
    {
        OPEN_FIXTURE(f);
        f.fillSmall();
        exportScoresToFile(*f.session, f.ui);
        QCOMPARE(f.file(), SmallFile);
        // The second run reads the roster again. The changed score shows the whole file is
        // rewritten, not appended to.
        f.marking.exec(QStringLiteral("update periodical1 set score2=91 where sid='S003' and "
                                      "sub='123456'"));
        exportScoresToFile(*f.session, f.ui);
        QByteArray expected = SmallFile;
        expected.replace("94,1,S003,0,", "94,1,S003,91,");
        QCOMPARE(f.file(), expected);
        QCOMPARE(f.ui.texts(), (QStringList{f.doneText(), f.doneText()}));
        // Nothing but the file itself is left in the folder.
        QCOMPARE(QDir(f.marking.path()).entryList({QStringLiteral("*.csv*")}, QDir::Files),
                 QStringList{QStringLiteral("09411.csv")});
    }

    void nothingToExport()
    {
        OPEN_FIXTURE(f);
        // The only row has upload 0, so nothing is ready.
        f.addRosterRow(QStringLiteral("S001"), QStringLiteral("123456"), QStringLiteral("101"),
                       QStringLiteral("01"), 80, 0, 0);
        // A stale merge row shows that even a run with nothing to export empties merge.
        f.marking.exec(QStringLiteral("insert into merge(examno,scorea1) values('OLD',1)"));
        exportScoresToFile(*f.session, f.ui);
        QCOMPARE(f.ui.texts(),
                 QStringList{QStringLiteral("94學年第1學期定期評量一") + texts::FileNothing});
        QCOMPARE(f.ui.lastFlags(), int(MbInformation));
        // No file is created when nothing is ready.
        QVERIFY(!QFile::exists(f.filePath()));
        QCOMPARE(f.mergeRows(), 0);
        QVERIFY(f.ui.windowEnabled);
    }

    // Twenty subjects fit the file; the twenty-first is refused before anything is written.
    void subjectLimit_data()
    {
        QTest::addColumn<int>("subjects");
        QTest::newRow("20") << 20;
        QTest::newRow("21") << 21;
    }
    void subjectLimit()
    {
        QFETCH(int, subjects);
        OPEN_FIXTURE(f);
        QByteArray header = HeaderStart;
        QByteArray line = "94,1,S001";
        for (int i = 1; i <= subjects; ++i) {
            // Subject codes run 100001 to 100021, and each has the score 40 plus its index.
            const QString sub = QStringLiteral("1000%1").arg(i, 2, 10, QLatin1Char('0'));
            f.addRosterRow(QStringLiteral("S001"), sub, QStringLiteral("101"), QStringLiteral("01"),
                           40 + i, 0);
            header += ',' + sub.toLatin1();
            line += ',' + QByteArray::number(40 + i);
        }
        // The previous file and the stale merge row let the 21-subject case show that neither is
        // touched when the limit is exceeded.
        f.writeFile("previous");
        f.marking.exec(QStringLiteral("insert into merge(examno,scorea1) values('OLD',1)"));
        exportScoresToFile(*f.session, f.ui);
        if (subjects <= 20) {
            // With 20 subjects, the header and the single line replace the previous content
            // completely.
            QCOMPARE(f.file(), header + "\r\n" + line);
            QCOMPARE(f.ui.lastText(), f.doneText());
            return;
        }
        QCOMPARE(f.ui.texts(), QStringList{QStringLiteral("94學年第1學期定期評量一") +
                                           texts::FileTooManySubjects.arg(21)});
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
        QCOMPARE(f.file(), QByteArray("previous"));
        QCOMPARE(f.marking.rows(QStringLiteral("select examno from merge")),
                 QVector<QStringList>{{QStringLiteral("OLD")}});
    }

    // A value code page 950 cannot hold is named; the previous file stays.
    void unencodable_data()
    {
        QTest::addColumn<QString>("sid");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("character");
        QTest::newRow("student number")
            << QStringLiteral("S00\u0E01") << QStringLiteral("123456") << QStringLiteral("\u0E01");
        QTest::newRow("subject code")
            << QStringLiteral("S001") << QStringLiteral("12345\u00E9") << QStringLiteral("\u00E9");
    }
    void unencodable()
    {
        QFETCH(QString, sid);
        QFETCH(QString, sub);
        QFETCH(QString, character);
        OPEN_FIXTURE(f);
        f.addRosterRow(QStringLiteral("S000"), QStringLiteral("123456"), QStringLiteral("101"),
                       QStringLiteral("01"), 80, 0);
        f.addRosterRow(sid, sub, QStringLiteral("101"), QStringLiteral("02"), 80, 0);
        f.writeFile("previous");
        exportScoresToFile(*f.session, f.ui);
        // The message names the whole value that holds the character: the student number or the
        // subject code.
        const QString value = sid.contains(character) ? sid : sub;
        QCOMPARE(f.ui.texts(), QStringList{QStringLiteral("94學年第1學期定期評量一") +
                                           texts::FileUnencodable.arg(value, character)});
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
        QCOMPARE(f.file(), QByteArray("previous"));
        // No temporary or partial file is left next to the kept file.
        QCOMPARE(QDir(f.marking.path()).entryList({QStringLiteral("*.csv*")}, QDir::Files),
                 QStringList{QStringLiteral("09411.csv")});
    }

    // A refused pivot row makes the file incomplete: no success, no file replaced, the work
    // table as it was. A student whose row is refused is tried again at the next subject, and
    // each refused row counts.
    void refusedPivotRow_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("refused");
        for (const QByteArray &access : {QByteArray(), '/' + QByteArray(OdbcMarkingRow)}) {
            // The export inserts a student's merge row at their first subject and updates it at
            // the later ones. A refused update is therefore counted once. A refused insert is
            // tried again at the second subject and counted twice.
            QTest::newRow(("update refused" + access).constData()) << QStringLiteral("update") << 1;
            QTest::newRow(("insert refused, tried again" + access).constData())
                << QStringLiteral("insert") << 2;
        }
    }
    void refusedPivotRow()
    {
        QFETCH(QString, statement);
        QFETCH(int, refused);
        OPEN_FIXTURE(f);
        f.fillSmall();
        f.writeFile("previous");
        // The SQLite trigger aborts either the insert or the update on merge for S003 only.
        QVERIFY(f.marking.exec(QStringLiteral("create trigger refuse before ") + statement +
                               QStringLiteral(" on merge when new.examno='S003' "
                                              "begin select raise(abort,'refused'); end")));
        exportScoresToFile(*f.session, f.ui);
        // withoutRefusedDetail drops the per-row names, so only the count line is compared.
        QCOMPARE(withoutRefusedDetail(f.ui.texts()),
                 QStringList{QStringLiteral("94學年第1學期定期評量一") + texts::FileError +
                             QStringLiteral("\r\n") + texts::RowsRefused.arg(refused)});
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
        QCOMPARE(f.file(), QByteArray("previous"));
        QCOMPARE(f.mergeRows(), 0);
    }

    // The file cannot be put in place: error, and the run still tidies up.
    void fileCannotBeWritten()
    {
        OPEN_FIXTURE(f);
        f.fillSmall();
        // A directory with the file's name keeps the file from being written at that path.
        QVERIFY(QDir(f.marking.path()).mkdir(QStringLiteral("09411.csv")));
        exportScoresToFile(*f.session, f.ui);
        // The file is named, with the system's reason.
        QCOMPARE(f.ui.messages.size(), 1);
        // "|" stands in for the system's reason. Splitting on it gives the text before and after
        // that reason, and the size check requires a non-empty reason in between.
        const QStringList around =
            (QStringLiteral("94學年第1學期定期評量一") + texts::FileError + QStringLiteral("\r\n") +
             texts::FileNotWritten.arg(QDir::toNativeSeparators(f.filePath()), QStringLiteral("|")))
                .split(QLatin1Char('|'));
        QVERIFY2(f.ui.lastText().startsWith(around[0]) && f.ui.lastText().endsWith(around[1]) &&
                     f.ui.lastText().size() > around[0].size() + around[1].size(),
                 qPrintable(f.ui.lastText()));
        // The test expects MbInformation for this failure, not MbCritical.
        QCOMPARE(f.ui.lastFlags(), int(MbInformation));
        // The directory is left in place.
        QVERIFY(QFileInfo(f.filePath()).isDir());
        QVERIFY(f.ui.windowEnabled);
        QVERIFY(!f.ui.progressVisible);
    }

    void queryFails()
    {
        OPEN_FIXTURE(f);
        f.marking.exec(QStringLiteral("insert into merge(examno,scorea1) values('OLD',1)"));
        // Dropping the roster table makes the read fail before anything else happens.
        QVERIFY(f.marking.exec(QStringLiteral("drop table periodical1")));
        exportScoresToFile(*f.session, f.ui);
        QCOMPARE(f.ui.texts(),
                 QStringList{QStringLiteral("94學年第1學期定期評量一") + texts::FileError});
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
        // Unlike a run that read nothing ready, the stale merge row stays.
        QCOMPARE(f.mergeRows(), 1);
        QVERIFY(f.ui.windowEnabled);
    }

    // A hand-edited semester never leads the file out of the program folder.
    void semesterNamingNoFile_data()
    {
        QTest::addColumn<QString>("semester");
        // Each semester holds a path step, a separator, a drive colon or a line break. Any of
        // these would take the file name outside the folder or make it invalid.
        for (const char *semester : {"1/../../x", "..", "1\\x", "1:x", "1\nx"})
            QTest::newRow(semester) << QString::fromLatin1(semester);
    }
    void semesterNamingNoFile()
    {
        QFETCH(QString, semester);
        OPEN_FIXTURE(f);
        f.fillSmall();
        f.marking.exec(QStringLiteral("insert into merge(examno,scorea1) values('OLD',1)"));
        f.session->semester = semester;
        exportScoresToFile(*f.session, f.ui);
        QCOMPARE(f.ui.texts().size(), 1);
        // The message names the semester as it was set.
        QVERIFY(f.ui.lastText().contains(semester));
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
        QCOMPARE(f.mergeRows(), 1);
        // No CSV file is written, and the stale merge row stays.
        QVERIFY(QDir(f.marking.path()).entryList({QStringLiteral("*.csv")}).isEmpty());
        QVERIFY(f.ui.windowEnabled);
    }
};

QTEST_GUILESS_MAIN(TestExportFile)
#include "tst_exportfile.moc"
