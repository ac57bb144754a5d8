#pragma once
// A realistic, reproducible school database for development, demonstrations, tests and the
// benchmark: one school with its classes, students, subjects, teachers, class-subjects,
// assessment settings and per-student assessment records of one term.
#include <array>
#include <QSqlDatabase>
#include <QString>

namespace exam::devdata {

// How big the generated school is. Codes limit the ranges: grades 1 to 3 (the student table has
// class-and-seat columns for three grades), 1 to 99 classes a grade (two-digit class number),
// 1 to 90 students a class (two-digit seat, with room for students who left), 1 to 99 subjects.
struct SchoolSize
{
    int grades = 3;
    int classesPerGrade = 2;
    int studentsPerClass = 8;
    int subjectsPerGrade = 5;
};

SchoolSize smallSchool(); // 3 grades x 2 classes x 8 students, 5 subjects a grade
SchoolSize largeSchool(); // 3 grades x 20 classes x 45 students, 15 subjects a grade
SchoolSize hugeSchool();  // about 100,000 roster rows for assessment 1
// A school whose roster of assessment 1 has about `rosterRows` rows (15 subjects a grade, all of
// them examined in assessment 1); sizeSummary() tells the exact number.
SchoolSize schoolForRosterRows(int rosterRows);

// Empty when `size` can be generated, otherwise why not.
QString sizeProblem(const SchoolSize &size);

// The school and the term the data is made for.
struct DemoTerm
{
    QString schoolNo = QStringLiteral("064601");
    QString schoolName = QStringLiteral("臺北市立示範國民中學");
    QString schoolYear = QStringLiteral("94"); // unpadded, as the settings hold it
    QString semester = QStringLiteral("1");    // "1" or "2"

    // The school year as the school database stores it: "094".
    QString storedYear() const;
};

// What the generated data holds, for checks and for the benchmark. Counts are for the term and
// school of the DemoTerm unless said otherwise.
struct SchoolSummary
{
    int classes = 0;                 // bascls rows of the term
    int students = 0;                // student rows of the school, any status
    int enrolledStudents = 0;        // status 在籍 or 轉入: the rows a student import writes
    int subjects = 0;                // subdat rows of the school
    int teacherAccounts = 0;         // aclidt rows of the school
    int classSubjects = 0;           // chocls rows of the term
    int assessmentRecords = 0;       // per_niegen rows of the term
    std::array<int, 3> rosterRows{}; // rows a roster import of assessment 1, 2, 3 makes
};

// Computes the summary of a school of this size without generating it.
SchoolSummary sizeSummary(const SchoolSize &size);

// Fills an empty school database (tables made by createSchoolSchema) with a school of `size`
// for `term`. The same seed gives the same rows. Works on any connection that takes "?"
// placeholders and transactions (QSQLITE, QODBC on SQLite or PostgreSQL); all rows are written
// in one transaction, so a failure leaves the database empty.
bool generateSchool(QSqlDatabase db, const SchoolSize &size, const DemoTerm &term, quint32 seed,
                    QString *error = nullptr, SchoolSummary *summary = nullptr);

} // namespace exam::devdata
