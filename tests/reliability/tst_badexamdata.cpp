// Hostile values in every column the exam-data transfers read (the roster import, the score export
// to the school database and to the CSV file), in the settings they use, and in the settings file
// itself. Each case ends with the stored values the rules give, or with a clear message, and never
// with a statement changed by a value or a row lost.
#include "settings/cp950.h"
#include "settings/settings.h"
#include "tests/reliability/hostile.h"
#include "tests/support/testfiles.h"
#include "transfer/texts.h"
#include "transfer/transfers.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <optional>

using namespace exam;
using namespace exam::test;
using namespace exam::test::hostile;

namespace {

// Every message text that the roster and export cases check begins with this string, followed by a
// text from texts.
const QString Prefix = QStringLiteral("94學年第1學期定期評量一");

// Fixture for one data row: a shared school database, a fresh marking folder, and a session opened
// over both by start(). It also holds a recording UI and the table snapshots that untouchedBesides
// compares against.
struct Case
{
    // Borrowed from sharedSchool and not deleted here; releaseSharedSchools in cleanupTestCase
    // gives it back after the last row.
    SchoolDb *school = nullptr;
    MarkingFolder marking;
    // Stays null until start(), so the test body can seed both databases before the session sees
    // them.
    std::unique_ptr<Session> session;
    RecordingUi ui;
    TableContents schoolBefore;
    TableContents markingBefore;

    // The test bodies call this after all their inserts, so the snapshots already hold the seeded
    // rows and only the transfer's own writes count as changes.
    void start()
    {
        schoolBefore = snapshot(school->db(), schoolTables());
        markingBefore = snapshot(marking.db(), markingTables());
        session = openSession(*school, marking);
    }

    // True only when every table outside the named targets matches its snapshot and the UI ended
    // unlocked: window enabled, no progress shown and no wait cursor. A transfer that leaves the
    // window locked after an error fails here just as a stray write does.
    bool untouchedBesides(const QStringList &schoolTargets, const QStringList &markingTargets) const
    {
        return sameExcept(schoolBefore, snapshot(school->db(), schoolTables()), schoolTargets) &&
               sameExcept(markingBefore, snapshot(marking.db(), markingTables()), markingTargets) &&
               ui.windowEnabled && !ui.progressVisible && !ui.waitCursor;
    }

    // Wraps the shared helper so a failed insert is recorded as a test failure; the seat is always
    // "01" and the class is whatever the caller passes.
    void addRosterRow(const QVariant &sid, const QVariant &sub, const QString &cls,
                      const QVariant &score2, const QVariant &abs)
    {
        QVERIFY(exam::test::addRosterRow(marking, sid, sub, cls, QStringLiteral("01"), score2, abs));
    }
};

// The CSV target inside the marking folder; exportToFile writes a previous version here first and
// later compares against it.
QString filePath(const Case &c)
{
    return c.marking.path() + QStringLiteral("/09411.csv");
}

// The number in a score column as the rules read it: Null and blank text are 0, a text must begin
// with a number, and the whole number must fit the school's five digits; "none" otherwise.
std::optional<qint64> scoreOf(const QVariant &v)
{
    // Maps each hostile text to the number the rules read from it, or "none". For example "80.5"
    // reads 80, "7,8\r\n9" reads 7 from its leading digits, and "abc" gives "none"; blank text and
    // Null both read 0.
    static const QHash<QString, QString> table{
        {QStringLiteral(""), QStringLiteral("0")},
        {QStringLiteral("  x  "), QStringLiteral("none")},
        {QStringLiteral("\"雙\""), QStringLiteral("none")},
        {QStringLiteral("%_["), QStringLiteral("none")},
        {QStringLiteral("&#1;&#;"), QStringLiteral("none")},
        {QStringLiteral("' or '1'='1"), QStringLiteral("none")},
        {QStringLiteral("'); delete from name"), QStringLiteral("none")},
        {QStringLiteral("'XXXXXXXXXXXXXXXXXXX"), QStringLiteral("none")},
        {QStringLiteral("7,8\r\n9"), QStringLiteral("7")},
        {QStringLiteral("80.5"), QStringLiteral("80")},
        {QStringLiteral("81"), QStringLiteral("81")},
        {QStringLiteral("82"), QStringLiteral("82")},
        {QStringLiteral("84"), QStringLiteral("84")},
        {QStringLiteral("<null>"), QStringLiteral("0")},
        {QStringLiteral("C:\\a\\'"), QStringLiteral("none")},
        {QStringLiteral("O'Neil"), QStringLiteral("none")},
        {QStringLiteral("abc"), QStringLiteral("none")},
        {QStringLiteral("ก"), QStringLiteral("none")},
        {QStringLiteral("王&#22531;&#"), QStringLiteral("none")},
    };
    // A Null variant is looked up as "<null>" so it stays distinct from empty text, even though
    // both rules give "0".
    const QString score =
        ruled(table, "score", v.isNull() ? QStringLiteral("<null>") : v.toString());
    bool ok = false;
    // "none" fails toLongLong, so ok stays false and the caller gets nullopt, which marks the
    // score as unreadable.
    const qint64 number = score.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// Whether the absent mark reads as 0, the student present: its leading number is 0.
bool presentBy(const QVariant &abs)
{
    // Of these entries only "7,8\r\n9" reads as absent, because its leading number 7 is not 0. The
    // others have a leading 0 or no number at all and so count as present.
    static const QHash<QString, QString> table{
        {QStringLiteral(""), QStringLiteral("present")},
        {QStringLiteral("  x  "), QStringLiteral("present")},
        {QStringLiteral("\"雙\""), QStringLiteral("present")},
        {QStringLiteral("%_["), QStringLiteral("present")},
        {QStringLiteral("&#1;&#;"), QStringLiteral("present")},
        {QStringLiteral("' or '1'='1"), QStringLiteral("present")},
        {QStringLiteral("'); delete from name"), QStringLiteral("present")},
        {QStringLiteral("'XXXXXXXXXXXXXXXXXXX"), QStringLiteral("present")},
        {QStringLiteral("0"), QStringLiteral("present")},
        {QStringLiteral("7,8\r\n9"), QStringLiteral("absent")},
        {QStringLiteral("<null>"), QStringLiteral("present")},
        {QStringLiteral("C:\\a\\'"), QStringLiteral("present")},
        {QStringLiteral("O'Neil"), QStringLiteral("present")},
        {QStringLiteral("abc"), QStringLiteral("present")},
        {QStringLiteral("ก"), QStringLiteral("present")},
        {QStringLiteral("王&#22531;&#"), QStringLiteral("present")},
    };
    return ruled(table, "absent mark", abs.isNull() ? QStringLiteral("<null>") : abs.toString()) ==
           QLatin1String("present");
}

} // namespace

// Declares the Case in the test function's own scope so the lines after it can use c; the inner
// block only scopes whyNot. The QVERIFY in it returns from the test function when the marking
// folder is invalid.
#define OPEN_CASE(c)                                                                               \
    QFETCH(QString, school);                                                                       \
    QFETCH(QVariant, value);                                                                       \
    Case c;                                                                                        \
    {                                                                                              \
        QString whyNot;                                                                            \
        c.school = sharedSchool(schoolKindFromName(school), &whyNot);                              \
        if (!c.school)                                                                             \
            EXAM_SET_UP_FAILED(schoolKindFromName(school), whyNot);                                \
        QVERIFY(c.marking.isValid());                                                              \
        fillMarkingSentinels(c.marking);                                                           \
    }

class TestBadExamData : public QObject
{
    Q_OBJECT

private slots:
    // Runs once after every test function and row, so the shared school databases are reused
    // across all data rows.
    void cleanupTestCase() { releaseSharedSchools(); }

    // Hostile grade, subject number and subject name in the school's assessment settings, and
    // hostile student number, exam number, name and teacher in the marking database: a rebuild
    // gives the rows the rules give, and an update afterwards gives the same rows with the scores
    // kept.
    void roster_data() { addRows("roster"); }
    // Each settings row and each student carries the hostile value in at most one column. The rest
    // are plain controls, so a wrong result points at one column.
    void roster()
    {
        OPEN_CASE(c);
        // Empties name and course so that only the five students and the course rows inserted
        // below can reach the roster.
        c.marking.exec(QStringLiteral("delete from name"));
        c.marking.exec(QStringLiteral("delete from course"));
        struct Setting
        {
            QVariant grade, subno, scname;
        };
        // Row 0 is all plain. Rows 1 to 3 put the hostile value, fitted to the column width, into
        // the grade, the subject number and the subject name in turn.
        QList<Setting> settings{
            {QStringLiteral("1"), QStringLiteral("300000"), QStringLiteral("科0")},
            {fitted(value, 2), QStringLiteral("300001"), QStringLiteral("科1")},
            {QStringLiteral("1"), fitted(value, 10), QStringLiteral("科2")},
            {QStringLiteral("1"), QStringLiteral("300003"), fitted(value, 30)},
        };
        for (const Setting &s : settings) {
            // Each settings row goes into nieset for year 094, semester 1, with s1 set, and its
            // subject goes into subdat under the school number. The rebuild pairs the two by
            // subno.
            c.school->insert(QStringLiteral("nieset"),
                             {QStringLiteral("seyear"), QStringLiteral("sesem"),
                              QStringLiteral("year"), QStringLiteral("subno"), QStringLiteral("s1"),
                              QStringLiteral("s2"), QStringLiteral("s3")},
                             {QStringLiteral("094"), QStringLiteral("1"), s.grade, s.subno,
                              QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")});
            c.school->insert(
                QStringLiteral("subdat"),
                {QStringLiteral("subno"), QStringLiteral("scname"), QStringLiteral("schno")},
                {s.subno, s.scname, SchoolNo});
        }
        struct Student
        {
            QVariant sid, examno, name;
        };
        // Students 1 to 3 carry the hostile value in the student number, exam number and name;
        // student 4 is plain, and its teacher carries the value instead.
        QList<Student> students{
            {QStringLiteral("S00"), QStringLiteral("10001"), QStringLiteral("生0")},
            {fitted(value, 10), QStringLiteral("10101"), QStringLiteral("生1")},
            {QStringLiteral("S02"), fitted(value, 5), QStringLiteral("生2")},
            {QStringLiteral("S03"), QStringLiteral("10301"), fitted(value, 20)},
            {QStringLiteral("S04"), QStringLiteral("10401"), QStringLiteral("生4")},
        };
        // Teacher text as stored, keyed by (class, subject), so the expectation can predict tchno
        // the same way the rebuild looks it up.
        QHash<std::pair<QString, QString>, QString> teachers;
        for (int i = 0; i < students.size(); ++i) {
            const Student &s = students.at(i);
            c.marking.exec(QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                                          "values('100','01',?,?,?,'00')"),
                           {s.name, s.sid, s.examno});
            // Student 4's teacher of the first subject is the hostile value.
            const QString cls = QStringLiteral("1%1").arg(i, 2, 10, QLatin1Char('0'));
            const QVariant teacher =
                i == 4 ? fitted(value, 20) : QVariant(QStringLiteral("T0%1").arg(i));
            // The course class is "1" plus the two-digit index, for example "104" for i=4. That
            // equals the first three characters of exam number 10401, which is the class the
            // expectation derives, not the '100' stored in name.
            c.marking.exec(QStringLiteral("insert into course(clsno,subjno,tchno) values(?,?,?)"),
                           {cls, QStringLiteral("300000"), teacher});
            teachers.insert({cls, QStringLiteral("300000")}, text(teacher));
        }

        // The rows the rules give: per settings row with a named subject of six characters, every
        // student whose exam number begins with the grade as read, once per student and subject.
        QStringList expected;
        // Deduplicates on the trimmed student number and subject, so a hostile value that trims to
        // another row's key yields one roster row, not two.
        QSet<std::pair<QString, QString>> produced;
        for (const Setting &s : settings) {
            const QString sub = trimRight(text(s.subno));
            // A Null subject name drops the settings row, and so does a subject number that is not
            // exactly six characters after trimming the right side; "300001" passes, a shorter
            // hostile subno does not.
            if (s.scname.isNull() || sub.size() != 6)
                continue;
            for (const Student &st : students) {
                // The exam number must begin with the grade text. With grade "1", "10001" matches;
                // a Null exam number never matches, and a hostile grade matches only exam numbers
                // that start with it.
                if (st.examno.isNull() || !st.examno.toString().startsWith(text(s.grade)))
                    continue;
                const QString sid = trimRight(text(st.sid));
                if (produced.contains({sid, sub}))
                    continue;
                produced.insert({sid, sub});
                const QString examno = trimRight(text(st.examno));
                // Class and seat are sliced from the exam number: "10301" gives class "103" and
                // seat "01".
                const QString cls = examno.left(3);
                QString teacher = trimRight(teachers.value({cls, sub}));
                // A missing or blank teacher falls back to the placeholder teacher number instead
                // of producing an empty column.
                if (teacher.isEmpty())
                    teacher = texts::NoTeacherNo;
                expected.append(QStringList{sid, cls, examno.mid(3, 2), examno, text(st.name), sub,
                                            teacher, QStringLiteral("00"), QStringLiteral("0")}
                                    .join(QLatin1Char('|')));
            }
        }
        // Only the row set is checked, not its order, so both sides are sorted.
        expected.sort();
        const QString sql = QStringLiteral("select sid,class,seat,examno,namec,sub,tchno,gro,"
                                           "examsnot from periodical1");

        c.start();
        QVERIFY(c.session);
        // The rebuild asks one question, and Yes selects the full rebuild, which clears rows whose
        // scores were not exported.
        c.ui.answers = {IdYes};
        importRosterFromSettings(*c.session, c.ui);
        QCOMPARE(sortedRows(c.marking.rows(sql)), expected);
        // Only periodical1 in the marking database may change; no school table may change at all.
        QVERIFY(c.untouchedBesides({}, {QStringLiteral("periodical1")}));
        // The sentinel row's score was never exported: the rebuild asked (answered Yes) and
        // says what it cleared.
        QCOMPARE(c.ui.lastText(), Prefix + texts::RosterDone + QStringLiteral("\r\n") +
                                      texts::UnexportedRowsCleared.arg(1));
        QCOMPARE(c.ui.lastFlags(), int(MbExclamation));

        // Scores entered meanwhile survive an update run.
        c.marking.exec(QStringLiteral("update periodical1 set score2=50"));
        c.ui.answers = {IdNo};
        importRosterFromSettings(*c.session, c.ui);
        QCOMPARE(sortedRows(c.marking.rows(sql)), expected);
        // No row may lose or change its score of 50; the update must keep scores it does not own.
        QCOMPARE(c.marking
                     .rows(QStringLiteral("select count(*) from periodical1 where "
                                          "score2<>50"))
                     .value(0)
                     .value(0),
                 QStringLiteral("0"));
        // On update there is no line about cleared rows, because nothing was deleted.
        QCOMPARE(c.ui.lastText(), Prefix + texts::RosterDone);
    }

    // Hostile student number, subject, score and absent mark in ready roster rows: each score
    // lands in exactly its own assessment record, found by the same text; a row without a record
    // stays ready and is reported.
    void exportToSchool_data() { addRows("export to school"); }
    void exportToSchool()
    {
        OPEN_CASE(c);
        struct Row
        {
            QVariant sid, sub, score2, abs;
        };
        // Row 0 is the control, with score 80.5 and present (absent mark 0). Each other row puts
        // the hostile value into one of sid, subject, score or absent mark.
        const QList<Row> rows{
            {QStringLiteral("S00"), QStringLiteral("300000"), 80.5, 0},
            {fitted(value, 10), QStringLiteral("300000"), 81, 0},
            {QStringLiteral("S02"), fitted(value, 6), 82, 0},
            {QStringLiteral("S03"), QStringLiteral("300000"), fitted(value, 20), 0},
            {QStringLiteral("S04"), QStringLiteral("300000"), 84, fitted(value, 20)},
        };
        const QStringList grade{QStringLiteral("stdno"), QStringLiteral("subno"),
                                QStringLiteral("seyear"), QStringLiteral("sesem"),
                                QStringLiteral("s1grade")};
        for (int i = 0; i < rows.size(); ++i) {
            const Row &r = rows.at(i);
            c.addRosterRow(r.sid, r.sub, QStringLiteral("1%1").arg(i, 2, 10, QLatin1Char('0')),
                           r.score2, r.abs);
            // Each roster row gets a school record with exactly the same sid and subject text for
            // 094 semester 1 and a Null grade, so the export can only find it by an exact text
            // match.
            c.school->insert(
                QStringLiteral("per_niegen"), grade,
                {r.sid, r.sub, QStringLiteral("094"), QStringLiteral("1"), QVariant()});
        }
        // Records that no value may reach.
        c.school->insert(QStringLiteral("per_niegen"), grade,
                         {QStringLiteral("DECOY"), QStringLiteral("300000"), QStringLiteral("094"),
                          QStringLiteral("1"), 11});
        c.school->insert(QStringLiteral("per_niegen"), grade,
                         {QStringLiteral("S00"), QStringLiteral("300000"), QStringLiteral("095"),
                          QStringLiteral("1"), 12});

        QStringList expectedGrades{QStringLiteral("DECOY|300000|094|11"),
                                   QStringLiteral("S00|300000|095|12")};
        QStringList expectedUpload;
        int missing = 0;
        int unreadable = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const Row &r = rows.at(i);
            const bool present = presentBy(r.abs);
            // The test expects a Null sid or subject to match no record, so that record keeps its
            // Null grade.
            const bool found = !r.sid.isNull() && !r.sub.isNull();
            const std::optional<qint64> score = scoreOf(r.score2);
            // Only a present row with a found record and a readable score writes a number. For
            // example row 0 writes 80 from 80.5; an absent, unreadable or unmatched row leaves
            // "<null>".
            const QString written =
                present && found && score ? QString::number(*score) : QStringLiteral("<null>");
            expectedGrades.append(
                QStringList{text(r.sid), text(r.sub), QStringLiteral("094"), written}.join(
                    QLatin1Char('|')));
            // When a present row is both unreadable and unmatched, it counts as unreadable only,
            // so each row adds to at most one of the two counts.
            if (present && !score)
                ++unreadable;
            else if (present && !found)
                ++missing;
            // A present row that could not be written stays at upload 1 for a later run. Every
            // other row, absent rows included, is marked 2.
            const bool stays = present && (!score || !found);
            expectedUpload.append(QStringLiteral("1%1|").arg(i, 2, 10, QLatin1Char('0')) +
                                  (stays ? QStringLiteral("1") : QStringLiteral("2")));
        }
        expectedGrades.sort();

        c.start();
        QVERIFY(c.session);
        exportScoresToSchool(*c.session, c.ui);

        QStringList grades;
        for (const QStringList &row :
             c.school->rows(QStringLiteral("select stdno,subno,seyear,s1grade from per_niegen"))) {
            QStringList r = row.mid(0, 3);
            r.replaceInStrings(QStringLiteral("<null>"), QString());
            r.append(row.at(3) == QLatin1String("<null>") ? row.at(3)
                                                          : QString::number(row.at(3).toDouble()));
            grades.append(r.join(QLatin1Char('|')));
        }
        grades.sort();
        QCOMPARE(grades, expectedGrades);
        // Rows with sid Z001 are left out; "or sid is null" keeps the hostile Null-sid row, which
        // "<>" alone would drop.
        QCOMPARE(sortedRows(c.marking.rows(QStringLiteral(
                     "select class,upload from periodical1 where sid<>'Z001' or sid is null"))),
                 expectedUpload);
        QVERIFY(
            c.untouchedBesides({QStringLiteral("per_niegen")}, {QStringLiteral("periodical1")}));
        // The done text comes first, then the unmatched-record line, then the unreadable line,
        // each after CRLF; either of them makes the message critical.
        if (missing > 0 || unreadable > 0) {
            QString expected = Prefix + texts::ExportDone;
            if (missing > 0)
                expected += QStringLiteral("\r\n") + texts::ExportNoRecord.arg(missing);
            if (unreadable > 0)
                expected += QStringLiteral("\r\n") + texts::ExportUnreadable.arg(unreadable);
            QCOMPARE(c.ui.lastText(), expected);
            QCOMPARE(c.ui.lastFlags(), int(MbCritical));
        } else {
            QCOMPARE(c.ui.lastText(), Prefix + texts::ExportDone);
            QCOMPARE(c.ui.lastFlags(), int(MbOk));
        }
    }

    // Hostile student number, subject, score and absent mark reaching the CSV file: the file reads
    // back field by field as the rules say, or the run names the value the file cannot hold and
    // leaves the previous file as it was.
    void exportToFile_data() { addRows("export to file"); }
    void exportToFile()
    {
        OPEN_CASE(c);
        struct Row
        {
            QVariant sid, sub, score2, abs;
        };
        // Same rows as the school export, so both outputs are judged on identical input.
        const QList<Row> rows{
            {QStringLiteral("S00"), QStringLiteral("300000"), 80.5, 0},
            {fitted(value, 10), QStringLiteral("300000"), 81, 0},
            {QStringLiteral("S02"), fitted(value, 6), 82, 0},
            {QStringLiteral("S03"), QStringLiteral("300000"), fitted(value, 20), 0},
            {QStringLiteral("S04"), QStringLiteral("300000"), 84, fitted(value, 20)},
        };
        for (int i = 0; i < rows.size(); ++i) {
            const Row &r = rows.at(i);
            c.addRosterRow(r.sid, r.sub, QStringLiteral("1%1").arg(i, 2, 10, QLatin1Char('0')),
                           r.score2, r.abs);
        }
        // Written before the run so that a refused export can be shown to leave the old file byte
        // for byte.
        const QByteArray previous("previous file\r\n");
        {
            QFile f(filePath(c));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(previous);
        }

        // Columns in the database's order of subject codes, lines keyed by student number.
        QStringList subjects;
        // Subject columns follow the database's own sort of ready rows, with Null shown as empty.
        // Consecutive duplicates collapse because the query orders by sub.
        for (const QStringList &row : c.marking.rows(QStringLiteral(
                 "select sub from periodical1 where upload>0 order by sub,class,seat"))) {
            const QString sub = row.at(0) == QLatin1String("<null>") ? QString() : row.at(0);
            if (subjects.isEmpty() || subjects.last() != sub)
                subjects.append(sub);
        }
        QMap<QString, QStringList> lines;
        int unreadable = 0;
        for (const Row &r : rows) {
            // Lines are keyed by student text, so two rows of one student share a line. Each line
            // starts with 94, 1 and the sid, followed by one blank field per subject.
            QStringList &line = lines[text(r.sid)];
            if (line.isEmpty())
                line = QStringList{QStringLiteral("94"), QStringLiteral("1"), text(r.sid)} +
                       QStringList(subjects.size(), QString());
            // The file counts a row as present only when its absent mark is exactly "0", which is
            // stricter than presentBy uses for the school export.
            const bool present = text(r.abs) == QLatin1String("0");
            const std::optional<qint64> score = scoreOf(r.score2);
            if (present && !score)
                ++unreadable;
            // The score goes into field 3 plus the subject's index; for example S00 under subject
            // index 0 puts "80" into field 3. A negative score leaves the field blank.
            if (present && score && *score >= 0)
                line[3 + subjects.indexOf(text(r.sub))] = QString::number(*score);
        }
        // The first field the file cannot hold, in the order of writing: a comma or a line break
        // would shift the columns, a character outside code page 950 would be lost.
        QString unwritable;
        QString badChar;
        bool separator = false;
        const QStringList header =
            QStringList{QStringLiteral("學年"), QStringLiteral("學期"), QStringLiteral("學號")} +
            subjects;
        QList<QStringList> records{header};
        for (const QStringList &line : lines)
            records.append(line);
        // Scans the header, then the lines in key order. Once a field is found, each later record
        // breaks at its first field, so the first unwritable field is kept along with the
        // separator flag and the character it set.
        for (const QStringList &record : records) {
            for (const QString &field : record) {
                QString character;
                if (!unwritable.isEmpty())
                    break;
                separator = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('\r')) ||
                            field.contains(QLatin1Char('\n'));
                // encodeCp950 reports the character it could not encode, and the expected message
                // quotes it next to the field.
                if (separator || !encodeCp950(field, nullptr, &character)) {
                    unwritable = field;
                    badChar = character;
                }
            }
        }

        c.start();
        QVERIFY(c.session);
        exportScoresToFile(*c.session, c.ui);

        // A file export may change only the merge table in the marking database.
        QVERIFY(c.untouchedBesides({}, {QStringLiteral("merge")}));
        // On refusal the message names the field, and for an encoding failure also the character;
        // the old file must stay as it was.
        if (!unwritable.isEmpty()) {
            QCOMPARE(c.ui.lastText(),
                     Prefix + (separator ? texts::FileSeparator.arg(unwritable)
                                         : texts::FileUnencodable.arg(unwritable, badChar)));
            QCOMPARE(c.ui.lastFlags(), int(MbCritical));
            QCOMPARE(fileBytes(filePath(c)), previous);
            return;
        }
        QString written;
        // The file must decode as code page 950, and a split on CRLF and then on commas must give
        // back the same fields.
        QVERIFY(decodeCp950(fileBytes(filePath(c)), &written));
        QList<QStringList> readBack;
        for (const QString &line : written.split(QStringLiteral("\r\n")))
            readBack.append(line.split(QLatin1Char(',')));
        QCOMPARE(readBack.value(0), header);
        QList<QStringList> body = readBack.mid(1);
        QList<QStringList> expectedBody = records.mid(1);
        // Line order in the file is not checked, only the set of lines.
        std::sort(body.begin(), body.end());
        std::sort(expectedBody.begin(), expectedBody.end());
        QCOMPARE(body, expectedBody);
        // Unreadable present scores still make the run critical even though the file was written.
        QCOMPARE(c.ui.lastFlags(), unreadable > 0 ? int(MbCritical) : int(MbOk));
    }

    // Hostile settings: an assessment number that names no roster table stops every exam-data
    // transfer before any statement, in either database, before the window is locked or a
    // progress shown (the one table of this guard); a school year that is not a number selects
    // by its leading digits only.
    void assessmentNumber_data()
    {
        QTest::addColumn<QString>("examNo");
        // The cases cover quoted, padded, zero-padded, out-of-range, empty, statement-like,
        // table-name and non-ASCII values; the empty value gets the row name "empty".
        for (const char *no : {"1'", "1 or 1=1", " 1", "1 ", "01", "4", "0", "",
                               "1;drop table name", "periodical1", "\xEF\xBC\x91"})
            QTest::newRow(no[0] ? no : "empty") << QString::fromUtf8(no);
    }
    void assessmentNumber()
    {
        QFETCH(QString, examNo);
        QString whyNot;
        // Prefers Postgres. When Postgres is configured but cannot be opened, the row fails
        // instead of quietly running on SQLite.
        SchoolDb *school = sharedSchool(SchoolKind::Postgres, &whyNot);
        if (!school && schoolKindConfigured(SchoolKind::Postgres))
            QFAIL(qPrintable(whyNot));
        if (!school)
            school = sharedSchool(SchoolKind::Sqlite, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        MarkingFolder marking;
        fillMarkingSentinels(marking);
        // Every row is marked ready, so an export that got past the guard would have something to
        // write and would show up in the snapshots.
        marking.exec(QStringLiteral("update periodical1 set upload=1"));
        const TableContents before = snapshot(marking.db(), markingTables());
        const TableContents schoolBefore = snapshot(school->db(), schoolTables());
        auto session = openSession(*school, marking);
        QVERIFY(session);
        session->examNumber = examNo;
        // Each transfer runs on the same session and must show only the one critical message, with
        // no disabled-window message, no progress text and the window still enabled.
        for (auto transfer : {importRosterFromSettings, exportScoresToSchool, exportScoresToFile}) {
            RecordingUi ui;
            ui.answers = {IdYes}; // were the roster import to ask: rebuild
            transfer(*session, ui);
            QCOMPARE(ui.texts(), QStringList{QStringLiteral(
                                     "尚未選擇考試別, 請先在「參數設定」選擇校務行政考試別!")});
            QCOMPARE(ui.lastFlags(), int(MbCritical));
            QCOMPARE(ui.disabledMessages, 0);
            QVERIFY(ui.progressTexts.isEmpty());
            QVERIFY(ui.windowEnabled);
        }
        // Neither database may change, and no CSV file may appear in the marking folder.
        QVERIFY(sameExcept(before, snapshot(marking.db(), markingTables()), {}));
        QVERIFY(sameExcept(schoolBefore, snapshot(school->db(), schoolTables()), {}));
        QCOMPARE(QDir(marking.path()).entryList(QStringList{QStringLiteral("*.csv")}),
                 QStringList());
    }

    void schoolYear_data()
    {
        QTest::addColumn<QString>("schoolYear");
        // The padded year that the class import is expected to select. For example "  95  " and
        // "95.5" give "095", "1e2" gives "001", and "abc" or empty gives "000".
        QTest::addColumn<QString>("seyear");
        QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("000");
        QTest::newRow("statement")
            << QStringLiteral("94'; delete from bascls; --") << QStringLiteral("094");
        QTest::newRow("full-width digits") << QStringLiteral("９４") << QStringLiteral("000");
        QTest::newRow("fraction") << QStringLiteral("94.5") << QStringLiteral("094");
        QTest::newRow("negative") << QStringLiteral("-94") << QStringLiteral("000");
        QTest::newRow("huge") << QStringLiteral("1e400") << QStringLiteral("001");
        QTest::newRow("blanks") << QStringLiteral("  95  ") << QStringLiteral("095");
        QTest::newRow("95") << QStringLiteral("95") << QStringLiteral("095");
        QTest::newRow("95.5") << QStringLiteral("95.5") << QStringLiteral("095");
        QTest::newRow("1e2") << QStringLiteral("1e2") << QStringLiteral("001");
        QTest::newRow("empty") << QString() << QStringLiteral("000");
    }
    void schoolYear()
    {
        QFETCH(QString, schoolYear);
        QFETCH(QString, seyear);
        QString whyNot;
        SchoolDb *school = sharedSchool(SchoolKind::Sqlite, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        MarkingFolder marking;
        const QStringList columns{QStringLiteral("classid"), QStringLiteral("classname"),
                                  QStringLiteral("schno"), QStringLiteral("seyear"),
                                  QStringLiteral("sesem")};
        // Class 101 is stored under the expected padded year and class 102 under the raw hostile
        // text. Only 101 may come in, so the year is never matched as the raw text.
        school->insert(
            QStringLiteral("bascls"), columns,
            {QStringLiteral("101"), QStringLiteral("甲"), SchoolNo, seyear, QStringLiteral("1")});
        school->insert(QStringLiteral("bascls"), columns,
                       {QStringLiteral("102"), QStringLiteral("乙"), SchoolNo, schoolYear,
                        QStringLiteral("1")});
        auto session = openSession(*school, marking);
        QVERIFY(session);
        session->schoolYear = schoolYear;
        RecordingUi ui;
        importClasses(*session, ui);
        QCOMPARE(marking.rows(QStringLiteral("select class from class")),
                 (QVector<QStringList>{{QStringLiteral("101")}}));
        // Both class rows must still exist, so no statement-like year deleted anything.
        QCOMPARE(school->rows(QStringLiteral("select count(*) from bascls")).value(0).value(0),
                 QStringLiteral("2"));
    }

    // Settings files that another program or a damaged disk left behind: every key reads as the
    // rules say, and saving afterwards keeps every line it does not own.
    void settingsFile_data()
    {
        // Expected values after loading: SYEAR as read, the data source name and SINGLE as an int.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("schoolYear"); // as read
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("dedicated");
        // The server expected whenever the file gives none, including when the section is missing
        // or unreadable.
        const QString host = QSysInfo::machineHostName();
        QTest::newRow("garbage bytes")
            << QByteArray("\xFF\xFE") + QByteArray(1, '\0') +
                   QByteArray("\x81\x7F[SCHOOL]\r\n\x80\x80=\x81\r\nSYEAR=95\r\n\xFA")
            << QStringLiteral("94") << host << 0;
        QTest::newRow("garbage line inside the section")
            << QByteArray("[SCHOOL]\r\n\xFF\xFF\xFF=\x81\x40\r\nSYEAR=95\r\nSINGLE=x1\r\n")
            << QStringLiteral("95") << host << 0;
        QTest::newRow("no section")
            << QByteArray("SYEAR=95\r\nSERVER=X\r\n") << QStringLiteral("94") << host << 0;
        // The expected values are cut to 254 characters, and SINGLE=1 gives 1.
        QTest::newRow("10,000-byte line")
            << QByteArray("[SCHOOL]\r\nSERVER=") + QByteArray(10000, 'S') +
                   QByteArray("\r\nSYEAR=") + QByteArray(10000, '9') +
                   QByteArray("\r\nSINGLE=1\r\n")
            << QString(254, QLatin1Char('9')) << QString(254, QLatin1Char('S')) << 1;
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF[SCHOOL]\r\nSYEAR=\xE4\xB9\x9D\xE5\x8D\x81\r\nSERVER=s\r\n")
            << QStringLiteral("九十") << QStringLiteral("s") << 0;
        QTest::newRow("only NUL bytes")
            << QByteArray(300, '\0') << QStringLiteral("94") << host << 0;
        QTest::newRow("huge SINGLE")
            << QByteArray("[SCHOOL]\nSINGLE=1e999\n") << QStringLiteral("94") << host << 32767;
    }
    void settingsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, schoolYear);
        QFETCH(QString, server);
        QFETCH(int, dedicated);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ASSISTANT.INI"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Settings settings;
        // Loading must succeed on every content; damaged input gives defaults, not an error.
        QVERIFY(loadSettingsFile(path, settings).ok);
        QCOMPARE(settings.schoolYear, schoolYear);
        QCOMPARE(settings.dataSourceName, server);
        QCOMPARE(int(settings.dedicatedOperator), dedicated);

        // A save keeps every line it does not own, byte for byte, and what it wrote reads back.
        settings.examName = QStringLiteral("定期評量二");
        QString error;
        QVERIFY2(saveSettingsFile(path, settings, &error), qPrintable(error));
        const QByteArray saved = fileBytes(path);
        // For each original line that has '=' and no NUL, the key is the text before the first
        // '=', trimmed and upper-cased. A line whose key is not owned must appear unchanged
        // (without its CR), and a failure prints the line in hex.
        for (const QByteArray &line : content.split('\n')) {
            const QByteArray bare = line.endsWith('\r') ? line.chopped(1) : line;
            if (!bare.contains('=') || bare.contains('\0'))
                continue;
            const QByteArray key = bare.left(bare.indexOf('=')).trimmed().toUpper();
            static const QList<QByteArray> owned{"SERVER", "DATABASENAME", "USER",     "PASSWD",
                                                 "SYEAR",  "SSEMESTER",    "SEXAMNO",  "SEXAMNAME",
                                                 "SINGLE", "ADMSYSTYPE",   "ADMPASSWD"};
            if (!owned.contains(key))
                QVERIFY2(saved.contains(bare), bare.toHex().constData());
        }
        // A second load checks that the saved file reads back both the changed key and the year as
        // first read.
        Settings again;
        QVERIFY(loadSettingsFile(path, again).ok);
        QCOMPARE(again.examName, QStringLiteral("定期評量二"));
        QCOMPARE(again.schoolYear, settings.schoolYear);
    }
};

// Runs the tests without a GUI application object, since RecordingUi stands in for the window.
QTEST_GUILESS_MAIN(TestBadExamData)
#include "tst_badexamdata.moc"
