// Statements on the marking database: each value is stored with its type and exactly, a refused
// row does not stop the next, and a run's transaction takes the write lock at once.
#include "db/statement.h"
#include "tests/support/testsupport.h"
#include "transfer/refusedrows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace exam;
using namespace exam::test;

namespace {

// typeof() and the text of the one value in row `id` of table v.
QString stored(const MarkingFolder &marking, int id)
{
    const auto rows = marking.rows(QStringLiteral("select typeof(x), x from v where id=?"), {id});
    return rows.isEmpty() ? QStringLiteral("<no row>") : rows.first().join(QLatin1Char('|'));
}

// The marking database, or a school database through its ODBC driver, by the name of a test row.
struct AnyDatabase
{
    explicit AnyDatabase(const QString &name)
    {
        if (name != QLatin1String("marking"))
            school = SchoolDb::create(schoolKindFromName(name), &whyNot);
    }
    QSqlDatabase db() const { return school ? school->db() : marking.db(); }
    QVector<QStringList> rows(const QString &sql) const
    {
        return school ? school->rows(sql) : marking.rows(sql);
    }

    MarkingFolder marking;
    std::unique_ptr<SchoolDb> school;
    QString whyNot;
};

} // namespace

class TestStatement : public QObject
{
    Q_OBJECT

private slots:
    void valuesStoredExactly_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("int") << QVariant(42) << QStringLiteral("integer|42");
        QTest::newRow("negative long")
            << QVariant(qint64(-9000000000)) << QStringLiteral("integer|-9000000000");
        // Stored as its digits rather than wrapped round to a negative number.
        QTest::newRow("unsigned beyond signed") << QVariant(qulonglong(18446744073709551615ULL))
                                                << QStringLiteral("text|18446744073709551615");
        QTest::newRow("double") << QVariant(72.5) << QStringLiteral("real|72.5");
        QTest::newRow("bool") << QVariant(true) << QStringLiteral("integer|1");
        QTest::newRow("text") << QVariant(QStringLiteral("王小明"))
                              << QStringLiteral("text|王小明");
        QTest::newRow("text with quote and NUL-free symbols")
            << QVariant(QStringLiteral("O'Neil; {x}=%41"))
            << QStringLiteral("text|O'Neil; {x}=%41");
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QStringLiteral("text|");
        // The transfers mean the empty text by a null one; only an invalid value is NULL.
        QTest::newRow("null text") << QVariant(QString()) << QStringLiteral("text|");
        QTest::newRow("no value") << QVariant() << QStringLiteral("null|<null>");
    }
    void valuesStoredExactly()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        MarkingFolder marking;
        QVERIFY(marking.isValid());
        QVERIFY(marking.exec(QStringLiteral("create table v(id integer, x)")));
        {
            Statement statement(marking.db(), QStringLiteral("insert into v(id,x) values(?,?)"));
            QVERIFY(statement.isPrepared());
            QVERIFY2(statement.exec({1, value}), qPrintable(statement.lastError()));
            QCOMPARE(statement.rowsAffected(), 1);
        }
        QCOMPARE(stored(marking, 1), expected);
    }

    // Values handed encoded (texts as UTF-8, whole numbers) are stored as the same values as
    // through exec(), on the marking database's direct path and through Qt's ODBC driver alike;
    // a refused row is reported and the next one goes in.
    void encodedValuesStoredExactly_data()
    {
        QTest::addColumn<QString>("database");
        for (const char *database : {"marking", "sqlite", "postgres"})
            QTest::newRow(database) << QString::fromLatin1(database);
    }
    void encodedValuesStoredExactly()
    {
        QFETCH(QString, database);
        AnyDatabase opened(database);
        if (!opened.school && database != QLatin1String("marking"))
            EXAM_SET_UP_FAILED(schoolKindFromName(database), opened.whyNot);
        const QSqlDatabase db = opened.db();
        QVERIFY(execute(db, QStringLiteral("create table u (id bigint, a varchar(30), "
                                           "b varchar(30) check (b <> 'no'))")));
        Statement insert(db, QStringLiteral("insert into u (id,a,b) values (?,?,?)"));
        QVERIFY2(insert.isPrepared(), qPrintable(insert.lastError()));
        // With a character beyond the Basic Multilingual Plane (four bytes in UTF-8).
        const QByteArray chinese = QStringLiteral("王小明（國文）\U00020000").toUtf8();
        const QByteArray quoted("O'Neil; %41 \\");
        struct Row
        {
            EncodedValue values[3];
            bool stored;
        };
        const Row given[] = {
            {{qint64(1), chinese, quoted}, true},
            {{qint64(2), QByteArrayView(), ""}, true}, // a null view: the empty text
            {{qint64(3), "x", "no"}, false},           // refused
            // one character, nothing after it ends it; a number beyond 32 bits
            {{qint64(-9000000000), QByteArrayView(chinese).first(3), "ok"}, true},
        };
        for (const Row &row : given) {
            QCOMPARE(insert.execEncoded(row.values), row.stored);
            if (row.stored)
                QCOMPARE(insert.rowsAffected(), 1);
            else
                QVERIFY(!insert.lastError().isEmpty());
        }
        const QVector<QStringList> expected = {
            {QStringLiteral("-9000000000"), QStringLiteral("王"), QStringLiteral("ok")},
            {QStringLiteral("1"), QStringLiteral("王小明（國文）\U00020000"),
             QString::fromLatin1(quoted)},
            {QStringLiteral("2"), QString(), QString()},
        };
        QCOMPARE(opened.rows(QStringLiteral("select id, coalesce(a, '<null>'), "
                                            "coalesce(b, '<null>') from u order by id")),
                 expected);
    }

    // A statement run with fewer values than parameters binds NULL for the rest, on every path:
    // no value of an earlier row is left behind in a later one.
    void missingValuesAreNull_data() { encodedValuesStoredExactly_data(); }
    void missingValuesAreNull()
    {
        QFETCH(QString, database);
        AnyDatabase opened(database);
        if (!opened.school && database != QLatin1String("marking"))
            EXAM_SET_UP_FAILED(schoolKindFromName(database), opened.whyNot);
        QVERIFY(execute(opened.db(), QStringLiteral("create table w (id bigint, a varchar(30))")));
        // Marks in quotes, names and comments are no parameters.
        Statement insert(opened.db(),
                         QStringLiteral("insert into w (\"id\",a) /* ? */ values (?, -- ?\n"
                                        "coalesce(?, 'no ? here'))"));
        QVERIFY2(insert.isPrepared(), qPrintable(insert.lastError()));
        // Short on the first execution too, before any value was ever bound.
        QVERIFY2(insert.exec({1}), qPrintable(insert.lastError()));
        QVERIFY2(insert.exec({2, QStringLiteral("王")}), qPrintable(insert.lastError()));
        QVERIFY2(insert.exec({3}), qPrintable(insert.lastError()));
        const QVector<QStringList> expected = {{QStringLiteral("1"), QStringLiteral("no ? here")},
                                               {QStringLiteral("2"), QStringLiteral("王")},
                                               {QStringLiteral("3"), QStringLiteral("no ? here")}};
        QCOMPARE(opened.rows(QStringLiteral("select id, coalesce(a, '<null>') from w order by id")),
                 expected);
    }

    // A statement leaves the caller's values as they were (a null text stays null, a literal is
    // not copied into a buffer of its own), and a row refused as equal to a stored one is found
    // stored: the check binds a null text as the empty text, as the insert did.
    void storedRowFoundByItsValues_data() { encodedValuesStoredExactly_data(); }
    void storedRowFoundByItsValues()
    {
        QFETCH(QString, database);
        AnyDatabase opened(database);
        if (!opened.school && database != QLatin1String("marking"))
            EXAM_SET_UP_FAILED(schoolKindFromName(database), opened.whyNot);
        const QSqlDatabase db = opened.db();
        QVERIFY(execute(db, QStringLiteral("create table s (a varchar(10), b varchar(10))")));
        QVERIFY(execute(db, QStringLiteral("create unique index s_ab on s (a, b)")));
        const QString sql = QStringLiteral("insert into s(a,b) values (?,?)");
        Statement insert(db, sql);
        QVERIFY2(insert.isPrepared(), qPrintable(insert.lastError()));
        const QString literal = QStringLiteral("甲");
        const QVariantList values{literal, QString()};
        QVERIFY2(insert.exec(values), qPrintable(insert.lastError()));
        QVERIFY(values.at(1).toString().isNull());
        QCOMPARE(values.at(0).toString().constData(), literal.constData());
        QVERIFY(!insert.exec(values)); // the unique index refuses the same row again

        const StoredRowCheck stored(db, sql);
        QVERIFY(stored.holds(values));
        QVERIFY(stored.holds({literal, QStringLiteral("")}));
        QVERIFY(!stored.holds({QStringLiteral("乙"), QString()}));
        QVERIFY(!stored.holds({literal, QVariant()})); // a NULL equals nothing
    }

    // A refused row is reported with the database's reason, and the statement goes on with the
    // next row.
    void refusedRowAndNext()
    {
        MarkingFolder marking;
        QVERIFY(marking.exec(QStringLiteral("create table k(a text primary key)")));
        Statement insert(marking.db(), QStringLiteral("insert into k values(?)"));
        QVERIFY(insert.exec({QStringLiteral("a")}));
        QVERIFY(!insert.exec({QStringLiteral("a")}));
        QVERIFY2(insert.lastError().contains(QStringLiteral("UNIQUE")),
                 qPrintable(insert.lastError()));
        QVERIFY(insert.exec({QStringLiteral("b")}));
        Statement update(marking.db(), QStringLiteral("update k set a=a where a<>?"));
        QVERIFY(update.exec({QStringLiteral("zzz")}));
        QCOMPARE(update.rowsAffected(), 2);
        Statement broken(marking.db(), QStringLiteral("insert into nowhere values(?)"));
        QVERIFY(!broken.isPrepared());
        QVERIFY(!broken.lastError().isEmpty());
    }

    // Through Qt's driver too (ODBC here, and every database on Windows) the reason is the
    // database's own, without Qt's generic English phrase, as the refused-row lists show it.
    void refusalInTheDatabasesWords()
    {
        QString whyNot;
        const std::unique_ptr<SchoolDb> school = SchoolDb::create(SchoolKind::Postgres, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Postgres, whyNot);
        QVERIFY(school->exec(QStringLiteral("create table k(a integer check (a < 10))")));
        Statement insert(school->db(), QStringLiteral("insert into k values(?)"));
        QVERIFY(insert.exec({9}));
        QVERIFY(!insert.exec({11}));
        QVERIFY2(insert.lastError().contains(QStringLiteral("check constraint")),
                 qPrintable(insert.lastError()));
        QVERIFY2(!insert.lastError().contains(QStringLiteral("QODBC")),
                 qPrintable(insert.lastError()));
    }

    // The transaction holds the write lock from its start: another writer is kept out before
    // the first statement, and a rollback leaves nothing behind.
    void transactionLocksAtOnce()
    {
        MarkingFolder marking;
        QVERIFY(marking.exec(QStringLiteral("create table k(a text)")));
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(marking.markingFile());
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(other.open());
        {
            Transaction transaction(marking.db());
            QVERIFY(transaction.isActive());
            QSqlQuery q(other);
            QVERIFY(!q.exec(QStringLiteral("insert into k values('other')")));
            QVERIFY(execute(marking.db(), QStringLiteral("insert into k values('mine')")));
            // Rolled back when it goes out of scope.
        }
        QCOMPARE(marking.rows(QStringLiteral("select count(*) from k")).value(0).value(0),
                 QStringLiteral("0"));
        QSqlDatabase impatient =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("impatient"));
        impatient.setDatabaseName(marking.markingFile());
        impatient.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
        QVERIFY(impatient.open());
        {
            QSqlQuery q(other);
            QVERIFY(q.exec(QStringLiteral("begin immediate")));
            Transaction refused(impatient);
            QVERIFY(!refused.isActive());
            QVERIFY(!refused.lastError().isEmpty());
            QVERIFY(q.exec(QStringLiteral("rollback")));
        }
        for (QSqlDatabase *db : {&other, &impatient}) {
            const QString name = db->connectionName();
            db->close();
            *db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
    }
};

QTEST_GUILESS_MAIN(TestStatement)
#include "tst_statement.moc"
