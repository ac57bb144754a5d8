/*
 * Tests markScores, which fills in the scores of the roster table named periodical plus an exam
 * number. fillRoster writes a 40-by-10 roster with zero scores and upload 0 into a MarkingFolder,
 * and markScores then runs with an exam number and a seed. The checks cover every row being
 * marked, the final-score rule, the spread of marks, determinism by seed, other roster tables left
 * alone, refusal of bad exam numbers, and success on an empty roster.
 */
#include "tests/support/testsupport.h"
#include "tools/devdata/markscores.h"

#include <cmath>
#include <QSet>
#include <QTest>

using namespace exam;
using namespace exam::devdata;

namespace {

// The tests use 40 students times 10 subjects, which gives 400 rows per roster table.
constexpr int studentCount = 40;
constexpr int subjectCount = 10;

// A roster as a roster import leaves it: zero scores, not ready.
bool fillRoster(test::MarkingFolder &folder, const QString &table)
{
    QSqlDatabase db = folder.db();
    // All 400 inserts go in one transaction and are committed together at the end.
    if (!db.transaction())
        return false;
    for (int student = 1; student <= studentCount; ++student) {
        // Student 1 gives 1/20 = 0 and 1%20 = 1, so the exam number is "10102", with class "101"
        // and seat "02". Student 20 gives "10201".
        const QString examNo = QStringLiteral("1%1%2")
                                   .arg(1 + student / 20, 2, 10, QLatin1Char('0'))
                                   .arg(1 + student % 20, 2, 10, QLatin1Char('0'));
        for (int subject = 1; subject <= subjectCount; ++subject) {
            // sid is "94" followed by four digits, e.g. 940001. sub is "1" followed by five digits
            // of subject*100, e.g. 100100 for subject 1.
            if (!folder.exec(QStringLiteral("insert into ") + table +
                                 QStringLiteral("(sid,class,seat,examno,namec,sub,tchno,gro,"
                                                "examsnot,score,score1,score2,spec) values "
                                                "(?,?,?,?,?,?,?,'00','0',0,0,0,0)"),
                             {QStringLiteral("94%1").arg(student, 4, 10, QLatin1Char('0')),
                              examNo.left(3), examNo.mid(3), examNo, QStringLiteral("王小明"),
                              QStringLiteral("1%1").arg(subject * 100, 5, 10, QLatin1Char('0')),
                              QStringLiteral("ZZZZ")}))
                return false;
        }
    }
    return db.commit();
}

// Columns 2 to 7 are score, score1, score2, spec, abs and upload, and the loops index them that
// way.
const QString scoresQuery = QStringLiteral(
    "select sid, sub, score, score1, score2, spec, abs, upload from %1 order by sid, sub");

} // namespace

class TestMarkScores : public QObject
{
    Q_OBJECT
private slots:
    void marksEveryRow_data();
    void marksEveryRow();
    void sameSeedSameScores();
    void refusesOtherTables_data();
    void refusesOtherTables();
    void emptyRoster();
};

void TestMarkScores::marksEveryRow_data()
{
    QTest::addColumn<QString>("examNo");
    QTest::newRow("1") << QStringLiteral("1");
    QTest::newRow("3") << QStringLiteral("3");
}

void TestMarkScores::marksEveryRow()
{
    QFETCH(QString, examNo);
    test::MarkingFolder folder;
    QVERIFY(folder.isValid());
    const QString table = QStringLiteral("periodical") + examNo;
    QVERIFY(fillRoster(folder, table));
    // periodical2 is filled as well, so the test can show that marking touches only the chosen
    // table.
    QVERIFY(fillRoster(folder, QStringLiteral("periodical2")));

    QString error;
    int marked = 0;
    // Seed 9, and marked reports how many rows were written.
    QVERIFY2(markScores(folder.db(), examNo, 9, &error, &marked), qPrintable(error));
    QCOMPARE(marked, studentCount * subjectCount);

    const auto rows = folder.rows(scoresQuery.arg(table));
    QCOMPARE(rows.size(), studentCount * subjectCount);
    int absent = 0;
    int halves = 0;
    int bonus = 0;
    for (const QStringList &row : rows) {
        const double score = row.at(2).toDouble();
        const double score1 = row.at(3).toDouble();
        const double score2 = row.at(4).toDouble();
        const double spec = row.at(5).toDouble();
        QCOMPARE(row.at(7), QStringLiteral("1"));
        // An absent row must have a final score of 0, and its other checks are skipped.
        if (row.at(6) == QLatin1String("1")) {
            ++absent;
            QCOMPARE(score2, 0.0);
            continue;
        }
        QCOMPARE(row.at(6), QStringLiteral("0"));
        QVERIFY(score2 >= 0 && score2 <= 100);
        // The final score is the sum capped at 100. For example, 70 + 25 + 8 = 103 becomes 100.
        QCOMPARE(score2, qMin(100.0, score + score1 + spec));
        // The final score is a whole multiple of 0.5, e.g. 87.5.
        QCOMPARE(score2 * 2, std::round(score2 * 2));
        if (score2 != std::round(score2))
            ++halves;
        if (spec > 0)
            ++bonus;
    }
    QVERIFY(absent > 0);
    // Fewer than one row in ten is absent, i.e. fewer than 40 of 400.
    QVERIFY(absent * 10 < rows.size());
    QVERIFY(halves > 0);
    QVERIFY(bonus > 0);
    // Marks spread: not everybody has the same final score.
    QSet<QString> finals;
    for (const QStringList &row : rows)
        finals.insert(row.at(4));
    QVERIFY(finals.size() > 20);

    // The other roster tables stay as they were.
    for (const QStringList &row : folder.rows(scoresQuery.arg(QStringLiteral("periodical2")))) {
        QCOMPARE(row.at(4).toDouble(), 0.0);
        QCOMPARE(row.at(7), QStringLiteral("0"));
    }
}

void TestMarkScores::sameSeedSameScores()
{
    test::MarkingFolder first, second, third;
    QVERIFY(first.isValid() && second.isValid() && third.isValid());
    const QString table = QStringLiteral("periodical1");
    QVERIFY(fillRoster(first, table) && fillRoster(second, table) && fillRoster(third, table));
    QVERIFY(markScores(first.db(), QStringLiteral("1"), 4));
    QVERIFY(markScores(second.db(), QStringLiteral("1"), 4));
    QVERIFY(markScores(third.db(), QStringLiteral("1"), 5));
    QCOMPARE(second.rows(scoresQuery.arg(table)), first.rows(scoresQuery.arg(table)));
    QVERIFY(third.rows(scoresQuery.arg(table)) != first.rows(scoresQuery.arg(table)));
}

void TestMarkScores::refusesOtherTables_data()
{
    QTest::addColumn<QString>("examNo");
    QTest::newRow("none") << QStringLiteral("0");
    QTest::newRow("4") << QStringLiteral("4");
    QTest::newRow("empty") << QString();
    // These include an empty exam number and one with SQL appended. All must be refused with a
    // message.
    QTest::newRow("sql") << QStringLiteral("1 set upload=2; --");
}

void TestMarkScores::refusesOtherTables()
{
    QFETCH(QString, examNo);
    test::MarkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(fillRoster(folder, QStringLiteral("periodical1")));
    QString error;
    QVERIFY(!markScores(folder.db(), examNo, 1, &error));
    QVERIFY(!error.isEmpty());
    // The query returns one row, and .value(0).value(0) reads its single cell, giving an empty
    // string if none arrives.
    QCOMPARE(folder.rows(QStringLiteral("select count(*) from periodical1 where upload<>0"))
                 .value(0)
                 .value(0),
             QStringLiteral("0"));
}

void TestMarkScores::emptyRoster()
{
    test::MarkingFolder folder;
    QVERIFY(folder.isValid());
    // Starting at -1 shows that markScores really writes 0 for an empty roster.
    int marked = -1;
    QString error;
    QVERIFY2(markScores(folder.db(), QStringLiteral("2"), 1, &error, &marked), qPrintable(error));
    QCOMPARE(marked, 0);
}

QTEST_GUILESS_MAIN(TestMarkScores)
#include "tst_markscores.moc"
