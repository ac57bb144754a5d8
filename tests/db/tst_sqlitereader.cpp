// The marking database's rows read through SQLite's own interface against Qt's SQLite driver: the
// same columns, types and values, Null apart from the empty text, and every case the reader does
// not take on left to Qt whole.
#include "db/readtrace.h"
#include "db/snapshot.h"
#include "db/sqlitedirect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <memory>
#include <QTemporaryDir>
#include <QTest>

using namespace exam;

namespace {

// A value as "type:text", Null as "type:<null>", so that a row compares type and value at once.
QString described(const QVariant &value)
{
    return QLatin1String(value.metaType().name()) + QLatin1Char(':') +
           (value.isNull() ? QStringLiteral("<null>") : value.toString());
}

struct QtRows
{
    QStringList columns;
    QVector<QStringList> rows;
};

QtRows viaQt(QSqlDatabase db, const QString &sql, const QVariantList &params)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, params.at(i));
    QtRows result;
    if (!query.exec())
        return result;
    for (int i = 0; i < query.record().count(); ++i)
        result.columns.append(query.record().fieldName(i));
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row.append(described(query.value(i)));
        result.rows.append(row);
    }
    return result;
}

QVector<QStringList> described(const QVector<QVector<QVariant>> &rows)
{
    QVector<QStringList> result;
    for (const QVector<QVariant> &values : rows) {
        QStringList row;
        for (const QVariant &v : values)
            row.append(described(v));
        result.append(row);
    }
    return result;
}

} // namespace

class TestSqliteReader : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A new file for every test.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        m_db.setDatabaseName(m_dir->filePath(QStringLiteral("exam.mdb")));
        QVERIFY2(m_db.open(), qPrintable(m_db.lastError().text()));
        exec(QStringLiteral("create table mixed (id INTEGER, code TEXT(6), name VARCHAR(20), "
                            "score DOUBLE, data BLOB, \"科別\" TEXT)"));
        QSqlQuery insert(m_db);
        QVERIFY(insert.prepare(QStringLiteral("insert into mixed values (?,?,?,?,?,?)")));
        const QVector<QVariantList> rows = {
            QVariantList{1, QStringLiteral("A01"), QStringLiteral("王小明"), 85.5,
             QByteArray("\x01\x02", 2), QStringLiteral("普通科")},
            QVariantList{2, QStringLiteral(""), QVariant(), QVariant(), QVariant(), QStringLiteral("")},
            QVariantList{3, QStringLiteral(" 7 "), QStringLiteral("碁銹€ O'Brien"), 1.0, QByteArray(""),
             QVariant()},
            // Numbers in text columns and texts in number columns, as SQLite keeps them.
            QVariantList{4, 42, QStringLiteral("x"), QStringLiteral("not a number"), 3.25, 7},
            QVariantList{5, QString::fromLatin1("a\0b", 3), QStringLiteral("Ünïcødé 𠀀"), -0.5,
             QStringLiteral("text"), QStringLiteral("\t")},
        };
        for (const QVariantList &row : rows) {
            for (int i = 0; i < row.size(); ++i)
                insert.bindValue(i, row.at(i));
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        // Bytes that are no UTF-8 in a text column: SQLite converts them its own way.
        exec(QStringLiteral("insert into mixed(id,name) values (6, cast(x'41e2ff42' as text))"));
    }

    void cleanup()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        m_dir.reset();
    }

    void sameValuesAsQt_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::newRow("every row") << QStringLiteral("select * from mixed order by id")
                                   << QVariantList{};
        QTest::newRow("expressions and quoted names")
            << QStringLiteral("select id*2, \"科別\", count(*) as \"n\" from mixed group by id")
            << QVariantList{};
        QTest::newRow("text parameter")
            << QStringLiteral("select id from mixed where code=? or name like ?")
            << QVariantList{QStringLiteral("A01"), QStringLiteral("碁%")};
        QTest::newRow("null parameter")
            << QStringLiteral("select id from mixed where ? is null") << QVariantList{QString()};
        QTest::newRow("no rows") << QStringLiteral("select id, name from mixed where id<0")
                                 << QVariantList{};
    }
    void sameValuesAsQt()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        const std::optional<SqliteRows> read = readSqliteRows(m_db, sql, params);
        QVERIFY(read);
        const QtRows qt = viaQt(m_db, sql, params);
        QCOMPARE(read->columns, qt.columns);
        QCOMPARE(described(read->rows), qt.rows);
    }

    // Null text stays apart from the empty text, and numbers stay numbers.
    void nullAndTypes()
    {
        const std::optional<SqliteRows> read =
            readSqliteRows(m_db, QStringLiteral("select * from mixed order by id"), {});
        QVERIFY(read);
        QVERIFY(!read->rows.at(1).at(1).isNull());
        QVERIFY(read->rows.at(1).at(2).isNull());
        QCOMPARE(read->rows.at(1).at(2).metaType(), QMetaType::fromType<QString>());
        QCOMPARE(read->rows.at(0).at(0).metaType(), QMetaType::fromType<qlonglong>());
        QCOMPARE(read->rows.at(0).at(3).metaType(), QMetaType::fromType<double>());
        QCOMPARE(read->rows.at(4).at(1).toString(), QString::fromLatin1("a\0b", 3));
    }

    // The cursor gives each value, its text and its number as Qt's value does, Null as such.
    void cursorAsQt()
    {
        const QString sql = QStringLiteral("select * from mixed order by id");
        const std::unique_ptr<SqliteCursor> cursor = SqliteCursor::open(m_db, sql);
        QVERIFY(cursor);
        QSqlQuery query(m_db);
        QVERIFY(query.exec(sql));
        const int width = query.record().count();
        int rows = 0;
        while (query.next()) {
            QVERIFY(cursor->next());
            ++rows;
            for (int i = 0; i < width; ++i) {
                QCOMPARE(cursor->isNull(i), query.value(i).isNull());
                QCOMPARE(cursor->text(i), query.value(i).toString());
                for (const QString &same : {QStringLiteral("A01"), QStringLiteral(""), QString()})
                    QCOMPARE(cursor->text(i, same), query.value(i).toString());
                QCOMPARE(cursor->number(i), query.value(i).toLongLong());
                QCOMPARE(described(cursor->value(i)), described(query.value(i)));
            }
        }
        QVERIFY(!cursor->next());
        QVERIFY(!cursor->failed());
        QCOMPARE(rows, 6);
        QVERIFY(!SqliteCursor::open(m_db, QStringLiteral("select * from nothere")));
    }

    // What the reader does not take on returns nothing; the snapshot then reads it through Qt,
    // which gives the same values or its own error.
    void leftToQt_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<bool>("opens");
        QTest::newRow("number parameter")
            << QStringLiteral("select name from mixed where id=?") << QVariantList{1} << true;
        QTest::newRow("missing parameter")
            << QStringLiteral("select name from mixed where id=? and code=?")
            << QVariantList{QStringLiteral("1")} << false;
        QTest::newRow("syntax error") << QStringLiteral("select from where") << QVariantList{}
                                      << false;
        QTest::newRow("unknown table")
            << QStringLiteral("select * from nothere") << QVariantList{} << false;
        QTest::newRow("two statements")
            << QStringLiteral("select 1; select 2") << QVariantList{} << false;
    }
    void leftToQt()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(bool, opens);
        QVERIFY(!readSqliteRows(m_db, sql, params));
        QString error;
        const std::optional<Snapshot> rs = openSnapshot(m_db, sql, params, &error);
        QCOMPARE(bool(rs), opens);
        if (opens) {
            const QtRows qt = viaQt(m_db, sql, params);
            QCOMPARE(rs->size(), int(qt.rows.size()));
        } else {
            QVERIFY(!error.isEmpty());
        }
    }

    // Another connection holding the file exclusively: a read ends after the connection's busy
    // time with the database's reason, and is not asked again through Qt to wait once more.
    void busyDatabaseWaitedOnce()
    {
        constexpr int BusyMs = 1500;
        m_db.close();
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyMs));
        QVERIFY(m_db.open());
        {
            QSqlDatabase holder =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(m_db.databaseName());
            QVERIFY(holder.open());
            QSqlQuery hold(holder);
            QVERIFY2(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")),
                     qPrintable(hold.lastError().text()));
            QElapsedTimer timer;
            timer.start();
            QString error;
            QVERIFY(!openSnapshot(m_db, QStringLiteral("select * from mixed"), {}, &error));
            const qint64 waited = timer.elapsed();
            QVERIFY2(error.contains(QLatin1String("locked")), qPrintable(error));
            QVERIFY2(waited < 2 * BusyMs - 100, qPrintable(QString::number(waited)));
            QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
            // Free again, the same read succeeds.
            QVERIFY(openSnapshot(m_db, QStringLiteral("select * from mixed")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }

    // The reader runs inside the connection's transaction and sees its own uncommitted rows.
    void insideTransaction()
    {
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        exec(QStringLiteral("insert into mixed(id) values (99)"));
        const std::optional<SqliteRows> read =
            readSqliteRows(m_db, QStringLiteral("select count(*) from mixed"), {});
        exec(QStringLiteral("ROLLBACK"));
        QVERIFY(read);
        QCOMPARE(read->rows.at(0).at(0).toInt(), 7);
    }

    // A trace holds every read once, as it was asked, whichever way it was read; a read before
    // the trace and a cursor that could not open are not in it.
    void traceHoldsEachReadOnce()
    {
        const QString cursorSql = QStringLiteral("select id from mixed");
        const QString directSql = QStringLiteral("select name from mixed where code=?");
        const QString qtSql = QStringLiteral("select name from mixed where id=?"); // left to Qt
        QVERIFY(openSnapshot(m_db, cursorSql));
        ReadTrace trace;
        QVERIFY(SqliteCursor::open(m_db, cursorSql));
        QVERIFY(!SqliteCursor::open(m_db, QStringLiteral("select * from nothere")));
        QVERIFY(openSnapshot(m_db, directSql, {QStringLiteral("A01")}));
        QVERIFY(openSnapshot(m_db, qtSql, {1}));
        const QVector<TracedRead> &reads = trace.reads();
        QCOMPARE(reads.size(), 3);
        QCOMPARE(reads.at(0).sql, cursorSql);
        QVERIFY(reads.at(0).cursor);
        QCOMPARE(reads.at(1).sql, directSql);
        QCOMPARE(reads.at(1).params, QVariantList{QStringLiteral("A01")});
        QVERIFY(!reads.at(1).cursor);
        QCOMPARE(reads.at(2).sql, qtSql);
        QCOMPARE(reads.at(2).params, QVariantList{1});
        for (const TracedRead &read : reads)
            QCOMPARE(read.db.connectionName(), m_db.connectionName());
    }

private:
    void exec(const QString &sql)
    {
        QSqlQuery query(m_db);
        QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QSqlDatabase m_db;
};

QTEST_GUILESS_MAIN(TestSqliteReader)
#include "tst_sqlitereader.moc"
