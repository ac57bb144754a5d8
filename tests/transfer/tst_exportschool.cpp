// The score export to the school database's assessment records, against a school database of
// each kind and an SQLite marking database (on "odbc marking" rows reached through ODBC, where
// rows are marked by their key columns).
#include "db/session.h"
#include "tests/support/testsupport.h"
#include "transfer/loosekey.h"
#include "transfer/texts.h"
#include "transfer/transfers.h"

#include <functional>
#include <limits>
#include <QTest>

using namespace exam;
using namespace exam::test;

namespace {

// The message prefix for the fixture's default session: year 94, semester 1, assessment one.
const QString Prefix = QStringLiteral("94學年第1學期定期評量一");
// The failure text of a run that wrote nothing anywhere.
const QString NothingWritten = QStringLiteral(
    "考試科目成績資料匯出錯誤!\r\n校務行政資料庫的成績沒有任何變更, 所有成績仍待匯出!");

// Another program sets rows ready while the export runs: at the first row it handles.
class MeddlingUi : public RecordingUi
{
public:
    // Runs at the first pumpEvents call only and is then cleared. The meddling therefore happens
    // once, after the export has started handling rows.
    std::function<void()> onFirstPump;
    void pumpEvents() override
    {
        // The base call first, so the pump is still recorded as usual.
        RecordingUi::pumpEvents();
        if (onFirstPump) {
            onFirstPump();
            onFirstPump = nullptr;
        }
    }
};

// The same parts as the file-export fixture, with MeddlingUi in place of the plain recorder so a
// test can act during the run.
struct Fixture
{
    std::unique_ptr<SchoolDb> school;
    MarkingFolder marking;
    std::unique_ptr<Session> session;
    MeddlingUi ui;

    void addRosterRow(const QString &sid, const QString &sub, const QString &cls,
                      const QString &seat, const QVariant &score2, const QVariant &abs,
                      const QVariant &upload, const QString &table = QStringLiteral("periodical1"))
    {
        QVERIFY(exam::test::addRosterRow(marking, sid, sub, cls, seat, score2, abs, upload, table));
    }
    // Adds an assessment record with its score columns left null. The export writes only into
    // records that already exist. seyear defaults to the three-digit "094" that the default
    // session's year 94 maps to.
    void addRecord(const QString &stdno, const QString &subno,
                   const QString &seyear = QStringLiteral("094"),
                   const QString &sesem = QStringLiteral("1"))
    {
        QVERIFY(school->insert(QStringLiteral("per_niegen"),
                               {QStringLiteral("stdno"), QStringLiteral("subno"),
                                QStringLiteral("seyear"), QStringLiteral("sesem")},
                               {stdno, subno, seyear, sesem}));
    }
    // Score columns s1grade..s3grade of one record, each as whole number or "<null>".
    QString grades(const QString &stdno, const QString &subno,
                   const QString &seyear = QStringLiteral("094"),
                   const QString &sesem = QStringLiteral("1")) const
    {
        // Selects by the full key. A count other than one comes back as "N records", so a
        // duplicate or missing record fails the comparison visibly.
        const auto rows = school->rows(
            QStringLiteral("select s1grade,s2grade,s3grade from per_niegen where stdno=? and "
                           "subno=? and seyear=? and sesem=?"),
            {stdno, subno, seyear, sesem});
        if (rows.size() != 1)
            return QStringLiteral("%1 records").arg(rows.size());
        QStringList values;
        for (const QString &v : rows.first())
            values.append(v == QLatin1String("<null>") ? v : QString::number(v.toDouble()));
        return values.join(QLatin1Char('|'));
    }
    // Every row's sid, sub and upload, sorted by sid and sub. Duplicate rows of one student and
    // subject both appear.
    QStringList uploads(const QString &table = QStringLiteral("periodical1")) const
    {
        QStringList result;
        for (const QStringList &row : marking.rows(QStringLiteral("select sid,sub,upload from ") +
                                                   table + QStringLiteral(" order by sid,sub")))
            result.append(row.join(QLatin1Char('|')));
        return result;
    }
};

} // namespace

// Takes the school kind from the row's school column before opening the fixture.
#define OPEN_FIXTURE(f)                                                                            \
    QFETCH(QString, school);                                                                       \
    EXAM_OPEN_FIXTURE(f, schoolKindFromName(school))

// Each slot opens a fixture for the row's school kind, seeds per_niegen records and roster rows,
// runs exportScoresToSchool, and then checks the grades written, the upload marks and the message
// with its flags.
class TestExportSchool : public QObject
{
    Q_OBJECT

private slots:
    // A run that cannot have the marking database gives up after this wait.
    void initTestCase() { qputenv("EXAM_MARKING_BUSY_WAIT_MS", "300"); }

    // The key an absent row's record is compared with the records the run wrote: plain ASCII
    // apart from case, trailing blanks, hyphens and apostrophes; anything else none (null).
    void looseKeys_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("key");
        const auto row = [](const char *name, const QString &subject, const QString &student,
                            const QString &key) {
            QTest::newRow(name) << subject << student << key;
        };
        // The key is subject, tab, student, tab. Only A to Z are folded: "next to the letters"
        // shows the ASCII neighbours unchanged. Trailing blanks, hyphens and apostrophes go, while
        // leading and inner blanks stay, as "A-B'C" and "O'N-1" giving "abc\ton1\t" show. Null,
        // empty and all-blank values give "\t\t".
        row("plain", QStringLiteral("123456"), QStringLiteral("s001"),
            QStringLiteral("123456\ts001\t"));
        row("mixed case", QStringLiteral("AbCxYZ"), QStringLiteral("S001Q"),
            QStringLiteral("abcxyz\ts001q\t"));
        row("next to the letters", QStringLiteral("@[`{~"), QStringLiteral("^_]\\"),
            QStringLiteral("@[`{~\t^_]\\\t"));
        row("trailing blanks", QStringLiteral("AB  "), QStringLiteral("S1 "),
            QStringLiteral("ab\ts1\t"));
        row("leading and inner blanks", QStringLiteral(" A B"), QStringLiteral("  S 1"),
            QStringLiteral(" a b\t  s 1\t"));
        row("hyphens and apostrophes", QStringLiteral("A-B'C"), QStringLiteral("O'N-1"),
            QStringLiteral("abc\ton1\t"));
        row("only hyphens", QStringLiteral("--"), QStringLiteral("''"), QStringLiteral("\t\t"));
        row("empty", QStringLiteral(""), QStringLiteral(""), QStringLiteral("\t\t"));
        row("null", QString(), QString(), QStringLiteral("\t\t"));
        row("only blanks", QStringLiteral("   "), QStringLiteral(" "), QStringLiteral("\t\t"));
        // A tab, a control character, DEL or any non-ASCII character gives a null key. The Kelvin
        // sign, which Unicode lower-cases to k, shows the refusal comes before any folding.
        row("tab", QStringLiteral("A\tB"), QStringLiteral("S1"), QString());
        row("trailing tab", QStringLiteral("AB"), QStringLiteral("S1\t"), QString());
        row("control character", QStringLiteral("A\u001fB"), QStringLiteral("S1"), QString());
        row("delete", QStringLiteral("AB"), QStringLiteral("S\u007f"), QString());
        row("full-width letter", QStringLiteral("\uff21B"), QStringLiteral("S1"), QString());
        row("full-width student", QStringLiteral("AB"), QStringLiteral("\uff33001"), QString());
        row("Chinese", QStringLiteral("國文"), QStringLiteral("S1"), QString());
        row("ideographic space", QStringLiteral("AB\u3000"), QStringLiteral("S1"), QString());
        row("accent", QStringLiteral("\u00c9"), QStringLiteral("S1"), QString());
        row("Kelvin sign", QStringLiteral("\u212a"), QStringLiteral("S1"), QString());
        row("beyond the BMP", QStringLiteral("A\U0001F600"), QStringLiteral("S1"), QString());
    }
    void looseKeys()
    {
        QFETCH(QString, subject);
        QFETCH(QString, student);
        QFETCH(QString, key);
        const QString loose = looseKey(subject, student);
        // Checked on its own because QCOMPARE treats a null and an empty QString as equal.
        QCOMPARE(loose.isNull(), key.isNull());
        QCOMPARE(loose, key);
    }

    // The rounding rule itself is tst_numeric's; here each of its cases is one student's row of one
    // run, which shows the export sends the rounded number of every row, each to its own record.
    void rounding_data() { addSchoolKindRowsWithOdbcMarking(); }
    void rounding()
    {
        struct Case
        {
            const char *name;
            QVariant score2;
            const char *written;
        };
        const Case cases[] = {
            {"84.5 to even 84", 84.5, "84"},
            {"85.5 to even 86", 85.5, "86"},
            {"0.5 to even 0", 0.5, "0"},
            {"84.4 down", 84.4, "84"},
            {"84.6 up", 84.6, "85"},
            {"whole", 100, "100"},
            {"null as 0", QVariant(), "0"},
            {"text number", QStringLiteral(" 72.5分"), "72"},
            {"empty text as 0", QStringLiteral(""), "0"},
            {"largest", 99999.4, "99999"},
            {"negative", -2, "-2"},
        };
        OPEN_FIXTURE(f);
        // A text in a number column is SQLite's alone, which an Access file cannot hold: the
        // SQLite3 ODBC driver reads it as the number it begins with, and no row holds that.
        const auto taken = [&](int i) {
            // On ODBC rows the text cases are left out, since the marking driver there reads a
            // text score as the number it begins with.
            return markingAccessOfRow() == MarkingAccess::Sqlite ||
                   cases[i].score2.typeId() != QMetaType::QString;
        };
        const QString sub = QStringLiteral("123456");
        QStringList expected;
        QStringList uploads;
        for (int i = 0; i < int(std::size(cases)); ++i) {
            if (!taken(i))
                continue;
            // One student per case, each with its own record, so every rounded value lands in a
            // separate record.
            const QString sid = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
            f.addRecord(sid, sub);
            f.addRosterRow(sid, sub, QStringLiteral("101"), sid.right(2), cases[i].score2, 0, 1);
            // The case name goes into each entry, so a mismatch shows which case failed.
            expected.append(QLatin1String(cases[i].name) + QStringLiteral(": ") +
                            QLatin1String(cases[i].written) + QStringLiteral("|<null>|<null>"));
            // Upload 2 marks the row as exported.
            uploads.append(sid + QLatin1Char('|') + sub + QStringLiteral("|2"));
        }
        exportScoresToSchool(*f.session, f.ui);
        QStringList written;
        for (int i = 0; i < int(std::size(cases)); ++i) {
            if (taken(i))
                written.append(
                    QLatin1String(cases[i].name) + QStringLiteral(": ") +
                    f.grades(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), sub));
        }
        // 99999.4 still goes, as 99999, and -2 is written as it is. 100000 is refused in
        // unreadableScores.
        QCOMPARE(written, expected);
        QCOMPARE(f.uploads(), uploads);
        QCOMPARE(f.ui.texts(),
                 QStringList{QStringLiteral("94學年第1學期定期評量一考試科目成績資料匯出完成!")});
        QCOMPARE(f.ui.lastFlags(), int(MbOk));
    }

    // A score that is no score is never sent as 0 or as the largest number: the row stays ready
    // and the message counts it. The other rows go as usual.
    void unreadableScores_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<QVariant>("score2");
        const double infinity = std::numeric_limits<double>::infinity();
        for (const SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
            const QString school = schoolKindName(kind);
            auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(school + QLatin1Char('/') + QLatin1String(name)));
            };
            *row("text") << school << QVariant(QStringLiteral("缺"));
            *row("text without digits") << school << QVariant(QStringLiteral("-."));
            *row("infinity") << school << QVariant(infinity);
            *row("minus infinity") << school << QVariant(-infinity);
            *row("1e20") << school << QVariant(1e20);
            *row("1e20 as text") << school << QVariant(QStringLiteral("1e20"));
            *row("beyond the column") << school << QVariant(100000);
        }
    }
    void unreadableScores()
    {
        QFETCH(QVariant, score2);
        OPEN_FIXTURE(f);
        const QString sub = QStringLiteral("123456");
        f.addRecord(QStringLiteral("S001"), sub);
        f.addRecord(QStringLiteral("S002"), sub);
        f.addRosterRow(QStringLiteral("S001"), sub, QStringLiteral("101"), QStringLiteral("01"),
                       score2, 0, 1);
        f.addRosterRow(QStringLiteral("S002"), sub, QStringLiteral("101"), QStringLiteral("02"), 85,
                       0, 1);
        exportScoresToSchool(*f.session, f.ui);

        // The unreadable row's record keeps its nulls and the row stays at upload 1. S002 goes
        // through as usual.
        QCOMPARE(f.grades(QStringLiteral("S001"), sub), QStringLiteral("<null>|<null>|<null>"));
        QCOMPARE(f.grades(QStringLiteral("S002"), sub), QStringLiteral("85|<null>|<null>"));
        QCOMPARE(f.uploads(),
                 (QStringList{QStringLiteral("S001|123456|1"), QStringLiteral("S002|123456|2")}));
        QCOMPARE(
            f.ui.texts(),
            QStringList{QStringLiteral(
                "94學年第1學期定期評量一考試科目成績資料匯出完成!\r\n有 1 筆成績不是有效的分數 "
                "(不是數字或超出成績欄位範圍), 未匯出, 未標記為已匯出, 請檢查!")});
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
    }

    // An absent student's record that still holds a score from an earlier run is left as it is,
    // and counted.
    void absentRecordHoldsScore_data() { addSchoolKindRows(); }
    void absentRecordHoldsScore()
    {
        OPEN_FIXTURE(f);
        const QString sub = QStringLiteral("123456");
        for (const char *sid : {"S001", "S002", "S003", "S004"})
            f.addRecord(QLatin1String(sid), sub);
        // S001 and S003 already hold an assessment-one score from before.
        QVERIFY(f.school->exec(QStringLiteral("update per_niegen set s1grade=80 where stdno in "
                                              "('S001','S003')")));
        // A score of another assessment is no score of this one.
        QVERIFY(
            f.school->exec(QStringLiteral("update per_niegen set s2grade=70 where stdno='S002'")));
        // Absent with an old score: the record is left and counted.
        f.addRosterRow(QStringLiteral("S001"), sub, QStringLiteral("101"), QStringLiteral("01"), 0,
                       1, 1);
        // Absent, with only another assessment's score in s2grade, so it is not counted.
        f.addRosterRow(QStringLiteral("S002"), sub, QStringLiteral("101"), QStringLiteral("02"), 0,
                       1, 1);
        // Present: 66 overwrites the old 80.
        f.addRosterRow(QStringLiteral("S003"), sub, QStringLiteral("101"), QStringLiteral("03"), 66,
                       0, 1);
        // An absent mark of "2" counts as absent: nothing is sent, the row is still marked, and
        // the record is not counted because it holds no score.
        f.addRosterRow(QStringLiteral("S004"), sub, QStringLiteral("101"), QStringLiteral("04"), 67,
                       QStringLiteral("2"), 1);
        exportScoresToSchool(*f.session, f.ui);

        QCOMPARE(f.grades(QStringLiteral("S001"), sub), QStringLiteral("80|<null>|<null>"));
        QCOMPARE(f.grades(QStringLiteral("S002"), sub), QStringLiteral("<null>|70|<null>"));
        QCOMPARE(f.grades(QStringLiteral("S003"), sub), QStringLiteral("66|<null>|<null>"));
        QCOMPARE(f.grades(QStringLiteral("S004"), sub), QStringLiteral("<null>|<null>|<null>"));
        QCOMPARE(f.uploads(),
                 (QStringList{QStringLiteral("S001|123456|2"), QStringLiteral("S002|123456|2"),
                              QStringLiteral("S003|123456|2"), QStringLiteral("S004|123456|2")}));
        QCOMPARE(f.ui.texts(),
                 QStringList{QStringLiteral(
                     "94學年第1學期定期評量一考試科目成績資料匯出完成!\r\n有 1 筆缺考資料在校務行政"
                     "資料庫仍留有先前匯出的成績, 未予變更, 請檢查!")});
        // The left score gives MbExclamation, milder than the MbCritical of refused or replaced
        // scores.
        QCOMPARE(f.ui.lastFlags(), int(MbExclamation));
    }

    // The record of an absent row whose student and subject a present row before it in the
    // same run shares: at the first export of an assessment, when no record holds a score yet
    // and only one that the run itself wrote can, and when other records held scores before.
    void absentRecordWrittenByTheRun_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<bool>("scoresBefore");
        for (const SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
            const QString school = schoolKindName(kind);
            QTest::newRow(qPrintable(school + QStringLiteral("/first export"))) << school << false;
            QTest::newRow(qPrintable(school + QStringLiteral("/scores before"))) << school << true;
        }
    }
    void absentRecordWrittenByTheRun()
    {
        OPEN_FIXTURE(f);
        QFETCH(bool, scoresBefore);
        const QString sub = QStringLiteral("123456");
        for (const char *sid : {"S001", "S002", "S009"})
            f.addRecord(QLatin1String(sid), sub);
        // With scoresBefore, S009 holds a score but has no roster row, so it must not be counted.
        // Both cases count exactly one.
        if (scoresBefore)
            QVERIFY(f.school->exec(
                QStringLiteral("update per_niegen set s1grade=90 where stdno='S009'")));
        f.addRosterRow(QStringLiteral("S001"), sub, QStringLiteral("101"), QStringLiteral("01"), 70,
                       0, 1);
        // The same student and subject again, now absent. Their record holds the 70 this run just
        // wrote, so it is left and counted.
        f.addRosterRow(QStringLiteral("S001"), sub, QStringLiteral("101"), QStringLiteral("02"), 0,
                       1, 1);
        f.addRosterRow(QStringLiteral("S002"), sub, QStringLiteral("101"), QStringLiteral("03"), 0,
                       1, 1);
        exportScoresToSchool(*f.session, f.ui);

        QCOMPARE(f.grades(QStringLiteral("S001"), sub), QStringLiteral("70|<null>|<null>"));
        QCOMPARE(f.grades(QStringLiteral("S002"), sub), QStringLiteral("<null>|<null>|<null>"));
        // Both S001 rows and the absent S002 row are marked.
        QCOMPARE(f.uploads(),
                 (QStringList{QStringLiteral("S001|123456|2"), QStringLiteral("S001|123456|2"),
                              QStringLiteral("S002|123456|2")}));
        QCOMPARE(f.ui.texts(),
                 QStringList{QStringLiteral(
                     "94學年第1學期定期評量一考試科目成績資料匯出完成!\r\n有 1 筆缺考資料在校務行政"
                     "資料庫仍留有先前匯出的成績, 未予變更, 請檢查!")});
        QCOMPARE(f.ui.lastFlags(), int(MbExclamation));
    }

    // An absent row needs no record: it counts as exported even without a student number or a
    // subject (Null), and is marked as the others are. A present one without stays ready.
    void absentRowWithoutKey_data() { addSchoolKindRowsWithOdbcMarking(); }
    void absentRowWithoutKey()
    {
        OPEN_FIXTURE(f);
        const QString sub = QStringLiteral("123456");
        const QString cls = QStringLiteral("101");
        f.addRecord(QStringLiteral("S001"), sub);
        f.addRosterRow(QStringLiteral("S001"), sub, cls, QStringLiteral("01"), 61, 0, 1);
        // The shared helper is called directly so that the student number or the subject can be an
        // SQL null, which the fixture's QString parameters cannot pass.
        QVERIFY(
            exam::test::addRosterRow(f.marking, QVariant(), sub, cls, QStringLiteral("02"), 0, 1));
        QVERIFY(exam::test::addRosterRow(f.marking, QStringLiteral("S003"), QVariant(), cls,
                                         QStringLiteral("03"), 0, 1));
        // A present row with no student number has no record to write. It stays at upload 1 and is
        // the one row counted.
        QVERIFY(
            exam::test::addRosterRow(f.marking, QVariant(), sub, cls, QStringLiteral("04"), 64, 0));
        exportScoresToSchool(*f.session, f.ui);

        QCOMPARE(f.grades(QStringLiteral("S001"), sub), QStringLiteral("61|<null>|<null>"));
        QCOMPARE(
            f.marking.rows(QStringLiteral("select seat,upload from periodical1 order by seat")),
            (QVector<QStringList>{{QStringLiteral("01"), QStringLiteral("2")},
                                  {QStringLiteral("02"), QStringLiteral("2")},
                                  {QStringLiteral("03"), QStringLiteral("2")},
                                  {QStringLiteral("04"), QStringLiteral("1")}}));
        QCOMPARE(f.ui.lastText(), Prefix + texts::ExportDone + QStringLiteral("\r\n") +
                                      texts::ExportNoRecord.arg(1));
    }

    // Absent rows are not sent but count as exported; rows not ready stay out.
    void absentAndNotReady_data() { addSchoolKindRowsWithOdbcMarking(); }
    void absentAndNotReady()
    {
        OPEN_FIXTURE(f);
        for (const char *sid : {"S001", "S002", "S003", "S004", "S005"})
            f.addRecord(QLatin1String(sid), QStringLiteral("123456"));
        const QString sub = QStringLiteral("123456");
        f.addRosterRow(QStringLiteral("S001"), sub, QStringLiteral("101"), QStringLiteral("01"), 61,
                       1, 1);
        // A null absent mark counts as present here, so 62 is written. The file export leaves such
        // a field empty.
        f.addRosterRow(QStringLiteral("S002"), sub, QStringLiteral("101"), QStringLiteral("02"), 62,
                       QVariant(), 1);
        f.addRosterRow(QStringLiteral("S003"), sub, QStringLiteral("101"), QStringLiteral("03"), 63,
                       0, 0);
        // Upload 2 is already exported and is not sent again. Upload 0 and null stay as they are.
        f.addRosterRow(QStringLiteral("S004"), sub, QStringLiteral("101"), QStringLiteral("04"), 64,
                       0, 2);
        f.addRosterRow(QStringLiteral("S005"), sub, QStringLiteral("101"), QStringLiteral("05"), 65,
                       0, QVariant());
        exportScoresToSchool(*f.session, f.ui);

        QCOMPARE(f.grades(QStringLiteral("S001"), sub), QStringLiteral("<null>|<null>|<null>"));
        QCOMPARE(f.grades(QStringLiteral("S002"), sub), QStringLiteral("62|<null>|<null>"));
        QCOMPARE(f.grades(QStringLiteral("S003"), sub), QStringLiteral("<null>|<null>|<null>"));
        QCOMPARE(f.grades(QStringLiteral("S004"), sub), QStringLiteral("<null>|<null>|<null>"));
        QCOMPARE(f.grades(QStringLiteral("S005"), sub), QStringLiteral("<null>|<null>|<null>"));
        QCOMPARE(f.uploads(),
                 (QStringList{QStringLiteral("S001|123456|2"), QStringLiteral("S002|123456|2"),
                              QStringLiteral("S003|123456|0"), QStringLiteral("S004|123456|2"),
                              QStringLiteral("S005|123456|<null>")}));
        // Only the two ready rows, S001 and S002, are counted in the progress, the absent one
        // included.
        QCOMPARE(f.ui.progressTexts.last(), QStringLiteral("000002/000002"));
        QCOMPARE(f.ui.lastText(), Prefix + texts::ExportDone);
        QVERIFY(f.ui.windowEnabled);
        QVERIFY(!f.ui.progressVisible);
    }

    // Assessment 3 writes s3grade of the three-digit school year and the semester as set.
    void termAndColumn_data() { addSchoolKindRows(); }
    void termAndColumn()
    {
        OPEN_FIXTURE(f);
        // Assessment 3 makes the export read periodical3 and write s3grade.
        f.session->examNumber = QStringLiteral("3");
        f.session->semester = QStringLiteral("2");
        f.session->examName = QStringLiteral("定期評量三");
        const QString sid = QStringLiteral("S001");
        const QString sub = QStringLiteral("123456");
        // Only the record with seyear exactly "094" and sesem "2" matches. The "94" record, the
        // other semester and the other subject stay untouched.
        f.addRecord(sid, sub, QStringLiteral("094"), QStringLiteral("2"));
        f.addRecord(sid, sub, QStringLiteral("094"), QStringLiteral("1"));
        f.addRecord(sid, sub, QStringLiteral("94"), QStringLiteral("2"));
        f.addRecord(sid, QStringLiteral("234567"), QStringLiteral("094"), QStringLiteral("2"));
        f.addRosterRow(sid, sub, QStringLiteral("101"), QStringLiteral("01"), 88, 0, 1,
                       QStringLiteral("periodical3"));
        // A ready row in periodical1 is not read for assessment 3 and keeps its mark.
        f.addRosterRow(sid, sub, QStringLiteral("101"), QStringLiteral("01"), 11, 0, 1);
        exportScoresToSchool(*f.session, f.ui);

        QCOMPARE(f.grades(sid, sub, QStringLiteral("094"), QStringLiteral("2")),
                 QStringLiteral("<null>|<null>|88"));
        const QString untouched = QStringLiteral("<null>|<null>|<null>");
        QCOMPARE(f.grades(sid, sub, QStringLiteral("094"), QStringLiteral("1")), untouched);
        QCOMPARE(f.grades(sid, sub, QStringLiteral("94"), QStringLiteral("2")), untouched);
        QCOMPARE(
            f.grades(sid, QStringLiteral("234567"), QStringLiteral("094"), QStringLiteral("2")),
            untouched);
        QCOMPARE(f.uploads(QStringLiteral("periodical3")),
                 QStringList{QStringLiteral("S001|123456|2")});
        QCOMPARE(f.uploads(), QStringList{QStringLiteral("S001|123456|1")});
        QCOMPARE(f.ui.lastText(), QStringLiteral("94學年第2學期定期評量三") + texts::ExportDone);
    }

    void secondRunFindsNothing_data() { addSchoolKindRows(); }
    void secondRunFindsNothing()
    {
        OPEN_FIXTURE(f);
        f.addRecord(QStringLiteral("S001"), QStringLiteral("123456"));
        f.addRosterRow(QStringLiteral("S001"), QStringLiteral("123456"), QStringLiteral("101"),
                       QStringLiteral("01"), 70, 0, 1);
        exportScoresToSchool(*f.session, f.ui);
        // The first run marks the row 2, so the second finds nothing ready and reports it with
        // MbInformation.
        exportScoresToSchool(*f.session, f.ui);
        QCOMPARE(f.ui.texts(),
                 (QStringList{Prefix + texts::ExportDone, Prefix + texts::ExportNothing}));
        QCOMPARE(f.ui.lastFlags(), int(MbInformation));
        QVERIFY(f.ui.windowEnabled);
        QVERIFY(!f.ui.progressVisible);
    }

    // A row without an assessment record was not exported: it stays ready and is counted.
    void missingRecord_data() { addSchoolKindRows(); }
    void missingRecord()
    {
        OPEN_FIXTURE(f);
        // S002 and S004 have no record. They stay at upload 1 and are counted as two.
        f.addRecord(QStringLiteral("S001"), QStringLiteral("123456"));
        f.addRecord(QStringLiteral("S003"), QStringLiteral("123456"));
        for (const char *sid : {"S001", "S002", "S003", "S004"})
            f.addRosterRow(QLatin1String(sid), QStringLiteral("123456"), QStringLiteral("101"),
                           QLatin1String(sid).right(2), 50, 0, 1);
        exportScoresToSchool(*f.session, f.ui);
        QCOMPARE(f.uploads(),
                 (QStringList{QStringLiteral("S001|123456|2"), QStringLiteral("S002|123456|1"),
                              QStringLiteral("S003|123456|2"), QStringLiteral("S004|123456|1")}));
        QCOMPARE(f.ui.lastText(), Prefix + texts::ExportDone + QStringLiteral("\r\n") +
                                      texts::ExportNoRecord.arg(2));
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
    }

    // Two exam numbers of one student number write one record: the later score stays, both rows
    // are exported, and the message counts the score replaced.
    void sharedStudentNumber_data() { addSchoolKindRowsWithOdbcMarking(); }
    void sharedStudentNumber()
    {
        OPEN_FIXTURE(f);
        const QString a = QStringLiteral("123456");
        const QString b = QStringLiteral("234567");
        const QString cls = QStringLiteral("101");
        f.addRecord(QStringLiteral("S001"), a);
        f.addRecord(QStringLiteral("S001"), b);
        f.addRecord(QStringLiteral("S002"), a);
        f.addRosterRow(QStringLiteral("S001"), a, cls, QStringLiteral("01"), 55, 0, 1);
        f.addRosterRow(QStringLiteral("S002"), a, cls, QStringLiteral("02"), 60, 0, 1);
        // S001's second row in subject a, at seat 05, replaces the 55 with 65. Both rows are still
        // marked, so four rows reach upload 2.
        f.addRosterRow(QStringLiteral("S001"), a, cls, QStringLiteral("05"), 65, 0, 1);
        f.addRosterRow(QStringLiteral("S001"), b, cls, QStringLiteral("01"), 70, 0, 1);
        exportScoresToSchool(*f.session, f.ui);
        QCOMPARE(f.grades(QStringLiteral("S001"), a), QStringLiteral("65|<null>|<null>"));
        QCOMPARE(f.grades(QStringLiteral("S002"), a), QStringLiteral("60|<null>|<null>"));
        QCOMPARE(f.grades(QStringLiteral("S001"), b), QStringLiteral("70|<null>|<null>"));
        QCOMPARE(f.marking.rows(QStringLiteral("select count(*) from periodical1 where upload=2")),
                 QVector<QStringList>{{QStringLiteral("4")}});
        QCOMPARE(f.ui.lastText(),
                 Prefix + texts::ExportDone +
                     QStringLiteral("\r\n有 1 筆成績的學號與科目和另一筆相同 (學號重複), 寫入同一筆"
                                    "學生成績紀錄, 已被後一筆的成績取代, 請檢查!"));
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
    }

    // More rows than a round trip takes: every row's own outcome, with records missing and
    // students absent here and there.
    void manyRows_data() { addSchoolKindRows(); }
    void manyRows()
    {
        OPEN_FIXTURE(f);
        const int rows = 450;
        auto sidOf = [](int i) { return QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')); };
        // Every seventh student lacks a record and every eleventh is absent. For example, 7 stays
        // ready and is counted, 11 is marked with its record left null, and 77 is both absent and
        // recordless yet still marked. Up to 450 this gives 64 multiples of 7, less the 5
        // multiples of 77: 59 missing.
        auto hasRecord = [](int i) { return i % 7 != 0; };
        auto absent = [](int i) { return i % 11 == 0; };
        // One transaction keeps the 450 roster inserts quick.
        QVERIFY(f.marking.db().transaction());
        for (int i = 1; i <= rows; ++i) {
            if (hasRecord(i))
                f.addRecord(sidOf(i), QStringLiteral("123456"));
            f.addRosterRow(sidOf(i), QStringLiteral("123456"), QStringLiteral("101"),
                           QStringLiteral("%1").arg(i % 100, 2, 10, QLatin1Char('0')), 50 + i % 50,
                           absent(i) ? 1 : 0, 1);
        }
        QVERIFY(f.marking.db().commit());
        exportScoresToSchool(*f.session, f.ui);

        int missing = 0;
        QStringList uploads;
        for (int i = 1; i <= rows; ++i) {
            const bool written = !absent(i) && hasRecord(i);
            missing += !absent(i) && !hasRecord(i);
            uploads.append(sidOf(i) + QStringLiteral("|123456|") +
                           (written || absent(i) ? QLatin1Char('2') : QLatin1Char('1')));
            if (hasRecord(i))
                QCOMPARE(f.grades(sidOf(i), QStringLiteral("123456")),
                         (written ? QString::number(50 + i % 50) : QStringLiteral("<null>")) +
                             QStringLiteral("|<null>|<null>"));
        }
        QCOMPARE(f.uploads(), uploads);
        QCOMPARE(f.ui.lastText(), Prefix + texts::ExportDone + QStringLiteral("\r\n") +
                                      texts::ExportNoRecord.arg(missing));
    }

    // A failed write keeps every row of the run ready, and the school's records as they were.
    void updateFails_data() { addSchoolKindRows(); }
    void updateFails()
    {
        OPEN_FIXTURE(f);
        for (const char *sid : {"S001", "S002"}) {
            f.addRecord(QLatin1String(sid), QStringLiteral("123456"));
            f.addRosterRow(QLatin1String(sid), QStringLiteral("123456"), QStringLiteral("101"),
                           QLatin1String(sid).right(2), 50, 0, 1);
        }
        // Renaming the score column makes every update of the run fail.
        QVERIFY(f.school->exec(
            QStringLiteral("alter table per_niegen rename column s1grade to s1score")));
        exportScoresToSchool(*f.session, f.ui);
        // Both rows stay ready and the run reports NothingWritten.
        QCOMPARE(f.uploads(),
                 (QStringList{QStringLiteral("S001|123456|1"), QStringLiteral("S002|123456|1")}));
        QCOMPARE(f.ui.texts(), QStringList{Prefix + NothingWritten});
        QCOMPARE(f.ui.lastFlags(), int(MbInformation));
        QVERIFY(f.ui.windowEnabled);
    }

    // Another program writes the roster while the run sends: only the rows read are marked,
    // and only while they still hold what was sent; the others wait for the next run.
    void changedDuringRun_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("meddling");
        QTest::addColumn<QStringList>("uploads");
        struct Case
        {
            const char *name;
            const char *meddling;
            const char *first, *second;
        };
        // S001 is ready with 50 and S002 is not ready. A row made ready after the read waits for
        // the next run. A changed score or absence of the sent row keeps it unmarked. Rewriting
        // the same score, or writing another table, still lets it be marked.
        const Case cases[] = {
            {"another row made ready", "update periodical1 set upload=1 where sid='S002'",
             "S001|123456|2", "S002|123456|1"},
            {"score of a sent row changed", "update periodical1 set score2=70 where sid='S001'",
             "S001|123456|1", "S002|123456|0"},
            {"absence of a sent row changed", "update periodical1 set abs=1 where sid='S001'",
             "S001|123456|1", "S002|123456|0"},
            {"score rewritten unchanged", "update periodical1 set score2=50 where sid='S001'",
             "S001|123456|2", "S002|123456|0"},
            {"another table written", "insert into class(class) values('999')", "S001|123456|2",
             "S002|123456|0"},
        };
        for (const SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
            const QString school = schoolKindName(kind);
            for (const Case &c : cases)
                QTest::newRow(qPrintable(school + QLatin1Char('/') + QLatin1String(c.name)))
                    << school << QString::fromUtf8(c.meddling)
                    << QStringList{QString::fromLatin1(c.first), QString::fromLatin1(c.second)};
        }
        // Rows marked by student, subject and the values sent, as in an Access file.
        const QString sqlite = schoolKindName(SchoolKind::Sqlite);
        // ODBC rows use only the SQLite school kind.
        for (const Case &c : cases)
            QTest::newRow(qPrintable(sqlite + QLatin1Char('/') + QLatin1String(c.name) +
                                     QLatin1Char('/') + QLatin1String(OdbcMarkingRow)))
                << sqlite << QString::fromUtf8(c.meddling)
                << QStringList{QString::fromLatin1(c.first), QString::fromLatin1(c.second)};
    }
    void changedDuringRun()
    {
        QFETCH(QString, meddling);
        QFETCH(QStringList, uploads);
        OPEN_FIXTURE(f);
        for (const char *sid : {"S001", "S002"})
            f.addRecord(QLatin1String(sid), QStringLiteral("123456"));
        f.addRosterRow(QStringLiteral("S001"), QStringLiteral("123456"), QStringLiteral("101"),
                       QStringLiteral("01"), 50, 0, 1);
        f.addRosterRow(QStringLiteral("S002"), QStringLiteral("123456"), QStringLiteral("101"),
                       QStringLiteral("02"), 60, 0, 0);
        // f is captured by reference and the statement by value. The meddling runs once, at the
        // first pump.
        f.ui.onFirstPump = [&f, meddling] { QVERIFY(f.marking.exec(meddling)); };
        exportScoresToSchool(*f.session, f.ui);
        QCOMPARE(f.uploads(), uploads);
        // What was read is what was sent.
        QCOMPARE(f.grades(QStringLiteral("S001"), QStringLiteral("123456")),
                 QStringLiteral("50|<null>|<null>"));
        QCOMPARE(f.grades(QStringLiteral("S002"), QStringLiteral("123456")),
                 QStringLiteral("<null>|<null>|<null>"));
        QCOMPARE(f.ui.lastText(), Prefix + texts::ExportDone);
    }

    // Another program holds the marking database's write lock past the busy wait: the export
    // says it failed, takes back what it sent to the school and marks nothing.
    void markingLocked_data() { addSchoolKindRowsWithOdbcMarking(); }
    void markingLocked()
    {
        OPEN_FIXTURE(f);
        f.addRecord(QStringLiteral("S001"), QStringLiteral("123456"));
        f.addRosterRow(QStringLiteral("S001"), QStringLiteral("123456"), QStringLiteral("101"),
                       QStringLiteral("01"), 50, 0, 1);
        // The fixture's own connection takes the marking write lock during the run. The export
        // then waits the 300 ms set in initTestCase and gives up.
        f.ui.onFirstPump = [&f] { QVERIFY(f.marking.exec(QStringLiteral("begin immediate"))); };
        exportScoresToSchool(*f.session, f.ui);
        // Releases the lock before the checks.
        QVERIFY(f.marking.exec(QStringLiteral("rollback")));
        QCOMPARE(f.uploads(), QStringList{QStringLiteral("S001|123456|1")});
        // What had been sent to the school is taken back, so the record is null again.
        QCOMPARE(f.grades(QStringLiteral("S001"), QStringLiteral("123456")),
                 QStringLiteral("<null>|<null>|<null>"));
        QCOMPARE(f.ui.texts(), QStringList{Prefix + NothingWritten});
        QVERIFY(f.ui.windowEnabled);
    }

    void queryFails_data() { addSchoolKindRows(); }
    void queryFails()
    {
        OPEN_FIXTURE(f);
        f.session->examNumber = QStringLiteral("2");
        f.session->examName = QStringLiteral("定期評量二");
        // With exam number 2 the export reads periodical2. Dropping it makes the read fail.
        QVERIFY(f.marking.exec(QStringLiteral("drop table periodical2")));
        exportScoresToSchool(*f.session, f.ui);
        QCOMPARE(f.ui.texts(),
                 QStringList{QStringLiteral("94學年第1學期定期評量二") + texts::ExportError});
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
        QCOMPARE(f.ui.disabledMessages, 1);
        QVERIFY(f.ui.windowEnabled);
    }
};

QTEST_GUILESS_MAIN(TestExportSchool)
#include "tst_exportschool.moc"
