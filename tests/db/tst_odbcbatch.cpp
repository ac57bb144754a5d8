// Parameter arrays through the PostgreSQL ODBC driver: each row's own count across blocks, the
// values as bound, a refused row, and the drivers and values it does not take on.
#include "db/odbcbatch.h"
#include "db/statement.h"
#include "tests/support/testsupport.h"

#include <QTest>

using namespace exam;
using namespace exam::test;

namespace {

struct Fixture
{
    std::unique_ptr<SchoolDb> school;
    MarkingFolder marking;
    std::unique_ptr<Session> session;

    QSqlDatabase odbc() const { return session->schoolConnection(); }
};

using Kind = OdbcBatch::Kind;
const QString Update = QStringLiteral("update batchrows set v=? where k=? and sub=?");
const QVector<Kind> UpdateKinds{Kind::Integer, Kind::Text, Kind::Text};

// One row of the batch: its key, the value it sets, and how many rows it must change.
struct Case
{
    QString key;
    QString sub;
    QVariant value;
    int count;
    QString stored; // v afterwards, as text; "<null>" for Null
};

} // namespace

#define OPEN_POSTGRES_FIXTURE(f)                                                                   \
    EXAM_OPEN_FIXTURE(f, SchoolKind::Postgres)                                                     \
    QVERIFY(f.school->exec(QStringLiteral(                                                         \
        "create table batchrows (k VARCHAR(20), sub VARCHAR(6), v INTEGER CHECK (v < 1000))")))

class TestOdbcBatch : public QObject
{
    Q_OBJECT

private slots:
    // Rows over three blocks, each with the count of its own: a missing record first in a
    // block, a key held twice, Chinese text, quotes, a Null value and an empty key.
    void countsPerRow()
    {
        OPEN_POSTGRES_FIXTURE(f);
        const QVector<Case> special{
            {QStringLiteral("nobody"), QStringLiteral("A01"), 1, 0, {}},
            {QStringLiteral("twice"), QStringLiteral("A01"), 2, 2, QStringLiteral("2")},
            {QStringLiteral("王小明"), QStringLiteral("國文"), 3, 1, QStringLiteral("3")},
            {QStringLiteral("x' or '1'='1"), QStringLiteral("A01"), 4, 1, QStringLiteral("4")},
            {QStringLiteral("nulled"), QStringLiteral("A01"), QVariant(), 1,
             QStringLiteral("<null>")},
            {QString(), QStringLiteral("A01"), 5, 1, QStringLiteral("5")},
        };
        const QStringList columns{QStringLiteral("k"), QStringLiteral("sub"), QStringLiteral("v")};
        for (const Case &c : special) {
            for (int copies = 0; copies < c.count; ++copies)
                QVERIFY(f.school->insert(QStringLiteral("batchrows"), columns,
                                         {c.key.isNull() ? QStringLiteral("") : c.key, c.sub, 0}));
        }
        // A missing record opens the first block and the one from the row MaxRows on, and three
        // in a row lie inside a block; the others open the block from 2 * MaxRows on.
        QVector<Case> cases{special.at(0)};
        for (int i = 0; cases.size() < 2 * OdbcBatch::MaxRows; ++i) {
            if (cases.size() == OdbcBatch::MaxRows || (cases.size() >= 30 && cases.size() < 33))
                cases.append(special.at(0));
            const QString key = QStringLiteral("k%1").arg(i);
            cases.append({key, QStringLiteral("B01"), i % 900, 1, QString::number(i % 900)});
            QVERIFY(f.school->insert(QStringLiteral("batchrows"), columns,
                                     {key, QStringLiteral("B01"), 0}));
        }
        cases += special.mid(1);
        QCOMPARE(cases.at(OdbcBatch::MaxRows).count, 0);

        Transaction transaction(f.odbc());
        QVERIFY(transaction.isActive());
        const auto batch = OdbcBatch::open(f.odbc(), Update, UpdateKinds);
        QVERIFY(batch);
        QVector<int> counts;
        QVector<int> block;
        for (qsizetype i = 0; i < cases.size(); ++i) {
            // The first block a single row: the statement is prepared again for the arrays.
            if (batch->isFull() || i == 1 || i == OdbcBatch::MaxRows ||
                i == 2 * OdbcBatch::MaxRows) {
                QVERIFY2(batch->run(&block), qPrintable(batch->lastError()));
                counts += block;
            }
            const Case &c = cases.at(i);
            QVERIFY(batch->add({c.value, c.key, c.sub}));
        }
        QVERIFY2(batch->run(&block), qPrintable(batch->lastError()));
        counts += block;
        QVERIFY(transaction.commit());

        QCOMPARE(counts.size(), cases.size());
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QCOMPARE(counts.at(i), cases.at(i).count);
            if (cases.at(i).count == 0)
                continue;
            const QString stored =
                f.school
                    ->rows(QStringLiteral("select coalesce(cast(v as varchar), '<null>') from "
                                          "batchrows where k=? and sub=?"),
                           {cases.at(i).key.isNull() ? QStringLiteral("") : cases.at(i).key,
                            cases.at(i).sub})
                    .value(0)
                    .value(0);
            QCOMPARE(stored, cases.at(i).stored);
        }
    }

    // A row the database refuses fails its block with the database's reason; rolled back,
    // nothing is written, not even the earlier block.
    void refusedRow()
    {
        OPEN_POSTGRES_FIXTURE(f);
        for (const QString &key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            QVERIFY(f.school->insert(QStringLiteral("batchrows"),
                                     {QStringLiteral("k"), QStringLiteral("sub"), QStringLiteral("v")},
                                     {key, QStringLiteral("A01"), 0}));
        {
            Transaction transaction(f.odbc());
            const auto batch = OdbcBatch::open(f.odbc(), Update, UpdateKinds);
            QVERIFY(batch);
            QVector<int> counts;
            QVERIFY(batch->add({1, QStringLiteral("a"), QStringLiteral("A01")}));
            QVERIFY(batch->run(&counts));
            QCOMPARE(counts, QVector<int>{1});
            QVERIFY(batch->add({5000, QStringLiteral("b"), QStringLiteral("A01")}));
            QVERIFY(batch->add({3, QStringLiteral("c"), QStringLiteral("A01")}));
            QVERIFY(!batch->run(&counts));
            QVERIFY(counts.isEmpty());
            QVERIFY2(batch->lastError().contains(QLatin1String("batchrows_v_check")),
                     qPrintable(batch->lastError()));
            QCOMPARE(batch->size(), 0);
        }
        QCOMPARE(f.school->rows(QStringLiteral("select count(*) from batchrows where v<>0")),
                 (QVector<QStringList>{{QStringLiteral("0")}}));
    }

    // Blocks grow while the server is quick and shrink when its rows take long, so that one
    // call stays far below the school's time limit.
    void blockFollowsTheServer()
    {
        OPEN_POSTGRES_FIXTURE(f);
        const auto batch = OdbcBatch::open(f.odbc(), Update, UpdateKinds);
        QVERIFY(batch);
        auto rowsUntilFull = [&] {
            qsizetype rows = 0;
            while (!batch->isFull() && rows < OdbcBatch::MaxRows) {
                if (!batch->add({1, QStringLiteral("k%1").arg(rows), QStringLiteral("A01")}))
                    return qsizetype(-1);
                ++rows;
            }
            return rows;
        };
        QVector<int> counts;
        const qsizetype first = rowsUntilFull();
        QCOMPARE(first, 2); // the first call has most of the time limit for each row
        QVERIFY(batch->run(&counts));
        // Nothing to update: quick, and the blocks grow to the most a call takes.
        qsizetype rows = first;
        for (int block = 0; block < 10 && rows < OdbcBatch::MaxRows; ++block) {
            const qsizetype next = rowsUntilFull();
            QVERIFY(next > rows && next <= 4 * rows);
            rows = next;
            QVERIFY(batch->run(&counts));
        }
        QCOMPARE(rows, OdbcBatch::MaxRows);

        QVERIFY(f.school->exec(QStringLiteral(
            "create function slow_row() returns trigger as "
            "'begin perform pg_sleep(0.02); return new; end' language plpgsql")));
        QVERIFY(f.school->exec(QStringLiteral("create trigger slow_row before update on batchrows "
                                              "for each row execute function slow_row()")));
        for (int i = 0; i < OdbcBatch::MaxRows; ++i)
            QVERIFY(f.school->insert(QStringLiteral("batchrows"),
                                     {QStringLiteral("k"), QStringLiteral("sub"), QStringLiteral("v")},
                                     {QStringLiteral("k%1").arg(i), QStringLiteral("A01"), 0}));
        // At 20 ms a row the grown block takes seconds; the next one is made to fit.
        for (int block = 0; block < 2; ++block) {
            rows = rowsUntilFull();
            QVERIFY(rows > 0);
            QVERIFY(batch->run(&counts));
        }
        QVERIFY2(rows * 20 <= 1500, qPrintable(QString::number(rows)));
    }

    // A value of another kind is not queued.
    void otherKindNotQueued()
    {
        OPEN_POSTGRES_FIXTURE(f);
        const auto batch = OdbcBatch::open(f.odbc(), Update, UpdateKinds);
        QVERIFY(batch);
        QVERIFY(!batch->add({QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("A01")}));
        QVERIFY(!batch->add({1, 2, QStringLiteral("A01")}));
        QVERIFY(!batch->add({1, QStringLiteral("a")}));
        QCOMPARE(batch->size(), 0);
        QVERIFY(batch->add({1, QStringLiteral("a"), QVariant()}));
        QCOMPARE(batch->size(), 1);
    }

    // Drivers that give no count for each row of an array, and connections that are not ODBC,
    // are left to the row-by-row path.
    void notForEveryDriver()
    {
        EXAM_OPEN_FIXTURE(f, SchoolKind::Sqlite)
        QVERIFY(f.school->exec(QStringLiteral("create table batchrows (k TEXT, sub TEXT, v INT)")));
        QVERIFY(!OdbcBatch::open(f.odbc(), Update, UpdateKinds));
        QVERIFY(!OdbcBatch::open(f.session->markingConnection(),
                                 QStringLiteral("update periodical1 set upload=? where sid=? and sub=?"),
                                 UpdateKinds));
    }
};

QTEST_GUILESS_MAIN(TestOdbcBatch)
#include "tst_odbcbatch.moc"
