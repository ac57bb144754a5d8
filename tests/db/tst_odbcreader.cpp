// The block reader against Qt's own ODBC path, through both ODBC drivers: the same columns and
// values, and every case it does not take on left to Qt whole.
#include "db/odbcreader.h"
#include "db/snapshot.h"
#include "db/statement.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>
#include <QSqlRecord>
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

// A value as "type:text", Null as "type:<null>", so that a row compares type and value at once.
QString described(const QVariant &value)
{
    return QLatin1String(value.metaType().name()) + QLatin1Char(':') +
           (value.isNull() ? QStringLiteral("<null>") : value.toString());
}

// Rows as Qt's own ODBC path reads them.
QVector<QStringList> viaQt(QSqlDatabase db, const QString &sql, const QVariantList &params)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, params.at(i));
    QVector<QStringList> rows;
    if (!query.exec())
        return rows;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row.append(described(query.value(i)));
        rows.append(row);
    }
    return rows;
}

QVector<QStringList> described(const OdbcRows &read)
{
    QVector<QStringList> rows;
    for (const QVector<QVariant> &values : read.rows) {
        QStringList row;
        for (const QVariant &v : values)
            row.append(described(v));
        rows.append(row);
    }
    return rows;
}

} // namespace

#define OPEN_FIXTURE(f)                                                                            \
    QFETCH(QString, school);                                                                       \
    EXAM_OPEN_FIXTURE(f, schoolKindFromName(school))                                               \
    QVERIFY(f.school->insert(QStringLiteral("basbas"), {QStringLiteral("schno")},                  \
                             {QStringLiteral("0001")}))

class TestOdbcReader : public QObject
{
    Q_OBJECT

private slots:
    // Text, whole numbers and decimals, with Null apart from empty text: the same types and
    // values as Qt's own path, so that a change of either shows here.
    void sameValuesAsQt_data() { addSchoolKindRows(); }
    void sameValuesAsQt()
    {
        OPEN_FIXTURE(f);
        QString create = QStringLiteral(
            "create table mixed (id INTEGER, code VARCHAR(6), name VARCHAR(20), big BIGINT, "
            "score NUMERIC(6,1), ratio DOUBLE PRECISION, small SMALLINT");
        QStringList columns{QStringLiteral("id"),    QStringLiteral("code"),
                            QStringLiteral("name"),  QStringLiteral("big"),
                            QStringLiteral("score"), QStringLiteral("ratio"),
                            QStringLiteral("small")};
        QVector<QVariantList> values{
            {1, QStringLiteral("A01"), QStringLiteral("王小明"), Q_INT64_C(9007199254740993), 85.5,
             0.1, 7},
            {2, QStringLiteral(""), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
            {3, QStringLiteral(" 7 "), QStringLiteral("碁銹€ O'Brien"), Q_INT64_C(-1), -0.5, 1e10,
             -32768},
        };
        if (f.school->kind() == SchoolKind::Sqlite) {
            // Unsigned kinds, which only the SQLite driver declares: read as unsigned, as Qt does.
            create += QStringLiteral(", tiny TINYINT, flag BIT, wide INTEGER UNSIGNED");
            columns << QStringLiteral("tiny") << QStringLiteral("flag") << QStringLiteral("wide");
            values[0] << 200 << 1 << Q_INT64_C(4000000000);
            values[1] << QVariant() << QVariant() << QVariant();
            values[2] << 0 << 0 << 7;
        }
        QVERIFY(f.school->exec(create + QLatin1Char(')')));
        for (const QVariantList &row : values)
            QVERIFY(f.school->insert(QStringLiteral("mixed"), columns, row));

        const QString sql = QStringLiteral("select * from mixed order by id");
        const std::optional<OdbcRows> read = readOdbcRows(f.odbc(), sql, {});
        QVERIFY(read);
        QCOMPARE(read->columns, columns);
        QCOMPARE(described(*read), viaQt(f.odbc(), sql, {}));
        // Null text stays apart from the empty text, and numbers stay numbers, so that the
        // transfers' number rules see them as such.
        QVERIFY(!read->rows.at(1).at(1).isNull());
        QVERIFY(read->rows.at(1).at(2).isNull());
        QCOMPARE(read->rows.at(0).at(0).metaType(), QMetaType::fromType<int>());
        QCOMPARE(read->rows.at(0).at(3).toLongLong(), Q_INT64_C(9007199254740993));
        QCOMPARE(read->rows.at(0).at(4).metaType(), QMetaType::fromType<double>());
        if (f.school->kind() == SchoolKind::Sqlite)
            QCOMPARE(read->rows.at(0).at(9).toLongLong(), Q_INT64_C(4000000000));
    }

    // Rows beyond one block, in order, and Chinese column names as the driver gives them.
    void manyRowsAndNames_data() { addSchoolKindRows(); }
    void manyRowsAndNames()
    {
        OPEN_FIXTURE(f);
        {
            Transaction transaction(f.school->db());
            for (int i = 0; i < 1000; ++i)
                QVERIFY(f.school->insert(QStringLiteral("z_dept"),
                                         {QStringLiteral("科別簡碼"), QStringLiteral("科別中文名")},
                                         {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                                          QStringLiteral("第%1科").arg(i)}));
            QVERIFY(transaction.commit());
        }
        const std::optional<OdbcRows> read =
            readOdbcRows(f.odbc(), QStringLiteral("SELECT * from z_dept order by 科別簡碼"), {});
        QVERIFY(read);
        QCOMPARE(read->columns,
                 (QStringList{QStringLiteral("科別簡碼"), QStringLiteral("科別中文名")}));
        QCOMPARE(read->rows.size(), 1000);
        for (int i = 0; i < 1000; i += 111) {
            QCOMPARE(read->rows.at(i).at(0).toString(),
                     QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
            QCOMPARE(read->rows.at(i).at(1).toString(), QStringLiteral("第%1科").arg(i));
        }
    }

    // Text parameters go in bound, quotes and all; a null text is SQL NULL.
    void parameters_data() { addSchoolKindRows(); }
    void parameters()
    {
        OPEN_FIXTURE(f);
        const QStringList columns{QStringLiteral("subno"), QStringLiteral("scname"),
                                  QStringLiteral("schno")};
        QVERIFY(
            f.school->insert(QStringLiteral("subdat"), columns,
                             {QStringLiteral("A01"), QStringLiteral("國文"), QStringLiteral("1")}));
        QVERIFY(f.school->insert(
            QStringLiteral("subdat"), columns,
            {QStringLiteral("A02"), QStringLiteral("x' or '1'='1"), QStringLiteral("1")}));
        const QString sql = QStringLiteral("select subno from subdat where scname=? and schno=?");
        for (const QString &name : {QStringLiteral("國文"), QStringLiteral("x' or '1'='1")}) {
            const std::optional<OdbcRows> read =
                readOdbcRows(f.odbc(), sql, {name, QStringLiteral("1")});
            QVERIFY(read);
            QCOMPARE(read->rows.size(), 1);
        }
        const QVariantList nullName{QString(), QStringLiteral("1")};
        const std::optional<OdbcRows> none = readOdbcRows(f.odbc(), sql, nullName);
        QVERIFY(none);
        QCOMPARE(none->rows.size(), 0);
        QCOMPARE(described(*none), viaQt(f.odbc(), sql, nullName));
    }

    // What the reader does not take on returns nothing, and the snapshot still gets every
    // value whole through Qt.
    void leftToQt_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("expected"); // the snapshot's first value, or "<none>"
        for (const SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
            const QString school = schoolKindName(kind);
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(school + QLatin1Char('/') + QLatin1String(name)))
                       << school;
            };
            row("date column")
                << QStringLiteral(
                       "create table dated (d DATE)|insert into dated values ('2026-12-12')")
                << QStringLiteral("select d from dated") << QVariantList{}
                << QStringLiteral("2026-12-12");
            row("number parameter")
                << QString() << QStringLiteral("select schno from basbas where 1=?")
                << QVariantList{1} << QStringLiteral("0001");
            row("query fails") << QString() << QStringLiteral("select * from no_such_table")
                               << QVariantList{} << QStringLiteral("<none>");
            if (kind == SchoolKind::Sqlite) {
                // SQLite keeps text longer than its declared length (40 here).
                const QString longName = QStringLiteral("一二三四五六七八九十").repeated(10);
                row("text longer than declared")
                    << QStringLiteral("insert into basbas (schno, schname) values ('0002', '%1')")
                           .arg(longName)
                    << QStringLiteral("select schname from basbas where schno='0002'")
                    << QVariantList{} << longName;
            }
        }
    }
    void leftToQt()
    {
        QFETCH(QString, setup);
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QString, expected);
        OPEN_FIXTURE(f);
        for (const QString &statement : setup.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            QVERIFY(f.school->exec(statement));
        QVERIFY(!readOdbcRows(f.odbc(), sql, params));
        const std::optional<Snapshot> rs = openSnapshot(f.odbc(), sql, params);
        QCOMPARE(rs ? rs->value(0, 0).toString() : QStringLiteral("<none>"), expected);
    }

    // The marking database is not reached through ODBC here: Qt's SQLite driver reads it.
    void otherDriversLeftToQt()
    {
        MarkingFolder marking;
        QVERIFY(marking.isValid());
        QVERIFY(!readOdbcRows(marking.db(), QStringLiteral("select * from class"), {}));
    }
};

QTEST_GUILESS_MAIN(TestOdbcReader)
#include "tst_odbcreader.moc"
