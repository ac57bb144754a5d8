// Two copies of the batch program started together on the same folder: each run has the marking
// database to itself while it writes, so that every score survives; the second either waits for
// the first or is refused with its failure text, and changes nothing then.
#include "tests/reliability/batchterm.h"

#include <QFile>

using namespace exam;
using namespace exam::test;
using namespace exam::test::hostile;
using namespace exam::test::batchterm;

namespace {

const int Students = 120;

struct Finished
{
    int exitCode;
    QString output;
};

Finished finish(QProcess &process)
{
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

// The rows and scores of the roster, as a score's owner would check them.
QStringList scores(const MarkingFolder &marking)
{
    return sortedRows(marking.rows(
        QStringLiteral("select sid,sub,cast(score2 as integer),abs from periodical1")));
}

} // namespace

class TestConcurrentRuns : public QObject
{
    Q_OBJECT

private slots:
    void startedTogether_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("busyWait"); // milliseconds; empty: the program's own
        const QStringList update{QStringLiteral("import-roster"), QStringLiteral("--update")};
        const QStringList csv{QStringLiteral("export-csv")};
        const QStringList students{QStringLiteral("import-students")};
        for (const char *wait : {"", "0"}) {
            const QByteArray tag = *wait ? QByteArray("refused/") : QByteArray("waits/");
            QTest::newRow(tag + "update + update") << update << update << QString::fromLatin1(wait);
            QTest::newRow(tag + "file + file") << csv << csv << QString::fromLatin1(wait);
            QTest::newRow(tag + "import + update")
                << students << update << QString::fromLatin1(wait);
        }
    }
    void startedTogether()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, busyWait);
        QString whyNot;
        auto school = SchoolDb::create(SchoolKind::Sqlite, &whyNot);
        QVERIFY2(school, qPrintable(whyNot));
        school->insert(QStringLiteral("basbas"), {QStringLiteral("schno")}, {SchoolNo});
        MarkingFolder marking;
        QVERIFY(marking.isValid());
        QVERIFY(fillTerm(*school, marking, Students));
        const QStringList scoresBefore = scores(marking);
        const QStringList environment =
            busyWait.isEmpty()
                ? QStringList{}
                : QStringList{QStringLiteral("EXAM_MARKING_BUSY_WAIT_MS=") + busyWait};

        std::unique_ptr<QProcess> a(startBatch(marking.path(), first, environment));
        std::unique_ptr<QProcess> b(startBatch(marking.path(), second, environment));
        const Finished results[] = {finish(*a), finish(*b)};

        int completed = 0;
        for (const Finished &result : results) {
            if (result.exitCode == 0) {
                ++completed;
                continue;
            }
            // Refused, at start-up or by its run, and said so.
            QVERIFY2(result.output.contains(QStringLiteral("失敗")) ||
                         result.output.contains(QStringLiteral("錯誤")) ||
                         result.output.contains(QStringLiteral("無法開啟閱卷資料庫")),
                     qPrintable(result.output));
        }
        QVERIFY(completed >= 1);
        if (busyWait.isEmpty())
            QCOMPARE(completed, 2); // the second waited for the first
        QCOMPARE(scores(marking), scoresBefore);
        QCOMPARE(count(marking, QStringLiteral("select count(*) from name")), Students);

        const QString csv = marking.path() + QStringLiteral("/09411.csv");
        if (first.contains(QStringLiteral("export-csv"))) {
            // A whole file: a header and one full line per student, no score missing.
            QFile file(csv);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = file.readAll().split('\n');
            int students = 0;
            for (const QByteArray &line : lines.mid(1)) {
                if (line.trimmed().isEmpty())
                    continue;
                ++students;
                const QList<QByteArray> fields = line.trimmed().split(',');
                QCOMPARE(fields.size(), 3 + int(Subjects.size()));
                for (const QByteArray &field : fields)
                    QVERIFY2(!field.isEmpty(), line.constData());
            }
            QCOMPARE(students, Students);
        }
    }
};

QTEST_GUILESS_MAIN(TestConcurrentRuns)
#include "tst_concurrentruns.moc"
