/*
 * Fills an empty school database with a generated school for one term, drawing every name and
 * number from a QRandomGenerator seeded by the caller. generateSchool validates the size and term.
 * Generator::run then writes the tables one after another inside a single transaction through
 * RowWriter, stopping at the first failure and keeping its message. writeStudents builds the
 * student list that writeAssessmentRecords later reads, and writeTeachers builds the identity
 * numbers that writeClassSubjects assigns, so that call order must hold. The counts gathered on
 * the way form a SchoolSummary, which sizeSummary predicts from the size alone.
 */
#include "tools/devdata/generator.h"

#include "db/statement.h"
#include "settings/numeric.h"
#include "tools/devdata/demonames.h"
#include "tools/devdata/rowwriter.h"

#include <algorithm>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

namespace exam::devdata {

namespace {

// A school that shares the database, so that every school-number filter has something to leave
// out.
const QString otherSchoolNo = QStringLiteral("064602");
// Status texts are stored in the student table's del column. Only enrolled and transferredIn count
// as present students, for the summary and for assessment records.
const QString enrolled = QStringLiteral("在籍");
const QString transferredIn = QStringLiteral("轉入");
const QString suspended = QStringLiteral("休學");
const QString transferredOut = QStringLiteral("轉出");
const QString graduated = QStringLiteral("畢業");

// Teaching teachers carry about this many class-subjects each.
constexpr int classSubjectsPerTeacher = 6;

// flags holds one '0' or '1' per exam of the assessment; a 1 puts the subject on that exam's
// roster.
struct CatalogueSubject
{
    QString name;
    QString flags; // s1, s2, s3 of the assessment settings
};

// The subjects of every grade, in this order; the first ones are examined in every assessment.
CatalogueSubject catalogueSubject(int index)
{
    static const CatalogueSubject subjects[] = {
        {QStringLiteral("國文"), QStringLiteral("111")},
        {QStringLiteral("英語"), QStringLiteral("111")},
        {QStringLiteral("數學"), QStringLiteral("111")},
        {QStringLiteral("理化"), QStringLiteral("111")},
        {QStringLiteral("生物"), QStringLiteral("111")},
        {QStringLiteral("歷史"), QStringLiteral("111")},
        {QStringLiteral("地理"), QStringLiteral("111")},
        {QStringLiteral("公民"), QStringLiteral("111")},
        {QStringLiteral("地球科學"), QStringLiteral("111")},
        {QStringLiteral("健康教育"), QStringLiteral("101")},
        {QStringLiteral("音樂"), QStringLiteral("110")},
        {QStringLiteral("美術"), QStringLiteral("110")},
        {QStringLiteral("家政"), QStringLiteral("101")},
        {QStringLiteral("資訊"), QStringLiteral("111")},
        {QStringLiteral("輔導"), QStringLiteral("100")},
        {QStringLiteral("童軍"), QStringLiteral("011")},
        {QStringLiteral("體育"), QStringLiteral("000")},
        {QStringLiteral("鄉土語言"), QStringLiteral("111")},
    };
    // Past the 18 named subjects come generated electives with all three flags set: index 18 →
    // 選修一, index 19 → 選修二.
    const int count = int(std::size(subjects));
    if (index < count)
        return subjects[index];
    return {QStringLiteral("選修") + chineseNumber(index - count + 1), QStringLiteral("111")};
}

// Catalogue index 0 → 100100. Every grade uses the same code for a subject, as the subject table
// has no grade; so an assessment of up to 20 subjects fits the marking side's score file.
QString subjectNo(int index)
{
    // Index 4 → 100500; the largest allowed index, 98, gives 109900, so the codes stay six digits.
    return QString::number(100000 + (index + 1) * 100);
}

QString twoDigits(int n)
{
    // Pads to at least two digits with zeros, so 7 → 07; wider numbers keep all their digits.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString threeDigits(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// Null for a text column (the data access binds a null QString as the empty text).
QVariant nullText()
{
    return QVariant();
}

int teachingTeachers(const SchoolSize &size)
{
    const int classSubjects = size.grades * size.classesPerGrade * size.subjectsPerGrade;
    // Division rounded up: 30 class-subjects need 5 teachers, 31 need 6.
    return (classSubjects + classSubjectsPerTeacher - 1) / classSubjectsPerTeacher;
}

// Students who left or graduated, by rule, so that even the smallest school has some.
bool hasSuspendedStudent(int classSerial)
{
    // Class serials 0, 3, 6, … get one suspended student; serial 0 is the first class of grade 1.
    return classSerial % 3 == 0;
}
bool hasTransferredOutStudent(int classSerial)
{
    // Class serials 1, 6, 11, … get one transferred-out student.
    return classSerial % 5 == 1;
}

// One student as written to the student table. codes is filled only for the grades and semesters
// the student spent at the school, e.g. 0205 for class 2, seat 5.
struct StudentRow
{
    QString stdno;
    int grade = 0;
    QString name;
    QString status;
    // Class-and-seat codes by grade (index 0 to 2) and semester (index 0 to 1); Null when empty.
    QVariant codes[3][2];
};

class Generator
{
public:
    // Works out the term before the current one. Semester 1 of year 113 follows semester 2 of 112,
    // and semester 2 follows semester 1 of the same year.
    Generator(QSqlDatabase db, const SchoolSize &size, const DemoTerm &term, quint32 seed)
        : m_db(db), m_size(size), m_term(term), m_rng(seed)
    {
        const int year = term.schoolYear.toInt();
        m_semester = term.semester.toInt();
        m_year = term.storedYear();
        if (m_semester == 1) {
            m_previousYear = threeDigits(year - 1);
            m_previousSemester = QStringLiteral("2");
        } else {
            m_previousYear = m_year;
            m_previousSemester = QStringLiteral("1");
        }
    }

    bool run();
    QString error() const { return m_error; }
    SchoolSummary summary() const { return m_summary; }

private:
    bool writeSchool();
    bool writeGroupsAndDepartments();
    bool writeClasses();
    bool writeSubjects();
    bool writeStudents();
    bool writeTeachers();
    bool writeClassSubjects();
    bool writeAssessmentSettings();
    bool writeAssessmentRecords();

    QVector<StudentRow> makeCohort(int grade);
    QString classId(int grade, int classNo) const
    {
        return QString::number(grade) + twoDigits(classNo);
    }
    bool finish(RowWriter &writer);
    bool fail(const QString &text);

    QSqlDatabase m_db;
    SchoolSize m_size;
    DemoTerm m_term;
    QRandomGenerator m_rng;
    // The semester as a number, 1 or 2, used to index StudentRow::codes.
    int m_semester = 1;
    QString m_year;
    QString m_previousYear;
    QString m_previousSemester;
    QVector<StudentRow> m_students; // of the school, every status
    QStringList m_teacherIds;       // identity numbers of the teaching teachers, in order
    SchoolSummary m_summary;
    QString m_error;
};

bool Generator::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool Generator::finish(RowWriter &writer)
{
    // A failed finish reports the writer's own message as the generator's error.
    return writer.finish() || fail(writer.lastError());
}

bool Generator::run()
{
    {
        QSqlQuery query(m_db);
        // A school database that already has a school row is refused, so a second run never mixes
        // two generated schools.
        if (!query.exec(QStringLiteral("select count(*) from basbas")) || !query.next())
            return fail(QStringLiteral("The school tables cannot be read: ") +
                        query.lastError().text());
        if (query.value(0).toInt() > 0)
            return fail(QStringLiteral("The school database already holds data."));
    }
    // All tables are written under one transaction, and any failure returns before commit.
    Transaction transaction(m_db);
    if (!transaction.isActive())
        return fail(QStringLiteral("No transaction: ") + m_db.lastError().text());
    // && stops at the first writer that fails; its message is already in m_error.
    const bool ok = writeSchool() && writeGroupsAndDepartments() && writeClasses() &&
                    writeSubjects() && writeStudents() && writeTeachers() && writeClassSubjects() &&
                    writeAssessmentSettings() && writeAssessmentRecords();
    if (!ok)
        return false;
    if (!transaction.commit())
        return fail(QStringLiteral("Commit failed: ") + m_db.lastError().text());
    return true;
}

bool Generator::writeSchool()
{
    RowWriter schools(m_db, QStringLiteral("basbas"),
                      {QStringLiteral("schno"), QStringLiteral("schname")});
    if (!schools.add({m_term.schoolNo, m_term.schoolName}) || !finish(schools))
        return fail(schools.lastError());

    // Login accounts: a plain one, one stored in upper case with trailing blanks (logins compare
    // without case and blanks) and one without a password.
    RowWriter accounts(m_db, QStringLiteral("basnet"),
                       {QStringLiteral("saccount"), QStringLiteral("spasswd")});
    const QVariantList rows[] = {
        {QStringLiteral("admin"), QStringLiteral("1234")},
        {QStringLiteral("exam"), QStringLiteral("EXAM99  ")},
        {QStringLiteral("guest"), nullText()},
        {QStringLiteral("teacher"), QStringLiteral("abc123")},
    };
    for (const QVariantList &row : rows) {
        if (!accounts.add(row))
            return fail(accounts.lastError());
    }
    return finish(accounts);
}

bool Generator::writeGroupsAndDepartments()
{
    RowWriter groups(m_db, QStringLiteral("z_ugroup"),
                     {QStringLiteral("類組碼"), QStringLiteral("類組名稱")});
    // Two group names carry trailing blanks, and so do two department names below, as fixed-width
    // text columns return them.
    const QVariantList groupRows[] = {
        {QStringLiteral("1"), QStringLiteral("第一類組")},
        {QStringLiteral("2"), QStringLiteral("第二類組  ")},
        {QStringLiteral("3"), QStringLiteral("第三類組")},
        {QStringLiteral("4"), QStringLiteral("第四類組 ")},
    };
    for (const QVariantList &row : groupRows) {
        if (!groups.add(row))
            return fail(groups.lastError());
    }
    if (!finish(groups))
        return false;

    // Department 00 stands for "no department" and is never imported. The other codes differ
    // from the class-group codes as the marking side writes them (01 to 04).
    RowWriter departments(m_db, QStringLiteral("z_dept"),
                          {QStringLiteral("科別簡碼"), QStringLiteral("科別中文名")});
    const QVariantList departmentRows[] = {
        {QStringLiteral("00"), QStringLiteral("不分科")},
        {QStringLiteral("11"), QStringLiteral("普通科")},
        {QStringLiteral("12"), QStringLiteral("美術班  ")},
        {QStringLiteral("13"), QStringLiteral("音樂班")},
        {QStringLiteral("14"), QStringLiteral("體育班 ")},
    };
    for (const QVariantList &row : departmentRows) {
        if (!departments.add(row))
            return fail(departments.lastError());
    }
    return finish(departments);
}

bool Generator::writeClasses()
{
    RowWriter classes(m_db, QStringLiteral("bascls"),
                      {QStringLiteral("classid"), QStringLiteral("classname"),
                       QStringLiteral("schno"), QStringLiteral("seyear"), QStringLiteral("sesem")});
    // The previous term first, as a school database that has been in use for a while holds it.
    const QString terms[2][2] = {{m_previousYear, m_previousSemester}, {m_year, m_term.semester}};
    // Rows of both terms are written, but only those of the current term count as summary classes.
    for (const auto &term : terms) {
        for (int grade = 1; grade <= m_size.grades; ++grade) {
            for (int c = 1; c <= m_size.classesPerGrade; ++c) {
                // Some names keep the blanks of a fixed-width column.
                QString name = className(grade, c);
                // Every third class name from the second (2, 5, 8, …) gets two trailing blanks.
                if (c % 3 == 2)
                    name += QStringLiteral("  ");
                if (!classes.add({classId(grade, c), name, m_term.schoolNo, term[0], term[1]}))
                    return fail(classes.lastError());
                if (term[0] == m_year && term[1] == m_term.semester)
                    ++m_summary.classes;
            }
        }
    }
    // The other school's class has id 101, the same as our grade 1 class 1, so only the school
    // number tells the two apart.
    if (!classes.add(
            {QStringLiteral("101"), className(1, 1), otherSchoolNo, m_year, m_term.semester}))
        return fail(classes.lastError());
    return finish(classes);
}

bool Generator::writeSubjects()
{
    RowWriter subjects(
        m_db, QStringLiteral("subdat"),
        {QStringLiteral("subno"), QStringLiteral("scname"), QStringLiteral("schno")});
    // Codes beginning with 0000 are subjects without an exam that the marking side keeps.
    const QVariantList fixed[] = {
        {QStringLiteral("000001"), QStringLiteral("導師時間"), m_term.schoolNo},
        {QStringLiteral("000002"), QStringLiteral("班會  "), m_term.schoolNo},
        // A subject that lost its name: the assessment settings list it, the roster leaves it out.
        {QStringLiteral("990100"), nullText(), m_term.schoolNo},
    };
    for (const QVariantList &row : fixed) {
        if (!subjects.add(row))
            return fail(subjects.lastError());
        // The three fixed rows are counted too, matching sizeSummary's subjectsPerGrade + 3.
        ++m_summary.subjects;
    }
    for (int s = 0; s < m_size.subjectsPerGrade; ++s) {
        QString name = catalogueSubject(s).name;
        // Subjects 3, 7, 11, … get a trailing blank in their name, while their code stays
        // unpadded.
        if (s % 4 == 3)
            name += QLatin1Char(' ');
        if (!subjects.add({subjectNo(s), name, m_term.schoolNo}))
            return fail(subjects.lastError());
        ++m_summary.subjects;
    }
    return finish(subjects);
}

QVector<StudentRow> Generator::makeCohort(int grade)
{
    // Students entered the school grade − 1 years ago, and the two-digit entry year starts their
    // number: year 113, grade 3 → entry year 111 → prefix 11.
    const int entryYear = m_term.schoolYear.toInt() - (grade - 1);
    const QString prefix = twoDigits(entryYear % 100);
    int serial = 0;
    // Transferred-in students get numbers from 9001 up and the others from 0001, each counter
    // running across the whole grade.
    int transferSerial = 9000;
    QVector<StudentRow> cohort;
    for (int c = 1; c <= m_size.classesPerGrade; ++c) {
        const int classSerial = (grade - 1) * m_size.classesPerGrade + (c - 1);
        const int students = m_size.studentsPerClass;
        // Two seats beyond the class size hold the suspended and transferred-out students. A seat
        // is skipped when its class serial has neither.
        for (int seat = 1; seat <= students + 2; ++seat) {
            StudentRow row;
            row.grade = grade;
            if (seat <= students) {
                // The last seat of the grade's last class is always a transfer, so every grade has
                // at least one. Any other seat becomes one in 40 draws.
                const bool lastOfGrade = c == m_size.classesPerGrade && seat == students;
                row.status = lastOfGrade || m_rng.bounded(40) == 0 ? transferredIn : enrolled;
            } else if (seat == students + 1 && hasSuspendedStudent(classSerial)) {
                row.status = suspended;
            } else if (seat == students + 2 && hasTransferredOutStudent(classSerial)) {
                row.status = transferredOut;
            } else {
                continue;
            }
            row.stdno = prefix + QStringLiteral("%1").arg(
                                     row.status == transferredIn ? ++transferSerial : ++serial, 4,
                                     10, QLatin1Char('0'));
            row.name = personName(m_rng);
            // Characters the old code page lacks arrive as references: one in a name, two
            // side by side, and now and then at random.
            if (c == 1 && seat == 2)
                row.name = row.name.left(2) + rareCharacterReference(m_rng);
            else if (c == 1 && seat == 3 && grade == 1)
                row.name = row.name.left(1) + rareCharacterReference(m_rng) +
                           rareCharacterReference(m_rng);
            else if (m_rng.bounded(60) == 0)
                row.name = row.name.left(1) + rareCharacterReference(m_rng) + row.name.mid(2);
            // Class 2, seat 5 gives 0205 in the current semester's slot. In semester 2, students
            // who were not transferred in held the same code in semester 1.
            row.codes[grade - 1][m_semester - 1] = twoDigits(c) + twoDigits(seat);
            if (m_semester == 2 && row.status != transferredIn)
                row.codes[grade - 1][0] = row.codes[grade - 1][1];
            cohort.append(row);
        }
    }
    // Classes are mixed anew at every grade: earlier grades get a shuffled class-and-seat layout.
    for (int earlier = 1; earlier < grade; ++earlier) {
        // Each earlier grade gets a fresh Fisher–Yates shuffle, and position i deals students out
        // round-robin: with 2 classes, i = 5 → class 2, seat 3 → 0203.
        QVector<int> order(cohort.size());
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        for (qsizetype i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[m_rng.bounded(int(i + 1))]);
        for (int i = 0; i < cohort.size(); ++i) {
            StudentRow &row = cohort[order[i]];
            // Transferred-in students were not here in earlier grades and keep those codes null.
            // Their positions are still used up, so seats can have gaps.
            if (row.status == transferredIn)
                continue;
            const int classNo = i % m_size.classesPerGrade + 1;
            const int seat = i / m_size.classesPerGrade + 1;
            // A seat past 99 cannot be written in two digits, so that student gets no code for the
            // earlier grade.
            if (seat > 99)
                continue;
            row.codes[earlier - 1][0] = twoDigits(classNo) + twoDigits(seat);
            row.codes[earlier - 1][1] = row.codes[earlier - 1][0];
        }
    }
    return cohort;
}

bool Generator::writeStudents()
{
    // Cohorts are appended grade by grade, and writeAssessmentRecords later walks m_students in
    // this order.
    for (int grade = 1; grade <= m_size.grades; ++grade)
        m_students += makeCohort(grade);

    RowWriter students(m_db, QStringLiteral("student"),
                       {QStringLiteral("stdno"), QStringLiteral("year"), QStringLiteral("name"),
                        QStringLiteral("year11"), QStringLiteral("year12"),
                        QStringLiteral("year21"), QStringLiteral("year22"),
                        QStringLiteral("year31"), QStringLiteral("year32"), QStringLiteral("schno"),
                        QStringLiteral("del")});
    // Flattens codes grade by grade and semester by semester into year11 … year32, null where
    // unset, then appends the school number and the status for del.
    auto add = [&](const StudentRow &row, const QString &schoolNo) {
        QVariantList values{row.stdno, QString::number(row.grade), row.name};
        for (const auto &grade : row.codes) {
            for (const QVariant &code : grade)
                values << (code.isValid() ? code : nullText());
        }
        values << schoolNo << row.status;
        return students.add(values);
    };
    for (const StudentRow &row : std::as_const(m_students)) {
        if (!add(row, m_term.schoolNo))
            return fail(students.lastError());
        ++m_summary.students;
        // Transferred-in students count as enrolled, as sizeSummary assumes.
        if (row.status == enrolled || row.status == transferredIn)
            ++m_summary.enrolledStudents;
    }

    // Last year's third grade, graduated: they keep their codes and are never imported.
    const QString graduatePrefix = twoDigits((m_term.schoolYear.toInt() - 3 + 100) % 100);
    // One graduate per class, from three school years ago: year 113 gives prefix 10. Each holds
    // class i+1, seat 01 in all six slots.
    for (int i = 0; i < m_size.classesPerGrade; ++i) {
        StudentRow row;
        row.stdno = graduatePrefix + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        row.grade = 3;
        row.name = personName(m_rng);
        row.status = graduated;
        const QString code = twoDigits(i + 1) + twoDigits(1);
        for (auto &grade : row.codes) {
            grade[0] = code;
            grade[1] = code;
        }
        if (!add(row, m_term.schoolNo))
            return fail(students.lastError());
        ++m_summary.students;
    }

    // Students of the other school hold the same class-and-seat codes as ours.
    for (int seat = 1; seat <= 3; ++seat) {
        // Their numbers are 8001 to 8003 after the current year's two digits, with grade 1 codes
        // 0101 to 0103. They are not counted in the summary.
        StudentRow row;
        row.stdno =
            twoDigits(m_term.schoolYear.toInt() % 100) + QStringLiteral("%1").arg(8000 + seat);
        row.grade = 1;
        row.name = personName(m_rng);
        row.status = enrolled;
        row.codes[0][m_semester - 1] = twoDigits(1) + twoDigits(seat);
        if (!add(row, otherSchoolNo))
            return fail(students.lastError());
    }
    return finish(students);
}

bool Generator::writeTeachers()
{
    RowWriter accounts(m_db, QStringLiteral("aclidt"),
                       {QStringLiteral("idno"), QStringLiteral("account"), QStringLiteral("passwd"),
                        QStringLiteral("schno")});
    RowWriter teachers(
        m_db, QStringLiteral("teabas"),
        {QStringLiteral("idno"), QStringLiteral("name"), QStringLiteral("tea_level")});
    // newId redraws until the identity number is unused, so no two generated people share one.
    QSet<QString> used;
    auto newId = [&] {
        QString id;
        do {
            id = identityNumber(m_rng);
        } while (used.contains(id));
        used.insert(id);
        return id;
    };
    auto addAccount = [&](const QVariant &id, const QString &account, const QVariant &password,
                          const QString &schoolNo) {
        // Only accounts of this school are counted, giving the teaching teachers plus the three
        // extra accounts below, as sizeSummary expects.
        if (schoolNo == m_term.schoolNo)
            ++m_summary.teacherAccounts;
        return accounts.add({id, account, password, schoolNo});
    };

    const int count = teachingTeachers(m_size);
    for (int i = 0; i < count; ++i) {
        const QString id = newId();
        m_teacherIds << id;
        QVariant password = randomPassword(m_rng, 6);
        // Accounts are named t001, t002, …. Every tenth from the fourth has no password, and every
        // tenth from the seventh has an upper-case one with trailing blanks.
        if (i % 10 == 3)
            password = nullText();
        else if (i % 10 == 6)
            password = password.toString().toUpper() + QStringLiteral("  ");
        if (!addAccount(id, QStringLiteral("t%1").arg(i + 1, 3, 10, QLatin1Char('0')), password,
                        m_term.schoolNo))
            return fail(accounts.lastError());
        // A few accounts have no teacher record of their own.
        if (i % 12 == 1)
            continue;
        if (!teachers.add({id, personName(m_rng), QStringLiteral("1")}))
            return fail(teachers.lastError());
    }

    // Accounts that are no teachers or whose data is incomplete.
    const QString staffId = newId();
    const QString blankAccountId = newId();
    // The extra accounts are one non-teacher, one whose account name is blanks, one whose identity
    // number is ten blanks, and one of the other school that reuses the name t001.
    if (!addAccount(staffId, QStringLiteral("acad01"), QStringLiteral("acad01"), m_term.schoolNo) ||
        !addAccount(blankAccountId, QStringLiteral("   "), randomPassword(m_rng, 6),
                    m_term.schoolNo) ||
        !addAccount(QStringLiteral("          "), QStringLiteral("sub01"), randomPassword(m_rng, 6),
                    m_term.schoolNo) ||
        !addAccount(newId(), QStringLiteral("t001"), randomPassword(m_rng, 6), otherSchoolNo))
        return fail(accounts.lastError());
    // The owner of the blank-named account gets teacher level 2.
    if (!teachers.add({blankAccountId, personName(m_rng), QStringLiteral("2")}) ||
        !teachers.add({newId(), personName(m_rng), QStringLiteral("1")})) // retired, no account
        return fail(teachers.lastError());
    return finish(accounts) && finish(teachers);
}

bool Generator::writeClassSubjects()
{
    RowWriter classSubjects(m_db, QStringLiteral("chocls"),
                            {QStringLiteral("mano"), QStringLiteral("yearclass"),
                             QStringLiteral("schno"), QStringLiteral("seyear"),
                             QStringLiteral("sesem")});
    // Class-subjects are written for both terms, but only the current term's are counted.
    const QString terms[2][2] = {{m_previousYear, m_previousSemester}, {m_year, m_term.semester}};
    for (const auto &term : terms) {
        for (int grade = 1; grade <= m_size.grades; ++grade) {
            for (int c = 1; c <= m_size.classesPerGrade; ++c) {
                for (int s = 0; s < m_size.subjectsPerGrade; ++s) {
                    if (!classSubjects.add(
                            {subjectNo(s), classId(grade, c), m_term.schoolNo, term[0], term[1]}))
                        return fail(classSubjects.lastError());
                    if (term[0] == m_year && term[1] == m_term.semester)
                        ++m_summary.classSubjects;
                }
            }
        }
    }
    if (!finish(classSubjects))
        return false;

    // Teaching assignments of the term: a teacher takes one subject in neighbouring classes.
    // Some class-subjects have no teacher yet, one has an identity number of blanks only.
    RowWriter assignments(m_db, QStringLiteral("teasub"),
                          {QStringLiteral("classid"), QStringLiteral("sesem"),
                           QStringLiteral("subjid"), QStringLiteral("idno")});
    // k numbers the class-subjects subject by subject across all grades, and k / 6 picks the
    // teacher, so a teacher takes one subject in six consecutive classes. As the teacher count is
    // rounded up, the index stays within m_teacherIds.
    int k = 0;
    for (int s = 0; s < m_size.subjectsPerGrade; ++s) {
        for (int grade = 1; grade <= m_size.grades; ++grade) {
            for (int c = 1; c <= m_size.classesPerGrade; ++c, ++k) {
                // k = 16, 33, … stay without a teacher. k is still advanced, so later slots keep
                // their teacher.
                if (k % 17 == 16)
                    continue;
                QString id = m_teacherIds.value(k / classSubjectsPerTeacher);
                // k = 11, 34, … get ten blanks as the identity number; k = 2, 7, 12, … get the
                // teacher's number with two trailing blanks.
                if (k % 23 == 11)
                    id = QStringLiteral("          ");
                else if (k % 5 == 2)
                    id += QStringLiteral("  ");
                if (!assignments.add({classId(grade, c), m_term.semester, subjectNo(s), id}))
                    return fail(assignments.lastError());
            }
        }
    }
    return finish(assignments);
}

bool Generator::writeAssessmentSettings()
{
    RowWriter settings(m_db, QStringLiteral("nieset"),
                       {QStringLiteral("seyear"), QStringLiteral("sesem"), QStringLiteral("year"),
                        QStringLiteral("subno"), QStringLiteral("s1"), QStringLiteral("s2"),
                        QStringLiteral("s3")});
    // Every settings row carries the current semester and splits the flags into s1, s2 and s3, so
    // 101 gives 1, 0 and 1.
    auto add = [&](const QString &year, int grade, const QString &subno, const QString &flags) {
        return settings.add({year, m_term.semester, QString::number(grade), subno, flags.mid(0, 1),
                             flags.mid(1, 1), flags.mid(2, 1)});
    };
    // Last school year's settings stay in the table beside this year's.
    for (const QString &year : {QString(threeDigits(m_term.schoolYear.toInt() - 1)), m_year}) {
        // Last school year's rows use the current semester as well, and only this year's rows add
        // to the roster counts.
        for (int grade = 1; grade <= m_size.grades; ++grade) {
            for (int s = 0; s < m_size.subjectsPerGrade; ++s) {
                const QString flags = catalogueSubject(s).flags;
                if (!add(year, grade, subjectNo(s), flags))
                    return fail(settings.lastError());
                if (year != m_year)
                    continue;
                // Every present student of a grade is on the roster of each exam the subject is
                // flagged for, so 2 classes of 8 students add 16 per grade and flag.
                const int enrolledOfGrade = m_size.classesPerGrade * m_size.studentsPerClass;
                for (int n = 0; n < 3; ++n) {
                    if (flags.at(n) == QLatin1Char('1'))
                        m_summary.rosterRows[n] += enrolledOfGrade;
                }
            }
        }
    }
    // Settings for subjects without a name, or missing from the subject table: never examined.
    if (!add(m_year, 1, QStringLiteral("990100"), QStringLiteral("111")) ||
        !add(m_year, 1, QStringLiteral("990200"), QStringLiteral("111")))
        return fail(settings.lastError());
    return finish(settings);
}

bool Generator::writeAssessmentRecords()
{
    // Two writers fill the same table: records leave the score columns out, and history fills
    // them.
    RowWriter records(m_db, QStringLiteral("per_niegen"),
                      {QStringLiteral("stdno"), QStringLiteral("subno"), QStringLiteral("seyear"),
                       QStringLiteral("sesem")});
    RowWriter history(m_db, QStringLiteral("per_niegen"),
                      {QStringLiteral("stdno"), QStringLiteral("subno"), QStringLiteral("seyear"),
                       QStringLiteral("sesem"), QStringLiteral("s1grade"),
                       QStringLiteral("s2grade"), QStringLiteral("s3grade")});
    // In semester 1 the previous term was one grade lower in the year before; in semester 2 it was
    // the first semester of the same grade.
    const int previousGrade = m_semester == 1 ? -1 : 0; // relative to the student's grade
    for (const StudentRow &student : std::as_const(m_students)) {
        if (student.status != enrolled && student.status != transferredIn)
            continue;
        for (int s = 0; s < m_size.subjectsPerGrade; ++s) {
            if (!records.add({student.stdno, subjectNo(s), m_year, m_term.semester}))
                return fail(records.lastError());
            ++m_summary.assessmentRecords;
        }
        // The previous term's scores, for the students of every grade's first class.
        const int grade = student.grade + previousGrade;
        // Only students whose current class-and-seat code starts with 01 get history, so each
        // grade has scores in one class.
        const bool firstClass =
            student.codes[student.grade - 1][m_semester - 1].toString().startsWith(
                QStringLiteral("01"));
        // Grade-1 students in semester 1 had no previous term here, and transferred-in students
        // were elsewhere.
        if (grade < 1 || !firstClass || student.status == transferredIn)
            continue;
        for (int s = 0; s < m_size.subjectsPerGrade; ++s) {
            QVariantList row{student.stdno, subjectNo(s), m_previousYear, m_previousSemester};
            // Each of the three scores is drawn from 40 to 100.
            for (int n = 0; n < 3; ++n)
                row << double(40 + m_rng.bounded(61));
            if (!history.add(row))
                return fail(history.lastError());
        }
    }
    // The plain records are finished first; if that fails, the history rows are not finished.
    return finish(records) && finish(history);
}

} // namespace

QString DemoTerm::storedYear() const
{
    return threeDigitYear(schoolYear);
}

SchoolSize smallSchool()
{
    return {3, 2, 8, 5};
}

SchoolSize largeSchool()
{
    return {3, 20, 45, 15};
}

SchoolSize hugeSchool()
{
    // Sized so that about 100000 roster rows result.
    return schoolForRosterRows(100000);
}

SchoolSize schoolForRosterRows(int rosterRows)
{
    SchoolSize size{3, 1, 1, 15};
    // When grades × subjectsPerGrade is 45, the + 22 rounds to nearest: 100000 rows → 100022 / 45
    // = 2222 students per grade, and (2222 + 34) / 35 = 64 classes.
    const int studentsPerGrade = qMax(1, (rosterRows + 22) / (size.grades * size.subjectsPerGrade));
    // Classes of about 35, as many as needed; larger classes only when 99 classes are not enough.
    size.classesPerGrade = qBound(1, (studentsPerGrade + 34) / 35, 99);
    // Students are spread over the classes rounding to nearest: (2222 + 32) / 64 = 35 per class.
    size.studentsPerClass =
        qBound(1, (studentsPerGrade + size.classesPerGrade / 2) / size.classesPerGrade, 90);
    return size;
}

QString sizeProblem(const SchoolSize &size)
{
    // The bounds keep every code in its width. codes holds three grades, classes and seats (up to
    // 90 + 2) are written with two digits, and subjectNo stays six digits up to 99 subjects.
    if (size.grades < 1 || size.grades > 3)
        return QStringLiteral("grades must be 1 to 3");
    if (size.classesPerGrade < 1 || size.classesPerGrade > 99)
        return QStringLiteral("classes per grade must be 1 to 99");
    if (size.studentsPerClass < 1 || size.studentsPerClass > 90)
        return QStringLiteral("students per class must be 1 to 90");
    if (size.subjectsPerGrade < 1 || size.subjectsPerGrade > 99)
        return QStringLiteral("subjects per grade must be 1 to 99");
    // An empty string means the size is acceptable.
    return {};
}

SchoolSummary sizeSummary(const SchoolSize &size)
{
    // Repeats the generator's counting rules without a database, so both must change together.
    SchoolSummary summary;
    const int classes = size.grades * size.classesPerGrade;
    summary.classes = classes;
    summary.enrolledStudents = classes * size.studentsPerClass;
    // One graduate per class of a grade.
    summary.students = summary.enrolledStudents + size.classesPerGrade; // and the graduates
    for (int classSerial = 0; classSerial < classes; ++classSerial)
        summary.students +=
            int(hasSuspendedStudent(classSerial)) + int(hasTransferredOutStudent(classSerial));
    // Three fixed subjects come besides the catalogue ones.
    summary.subjects = size.subjectsPerGrade + 3;
    // Three extra accounts of this school; the other school's account is not counted.
    summary.teacherAccounts = teachingTeachers(size) + 3;
    summary.classSubjects = classes * size.subjectsPerGrade;
    // Only present students get assessment records, one per subject.
    summary.assessmentRecords = summary.enrolledStudents * size.subjectsPerGrade;
    for (int s = 0; s < size.subjectsPerGrade; ++s) {
        const QString flags = catalogueSubject(s).flags;
        for (int n = 0; n < 3; ++n) {
            if (flags.at(n) == QLatin1Char('1'))
                summary.rosterRows[n] += summary.enrolledStudents;
        }
    }
    return summary;
}

bool generateSchool(QSqlDatabase db, const SchoolSize &size, const DemoTerm &term, quint32 seed,
                    QString *error, SchoolSummary *summary)
{
    QString problem = sizeProblem(size);
    const int year = term.schoolYear.toInt();
    // Each check runs only while no problem has been found, so the first problem is the one
    // reported.
    if (problem.isEmpty() && (year < 4 || year > 999))
        problem = QStringLiteral("the school year must be a number from 4 to 999");
    if (problem.isEmpty() && term.semester != QLatin1String("1") &&
        term.semester != QLatin1String("2"))
        problem = QStringLiteral("the semester must be 1 or 2");
    // The school number must differ from the other school's, or the school-number filters would
    // have nothing to leave out.
    if (problem.isEmpty() &&
        (term.schoolNo.isEmpty() || term.schoolNo.size() > 10 || term.schoolNo == otherSchoolNo))
        problem = QStringLiteral("the school number must have 1 to 10 characters and differ "
                                 "from ") +
                  otherSchoolNo;
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    Generator generator(db, size, term, seed);
    if (!generator.run()) {
        if (error)
            *error = generator.error();
        return false;
    }
    // The summary is written only after a successful run.
    if (summary)
        *summary = generator.summary();
    return true;
}

} // namespace exam::devdata
