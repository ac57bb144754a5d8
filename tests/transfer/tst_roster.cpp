// The roster import of the current assessment, against a school database of each kind and an
// SQLite marking database (on "odbc marking" rows reached through ODBC, where rows are selected
// by their key columns).
#include "db/session.h"
#include "tests/support/testsupport.h"
#include "transfer/texts.h"
#include "transfer/transfers.h"

#include <functional>
#include <QTest>
#include <utility>

using namespace exam;
using namespace exam::test;

namespace {

// Also counts how often the window was disabled.
class CountingUi : public RecordingUi
{
public:
    int disables = 0;
    void setWindowEnabled(bool enabled) override
    {
        if (!enabled)
            ++disables;
        RecordingUi::setWindowEnabled(enabled);
    }
};

const QString Prefix = QStringLiteral("94學年第1學期定期評量一");
const QString RosterColumns =
    QStringLiteral("select sid,class,seat,examno,namec,sub,tchno,gro,examsnot,score,score1,score2,"
                   "spec from periodical1 order by sid,sub");

struct Fixture
{
    std::unique_ptr<SchoolDb> school;
    MarkingFolder marking;
    std::unique_ptr<Session> session;
    CountingUi ui;

    void addSubject(const QString &subno, const QVariant &name)
    {
        school->insert(QStringLiteral("subdat"),
                       {QStringLiteral("subno"), QStringLiteral("scname")}, {subno, name});
    }
    void addSetting(const QString &seyear, const QVariant &grade, const QString &subno,
                    const QString &s1, const QString &s2 = QStringLiteral("0"),
                    const QString &sesem = QStringLiteral("1"))
    {
        school->insert(QStringLiteral("nieset"),
                       {QStringLiteral("seyear"), QStringLiteral("sesem"), QStringLiteral("year"),
                        QStringLiteral("subno"), QStringLiteral("s1"), QStringLiteral("s2"),
                        QStringLiteral("s3")},
                       {seyear, sesem, grade, subno, s1, s2, QStringLiteral("0")});
    }
    void addStudent(const QString &sid, const QString &examno, const QString &name)
    {
        marking.exec(QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                                    "values(?,?,?,?,?,'00')"),
                     {examno.left(3), examno.mid(3), name, sid, examno});
    }
    void addCourse(const QString &cls, const QString &subno, const QString &teacher)
    {
        marking.exec(QStringLiteral("insert into course(clsno,subjno,tchno) values(?,?,?)"),
                     {cls, subno, teacher});
    }

    // The standard term: two subjects of grade 1, one of grade 2, and rows that must not count.
    void fillStandard()
    {
        addSubject(QStringLiteral("123456"), QStringLiteral("國文"));
        addSubject(QStringLiteral("234567"), QStringLiteral("英文"));
        addSubject(QStringLiteral("12345"), QStringLiteral("短碼"));
        addSubject(QStringLiteral("1234567"), QStringLiteral("長碼"));
        addSubject(QStringLiteral("345678"), QVariant()); // no name: not examined
        const QString y = QStringLiteral("094");
        addSetting(y, QStringLiteral("1"), QStringLiteral("123456"), QStringLiteral("1"));
        addSetting(y, QStringLiteral("1"), QStringLiteral("234567"), QStringLiteral("1"));
        addSetting(y, QStringLiteral("1"), QStringLiteral("12345"), QStringLiteral("1"));
        addSetting(y, QStringLiteral("1"), QStringLiteral("1234567"), QStringLiteral("1"));
        addSetting(y, QStringLiteral("1"), QStringLiteral("345678"), QStringLiteral("1"));
        addSetting(y, QStringLiteral("2"), QStringLiteral("123456"), QStringLiteral("1"));
        // Another assessment, another school year written both ways: not taken.
        addSetting(y, QStringLiteral("2"), QStringLiteral("234567"), QStringLiteral("0"),
                   QStringLiteral("1"));
        addSetting(QStringLiteral("94"), QStringLiteral("2"), QStringLiteral("234567"),
                   QStringLiteral("1"));
        addSetting(QStringLiteral("093"), QStringLiteral("2"), QStringLiteral("234567"),
                   QStringLiteral("1"));

        addStudent(QStringLiteral("S001"), QStringLiteral("10101"), QStringLiteral("王小明"));
        addStudent(QStringLiteral("S002"), QStringLiteral("10102"), QStringLiteral("O'Neil 李"));
        addStudent(QStringLiteral("S003"), QStringLiteral("20101"), QStringLiteral("陳大文"));
        addCourse(QStringLiteral("101"), QStringLiteral("123456"), QStringLiteral("T01  "));
        addCourse(QStringLiteral("101"), QStringLiteral("234567"), QStringLiteral("   "));
        addCourse(QStringLiteral("201"), QStringLiteral("123456"), QStringLiteral("T02"));
    }

    QStringList roster(const QString &sql = RosterColumns) const
    {
        QStringList result;
        for (const QStringList &row : marking.rows(sql))
            result.append(row.join(QLatin1Char('|')));
        return result;
    }

    void run(int answer)
    {
        ui.answers = {answer};
        importRosterFromSettings(*session, ui);
    }
};

const QStringList StandardRoster{
    QStringLiteral("S001|101|01|10101|王小明|123456|T01|00|0|0|0|0|0"),
    QStringLiteral("S001|101|01|10101|王小明|234567|ZZZZ|00|0|0|0|0|0"),
    QStringLiteral("S002|101|02|10102|O'Neil 李|123456|T01|00|0|0|0|0|0"),
    QStringLiteral("S002|101|02|10102|O'Neil 李|234567|ZZZZ|00|0|0|0|0|0"),
    QStringLiteral("S003|201|01|20101|陳大文|123456|T02|00|0|0|0|0|0"),
};

// The columns "school" and "answer": each kind of school database with a rebuild and an update.
void addModeRows()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<int>("answer");
    for (const SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
        const QString name = schoolKindName(kind);
        QTest::newRow(qPrintable(name + QStringLiteral("/rebuild"))) << name << int(IdYes);
        QTest::newRow(qPrintable(name + QStringLiteral("/update"))) << name << int(IdNo);
    }
}

} // namespace

#define OPEN_FIXTURE(f)                                                                            \
    QFETCH(QString, school);                                                                       \
    EXAM_OPEN_FIXTURE(f, schoolKindFromName(school))

class TestRoster : public QObject
{
    Q_OBJECT

private slots:
    void rebuild_data() { addSchoolKindRows(); }
    void rebuild()
    {
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.run(IdYes);

        QCOMPARE(f.roster(), StandardRoster);
        const QString abs = QStringLiteral("select count(*) from periodical1 "
                                           "where abs=0 and upload=0");
        QCOMPARE(f.marking.rows(abs).value(0).value(0), QStringLiteral("5"));
        QCOMPARE(f.ui.messages.size(), 2);
        QCOMPARE(f.ui.messages.at(0).text, texts::RosterQuestion);
        QCOMPARE(f.ui.messages.at(0).flags, int(MbYesNoCancel));
        QCOMPARE(f.ui.lastText(), Prefix + texts::RosterDone);
        QCOMPARE(f.ui.lastFlags(), int(MbOk));
        // Five settings rows of the term, the skipped codes counted too.
        QCOMPARE(f.ui.progressTexts.last(), QStringLiteral("000005/000005"));
        QVERIFY(f.ui.windowEnabled);
        QVERIFY(!f.ui.progressVisible);
        QVERIFY(!f.ui.waitCursor);
        QCOMPARE(f.ui.disables, 1);
    }

    // The students come class by class: each class's teacher of the subject goes on its own
    // students' rows, and a class without one gets the placeholder. A name beyond the Basic
    // Multilingual Plane is stored as it is.
    void teachersByClass_data() { addModeRows(); }
    void teachersByClass()
    {
        QFETCH(int, answer);
        OPEN_FIXTURE(f);
        f.addSubject(QStringLiteral("123456"), QStringLiteral("國文"));
        f.addSetting(QStringLiteral("094"), QStringLiteral("1"), QStringLiteral("123456"),
                     QStringLiteral("1"));
        f.addStudent(QStringLiteral("S001"), QStringLiteral("10101"), QStringLiteral("王小明"));
        f.addStudent(QStringLiteral("S002"), QStringLiteral("10201"),
                     QStringLiteral("\U00020000林"));
        f.addStudent(QStringLiteral("S003"), QStringLiteral("10202"), QStringLiteral("李"));
        f.addStudent(QStringLiteral("S004"), QStringLiteral("10301"), QStringLiteral("陳"));
        f.addCourse(QStringLiteral("101"), QStringLiteral("123456"), QStringLiteral("T01"));
        f.addCourse(QStringLiteral("102"), QStringLiteral("123456"), QStringLiteral("T02"));
        QString second = QStringLiteral("T02");
        if (answer == IdNo) {
            // The update rewrites the rows the rebuild made, with class 102's new teacher.
            f.run(IdYes);
            f.marking.exec(QStringLiteral("update course set tchno='T09' where clsno='102'"));
            second = QStringLiteral("T09");
        }
        f.run(answer);
        QCOMPARE(f.ui.lastText(), Prefix + texts::RosterDone);
        QCOMPARE(
            f.roster(QStringLiteral("select examno,namec,tchno from periodical1 "
                                    "order by examno")),
            QStringList({QStringLiteral("10101|王小明|T01"),
                         QStringLiteral("10201|\U00020000林|") + second,
                         QStringLiteral("10202|李|") + second, QStringLiteral("10301|陳|ZZZZ")}));
    }

    // A rebuild empties the roster. When it holds scores or absent marks that are nowhere else
    // yet, it asks first (No the default); No leaves the roster as it was.
    void rebuildOverScores_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("marks"); // set on the built roster before the rebuild
        QTest::addColumn<int>("notExported"); // the rows asked about; 0: no question
        QTest::addColumn<int>("answer");
        const QString ready = QStringLiteral("score=80,score2=81,upload=1");
        for (const SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
            const QString name = schoolKindName(kind) + QLatin1Char('/');
            QTest::newRow(qPrintable(name + QStringLiteral("ready, answered Yes")))
                << schoolKindName(kind) << ready << 5 << int(IdYes);
            QTest::newRow(qPrintable(name + QStringLiteral("ready, answered No")))
                << schoolKindName(kind) << ready << 5 << int(IdNo);
        }
        const QString sqlite = schoolKindName(SchoolKind::Sqlite);
        QTest::newRow("sqlite/typed, not ready")
            << sqlite << QStringLiteral("score=80,score2=81") << 5 << int(IdNo);
        QTest::newRow("sqlite/typed, not ready, answered Yes")
            << sqlite << QStringLiteral("score=80,score2=81") << 5 << int(IdYes);
        QTest::newRow("sqlite/some exported")
            << sqlite
            << QStringLiteral("score2=81,upload=case sid when 'S001' then 2 else 1 end") << 3
            << int(IdYes);
        QTest::newRow("sqlite/absent marks, null export state")
            << sqlite << QStringLiteral("abs=1,upload=null") << 5 << int(IdNo);
        QTest::newRow("sqlite/all exported")
            << sqlite << QStringLiteral("score=80,score2=81,upload=2") << 0 << 0;
        QTest::newRow("sqlite/no marks") << sqlite << QStringLiteral("gro='00'") << 0 << 0;
    }

    void rebuildOverScores()
    {
        QFETCH(QString, marks);
        QFETCH(int, notExported);
        QFETCH(int, answer);
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.run(IdYes);
        QVERIFY(f.marking.exec(QStringLiteral("update periodical1 set ") + marks));
        const QString sql = QStringLiteral("select sid,sub,score,score2,abs,upload from "
                                           "periodical1 order by sid,sub");
        const QStringList marked = f.roster(sql);
        f.ui = CountingUi();
        f.ui.answers = {IdYes, answer};
        importRosterFromSettings(*f.session, f.ui);

        QStringList expected{texts::RosterQuestion};
        if (notExported > 0) {
            expected << Prefix + texts::RebuildUnexportedQuestion.arg(notExported);
            QCOMPARE(f.ui.messages.value(1).flags, int(MbYesNoExclamation | MbDefaultButton2));
        }
        if (answer == IdNo) {
            expected << Prefix + texts::RebuildCancelled;
            QCOMPARE(f.ui.texts(), expected);
            QCOMPARE(f.ui.lastFlags(), int(MbExclamation));
            QCOMPARE(f.roster(sql), marked);
            return;
        }
        expected << Prefix + texts::RosterDone +
                        (notExported > 0 ? QStringLiteral("\r\n") +
                                               texts::UnexportedRowsCleared.arg(notExported)
                                         : QString());
        QCOMPARE(f.ui.texts(), expected);
        QCOMPARE(f.ui.lastFlags(), notExported > 0 ? int(MbExclamation) : int(MbOk));
        QCOMPARE(f.roster(), StandardRoster);
    }

    // A rebuild that cleared unexported rows and had a row refused says both.
    void rebuildWithARefusedRowSaysWhatItCleared()
    {
        EXAM_OPEN_FIXTURE(f, SchoolKind::Sqlite);
        f.fillStandard();
        f.run(IdYes);
        QVERIFY(f.marking.exec(QStringLiteral("update periodical1 set score2=81,upload=1")));
        QVERIFY(f.marking.exec(QStringLiteral(
            "create trigger refuse before insert on periodical1 when new.sid='S003' begin "
            "select raise(abort,'refused'); end")));
        f.ui = CountingUi();
        f.ui.answers = {IdYes, IdYes};
        importRosterFromSettings(*f.session, f.ui);

        QVERIFY2(f.ui.lastText().startsWith(Prefix + texts::RosterDone + QStringLiteral("\r\n") +
                                            texts::UnexportedRowsCleared.arg(5) +
                                            QStringLiteral("\r\n")),
                 qPrintable(f.ui.lastText()));
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
        QCOMPARE(f.roster(), StandardRoster.mid(0, 4));
    }

    // The roster is not locked while the question is open: should the marking program make
    // more rows ready meanwhile, the run asks again with the larger count.
    void askedAgainWhenMoreRowsAreReady_data() { addModeRows(); }
    void askedAgainWhenMoreRowsAreReady()
    {
        QFETCH(int, answer);
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.run(IdYes);
        const bool rebuild = answer == IdYes;
        // The update removes the rows of a subject the school dropped; the rebuild, all.
        if (!rebuild)
            QVERIFY(f.school->exec(QStringLiteral("delete from nieset where subno='234567'")));
        QVERIFY(f.marking.exec(QStringLiteral(
            "update periodical1 set score2=70,upload=1 where sid='S001' and sub='234567'")));
        struct WritingUi : CountingUi
        {
            std::function<void()> whileAsked;
            int message(const QString &text, int flags) override
            {
                if ((flags & 7) == MbYesNo && whileAsked)
                    std::exchange(whileAsked, nullptr)();
                return CountingUi::message(text, flags);
            }
        } ui;
        ui.whileAsked = [&] {
            QVERIFY(f.marking.exec(QStringLiteral("update periodical1 set score2=71,upload=1 "
                                                  "where sid='S002' and sub='234567'")));
        };
        ui.answers = {answer, IdYes, IdYes};
        importRosterFromSettings(*f.session, ui);

        const QString &question =
            rebuild ? texts::RebuildUnexportedQuestion : texts::UnexportedRowsQuestion;
        QCOMPARE(ui.texts().mid(1, 2),
                 (QStringList{Prefix + question.arg(1), Prefix + question.arg(2)}));
        QCOMPARE(ui.texts().size(), 4);
        if (rebuild) {
            QCOMPARE(ui.lastText(), Prefix + texts::RosterDone + QStringLiteral("\r\n") +
                                        texts::UnexportedRowsCleared.arg(2));
            QCOMPARE(ui.lastFlags(), int(MbExclamation));
        } else {
            QVERIFY2(ui.lastText().startsWith(Prefix + texts::RosterDone),
                     qPrintable(ui.lastText()));
        }
        QCOMPARE(f.marking.rows(QStringLiteral("select count(*) from periodical1 where upload=1"))
                     .value(0)
                     .value(0),
                 QStringLiteral("0"));
    }

    void updateKeepsScores_data() { addSchoolKindRows(); }
    void updateKeepsScores()
    {
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.run(IdYes);
        f.marking.exec(QStringLiteral("update periodical1 set score=70,score1=71,score2=72,"
                                      "spec=3,abs=1,upload=2 where sid='S001' and sub='123456'"));
        // A row the settings no longer produce goes; fresh names and teachers come in.
        f.marking.exec(QStringLiteral("insert into periodical1(sid,class,seat,examno,namec,sub,"
                                      "tchno,gro,examsnot,score2) values('S009','109','09',"
                                      "'10909','舊生','123456','T01','00','0',55)"));
        f.marking.exec(QStringLiteral("update name set name='王小華' where sid='S001'"));
        f.marking.exec(QStringLiteral("update course set tchno='T05' where tchno='T01  '"));
        f.run(IdNo);

        QCOMPARE(f.roster(),
                 (QStringList{
                     QStringLiteral("S001|101|01|10101|王小華|123456|T05|00|0|70|71|72|3"),
                     QStringLiteral("S001|101|01|10101|王小華|234567|ZZZZ|00|0|0|0|0|0"),
                     QStringLiteral("S002|101|02|10102|O'Neil 李|123456|T05|00|0|0|0|0|0"),
                     QStringLiteral("S002|101|02|10102|O'Neil 李|234567|ZZZZ|00|0|0|0|0|0"),
                     QStringLiteral("S003|201|01|20101|陳大文|123456|T02|00|0|0|0|0|0"),
                 }));
        QCOMPARE(f.marking.rows(QStringLiteral("select abs,upload from periodical1 "
                                               "where sid='S001' and sub='123456'")),
                 (QVector<QStringList>{{QStringLiteral("1"), QStringLiteral("2")}}));
        // The removed row carried a score: the message counts it.
        QCOMPARE(f.ui.lastText(),
                 Prefix + texts::RosterDone +
                     QStringLiteral("\r\n有 1 筆已有成績、缺考或匯出註記的資料已刪除, 請檢查!"));
        QCOMPARE(f.ui.lastFlags(), int(MbExclamation));
    }

    void changedExamNumber_data() { addSchoolKindRows(); }
    void changedExamNumber()
    {
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.run(IdYes);
        f.marking.exec(QStringLiteral("update periodical1 set score2=90"));
        // S001 moves to seat 05; a new student S004 takes S001's old exam number.
        f.marking.exec(QStringLiteral("update name set examno='10105',seat='05' "
                                      "where sid='S001'"));
        f.addStudent(QStringLiteral("S004"), QStringLiteral("10101"), QStringLiteral("林新"));
        f.run(IdNo);

        const QString sql = QStringLiteral("select sid,examno,sub,score2,examsnot from periodical1 "
                                           "order by sid,sub");
        QCOMPARE(f.roster(sql),
                 (QStringList{
                     // The student's rows follow the student to the new exam number.
                     QStringLiteral("S001|10105|123456|90|0"),
                     QStringLiteral("S001|10105|234567|90|0"),
                     QStringLiteral("S002|10102|123456|90|0"),
                     QStringLiteral("S002|10102|234567|90|0"),
                     QStringLiteral("S003|20101|123456|90|0"),
                     // The student who now holds an exam number found in the roster gets rows.
                     QStringLiteral("S004|10101|123456|0|0"),
                     QStringLiteral("S004|10101|234567|0|0"),
                 }));
        QCOMPARE(f.ui.lastText(), Prefix + texts::RosterDone);
    }

    // An update run after the roster was built and marked: whatever changed in `name` or in the
    // settings, scores follow their student, no two students share a row, and a run that would
    // remove marked rows, or met nobody, says so.
    void updateCases_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<QStringList>("before");  // on the marking database, before the build
        QTest::addColumn<QStringList>("changes"); // on the marking database, before the update
        QTest::addColumn<QStringList>("schoolChanges"); // on the school database, likewise
        QTest::addColumn<QStringList>("roster");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("flags");
        // The rows not exported yet that the update asks about before removing them (0: no
        // question), and the answer.
        QTest::addColumn<int>("notExported");
        QTest::addColumn<int>("answer");

        const QString done = QStringLiteral("94學年第1學期定期評量一考試科目資料匯入完成!");
        const QStringList unchanged{
            QStringLiteral("S001|101|01|10101|王小明|123456|1|2|61|3|0|1|0"),
            QStringLiteral("S001|101|01|10101|王小明|234567|1|2|61|3|0|1|0"),
            QStringLiteral("S002|101|02|10102|O'Neil 李|123456|1|2|62|3|0|1|0"),
            QStringLiteral("S002|101|02|10102|O'Neil 李|234567|1|2|62|3|0|1|0"),
            QStringLiteral("S003|201|01|20101|陳大文|123456|1|2|71|3|0|1|0"),
        };
        struct Case
        {
            const char *name;
            QStringList before, changes, schoolChanges, roster;
            QString message;
            int flags;
            int notExported = 0;
            int answer = IdYes;
        };
        const QList<Case> cases{
            {"class change",
             {},
             {QStringLiteral("update name set class='102',seat='07',examno='10207' "
                             "where sid='S001'")},
             {},
             {QStringLiteral("S001|102|07|10207|王小明|123456|1|2|61|3|0|1|0"),
              QStringLiteral("S001|102|07|10207|王小明|234567|1|2|61|3|0|1|0"), unchanged.at(2),
              unchanged.at(3), unchanged.at(4)},
             done,
             0},
            {"class change, numbers beyond ASCII",
             {QStringLiteral("update name set sid='學甲',examno='101甲1',seat='甲1' "
                             "where sid='S001'")},
             {QStringLiteral("update name set class='102',seat='07',examno='10207' "
                             "where sid='學甲'")},
             {},
             {unchanged.at(2), unchanged.at(3), unchanged.at(4),
              QStringLiteral("學甲|102|07|10207|王小明|123456|1|2|60|3|0|1|0"),
              QStringLiteral("學甲|102|07|10207|王小明|234567|1|2|60|3|0|1|0")},
             done,
             0},
            {"exam numbers swapped",
             {},
             {QStringLiteral("update name set examno=case sid when 'S001' then '10102' "
                             "else '10101' end, seat=case sid when 'S001' then '02' else '01' "
                             "end where sid in ('S001','S002')")},
             {},
             {QStringLiteral("S001|101|02|10102|王小明|123456|1|2|61|3|0|1|0"),
              QStringLiteral("S001|101|02|10102|王小明|234567|1|2|61|3|0|1|0"),
              QStringLiteral("S002|101|01|10101|O'Neil 李|123456|1|2|62|3|0|1|0"),
              QStringLiteral("S002|101|01|10101|O'Neil 李|234567|1|2|62|3|0|1|0"), unchanged.at(4)},
             done,
             0},
            {"reused exam number",
             {},
             {QStringLiteral("delete from name where sid='S001'"),
              QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                             "values('101','01','林新','S004','10101','00')")},
             {},
             {unchanged.at(2), unchanged.at(3), unchanged.at(4),
              QStringLiteral("S004|101|01|10101|林新|123456|0|0|0|0|0|0|0"),
              QStringLiteral("S004|101|01|10101|林新|234567|0|0|0|0|0|0|0")},
             done + QStringLiteral("\r\n有 2 筆已有成績、缺考或匯出註記的資料已刪除, 請檢查!"),
             48,
             2},
            {"empty name",
             {},
             {QStringLiteral("delete from name")},
             {},
             // Nothing changed at all, not even the stale marks.
             {QStringLiteral("S001|101|01|10101|王小明|123456|1|2|61|3|0|1|0"),
              QStringLiteral("S001|101|01|10101|王小明|234567|1|2|61|3|0|1|0"),
              QStringLiteral("S002|101|02|10102|O'Neil 李|123456|1|2|62|3|0|1|0"),
              QStringLiteral("S002|101|02|10102|O'Neil 李|234567|1|2|62|3|0|1|0"),
              QStringLiteral("S003|201|01|20101|陳大文|123456|1|2|71|3|0|1|0")},
             QStringLiteral(
                 "94學年第1學期定期評量一沒有符合的學生資料, 原有的考試科目資料全部保留, "
                 "請檢查學生資料!"),
             48},
            {"half-filled name",
             {},
             {QStringLiteral("delete from name where sid in ('S002','S003')")},
             {},
             {unchanged.at(0), unchanged.at(1)},
             done + QStringLiteral("\r\n有 3 筆已有成績、缺考或匯出註記的資料已刪除, 請檢查!"),
             48,
             3},
            // Answered No: nothing changes, not even the stale marks.
            {"half-filled name, kept",
             {},
             {QStringLiteral("delete from name where sid in ('S002','S003')")},
             {},
             unchanged,
             QStringLiteral("94學年第1學期定期評量一更新已取消, 原有的考試科目資料全部保留, "
                            "請先匯出成績或檢查學生資料!"),
             48,
             3,
             IdNo},
            {"empty student number",
             {QStringLiteral(
                 "insert into name(class,seat,name,sid,examno,gro) values"
                 "('101','03','甲','','10103','00'),('101','04','乙','','10104','00')")},
             {QStringLiteral("update name set name='乙二' where examno='10104'")},
             {},
             {QStringLiteral("|101|03|10103|甲|123456|1|2|63|3|0|1|0"),
              QStringLiteral("|101|03|10103|甲|234567|1|2|63|3|0|1|0"),
              QStringLiteral("|101|04|10104|乙二|123456|1|2|64|3|0|1|0"),
              QStringLiteral("|101|04|10104|乙二|234567|1|2|64|3|0|1|0"), unchanged.at(0),
              unchanged.at(1), unchanged.at(2), unchanged.at(3), unchanged.at(4)},
             done,
             0},
            // Students without a number are known by the exam number, and by the name where two
            // of them changed places or one moved to a seat nobody had: the marks follow each.
            {"students without a number changed places",
             {QStringLiteral(
                 "insert into name(class,seat,name,sid,examno,gro) values"
                 "('101','03','甲','','10103','00'),('101','04','乙','','10104','00')")},
             {QStringLiteral("update name set examno=case name when '甲' then '10104' else "
                             "'10103' end, seat=case name when '甲' then '04' else '03' end "
                             "where sid=''")},
             {},
             {QStringLiteral("|101|03|10103|乙|123456|1|2|64|3|0|1|0"),
              QStringLiteral("|101|03|10103|乙|234567|1|2|64|3|0|1|0"),
              QStringLiteral("|101|04|10104|甲|123456|1|2|63|3|0|1|0"),
              QStringLiteral("|101|04|10104|甲|234567|1|2|63|3|0|1|0"), unchanged.at(0),
              unchanged.at(1), unchanged.at(2), unchanged.at(3), unchanged.at(4)},
             done,
             0},
            {"student without a number moved to a free seat",
             {QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                             "values('101','03','甲','','10103','00')")},
             {QStringLiteral("update name set class='102',seat='07',examno='10207' where sid=''")},
             {},
             {QStringLiteral("|102|07|10207|甲|123456|1|2|63|3|0|1|0"),
              QStringLiteral("|102|07|10207|甲|234567|1|2|63|3|0|1|0"), unchanged.at(0),
              unchanged.at(1), unchanged.at(2), unchanged.at(3), unchanged.at(4)},
             done,
             0},
            // Decided once, whatever the order of the exam numbers: a row that two students
            // could be goes to nobody and is asked about as a stale row.
            {"student without a number moved into the seat of one who left",
             {QStringLiteral(
                 "insert into name(class,seat,name,sid,examno,gro) values"
                 "('101','03','甲','','10103','00'),('101','04','戊','','10104','00')")},
             {QStringLiteral("delete from name where name='戊'"),
              QStringLiteral("update name set seat='04',examno='10104' where name='甲'")},
             {},
             {QStringLiteral("|101|04|10104|甲|123456|1|2|63|3|0|1|0"),
              QStringLiteral("|101|04|10104|甲|234567|1|2|63|3|0|1|0"), unchanged.at(0),
              unchanged.at(1), unchanged.at(2), unchanged.at(3), unchanged.at(4)},
             done + QStringLiteral("\r\n有 2 筆已有成績、缺考或匯出註記的資料已刪除, 請檢查!"),
             48,
             2},
            {"a name corrected while another student without a number has the old one",
             {QStringLiteral(
                 "insert into name(class,seat,name,sid,examno,gro) values"
                 "('101','03','陳','','10103','00'),('101','04','陳','','10104','00')")},
             {QStringLiteral("update name set name='陳明' where examno='10103'")},
             {},
             {QStringLiteral("|101|03|10103|陳明|123456|1|2|63|3|0|1|0"),
              QStringLiteral("|101|03|10103|陳明|234567|1|2|63|3|0|1|0"),
              QStringLiteral("|101|04|10104|陳|123456|1|2|64|3|0|1|0"),
              QStringLiteral("|101|04|10104|陳|234567|1|2|64|3|0|1|0"), unchanged.at(0),
              unchanged.at(1), unchanged.at(2), unchanged.at(3), unchanged.at(4)},
             done,
             0},
            // Two rows under one key (a file without a unique index) are one student's rows.
            {"student without a number with a row written twice",
             {QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                             "values('101','03','甲','','10103','00')")},
             {QStringLiteral("insert into periodical1 select * from periodical1 "
                             "where examno='10103' and sub='123456'")},
             {},
             {QStringLiteral("|101|03|10103|甲|123456|1|2|63|3|0|1|0"),
              QStringLiteral("|101|03|10103|甲|123456|1|2|63|3|0|1|0"),
              QStringLiteral("|101|03|10103|甲|234567|1|2|63|3|0|1|0"), unchanged.at(0),
              unchanged.at(1), unchanged.at(2), unchanged.at(3), unchanged.at(4)},
             done,
             0},
            {"number given and moved while one without a number took the seat",
             {QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                             "values('101','03','甲','','10103','00')")},
             {QStringLiteral("update name set sid='S009',class='102',seat='07',examno='10207' "
                             "where examno='10103'"),
              QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                             "values('101','03','丁','','10103','00')")},
             {},
             {QStringLiteral("|101|03|10103|丁|123456|0|0|0|0|0|0|0"),
              QStringLiteral("|101|03|10103|丁|234567|0|0|0|0|0|0|0"), unchanged.at(0),
              unchanged.at(1), unchanged.at(2), unchanged.at(3), unchanged.at(4),
              QStringLiteral("S009|102|07|10207|甲|123456|0|0|0|0|0|0|0"),
              QStringLiteral("S009|102|07|10207|甲|234567|0|0|0|0|0|0|0")},
             done + QStringLiteral("\r\n有 2 筆已有成績、缺考或匯出註記的資料已刪除, 請檢查!"),
             48,
             2},
            {"student number given while a namesake without one took a free seat",
             {QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                             "values('101','05','甲','','10105','00')")},
             {QStringLiteral("update name set sid='S005' where examno='10105'"),
              QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                             "values('101','03','甲','','10103','00')")},
             {},
             {QStringLiteral("|101|03|10103|甲|123456|0|0|0|0|0|0|0"),
              QStringLiteral("|101|03|10103|甲|234567|0|0|0|0|0|0|0"), unchanged.at(0),
              unchanged.at(1), unchanged.at(2), unchanged.at(3), unchanged.at(4),
              QStringLiteral("S005|101|05|10105|甲|123456|0|0|0|0|0|0|0"),
              QStringLiteral("S005|101|05|10105|甲|234567|0|0|0|0|0|0|0")},
             done + QStringLiteral("\r\n有 2 筆已有成績、缺考或匯出註記的資料已刪除, 請檢查!"),
             48,
             2},
            // A student given a student number after the build keeps the marks of the exam
            // number, so long as it is the same student: the name agrees and no student without
            // a number holds the exam number any more.
            {"student number given",
             {QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                             "values('101','03','甲','','10103','00')")},
             {QStringLiteral("update name set sid='S005' where examno='10103'")},
             {},
             {unchanged.at(0), unchanged.at(1), unchanged.at(2), unchanged.at(3), unchanged.at(4),
              QStringLiteral("S005|101|03|10103|甲|123456|1|2|63|3|0|1|0"),
              QStringLiteral("S005|101|03|10103|甲|234567|1|2|63|3|0|1|0")},
             done,
             0},
            {"seat of a student without a number taken by another",
             {QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                             "values('101','03','甲','','10103','00')")},
             {QStringLiteral("update name set sid='S005',name='丙' where examno='10103'")},
             {},
             {unchanged.at(0), unchanged.at(1), unchanged.at(2), unchanged.at(3), unchanged.at(4),
              QStringLiteral("S005|101|03|10103|丙|123456|0|0|0|0|0|0|0"),
              QStringLiteral("S005|101|03|10103|丙|234567|0|0|0|0|0|0|0")},
             done + QStringLiteral("\r\n有 2 筆已有成績、缺考或匯出註記的資料已刪除, 請檢查!"),
             48,
             2},
            {"student without a number still at the exam number",
             {QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                             "values('101','03','甲','','10103','00')")},
             {QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                             "values('101','03','甲','S005','10103','00')")},
             {},
             {QStringLiteral("|101|03|10103|甲|123456|1|2|63|3|0|1|0"),
              QStringLiteral("|101|03|10103|甲|234567|1|2|63|3|0|1|0"), unchanged.at(0),
              unchanged.at(1), unchanged.at(2), unchanged.at(3), unchanged.at(4),
              QStringLiteral("S005|101|03|10103|甲|123456|0|0|0|0|0|0|0"),
              QStringLiteral("S005|101|03|10103|甲|234567|0|0|0|0|0|0|0")},
             done,
             0},
            {"shared student number",
             {QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                             "values('101','05','李分身','S002','10105','00')")},
             {QStringLiteral("update name set name='李二' where examno='10105'")},
             {},
             {unchanged.at(0), unchanged.at(1), unchanged.at(2), unchanged.at(3),
              QStringLiteral("S002|101|05|10105|李二|123456|1|2|65|3|0|1|0"),
              QStringLiteral("S002|101|05|10105|李二|234567|1|2|65|3|0|1|0"), unchanged.at(4)},
             done,
             0},
            // Who else holds an exam number is read only when a student moved; should that
            // read fail, the run fails whole and the roster stays as it was.
            {"name unreadable when a student moved",
             {},
             {QStringLiteral("update name set class='102',seat='07',examno='10207' "
                             "where sid='S001'"),
              QStringLiteral("alter table name rename to name_kept"),
              QStringLiteral("insert into name_kept(class,seat,name,sid,examno,gro) "
                             "values('999','01','外','S999','99901','00')"),
              // Reading the row outside every grade overflows: SQLite stops the read there.
              QStringLiteral("create view name as select class,seat,name,case examno when "
                             "'99901' then abs(-9223372036854775807-1) else sid end as sid,"
                             "examno,gro from name_kept")},
             {},
             unchanged,
             QStringLiteral("94學年第1學期定期評量一考試科目資料匯入失敗, 請重新執行!"),
             16},
            {"subject dropped",
             {},
             {},
             {QStringLiteral("delete from nieset where subno='234567'")},
             {unchanged.at(0), unchanged.at(2), unchanged.at(4)},
             done + QStringLiteral("\r\n有 2 筆已有成績、缺考或匯出註記的資料已刪除, 請檢查!"),
             48,
             2},
            // Exported scores are in the school database: their rows go without a question.
            {"subject dropped, rows exported",
             {},
             {QStringLiteral("update periodical1 set upload=2 where sub='234567'")},
             {QStringLiteral("delete from nieset where subno='234567'")},
             {unchanged.at(0), unchanged.at(2), unchanged.at(4)},
             done + QStringLiteral("\r\n有 2 筆已有成績、缺考或匯出註記的資料已刪除, 請檢查!"),
             48},
            // Scores typed but not yet ready for the export are asked about too.
            {"subject dropped, scores not ready",
             {},
             {QStringLiteral("update periodical1 set upload=0 where sub='234567'"),
              QStringLiteral("update periodical1 set upload=null, score=0, score1=0, spec=0 "
                             "where sub='234567' and sid='S002'")},
             {QStringLiteral("delete from nieset where subno='234567'")},
             {unchanged.at(0), unchanged.at(2), unchanged.at(4)},
             done + QStringLiteral("\r\n有 2 筆已有成績、缺考或匯出註記的資料已刪除, 請檢查!"),
             48,
             2},
            {"subject dropped, rows without marks",
             {},
             {QStringLiteral("update periodical1 set score=0,score1=0,score2=0,spec=0,abs=0,"
                             "upload=0 where sub='234567'")},
             {QStringLiteral("delete from nieset where subno='234567'")},
             {unchanged.at(0), unchanged.at(2), unchanged.at(4)},
             done,
             0},
            {"subject dropped, an absent mark only",
             {},
             {QStringLiteral("update periodical1 set score=0,score1=0,score2=0,spec=0,abs=0,"
                             "upload=0 where sub='234567'"),
              QStringLiteral("update periodical1 set abs=1 where sub='234567' and sid='S001'")},
             {QStringLiteral("delete from nieset where subno='234567'")},
             {unchanged.at(0), unchanged.at(2), unchanged.at(4)},
             done + QStringLiteral("\r\n有 1 筆已有成績、缺考或匯出註記的資料已刪除, 請檢查!"),
             48,
             1},
        };
        for (const SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
            const QString name = schoolKindName(kind);
            for (const Case &c : cases)
                QTest::newRow(qPrintable(name + QLatin1Char('/') + QLatin1String(c.name)))
                    << name << c.before << c.changes << c.schoolChanges << c.roster << c.message
                    << c.flags << c.notExported << c.answer;
        }
        // Each case again with rows selected by their key columns, as in an Access file.
        const QString sqlite = schoolKindName(SchoolKind::Sqlite);
        for (const Case &c : cases)
            QTest::newRow(qPrintable(sqlite + QLatin1Char('/') + QLatin1String(c.name) +
                                     QLatin1Char('/') + QLatin1String(OdbcMarkingRow)))
                << sqlite << c.before << c.changes << c.schoolChanges << c.roster << c.message
                << c.flags << c.notExported << c.answer;
    }
    void updateCases()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, schoolChanges);
        QFETCH(QStringList, roster);
        QFETCH(QString, message);
        QFETCH(int, flags);
        QFETCH(int, notExported);
        QFETCH(int, answer);
        OPEN_FIXTURE(f);
        f.fillStandard();
        for (const QString &sql : before)
            QVERIFY(f.marking.exec(sql));
        f.run(IdYes);
        // Marked and exported; score2 tells the exam numbers of the build apart.
        QVERIFY(f.marking.exec(QStringLiteral(
            "update periodical1 set score=1,score1=2,spec=3,abs=0,upload=1,score2=50+"
            "cast(substr(examno,4,2) as integer)+10*cast(substr(examno,1,1) as integer)")));
        for (const QString &sql : changes)
            QVERIFY(f.marking.exec(sql));
        for (const QString &sql : schoolChanges)
            QVERIFY(f.school->exec(sql));
        f.ui = CountingUi();
        f.ui.answers = {IdNo, answer};
        importRosterFromSettings(*f.session, f.ui);

        // The question comes after the roster question, once, with the count.
        QStringList questions;
        if (notExported > 0)
            questions << Prefix + texts::UnexportedRowsQuestion.arg(notExported);
        QCOMPARE(f.ui.texts().mid(1, f.ui.texts().size() - 2), questions);
        if (notExported > 0)
            QCOMPARE(f.ui.messages.at(1).flags, int(MbYesNoExclamation | MbDefaultButton2));
        const QString sql = QStringLiteral("select sid,class,seat,examno,namec,sub,score,score1,"
                                           "score2,spec,abs,upload,examsnot from periodical1 "
                                           "order by sid,examno,sub");
        QCOMPARE(f.roster(sql), roster);
        QCOMPARE(f.ui.lastText(), message);
        QCOMPARE(f.ui.lastFlags(), flags);
        // A second update changes nothing more.
        if (flags == 0) {
            f.run(IdNo);
            QCOMPARE(f.roster(sql), roster);
            QCOMPARE(f.ui.lastText(), message);
        }
    }

    // Students without a student number, or sharing one, each get their rows in a rebuild too.
    void rebuildKeepsStudentsApart_data() { addSchoolKindRows(); }
    void rebuildKeepsStudentsApart()
    {
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.addStudent(QString(), QStringLiteral("10103"), QStringLiteral("甲"));
        f.addStudent(QString(), QStringLiteral("10104"), QStringLiteral("乙"));
        f.addStudent(QStringLiteral("S002"), QStringLiteral("10105"), QStringLiteral("李分身"));
        f.run(IdYes);
        QCOMPARE(
            f.roster(QStringLiteral("select sid,examno,namec,count(*) from periodical1 "
                                    "group by sid,examno,namec order by examno")),
            (QStringList{QStringLiteral("S001|10101|王小明|2"),
                         QStringLiteral("S002|10102|O'Neil 李|2"), QStringLiteral("|10103|甲|2"),
                         QStringLiteral("|10104|乙|2"), QStringLiteral("S002|10105|李分身|2"),
                         QStringLiteral("S003|20101|陳大文|1")}));
        QCOMPARE(f.ui.lastText(), Prefix + texts::RosterDone);
    }

    // Where the marking database keys its roster by student number and subject, the second
    // student of a shared number is refused, and the refusal is counted, not dropped.
    void keyRefusesSharedStudentNumber_data() { addModeRows(); }
    void keyRefusesSharedStudentNumber()
    {
        QFETCH(int, answer);
        OPEN_FIXTURE(f);
        f.fillStandard();
        QVERIFY(f.marking.exec(
            QStringLiteral("create unique index periodical1_key on periodical1(sid,sub)")));
        f.run(IdYes);
        QVERIFY(f.marking.exec(QStringLiteral("update periodical1 set score2=70")));
        f.addStudent(QStringLiteral("S002"), QStringLiteral("10105"), QStringLiteral("李分身"));
        f.run(answer);
        QCOMPARE(f.roster(QStringLiteral("select sid,examno,sub from periodical1 "
                                         "where sid='S002' order by sub")),
                 (QStringList{QStringLiteral("S002|10102|123456"),
                              QStringLiteral("S002|10102|234567")}));
        // The rebuild (asked, answered Yes) cleared the scores typed since the first build.
        QCOMPARE(withoutRefusedDetail(f.ui.lastText()),
                 QStringLiteral("94學年第1學期定期評量一考試科目資料匯入完成!") +
                     (answer == IdYes ? QStringLiteral("\r\n已清除 5 筆尚未匯出的成績或缺考資料!")
                                      : QString()) +
                     QStringLiteral("\r\n有 2 筆資料寫入失敗, 請檢查!"));
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
        // The update removed nothing, the scores stay.
        QCOMPARE(f.roster(QStringLiteral("select count(*) from periodical1 where score2=70")),
                 QStringList{answer == IdNo ? QStringLiteral("5") : QStringLiteral("0")});
    }

    void dedicatedOperator_data() { addSchoolKindRows(); }
    void dedicatedOperator()
    {
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.session->dedicatedOperator = 1;
        f.run(IdYes);
        QCOMPARE(f.roster(QStringLiteral("select distinct tchno from periodical1")),
                 QStringList{QStringLiteral("ZZZZ")});
        QCOMPARE(f.roster(QStringLiteral("select count(*) from periodical1")),
                 QStringList{QStringLiteral("5")});
    }

    void gradeSelection_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<QVariant>("grade");
        QTest::addColumn<QStringList>("students");
        for (const SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
            const QString name = schoolKindName(kind);
            QTest::newRow(qPrintable(name + QStringLiteral("/grade 1")))
                << name << QVariant(QStringLiteral("1"))
                << QStringList{QStringLiteral("S001"), QStringLiteral("S002")};
            QTest::newRow(qPrintable(name + QStringLiteral("/null grade")))
                << name << QVariant()
                << QStringList{QStringLiteral("S001"), QStringLiteral("S002"),
                               QStringLiteral("S003")};
            QTest::newRow(qPrintable(name + QStringLiteral("/trailing blank")))
                << name << QVariant(QStringLiteral("1 ")) << QStringList{};
        }
    }
    void gradeSelection()
    {
        QFETCH(QVariant, grade);
        QFETCH(QStringList, students);
        OPEN_FIXTURE(f);
        f.addSubject(QStringLiteral("123456"), QStringLiteral("國文"));
        f.addSetting(QStringLiteral("094"), grade, QStringLiteral("123456"), QStringLiteral("1"));
        f.addStudent(QStringLiteral("S001"), QStringLiteral("10101"), QStringLiteral("甲"));
        f.addStudent(QStringLiteral("S002"), QStringLiteral("1021"), QStringLiteral("乙"));
        f.addStudent(QStringLiteral("S003"), QStringLiteral("20101"), QStringLiteral("丙"));
        f.run(IdYes);
        QCOMPARE(f.roster(QStringLiteral("select sid from periodical1 order by sid")), students);
        if (students.contains(QStringLiteral("S002"))) {
            // A four-character exam number: class 102, seat 1.
            QCOMPARE(f.roster(QStringLiteral("select class,seat,tchno from periodical1 "
                                             "where sid='S002'")),
                     QStringList{QStringLiteral("102|1|ZZZZ")});
        }
        QCOMPARE(f.ui.lastText(), Prefix + texts::RosterDone);
    }

    void assessmentAndTerm_data() { addSchoolKindRows(); }
    void assessmentAndTerm()
    {
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.session->examNumber = QStringLiteral("2");
        f.session->semester = QStringLiteral("2");
        f.session->examName = QStringLiteral("定期評量二");
        f.run(IdYes);
        // Assessment 2 covers only grade 2's 234567, whatever the semester of the row.
        QCOMPARE(f.roster(QStringLiteral("select sid,sub from periodical2")),
                 QStringList{QStringLiteral("S003|234567")});
        QCOMPARE(f.roster(QStringLiteral("select count(*) from periodical1")),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(f.ui.lastText(), QStringLiteral("94學年第2學期定期評量二") + texts::RosterDone);
    }

    void cancel_data() { addSchoolKindRows(); }
    void cancel()
    {
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.run(IdYes);
        f.marking.exec(QStringLiteral("update periodical1 set examsnot='1',score2=5"));
        const QStringList before = f.roster();
        f.ui = CountingUi();
        f.run(IdCancel);
        QCOMPARE(f.roster(), before);
        QCOMPARE(f.ui.texts(), QStringList{texts::RosterQuestion});
        QCOMPARE(f.ui.disables, 0);
        QVERIFY(f.ui.progressTexts.isEmpty());
        QVERIFY(f.ui.windowEnabled);
    }

    void emptySource_data() { addSchoolKindRows(); }
    void emptySource()
    {
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.run(IdYes);
        f.school->exec(QStringLiteral("delete from nieset"));
        f.run(IdYes);
        QCOMPARE(f.roster(), StandardRoster);
        QCOMPARE(f.ui.lastText(), Prefix + texts::RosterEmpty);
        QCOMPARE(f.ui.lastFlags(), int(MbInformation));
        QVERIFY(f.ui.windowEnabled);
        QVERIFY(!f.ui.progressVisible);
    }

    void sourceFails_data() { addSchoolKindRows(); }
    void sourceFails()
    {
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.run(IdYes);
        f.school->exec(QStringLiteral("drop table nieset"));
        f.ui = CountingUi();
        f.run(IdYes);
        QCOMPARE(f.roster(), StandardRoster);
        QCOMPARE(f.ui.lastText(), Prefix + texts::RosterFailed);
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
        QCOMPARE(f.ui.disabledMessages, 1);
        QVERIFY(f.ui.progressTexts.isEmpty());
        QVERIFY(f.ui.windowEnabled);
    }

    // A run whose marking tables cannot be read leaves the roster as it was.
    void snapshotFails_data() { addSchoolKindRows(); }
    void snapshotFails()
    {
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.run(IdYes);
        f.marking.exec(QStringLiteral("update periodical1 set score2=5"));
        const QStringList before = f.roster();
        f.marking.exec(QStringLiteral("alter table course rename to course_gone"));
        f.run(IdYes);
        QCOMPARE(f.roster(), before);
        QCOMPARE(f.ui.lastText(), Prefix + texts::RosterFailed);
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
    }

    // A refused row keeps the stale rows, whichever subject it belongs to.
    void refusedRowKeepsStaleRows_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("newStudentRows");
        // The last kind of rows marks every row stale first and selects rows by their keys.
        const std::pair<SchoolKind, QString> kinds[] = {
            {SchoolKind::Sqlite, QString()},
            {SchoolKind::Postgres, QString()},
            {SchoolKind::Sqlite, QLatin1Char('/') + QLatin1String(OdbcMarkingRow)}};
        for (const auto &[kind, suffix] : kinds) {
            const QString name = schoolKindName(kind);
            for (const char *sub : {"123456", "234567"}) {
                const QString s = QLatin1String(sub);
                QTest::newRow(qPrintable(name + QStringLiteral("/insert ") + s + suffix))
                    << name
                    << QStringLiteral("before insert on periodical1 when new.sid='S004' and "
                                      "new.sub='%1'")
                           .arg(s)
                    << QStringLiteral("1");
                // Not the stale marking at the start: the refreshing update of the row.
                QTest::newRow(qPrintable(name + QStringLiteral("/update ") + s + suffix))
                    << name
                    << QStringLiteral("before update on periodical1 when new.sid='S002' and "
                                      "new.sub='%1' and new.examsnot='0'")
                           .arg(s)
                    << QStringLiteral("2");
            }
        }
    }
    void refusedRowKeepsStaleRows()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, newStudentRows);
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.run(IdYes);
        f.marking.exec(QStringLiteral("update periodical1 set score2=77"));
        // S001 left the school; S004 is new in class 101.
        f.marking.exec(QStringLiteral("delete from name where sid='S001'"));
        f.addStudent(QStringLiteral("S004"), QStringLiteral("10103"), QStringLiteral("林新"));
        QVERIFY(f.marking.exec(QStringLiteral("create trigger refuse ") + trigger +
                               QStringLiteral(" begin select raise(abort,'refused'); end")));
        f.run(IdNo);

        QCOMPARE(
            f.roster(QStringLiteral("select sid,sub,score2,examsnot from periodical1 "
                                    "where sid='S001' order by sub")),
            (QStringList{QStringLiteral("S001|123456|77|1"), QStringLiteral("S001|234567|77|1")}));
        QCOMPARE(f.roster(QStringLiteral("select count(*) from periodical1 where sid='S004'")),
                 QStringList{newStudentRows});
        QCOMPARE(withoutRefusedDetail(f.ui.lastText()),
                 Prefix + texts::RosterDone + QStringLiteral("\r\n") + texts::RowsRefused.arg(1));
        QCOMPARE(f.ui.lastFlags(), int(MbCritical));
    }

    // The same grade and subject listed twice (once per semester) gives one row per pair.
    void repeatedSetting_data() { addModeRows(); }
    void repeatedSetting()
    {
        QFETCH(int, answer);
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.addSetting(QStringLiteral("094"), QStringLiteral("1"), QStringLiteral("123456"),
                     QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2"));
        f.run(answer);
        QCOMPARE(f.roster(), StandardRoster);
        f.run(answer);
        QCOMPARE(f.roster(), StandardRoster);
        QCOMPARE(f.ui.lastText(), Prefix + texts::RosterDone);
        QCOMPARE(f.ui.progressTexts.last(), QStringLiteral("000006/000006"));
    }

    // A student listed twice in `name` (same student and exam number) gets one row per subject
    // all the same, in a run that writes the subject for the first time.
    void studentListedTwice_data() { addModeRows(); }
    void studentListedTwice()
    {
        QFETCH(int, answer);
        OPEN_FIXTURE(f);
        f.fillStandard();
        f.addStudent(QStringLiteral("S001"), QStringLiteral("10101"), QStringLiteral("王小明"));
        f.run(answer);
        QCOMPARE(f.roster(), StandardRoster);
        f.run(answer);
        QCOMPARE(f.roster(), StandardRoster);
        QCOMPARE(f.ui.lastText(), Prefix + texts::RosterDone);
    }
};

QTEST_GUILESS_MAIN(TestRoster)
#include "tst_roster.moc"
