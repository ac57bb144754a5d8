/*
 * Tests the demo-data generator by building a fresh SQLite school through SqliteSchool, calling
 * generateSchool with a size, a term and a seed, and then reading the tables back with SQL through
 * count, column, rowsOn and dump. countTables works the summary figures out from the tables. Each
 * test can then hold three things equal: sizeSummary's prediction, the summary generateSchool
 * reports, and what was actually written. Further tests check codes, names, statuses, teachers,
 * accounts, determinism by seed, refusal of a filled database or bad input, and roster sizing. The
 * last test generates through an ODBC connection and compares its rows with the SQLite result.
 */
#include "db/datasource.h"
#include "tests/support/testsupport.h"
#include "tools/devdata/devdata.h"
#include "tools/devdata/generator.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace exam;
using namespace exam::devdata;
using exam::test::rowsOn;

namespace {

// A school database file of its own, reached through Qt's SQLite driver.
class SqliteSchool
{
public:
    // Each instance takes a new connection name from the shared counter, so several schools can be
    // open at once without one addDatabase replacing another's connection.
    SqliteSchool() : m_name(QStringLiteral("generator-%1").arg(++s_counter))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // The file sits in m_dir, which is declared first and so is constructed before this body
        // runs. It is deleted with the object.
        db.setDatabaseName(m_dir.filePath(QStringLiteral("school.db")));
        QString error;
        // Schema creation runs only if open succeeds, so on an open failure error stays empty and
        // db.lastError() carries the reason.
        m_ok = db.open() && createSchoolSchema(db, &error);
        if (!m_ok)
            qWarning().noquote() << "school database:" << error << db.lastError().text();
    }
    // The inner scope lets the local QSqlDatabase handle die before removeDatabase. Qt reports the
    // connection as still in use if a handle outlives that call.
    ~SqliteSchool()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isValid() const { return m_ok; }
    // Passing false returns the named connection without reopening it, so a failed open stays
    // visible to the caller.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    // Never reset, so names stay distinct for the whole test process, e.g. generator-1,
    // generator-2, generator-3 in sameSeedSameData.
    static inline int s_counter = 0;
    QTemporaryDir m_dir;
    QString m_name;
    bool m_ok = false;
};

// Reads the first cell of the first row as an int. A query with no rows gives -1, which matches no
// real count, so any comparison against it fails.
int count(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    const auto result = rowsOn(db, sql, values);
    return result.isEmpty() ? -1 : result.first().value(0).toInt();
}

// Collects the first cell of every row in query order. A query with no rows gives an empty list.
QStringList column(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QStringList result;
    for (const QStringList &row : rowsOn(db, sql, values))
        result << row.value(0);
    return result;
}

// The parentheses keep the or from splitting the and-chain when this is appended after "... and ".
const QString enrolledFilter = QStringLiteral("(del='在籍' or del='轉入')");

// The counts that the generator promises, read from the tables themselves.
SchoolSummary countTables(QSqlDatabase db, const DemoTerm &term)
{
    const QString no = term.schoolNo;
    // Tables hold the year in this stored form, and every seyear filter below uses it.
    const QString year = term.storedYear();
    SchoolSummary s;
    s.classes = count(db,
                      QStringLiteral("select count(*) from bascls where schno=? and seyear=? "
                                     "and sesem=?"),
                      {no, year, term.semester});
    // Students of every status are counted here, and only the filter's two statuses in
    // enrolledStudents.
    s.students = count(db, QStringLiteral("select count(*) from student where schno=?"), {no});
    s.enrolledStudents = count(
        db, QStringLiteral("select count(*) from student where schno=? and ") + enrolledFilter,
        {no});
    s.subjects = count(db, QStringLiteral("select count(*) from subdat where schno=?"), {no});
    s.teacherAccounts =
        count(db, QStringLiteral("select count(*) from aclidt where schno=?"), {no});
    s.classSubjects = count(db,
                            QStringLiteral("select count(*) from chocls where schno=? and "
                                           "seyear=? and sesem=?"),
                            {no, year, term.semester});
    // This is filtered by term alone, with no school number, unlike the other counts.
    s.assessmentRecords =
        count(db, QStringLiteral("select count(*) from per_niegen where seyear=? and sesem=?"),
              {year, term.semester});
    // What a roster import takes: settings of the year with a named subject, times the enrolled
    // students of the setting's grade.
    for (int n = 0; n < 3; ++n) {
        // The %1 picks column s1, s2 or s3 for assessment n+1. For example, a grade-2 setting with
        // s2='1' and 48 enrolled grade-2 students adds 48 to rosterRows[1], and nothing if s2 is
        // not '1'.
        s.rosterRows[n] = count(
            db,
            QStringLiteral("select count(*) from nieset join subdat on nieset.subno=subdat.subno "
                           "join student on student.year=nieset.year and student.schno=? and "
                           "(student.del='在籍' or student.del='轉入') "
                           "where subdat.scname is not null and nieset.seyear=? and nieset.s%1='1'")
                .arg(n + 1),
            {no, year});
    }
    return s;
}

// QCOMPARE returns only from this helper on a mismatch. The calling test still records the failure
// but keeps running its later lines.
void compareSummaries(const SchoolSummary &actual, const SchoolSummary &expected)
{
    QCOMPARE(actual.classes, expected.classes);
    QCOMPARE(actual.students, expected.students);
    QCOMPARE(actual.enrolledStudents, expected.enrolledStudents);
    QCOMPARE(actual.subjects, expected.subjects);
    QCOMPARE(actual.teacherAccounts, expected.teacherAccounts);
    QCOMPARE(actual.classSubjects, expected.classSubjects);
    QCOMPARE(actual.assessmentRecords, expected.assessmentRecords);
    QCOMPARE(actual.rosterRows, expected.rosterRows);
}

// Every row of every table, in a fixed order.
QVector<QStringList> dump(QSqlDatabase db)
{
    QVector<QStringList> all;
    // The fixed list order, with each table's name pushed as its own row before its data, keeps
    // rows of different tables from lining up when two dumps are compared.
    const QStringList tables = {
        QStringLiteral("basbas"),    QStringLiteral("basnet"), QStringLiteral("bascls"),
        QStringLiteral("z_ugroup"),  QStringLiteral("z_dept"), QStringLiteral("student"),
        QStringLiteral("subdat"),    QStringLiteral("aclidt"), QStringLiteral("teabas"),
        QStringLiteral("chocls"),    QStringLiteral("teasub"), QStringLiteral("nieset"),
        QStringLiteral("per_niegen")};
    for (const QString &table : tables) {
        all << QStringList{table};
        all += rowsOn(db, QStringLiteral("select * from ") + table);
    }
    return all;
}

} // namespace

class TestGenerator : public QObject
{
    Q_OBJECT
private slots:
    void summaryMatchesTables_data();
    void summaryMatchesTables();
    void perGrade_data();
    void perGrade();
    void codes();
    void studentCodesOfTheTerm();
    void namesAndStatuses();
    void subjectsAndSettings();
    void teachers();
    void loginAccounts();
    void groupsAndDepartments();
    void sameSeedSameData();
    void refusesFilledDatabase();
    void refusesBadInput_data();
    void refusesBadInput();
    void sizesForRoster_data();
    void sizesForRoster();
    void throughOdbc_data();
    void throughOdbc();

private:
    // A default DemoTerm, used by every test that doesn't build its own term.
    DemoTerm m_term;
};

// The rows cover both semesters of the small size, the smallest accepted size of one of each, and
// 20 subjects per grade.
void TestGenerator::summaryMatchesTables_data()
{
    QTest::addColumn<int>("grades");
    QTest::addColumn<int>("classes");
    QTest::addColumn<int>("students");
    QTest::addColumn<int>("subjects");
    QTest::addColumn<QString>("semester");
    const SchoolSize small = smallSchool();
    QTest::newRow("small") << small.grades << small.classesPerGrade << small.studentsPerClass
                           << small.subjectsPerGrade << QStringLiteral("1");
    QTest::newRow("small, semester 2")
        << small.grades << small.classesPerGrade << small.studentsPerClass << small.subjectsPerGrade
        << QStringLiteral("2");
    QTest::newRow("one of each") << 1 << 1 << 1 << 1 << QStringLiteral("1");
    QTest::newRow("every catalogue subject") << 3 << 3 << 4 << 20 << QStringLiteral("2");
}

void TestGenerator::summaryMatchesTables()
{
    QFETCH(int, grades);
    QFETCH(int, classes);
    QFETCH(int, students);
    QFETCH(int, subjects);
    QFETCH(QString, semester);
    // The aggregate order is grades, classes per grade, students per class, subjects per grade,
    // the same order in which the small row was built.
    const SchoolSize size{grades, classes, students, subjects};
    DemoTerm term;
    term.semester = semester;
    SqliteSchool school;
    QVERIFY(school.isValid());
    SchoolSummary summary;
    QString error;
    QVERIFY2(generateSchool(school.db(), size, term, 11, &error, &summary), qPrintable(error));
    // These are chained checks: the prediction must equal the reported summary, and the reported
    // summary must equal the tables.
    compareSummaries(summary, sizeSummary(size));
    compareSummaries(countTables(school.db(), term), summary);
    // For "one of each" this is 1*1*1 = 1 enrolled student and 1*1*1 = 1 class-subject.
    QCOMPARE(summary.enrolledStudents, grades * classes * students);
    QCOMPARE(summary.classSubjects, grades * classes * subjects);
}

void TestGenerator::perGrade_data()
{
    QTest::addColumn<QString>("grade");
    QTest::newRow("1") << QStringLiteral("1");
    QTest::newRow("2") << QStringLiteral("2");
    QTest::newRow("3") << QStringLiteral("3");
}

void TestGenerator::perGrade()
{
    QFETCH(QString, grade);
    const SchoolSize size = smallSchool();
    SqliteSchool school;
    QVERIFY(school.isValid());
    // The seed is fixed at 5, so every grade row checks the same generated data.
    QVERIFY(generateSchool(school.db(), size, m_term, 5));
    const QSqlDatabase db = school.db();
    // These are the bound values for the school number, stored year and semester filters below.
    const QVariantList term{m_term.schoolNo, m_term.storedYear(), m_term.semester};

    // The grade is pasted into the like pattern, so '2' selects class ids beginning with 2.
    const QStringList classIds = column(
        db,
        QStringLiteral("select classid from bascls where schno=? and seyear=? and sesem=? and "
                       "classid like '") +
            grade + QStringLiteral("%' order by classid"),
        term);
    QCOMPARE(classIds.size(), size.classesPerGrade);
    // The first class of grade 1 must be 101: grade digit, then a two-digit class number.
    QCOMPARE(classIds.first(), grade + QStringLiteral("01"));

    // In student, year holds the grade, and the enrolled filter leaves out the other statuses.
    QCOMPARE(count(db,
                   QStringLiteral("select count(*) from student where schno=? and year=? and ") +
                       enrolledFilter,
                   {m_term.schoolNo, grade}),
             size.classesPerGrade * size.studentsPerClass);
    // Only settings whose subject has a name count. Nameless ones exist and are checked in
    // subjectsAndSettings.
    QCOMPARE(count(db,
                   QStringLiteral("select count(*) from nieset join subdat on "
                                  "nieset.subno=subdat.subno where seyear=? and year=? and "
                                  "scname is not null"),
                   {m_term.storedYear(), grade}),
             size.subjectsPerGrade);
    // yearclass starts with the grade digit, just as classid does.
    QCOMPARE(count(db,
                   QStringLiteral("select count(*) from chocls where schno=? and seyear=? and "
                                  "sesem=? and yearclass like '") +
                       grade + QStringLiteral("%'"),
                   term),
             size.classesPerGrade * size.subjectsPerGrade);
    // Every enrolled student of the grade has one record per subject of the grade.
    QCOMPARE(count(db,
                   QStringLiteral("select count(*) from per_niegen join student on "
                                  "per_niegen.stdno=student.stdno where student.year=? and "
                                  "per_niegen.seyear=? and per_niegen.sesem=? and "
                                  "per_niegen.s1grade is null and "
                                  "per_niegen.s2grade is null and per_niegen.s3grade is null"),
                   {grade, m_term.storedYear(), m_term.semester}),
             size.classesPerGrade * size.studentsPerClass * size.subjectsPerGrade);
}

void TestGenerator::codes()
{
    SqliteSchool school;
    QVERIFY(school.isValid());
    QVERIFY(generateSchool(school.db(), smallSchool(), m_term, 5));
    const QSqlDatabase db = school.db();
    // Three characters with the grade digit first, 1 to 3.
    for (const QString &id : column(db, QStringLiteral("select classid from bascls"))) {
        QCOMPARE(id.size(), 3);
        QVERIFY(id.at(0) >= QLatin1Char('1') && id.at(0) <= QLatin1Char('3'));
    }
    for (const QString &no : column(db, QStringLiteral("select subno from subdat"))) {
        QCOMPARE(no.size(), 6);
        QVERIFY2(no.toInt() >= 0 && !no.contains(QLatin1Char(' ')), qPrintable(no));
    }
    for (const QString &no : column(db, QStringLiteral("select stdno from student"))) {
        QCOMPARE(no.size(), 6);
        bool digits = false;
        // The ok flag rejects any six characters that are not a number.
        no.toInt(&digits);
        QVERIFY(digits);
    }
    // Grouping by both columns allows the same stdno in two schools, which studentCodesOfTheTerm
    // relies on, while forbidding a repeat within one school.
    QCOMPARE(count(db, QStringLiteral("select count(*) from (select stdno from student group by "
                                      "stdno, schno having count(*) > 1)")),
             0);
    // Some class names keep trailing blanks, as a fixed-width column gives them.
    QVERIFY(count(db, QStringLiteral("select count(*) from bascls where classname like '% '")) > 0);
    QVERIFY(column(db, QStringLiteral("select classname from bascls where classid='101'"))
                .contains(QStringLiteral("一年一班")));
    // Class 302's stored name keeps two trailing blanks, so the comparison includes them.
    QVERIFY(column(db, QStringLiteral("select classname from bascls where classid='302'"))
                .contains(QStringLiteral("三年二班  ")));
    // The settings and assessment records of the term refer to subjects that exist.
    QCOMPARE(count(db, QStringLiteral("select count(*) from per_niegen where subno not in "
                                      "(select subno from subdat)")),
             0);
    // In chocls the subject number is held in mano.
    QCOMPARE(count(db, QStringLiteral("select count(*) from chocls where mano not in "
                                      "(select subno from subdat)")),
             0);
}

void TestGenerator::studentCodesOfTheTerm()
{
    SqliteSchool school;
    QVERIFY(school.isValid());
    QVERIFY(generateSchool(school.db(), smallSchool(), m_term, 5));
    const QSqlDatabase db = school.db();
    // The exam numbers a student import would form are all different.
    QStringList examNumbers;
    // Column 0 is the grade, and columns 1 to 6 hold one code per grade and semester, from year11
    // to year32.
    const auto students =
        rowsOn(db,
             QStringLiteral("select year, year11, year12, year21, year22, year31, year32 from "
                            "student where schno=? and ") +
                 enrolledFilter,
             {m_term.schoolNo});
    QVERIFY(!students.isEmpty());
    for (const QStringList &s : students) {
        const int grade = s.at(0).toInt();
        // Index 2*grade-1 is the current grade's first semester: grade 1 gives index 1 (year11),
        // grade 3 gives index 5 (year31). This assumes the default term is semester 1.
        const QString code = s.at(2 * grade - 1); // semester 1
        QCOMPARE(code.size(), 4);
        // The exam number is the grade digit followed by the four-character code.
        examNumbers << s.at(0) + code;
        // From index 2*grade on, every column must be null: grade 1 checks indexes 2 to 6, and
        // grade 3 checks only index 6 (year32).
        for (int later = 2 * grade; later < s.size(); ++later)
            QCOMPARE(s.at(later), QStringLiteral("<null>")); // terms still to come
    }
    examNumbers.removeDuplicates();
    // After duplicates are removed, the list keeps its size only if every exam number was
    // distinct.
    QCOMPARE(examNumbers.size(), students.size());
    // Earlier grades have codes too, except for students who came from another school.
    QVERIFY(count(db, QStringLiteral("select count(*) from student where year='3' and del='在籍' "
                                     "and year11 is not null and year22 is not null")) > 0);
    // Grade-3 students with the transferred-in status carry no year11 code.
    QVERIFY(count(db, QStringLiteral("select count(*) from student where year='3' and del='轉入' "
                                     "and year11 is null")) > 0);
    // The other school's students hold the same codes but are not ours.
    QVERIFY(count(db,
                  QStringLiteral("select count(*) from student where schno<>? and "
                                 "year11='0101'"),
                  {m_term.schoolNo}) > 0);
}

void TestGenerator::namesAndStatuses()
{
    SqliteSchool school;
    QVERIFY(school.isValid());
    QVERIFY(generateSchool(school.db(), smallSchool(), m_term, 5));
    const QSqlDatabase db = school.db();
    const QStringList statuses =
        column(db, QStringLiteral("select distinct del from student where schno=? order by del"),
               {m_term.schoolNo});
    // Each of the five statuses must appear at least once among this school's students.
    for (const char *status : {"在籍", "轉入", "休學", "轉出", "畢業"})
        QVERIFY2(statuses.contains(QString::fromUtf8(status)), status);

    const QStringList names = column(db, QStringLiteral("select name from student"));
    // This matches one numeric character reference such as &#123;. twoReferences needs two in a
    // row, and chinese needs a whole name of two or three CJK unified ideographs.
    QRegularExpression reference(QStringLiteral("&#\\d+;"));
    QRegularExpression twoReferences(QStringLiteral("&#\\d+;&#\\d+;"));
    QRegularExpression chinese(QStringLiteral("^[\\x{4e00}-\\x{9fff}]{2,3}$"));
    int withReference = 0;
    int withTwo = 0;
    // A name with no reference must be plain ideographs. A name with exactly one reference is only
    // counted, not matched against chinese.
    for (const QString &name : names) {
        if (name.contains(reference))
            ++withReference;
        if (name.contains(twoReferences))
            ++withTwo;
        else if (!name.contains(reference))
            QVERIFY2(chinese.match(name).hasMatch(), qPrintable(name));
    }
    QVERIFY(withReference >= 3);
    // Exactly one name has two adjacent references, and at least three have some reference.
    QCOMPARE(withTwo, 1);
}

void TestGenerator::subjectsAndSettings()
{
    SqliteSchool school;
    QVERIFY(school.isValid());
    // The large size is used, so enough settings exist for the share checks below.
    QVERIFY(generateSchool(school.db(), largeSchool(), m_term, 5));
    const QSqlDatabase db = school.db();
    // Exactly two subject numbers begin with 0000.
    QCOMPARE(column(db, QStringLiteral("select subno from subdat where subno like '0000%' order "
                                       "by subno")),
             (QStringList{QStringLiteral("000001"), QStringLiteral("000002")}));
    QCOMPARE(column(db, QStringLiteral("select scname from subdat where subno='100100'")),
             QStringList{QStringLiteral("國文")});
    // Most settings examine the subject in every assessment, a few leave one out.
    const int settings = count(db, QStringLiteral("select count(*) from nieset where seyear=?"),
                               {m_term.storedYear()});
    const int everyAssessment =
        count(db,
              QStringLiteral("select count(*) from nieset where seyear=? and s1='1' and "
                             "s2='1' and s3='1'"),
              {m_term.storedYear()});
    // Together these say that more than half of the settings, but not all, have s1, s2 and s3 all
    // set.
    QVERIFY(everyAssessment * 2 > settings);
    QVERIFY(everyAssessment < settings);
    // One code per subject for every grade: an assessment fits the 20 columns of the score file.
    QCOMPARE(count(db,
                   QStringLiteral("select count(distinct nieset.subno) from nieset join subdat "
                                  "on nieset.subno=subdat.subno where seyear=? and s1='1' and "
                                  "scname is not null"),
                   {m_term.storedYear()}),
             largeSchool().subjectsPerGrade);
    // Last year's settings stay beside this year's; settings whose subject has no name exist.
    QVERIFY(count(db, QStringLiteral("select count(*) from nieset where seyear='093'")) > 0);
    // The left join also counts settings with no subdat row at all, since their scname is then
    // null. Exactly two such settings exist this year.
    QCOMPARE(count(db,
                   QStringLiteral("select count(*) from nieset left join subdat on "
                                  "nieset.subno=subdat.subno where nieset.seyear=? and "
                                  "subdat.scname is null"),
                   {m_term.storedYear()}),
             2);
    // Earlier terms' records carry scores, this term's none.
    QVERIFY(count(db, QStringLiteral("select count(*) from per_niegen where seyear='093' and "
                                     "s1grade is not null")) > 0);
}

void TestGenerator::teachers()
{
    SqliteSchool school;
    QVERIFY(school.isValid());
    QVERIFY(generateSchool(school.db(), smallSchool(), m_term, 5));
    const QSqlDatabase db = school.db();
    const QVariantList no{m_term.schoolNo};
    // At least two accounts have no teabas row, found through the left join's null idno.
    QVERIFY(count(db,
                  QStringLiteral("select count(*) from aclidt left join teabas on "
                                 "aclidt.idno=teabas.idno where aclidt.schno=? and "
                                 "teabas.idno is null"),
                  no) >= 2);
    // Exactly one account is blank or all blanks once trimmed, and exactly one identity number
    // below.
    QCOMPARE(count(db,
                   QStringLiteral("select count(*) from aclidt where schno=? and "
                                  "trim(account)=''"),
                   no),
             1);
    QCOMPARE(count(db,
                   QStringLiteral("select count(*) from aclidt where schno=? and "
                                  "trim(idno)=''"),
                   no),
             1);
    QVERIFY(count(db, QStringLiteral("select count(*) from aclidt where passwd is null")) > 0);
    for (const QString &id :
         column(db, QStringLiteral("select idno from teabas where trim(idno)<>''"))) {
        // Static, so it is compiled once across loop turns. The pattern is an upper-case letter, 1
        // or 2, then eight digits.
        static const QRegularExpression format(QStringLiteral("^[A-Z][12]\\d{8}$"));
        QVERIFY2(format.match(id).hasMatch(), qPrintable(id));
    }
    // Most class-subjects of the term have a teacher; some none, one a blank identity number.
    const QVariantList term{m_term.schoolNo, m_term.storedYear(), m_term.semester};
    // The left join keeps every class-subject of the term. The three suffixes split them by
    // teasub.idno: non-blank, no teasub row (null), or blank. trim of a null is null, so null rows
    // fall into neither trim test.
    const QString join = QStringLiteral(
        "select count(*) from chocls left join teasub on chocls.yearclass=teasub.classid and "
        "chocls.sesem=teasub.sesem and chocls.mano=teasub.subjid where chocls.schno=? and "
        "chocls.seyear=? and chocls.sesem=? and ");
    const int withTeacher = count(db, join + QStringLiteral("trim(teasub.idno)<>''"), term);
    const int without = count(db, join + QStringLiteral("teasub.idno is null"), term);
    const int blank = count(db, join + QStringLiteral("trim(teasub.idno)=''"), term);
    QVERIFY(without >= 1);
    QCOMPARE(blank, 1);
    // More than four times the rest means over 80% of class-subjects have a teacher, e.g. at least
    // 41 of 50.
    QVERIFY(withTeacher > 4 * (without + blank));
    // The three parts must add up to the predicted class-subjects. A class-subject with two teasub
    // rows would be counted twice.
    QCOMPARE(withTeacher + without + blank, sizeSummary(smallSchool()).classSubjects);
    // Assigned teachers are the school's accounts, some with the blanks of a fixed-width column.
    QCOMPARE(count(db, QStringLiteral("select count(*) from teasub where trim(idno)<>'' and "
                                      "rtrim(idno) not in (select idno from aclidt)")),
             0);
    QVERIFY(count(db, QStringLiteral("select count(*) from teasub where idno like '% ' and "
                                     "trim(idno)<>''")) > 0);
}

void TestGenerator::loginAccounts()
{
    SqliteSchool school;
    QVERIFY(school.isValid());
    QVERIFY(generateSchool(school.db(), smallSchool(), m_term, 5));
    // Null values come back as the text <null>, as the guest row below expects.
    const auto accounts =
        rowsOn(school.db(), QStringLiteral("select saccount, spasswd from basnet order by saccount"));
    QVERIFY(accounts.contains(QStringList{QStringLiteral("admin"), QStringLiteral("1234")}));
    // The exam account's password keeps two trailing blanks.
    QVERIFY(accounts.contains(QStringList{QStringLiteral("exam"), QStringLiteral("EXAM99  ")}));
    QVERIFY(accounts.contains(QStringList{QStringLiteral("guest"), QStringLiteral("<null>")}));
    const auto schools = rowsOn(school.db(), QStringLiteral("select schno, schname from basbas"));
    // basbas holds exactly one row: this term's school number and name.
    QCOMPARE(schools, (QVector<QStringList>{{m_term.schoolNo, m_term.schoolName}}));
}

void TestGenerator::groupsAndDepartments()
{
    SqliteSchool school;
    QVERIFY(school.isValid());
    QVERIFY(generateSchool(school.db(), smallSchool(), m_term, 5));
    const QSqlDatabase db = school.db();
    QVERIFY(count(db, QStringLiteral("select count(*) from z_ugroup")) >= 3);
    // The smallest department code is 00, and at least three codes sort above it.
    QCOMPARE(column(db, QStringLiteral("select 科別簡碼 from z_dept order by 科別簡碼")).first(),
             QStringLiteral("00"));
    QVERIFY(count(db, QStringLiteral("select count(*) from z_dept where 科別簡碼>'00'")) >= 3);
}

void TestGenerator::sameSeedSameData()
{
    // Two schools use seed 42 and one uses seed 43, so equality and difference are both tested.
    SqliteSchool first, second, third;
    QVERIFY(first.isValid() && second.isValid() && third.isValid());
    QVERIFY(generateSchool(first.db(), smallSchool(), m_term, 42));
    QVERIFY(generateSchool(second.db(), smallSchool(), m_term, 42));
    QVERIFY(generateSchool(third.db(), smallSchool(), m_term, 43));
    const auto data = dump(first.db());
    // This guards against equal but nearly empty dumps passing. The 13 table-name rows are
    // included in the count.
    QVERIFY(data.size() > 500);
    QCOMPARE(dump(second.db()), data);
    QVERIFY(dump(third.db()) != data);
    // Another seed changes names and numbers, not the shape.
    compareSummaries(countTables(third.db(), m_term), countTables(first.db(), m_term));
}

void TestGenerator::refusesFilledDatabase()
{
    SqliteSchool school;
    QVERIFY(school.isValid());
    QVERIFY(generateSchool(school.db(), smallSchool(), m_term, 1));
    const auto before = dump(school.db());
    QString error;
    // The second call uses another seed on an already generated file and must fail with a message.
    QVERIFY(!generateSchool(school.db(), smallSchool(), m_term, 2, &error));
    QVERIFY(!error.isEmpty());
    // An unchanged dump shows the refused call wrote nothing, not even part of a school.
    QCOMPARE(dump(school.db()), before);
}

void TestGenerator::refusesBadInput_data()
{
    QTest::addColumn<int>("grades");
    QTest::addColumn<int>("classes");
    QTest::addColumn<int>("students");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("semester");
    // Each row changes one value from an otherwise ordinary size or term.
    QTest::newRow("four grades") << 4 << 2 << 8 << QStringLiteral("94") << QStringLiteral("1");
    QTest::newRow("100 classes") << 3 << 100 << 8 << QStringLiteral("94") << QStringLiteral("1");
    QTest::newRow("no students") << 3 << 2 << 0 << QStringLiteral("94") << QStringLiteral("1");
    QTest::newRow("91 students") << 3 << 2 << 91 << QStringLiteral("94") << QStringLiteral("1");
    QTest::newRow("year not a number") << 3 << 2 << 8 << QStringLiteral("x") << QStringLiteral("1");
    QTest::newRow("semester 3") << 3 << 2 << 8 << QStringLiteral("94") << QStringLiteral("3");
}

void TestGenerator::refusesBadInput()
{
    QFETCH(int, grades);
    QFETCH(int, classes);
    QFETCH(int, students);
    QFETCH(QString, year);
    QFETCH(QString, semester);
    SqliteSchool school;
    QVERIFY(school.isValid());
    DemoTerm term;
    term.schoolYear = year;
    term.semester = semester;
    QString error;
    // Subjects per grade stay at 5, so only the tabled value can cause the refusal.
    QVERIFY(!generateSchool(school.db(), {grades, classes, students, 5}, term, 1, &error));
    QVERIFY(!error.isEmpty());
    // Neither students nor the school row may exist after a refusal.
    QCOMPARE(count(school.db(), QStringLiteral("select count(*) from student")), 0);
    QCOMPARE(count(school.db(), QStringLiteral("select count(*) from basbas")), 0);
}

void TestGenerator::sizesForRoster_data()
{
    QTest::addColumn<int>("rosterRows");
    QTest::newRow("10,000") << 10000;
    QTest::newRow("100,000") << 100000;
    QTest::newRow("300,000") << 300000;
}

void TestGenerator::sizesForRoster()
{
    QFETCH(int, rosterRows);
    // schoolForRosterRows chooses a size for the wanted row count, and sizeProblem must accept it.
    const SchoolSize size = schoolForRosterRows(rosterRows);
    QVERIFY2(sizeProblem(size).isEmpty(), qPrintable(sizeProblem(size)));
    const int made = sizeSummary(size).rosterRows[0];
    // The predicted first-assessment rows must lie within 2% of the target, since a difference
    // times 50 may not pass it. For 10,000 that allows 9,800 to 10,200.
    QVERIFY2(qAbs(made - rosterRows) * 50 <= rosterRows, qPrintable(QString::number(made)));
}

void TestGenerator::throughOdbc_data()
{
    QTest::addColumn<QString>("school");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

void TestGenerator::throughOdbc()
{
    QFETCH(QString, school);
    QString whyNot;
    // Builds a sqlite or postgres school reached by ODBC. If it cannot be built, the macro reports
    // the reason.
    auto fixture = test::SchoolDb::create(test::schoolKindFromName(school), &whyNot);
    if (!fixture)
        EXAM_SET_UP_FAILED(test::schoolKindFromName(school), whyNot);
    const QString name = QStringLiteral("generator-odbc");
    bool generated = false;
    QString error;
    SchoolSummary summary;
    {
        // This is its own named connection, closed inside the scope before removeDatabase, as
        // SqliteSchool's destructor does.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        setUpOdbcConnection(db, schoolConnectionFor(fixture->connectionSettings()));
        if (db.open())
            generated = generateSchool(db, smallSchool(), m_term, 3, &error, &summary);
        else
            error = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    QVERIFY2(generated, qPrintable(error));
    compareSummaries(summary, sizeSummary(smallSchool()));
    // The tables are read back through the fixture's own connection, not the ODBC one just
    // removed.
    compareSummaries(countTables(fixture->db(), m_term), summary);

    // The same seed gives the same rows as through Qt's own SQLite driver.
    SqliteSchool reference;
    QVERIFY(reference.isValid());
    QVERIFY(generateSchool(reference.db(), smallSchool(), m_term, 3));
    const QString students = QStringLiteral(
        "select stdno, year, name, year11, year12, year21, year22, year31, year32, schno, del "
        "from student order by schno, stdno");
    // Both queries order by school and student number, so the two drivers' row order can't affect
    // the comparison.
    QCOMPARE(fixture->rows(students), rowsOn(reference.db(), students));
    const QString accounts =
        QStringLiteral("select saccount, spasswd from basnet order by saccount");
    QCOMPARE(fixture->rows(accounts), rowsOn(reference.db(), accounts));
}

// This supplies main without a GUI application. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_generator.moc"
