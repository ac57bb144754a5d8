// The stamp the score export trusts: it moves with another connection's commit and with nothing
// else, and only SQLite gives one.
#include "db/changestamp.h"
#include "db/connections.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>
#include <QTest>

using namespace exam;
using namespace exam::test;

class TestChangeStamp : public QObject
{
    Q_OBJECT

private slots:
    // The fixture's marking.exec plays the other connection; this test opens its own SQLite
    // connection to the same marking file.
    void movesWithOtherConnectionsOnly()
    {
        MarkingFolder marking;
        QVERIFY(marking.isValid());
        const QString name = uniqueConnectionName(QStringLiteral("stamp"));
        {
            QSqlDatabase own = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            own.setDatabaseName(marking.markingFile());
            QVERIFY(own.open());
            const std::optional<qint64> first = changeStamp(own);
            QVERIFY(first);

            QVERIFY(QSqlQuery(own).exec(QStringLiteral("insert into class(class) values('101')")));
            QCOMPARE(changeStamp(own), first); // its own writes do not count

            QVERIFY(marking.exec(QStringLiteral("insert into class(class) values('102')")));
            const std::optional<qint64> second = changeStamp(own);
            QVERIFY(second);
            QVERIFY(*second != *first);
            QCOMPARE(changeStamp(own), second); // reading changes nothing
        }
        removeConnection(name);
    }

    // The school here is SQLite but is reached over ODBC, so the session's school connection still
    // gives no stamp.
    void noStampOverOdbc()
    {
        QString whyNot;
        auto school = SchoolDb::create(SchoolKind::Sqlite, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        MarkingFolder marking;
        auto session = openSession(*school, marking);
        QVERIFY(session);
        QVERIFY(!changeStamp(session->schoolConnection()));
    }
};

QTEST_GUILESS_MAIN(TestChangeStamp)
#include "tst_changestamp.moc"
