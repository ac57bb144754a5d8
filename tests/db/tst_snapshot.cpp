/*
 * Qt Test cases for Snapshot, Statement, Transaction and the source-text checks. Database rows run
 * once per school kind: makeSchool() builds a fixture with one basbas row, openSession() connects
 * through a marking folder, and openSnapshot() or Statement query the school connection. Other
 * cases build a Snapshot from rows in memory or use the marking folder's own database. A Snapshot
 * is read like a cursor: text(), value() and isNull() read the current row, next() and findNext()
 * move forward, and toFirst() rewinds, so the order of the checks matters.
 */
#include "db/snapshot.h"
#include "db/sourcetext.h"
#include "db/statement.h"
#include "tests/support/testsupport.h"

#include <QTest>

using namespace exam;
using namespace exam::test;

// Snapshots and bound statements through both ODBC drivers.
class TestSnapshot : public QObject
{
    Q_OBJECT
private slots:
    // addSchoolKindRows() fills the "school" column that makeSchool() fetches.
    void snapshot_data() { addSchoolKindRows(); }
    void snapshot();
    void roundTrip_data() { addSchoolKindRows(); }
    void roundTrip();
    void nonAsciiColumnNames_data() { addSchoolKindRows(); }
    void nonAsciiColumnNames();
    void failedQueryGivesNothing_data() { addSchoolKindRows(); }
    void failedQueryGivesNothing();
    void findKeepsRowOrder();
    void findOnLargeSnapshot();
    void transactionRollsBack();
    void sourceTexts_data();
    void sourceTexts();

private:
    // Reads the "school" column of the current data row, so only test functions whose data adds
    // that column may call it.
    std::unique_ptr<SchoolDb> makeSchool();
};

// The school database of the row's kind, with the school number 0001; null when it cannot be made.
std::unique_ptr<SchoolDb> TestSnapshot::makeSchool()
{
    QFETCH(QString, school);
    QString whyNot;
    auto db = SchoolDb::create(schoolKindFromName(school), &whyNot);
    if (!db) {
        qWarning().noquote() << whyNot;
        // db is null at this point, so returning it reports the failure after whyNot has been
        // logged.
        return db;
    }
    if (!db->insert(QStringLiteral("basbas"), {QStringLiteral("schno")},
                    {QStringLiteral("0001")})) {
        qWarning("cannot write basbas");
        return nullptr;
    }
    return db;
}

void TestSnapshot::snapshot()
{
    auto school = makeSchool();
    QVERIFY(school);
    const QStringList cols{QStringLiteral("subno"), QStringLiteral("scname"),
                           QStringLiteral("schno")};
    // Three rows differ only in scname: text, NULL and empty. They check that isNull() tells NULL
    // from empty while text() gives "" for both.
    QVERIFY(school->insert(QStringLiteral("subdat"), cols,
                           {QStringLiteral("A01"), QStringLiteral("國文"), QStringLiteral("1")}));
    QVERIFY(school->insert(QStringLiteral("subdat"), cols,
                           {QStringLiteral("A02"), QVariant(), QStringLiteral("1")}));
    QVERIFY(school->insert(QStringLiteral("subdat"), cols,
                           {QStringLiteral("A03"), QStringLiteral(""), QStringLiteral("1")}));
    MarkingFolder marking;
    auto session = openSession(*school, marking);
    QVERIFY(session);
    QCOMPARE(session->schoolNumber, QStringLiteral("0001"));

    // The schno filter is bound as ?, not written into the SQL.
    auto rs = openSnapshot(
        session->schoolConnection(),
        QStringLiteral("select subno, scname from subdat where schno=? order by subno"),
        {QStringLiteral("1")});
    QVERIFY(rs);
    QCOMPARE(rs->size(), 3); // exact before the first row is read
    // Column names are matched without regard to case: SCNAME finds scname.
    QCOMPARE(rs->text(QStringLiteral("SCNAME")), QStringLiteral("國文"));
    rs->next();
    QVERIFY(rs->isNull(QStringLiteral("scname")));
    QCOMPARE(rs->text(QStringLiteral("scname")), QStringLiteral(""));
    rs->next();
    QVERIFY(!rs->isNull(QStringLiteral("scname")));
    QCOMPARE(rs->text(QStringLiteral("scname")), QStringLiteral(""));
    rs->next();
    QVERIFY(rs->atEnd());
    rs->toFirst();
    // findNext() searches from the current row forward. After toFirst() it reaches A03 at position
    // 2, counting from zero.
    QVERIFY(rs->findNext(QStringLiteral("subno"), QStringLiteral("A03")));
    QCOMPARE(rs->position(), 2);
    // No row after A03 holds A01, and the failed search leaves the cursor at the end.
    QVERIFY(!rs->findNext(QStringLiteral("subno"), QStringLiteral("A01"))); // forward only
    QVERIFY(rs->atEnd());
}

void TestSnapshot::roundTrip()
{
    auto school = makeSchool();
    QVERIFY(school);
    MarkingFolder marking;
    auto session = openSession(*school, marking);
    QVERIFY(session);

    // The names hold an HTML numeric entity, a single quote, an SQL comment payload, a backslash
    // with double quotes, and CJK characters. Each must read back unchanged through the bound
    // insert.
    const QStringList names{QStringLiteral("王&#22531;明"), QStringLiteral("O'Brien 歐"),
                            QStringLiteral("'); delete from student; --"),
                            QStringLiteral("back\\slash \"q\""), QStringLiteral("碁銹€")};
    // The statement is prepared once and executed for each row. isPrepared() and lastError()
    // report a failed prepare.
    Statement insert(session->schoolConnection(),
                     QStringLiteral("insert into student(stdno, name, year11) values (?, ?, ?)"));
    QVERIFY2(insert.isPrepared(), qPrintable(insert.lastError()));
    // stdno is the loop index as text, so ordering by stdno returns the names in list order: 0 to
    // 4, then 9.
    for (int i = 0; i < names.size(); ++i)
        QVERIFY2(insert.exec({QString::number(i), names.at(i), QVariant()}),
                 qPrintable(insert.lastError()));
    // A null QString means the empty text, never NULL.
    QVERIFY(insert.exec({QStringLiteral("9"), QString(), QVariant()}));

    auto rs =
        openSnapshot(session->schoolConnection(),
                     QStringLiteral("select stdno, name, year11 from student order by stdno"));
    QVERIFY(rs);
    // The five names plus the row inserted with a null QString.
    QCOMPARE(rs->size(), names.size() + 1);
    for (const QString &name : names) {
        QCOMPARE(rs->text(QStringLiteral("name")), name);
        QVERIFY(rs->isNull(QStringLiteral("year11")));
        rs->next();
    }
    // After the loop the cursor stands on stdno 9, whose name must be empty text, not NULL.
    QVERIFY(!rs->isNull(QStringLiteral("name")));
    QCOMPARE(rs->text(QStringLiteral("name")), QStringLiteral(""));

    // Found by a bound value holding quotes, on the server's side.
    auto found =
        openSnapshot(session->schoolConnection(),
                     QStringLiteral("select stdno from student where name=?"), {names.at(2)});
    // names.at(2) holds quotes and a comment marker. Exactly one row, stdno 2, shows that it was
    // compared as a value.
    QVERIFY(found);
    QCOMPARE(found->size(), 1);
    QCOMPARE(found->text(QStringLiteral("stdno")), QStringLiteral("2"));
}

void TestSnapshot::nonAsciiColumnNames()
{
    auto school = makeSchool();
    QVERIFY(school);
    QVERIFY(school->insert(QStringLiteral("z_ugroup"),
                           {QStringLiteral("類組碼"), QStringLiteral("類組名稱")},
                           {QStringLiteral("3"), QStringLiteral("自然組")}));
    MarkingFolder marking;
    auto session = openSession(*school, marking);
    QVERIFY(session);
    // SELECT * returns the columns in table order, with their non-ASCII names as they were
    // created.
    auto rs = openSnapshot(session->schoolConnection(), QStringLiteral("SELECT * From z_ugroup"));
    QVERIFY(rs);
    QCOMPARE(rs->columns(), QStringList({QStringLiteral("類組碼"), QStringLiteral("類組名稱")}));
    QCOMPARE(rs->text(QStringLiteral("類組名稱")), QStringLiteral("自然組"));
}

void TestSnapshot::failedQueryGivesNothing()
{
    auto school = makeSchool();
    QVERIFY(school);
    MarkingFolder marking;
    auto session = openSession(*school, marking);
    QVERIFY(session);
    QString error;
    // A failing query gives a null result and fills error through the optional fourth argument.
    auto rs = openSnapshot(session->schoolConnection(),
                           QStringLiteral("select * from no_such_table"), {}, &error);
    QVERIFY(!rs);
    QVERIFY(!error.isEmpty());
    // The connection stays usable.
    QVERIFY(openSnapshot(session->schoolConnection(), QStringLiteral("select * from basbas")));
}

void TestSnapshot::findKeepsRowOrder()
{
    QVector<QVector<QVariant>> rows;
    for (const char *key : {"b", "a", "b", "c", "b"})
        rows.append({QString::fromLatin1(key), rows.size()});
    Snapshot rs({QStringLiteral("key1"), QStringLiteral("n")}, rows);
    // From row 0, the first b is row 0 itself. After next(), the search starts at row 1 and finds
    // row 2.
    QVERIFY(rs.findNext(QStringLiteral("key1"), QStringLiteral("b")));
    QCOMPARE(rs.value(QStringLiteral("n")).toInt(), 0);
    rs.next();
    QVERIFY(rs.findNext(QStringLiteral("key1"), QStringLiteral("b")));
    QCOMPARE(rs.value(QStringLiteral("n")).toInt(), 2);
    QVERIFY(rs.findNext(QStringLiteral("key1"), QStringLiteral("b"))); // the current row matches
    QCOMPARE(rs.position(), 2);
    rs.toFirst();
    // Column names match without regard to case, but values must match exactly: "B" finds nothing.
    QVERIFY(rs.findNext(QStringLiteral("KEY1"), QStringLiteral("c")));
    QCOMPARE(rs.position(), 3);
    QVERIFY(!rs.findNext(QStringLiteral("key1"), QStringLiteral("B"))); // exact text
    // An unknown column finds nothing and leaves the cursor at the end.
    QVERIFY(!rs.findNext(QStringLiteral("missing"), QStringLiteral("b")));
    QVERIFY(rs.atEnd());
}

void TestSnapshot::findOnLargeSnapshot()
{
    // One search per row over a large snapshot must not rescan from the first row each time;
    // 200,000 searches finish at once with the index (a scan would take minutes).
    const int n = 200000;
    QVector<QVector<QVariant>> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        rows.append({QString::number(i)});
    Snapshot rs({QStringLiteral("key1")}, rows);
    // Searching from the last key backward makes each search from row 0 as long as possible. A
    // linear scan would need about n²/2 = 2·10^10 row comparisons.
    for (int i = n - 1; i >= 0; --i) {
        rs.toFirst();
        QVERIFY(rs.findNext(QStringLiteral("key1"), QString::number(i)));
        QCOMPARE(rs.position(), i);
    }
}

void TestSnapshot::transactionRollsBack()
{
    MarkingFolder marking;
    QVERIFY(marking.isValid());
    {
        // Destroying the Transaction without commit() discards the insert, so the count below is
        // 0.
        Transaction t(marking.db());
        QVERIFY(t.isActive());
        QVERIFY(execute(marking.db(), QStringLiteral("insert into class(class) values (?)"),
                        {QStringLiteral("101")}));
    } // not committed
    QCOMPARE(marking.rows(QStringLiteral("select count(*) from class")).at(0).at(0),
             QStringLiteral("0"));
    {
        Transaction t(marking.db());
        QVERIFY(execute(marking.db(), QStringLiteral("insert into class(class) values (?)"),
                        {QStringLiteral("101")}));
        // After commit() the row stays once the Transaction is destroyed, so the count becomes 1.
        QVERIFY(t.commit());
    }
    QCOMPARE(marking.rows(QStringLiteral("select count(*) from class")).at(0).at(0),
             QStringLiteral("1"));
    QString error;
    // Outside any transaction, a refused execute() still returns false and fills error.
    QVERIFY(!execute(marking.db(), QStringLiteral("insert into class(class) values (?)"),
                     {QStringLiteral("1011")}, &error)); // wider than the column
    QVERIFY(!error.isEmpty());
}

void TestSnapshot::sourceTexts_data()
{
    // An empty problem means the value is accepted. Otherwise the message gives the 1-based UTF-16
    // position of the first bad code unit.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("problem");
    QTest::newRow("plain") << QVariant(QStringLiteral("00123")) << QString();
    QTest::newRow("null") << QVariant() << QString();
    QTest::newRow("number") << QVariant(12.5) << QString();
    QTest::newRow("chinese and a pair")
        << QVariant(QStringLiteral("王小明\U0002000B")) << QString();
    // U+D7FF, U+E000 and U+F8FF lie just outside the surrogate range D800–DFFF and must pass.
    QTest::newRow("next to the surrogates")
        << QVariant(QString(QChar(0xD7FF)) + QChar(0xE000) + QChar(0xF8FF)) << QString();
    // The pair fills positions 1 and 2, so the lone low surrogate is at position 3.
    QTest::newRow("a pair, then a lone low surrogate")
        << QVariant(QStringLiteral("\U0002000B") + QChar(0xDC00))
        << QStringLiteral("含有不成對的 UTF-16 代理字元 (第 3 個字)");
    // "001" fills positions 1 to 3, so the NUL is at 4. The next row gives the same number, which
    // shows that a trailing NUL is reported too.
    QTest::newRow("nul inside") << QVariant(QStringLiteral("001") + QChar(0) + QStringLiteral("23"))
                                << QStringLiteral("含有 NUL 字元 (第 4 個字)");
    QTest::newRow("nul at the end") << QVariant(QStringLiteral("001") + QChar(0))
                                    << QStringLiteral("含有 NUL 字元 (第 4 個字)");
    QTest::newRow("lone high surrogate")
        << QVariant(QStringLiteral("01") + QChar(0xD800) + QStringLiteral("2"))
        << QStringLiteral("含有不成對的 UTF-16 代理字元 (第 3 個字)");
    // A low surrogate with no high one before it is reported at position 1.
    QTest::newRow("lone low surrogate at the start")
        << QVariant(QString(QChar(0xDC00)) + QStringLiteral("a"))
        << QStringLiteral("含有不成對的 UTF-16 代理字元 (第 1 個字)");
    // A high surrogate with nothing after it is reported at its own position, 2.
    QTest::newRow("high surrogate at the end")
        << QVariant(QStringLiteral("a") + QChar(0xDBFF))
        << QStringLiteral("含有不成對的 UTF-16 代理字元 (第 2 個字)");
}

// A source text that would be stored altered or cut short is recognised, and its row named by
// the column.
void TestSnapshot::sourceTexts()
{
    QFETCH(QVariant, value);
    QFETCH(QString, problem);
    QCOMPARE(sourceTextProblem(value), problem);
    // A one-row snapshot with the column stdno. sourceRowProblem() prefixes the column name and a
    // space to a non-empty message, and returns empty otherwise.
    Snapshot rows({QStringLiteral("stdno")}, {{value}});
    QCOMPARE(sourceRowProblem(rows),
             problem.isEmpty() ? problem : QStringLiteral("stdno ") + problem);
}

QTEST_GUILESS_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
