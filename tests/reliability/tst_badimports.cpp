// Hostile values in every column the master-data imports read, through each import, against a
// school database of each kind. Each case puts one value into one column of one source row per
// column, beside an ordinary row, and checks: the target holds exactly what the import's rules
// make of those rows (a row too long for the marking database refused, counted and reported),
// every other table of both databases is untouched, and the run ends with its usual message.
#include "settings/scramble.h"
#include "tests/reliability/hostile.h"
#include "transfer/texts.h"
#include "transfer/transfers.h"


using namespace exam;
using namespace exam::test;
using namespace exam::test::hostile;

namespace {

// One target of the hostile value: the school table, the column inside it, and that column's width
// in the school database, which `caseRows` passes to `fitted` with the value.
struct Column
{
    QString table;
    QString name;
    int width; // in the school database
};

// A target row as the rules make it, with the marking database's widths of its columns.
struct Expected
{
    // Each accepted row's values joined with '|', compared after sorting with the sorted rows the
    // import wrote.
    QStringList rows;
    // How many rows had at least one value wider than its marking column; `finalText` and
    // `finalFlags` turn it into the expected message and flags.
    int refused = 0;

    // Checks each value against the width at the same index and stops at the first one that is too
    // wide, so a row counts as refused once and is never stored in part. `widths` must have at
    // least as many entries as `row`.
    void add(const QStringList &row, const QList<int> &widths)
    {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (width(row.at(i)) > widths.at(i)) {
                ++refused;
                return;
            }
        }
        rows.append(row.join(QLatin1Char('|')));
    }
};

// Pads to two digits with zeros, so 3 gives "03" and 12 gives "12". A value of 100 or more is not
// cut, and gives "100".
QString twoDigits(int i)
{
    return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

// The rows of one case: row 0 is ordinary, row k has the hostile value in column k-1.
QList<QVariantMap> caseRows(const QList<Column> &columns, const QVariant &value,
                            const std::function<QVariantMap(int)> &ordinary)
{
    // The ordinary row comes first, so n columns give n + 1 rows. Each row comes from
    // `ordinary(k)` with its own k, which keeps the rows' keys apart from one another.
    QList<QVariantMap> rows{ordinary(0)};
    for (int k = 1; k <= columns.size(); ++k) {
        QVariantMap row = ordinary(k);
        const Column &c = columns.at(k - 1);
        // Keys are "table.column", so only this column of this row takes the hostile value, fitted
        // to that column's school width. Every other key keeps its ordinary value.
        row[c.table + QLatin1Char('.') + c.name] = fitted(value, c.width);
        rows.append(row);
    }
    return rows;
}

// Takes from a row only the keys under "table." and strips the prefix. One map can therefore fill
// two joined tables, as the teachers and courses cases do. Columns and values are appended in the
// same pass, so they stay paired.
void insertRow(SchoolDb &db, const QString &table, const QVariantMap &row)
{
    QStringList columns;
    QVariantList values;
    const QString prefix = table + QLatin1Char('.');
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key().startsWith(prefix)) {
            columns.append(it.key().mid(prefix.size()));
            values.append(it.value());
        }
    }
    QVERIFY(db.insert(table, columns, values));
}

// Reads a "table.column" value through `text`. A key missing from the map gives an invalid
// QVariant to `text`.
QString at(const QVariantMap &row, const char *key)
{
    return text(row.value(QString::fromUtf8(key)));
}

// The leading number of a text, rounded half away from zero, with at least `digits` digits (a
// student's grade: 1; a class group's code: 2).
QString wholeNumber(const QString &s, int digits)
{
    // The expected grade for each first character pair the cases put into `student.year`, looked
    // up by `ruled` rather than computed. For example "7," gives "7" and "1" gives "1".
    static const QHash<QString, QString> one{
        {QStringLiteral(""), QStringLiteral("0")},     {QStringLiteral("  "), QStringLiteral("0")},
        {QStringLiteral("\"雙"), QStringLiteral("0")}, {QStringLiteral("%_"), QStringLiteral("0")},
        {QStringLiteral("&#"), QStringLiteral("0")},   {QStringLiteral("' "), QStringLiteral("0")},
        {QStringLiteral("')"), QStringLiteral("0")},   {QStringLiteral("'X"), QStringLiteral("0")},
        {QStringLiteral("1"), QStringLiteral("1")},    {QStringLiteral("7,"), QStringLiteral("7")},
        {QStringLiteral("C:"), QStringLiteral("0")},   {QStringLiteral("O'"), QStringLiteral("0")},
        {QStringLiteral("ab"), QStringLiteral("0")},   {QStringLiteral("ก"), QStringLiteral("0")},
        {QStringLiteral("王&"), QStringLiteral("0")},
    };
    // The same for two-digit group codes, padded to two places: "7,8\r" gives "07", while the
    // ordinary codes "10" to "14" stay as they are.
    static const QHash<QString, QString> two{
        {QStringLiteral(""), QStringLiteral("00")},
        {QStringLiteral("  x "), QStringLiteral("00")},
        {QStringLiteral("\"雙\""), QStringLiteral("00")},
        {QStringLiteral("%_["), QStringLiteral("00")},
        {QStringLiteral("&#1;"), QStringLiteral("00")},
        {QStringLiteral("' or"), QStringLiteral("00")},
        {QStringLiteral("'); "), QStringLiteral("00")},
        {QStringLiteral("'XXX"), QStringLiteral("00")},
        {QStringLiteral("10"), QStringLiteral("10")},
        {QStringLiteral("12"), QStringLiteral("12")},
        {QStringLiteral("13"), QStringLiteral("13")},
        {QStringLiteral("14"), QStringLiteral("14")},
        {QStringLiteral("7,8\r"), QStringLiteral("07")},
        {QStringLiteral("C:\\a"), QStringLiteral("00")},
        {QStringLiteral("O'Ne"), QStringLiteral("00")},
        {QStringLiteral("abc"), QStringLiteral("00")},
        {QStringLiteral("ก"), QStringLiteral("00")},
        {QStringLiteral("王&#2"), QStringLiteral("00")},
    };
    // Any `digits` other than 1 uses the two-digit table and the label "group code".
    return ruled(digits == 1 ? one : two, digits == 1 ? "grade" : "group code", s);
}

// Each "&#…;" run is one "＊"; an "&#" without its ";" stays.
QString cleanedName(const QString &name)
{
    // Only the names that contain "&#" need an entry here. For example, "王&#22531;&#" keeps its
    // trailing "&#" because it has no closing ";".
    static const QHash<QString, QString> table{
        {QStringLiteral("&#1;&#;"), QStringLiteral("＊＊")},
        {QStringLiteral("王&#22531;&#"), QStringLiteral("王＊&#")},
    };
    // The last argument tells `ruled` whether the name has no "&#" at all.
    return ruled(table, "name cleaning", name, !name.contains(QLatin1String("&#")));
}

QString finalText(const QString &text, int refused)
{
    // With refused rows, the completion text gains a CRLF and `RowsRefused` filled with the count.
    // For example, 2 refused rows give text + "\r\n" + `RowsRefused.arg(2)`. The tests compare
    // this after `withoutRefusedDetail` on the shown text.
    return refused > 0 ? text + QStringLiteral("\r\n") + texts::RowsRefused.arg(refused) : text;
}

int finalFlags(int refused)
{
    // Any refused row makes the final message critical; otherwise it is plain OK.
    return refused > 0 ? int(MbCritical) : int(MbOk);
}

// One import run. `school` points at a shared database that this struct does not own; it is
// released in `cleanupTestCase`. The marking folder, session and recording UI belong to the case.
struct Case
{
    SchoolDb *school = nullptr;
    MarkingFolder marking;
    std::unique_ptr<Session> session;
    RecordingUi ui;
    TableContents schoolBefore;
    TableContents markingBefore;

    // Must run after the case's rows are inserted into the school database and before the import.
    // The snapshots then hold those rows, and only the import's own writes count as changes. The
    // session is opened after the snapshots.
    void start()
    {
        schoolBefore = snapshot(school->db(), schoolTables());
        markingBefore = snapshot(marking.db(), markingTables());
        session = openSession(*school, marking);
    }

    // Sorted so the order of the query does not matter against the sorted `expected.rows`.
    QStringList target(const QString &sql) const { return sortedRows(marking.rows(sql)); }

    // Nothing but `targets` changed, in either database; the window is back to normal.
    bool untouchedBesides(const QStringList &targets) const
    {
        // The school database must match with no exceptions, since imports only read it. The
        // marking database may differ only in `targets`. The window must also be enabled again,
        // with no progress bar and no wait cursor left.
        return sameExcept(schoolBefore, snapshot(school->db(), schoolTables()), {}) &&
               sameExcept(markingBefore, snapshot(marking.db(), markingTables()), targets) &&
               ui.windowEnabled && !ui.progressVisible && !ui.waitCursor;
    }
};

} // namespace

// Expects the data columns "school" and "value". It declares a `Case` named `c` on the shared
// school of that kind, ends the test through `EXAM_SET_UP_FAILED` when there is none, and fills
// the marking sentinels before any snapshot.
#define OPEN_CASE(c)                                                                               \
    QFETCH(QString, school);                                                                       \
    QFETCH(QVariant, value);                                                                       \
    Case c;                                                                                        \
    {                                                                                              \
        QString whyNot;                                                                            \
        c.school = sharedSchool(schoolKindFromName(school), &whyNot);                              \
        if (!c.school)                                                                             \
            EXAM_SET_UP_FAILED(schoolKindFromName(school), whyNot);                                \
        QVERIFY(c.marking.isValid());                                                              \
        fillMarkingSentinels(c.marking);                                                           \
    }

class TestBadImports : public QObject
{
    Q_OBJECT

private slots:
    // Shared school databases live across all cases and are released once, at the end.
    void cleanupTestCase() { releaseSharedSchools(); }

    void classes_data() { addRows("classes"); }
    void classes()
    {
        OPEN_CASE(c);
        const QString t = QStringLiteral("bascls");
        // Widths are the school's. The marking widths appear where `expected.add` is called.
        const QList<Column> columns{{t, QStringLiteral("classid"), 10},
                                    {t, QStringLiteral("classname"), 30},
                                    {t, QStringLiteral("schno"), 10},
                                    {t, QStringLiteral("seyear"), 3},
                                    {t, QStringLiteral("sesem"), 1}};
        // The ordinary class i has id "1" + `twoDigits(i)`, for example "102" for i = 2, of school
        // `SchoolNo`, year "094", term 1.
        const auto rows = caseRows(columns, value, [](int i) {
            return QVariantMap{
                {QStringLiteral("bascls.classid"), QStringLiteral("1") + twoDigits(i)},
                {QStringLiteral("bascls.classname"), QStringLiteral("班%1").arg(i)},
                {QStringLiteral("bascls.schno"), SchoolNo},
                {QStringLiteral("bascls.seyear"), QStringLiteral("094")},
                {QStringLiteral("bascls.sesem"), QStringLiteral("1")}};
        });
        Expected expected;
        for (const QVariantMap &row : rows) {
            insertRow(*c.school, t, row);
            // Rows of another school, year or term are still inserted into the school database,
            // but the import leaves them out, so no target row is expected for them.
            if (at(row, "bascls.schno") != SchoolNo ||
                at(row, "bascls.seyear") != QLatin1String("094") ||
                at(row, "bascls.sesem") != QLatin1String("1"))
                continue;
            const QString id = at(row, "bascls.classid");
            // Marking row: class id, class name with trailing spaces trimmed, department "00", and
            // the first character of the id as the year. For example "102" gives yy "1". The
            // widths 3, 20, 2 and 1 decide refusal.
            expected.add(
                {id, trimRight(at(row, "bascls.classname")), QStringLiteral("00"), id.left(1)},
                {3, 20, 2, 1});
        }
        // Started only after every row is in the school database, so the snapshot includes them.
        c.start();
        QVERIFY(c.session);
        importClasses(*c.session, c.ui);

        expected.rows.sort();
        QCOMPARE(c.target(QStringLiteral("select class,name,dep,yy from class")), expected.rows);
        QVERIFY(c.untouchedBesides({QStringLiteral("class")}));
        // The refused detail is stripped from the shown text, so only the completion text and the
        // refusal line are compared.
        QCOMPARE(withoutRefusedDetail(c.ui.lastText()),
                 finalText(texts::Classes.completion, expected.refused));
        QCOMPARE(c.ui.lastFlags(), finalFlags(expected.refused));
    }

    void students_data() { addRows("students"); }
    void students()
    {
        OPEN_CASE(c);
        const QString t = QStringLiteral("student");
        const QList<Column> columns{
            {t, QStringLiteral("stdno"), 10}, {t, QStringLiteral("year"), 2},
            {t, QStringLiteral("name"), 40},  {t, QStringLiteral("year11"), 4},
            {t, QStringLiteral("year12"), 4}, {t, QStringLiteral("schno"), 10},
            {t, QStringLiteral("del"), 10}};
        const auto rows = caseRows(columns, value, [](int i) {
            // The ordinary student i is in grade 1 with term column year11 = "01" +
            // `twoDigits(i)`. The other term columns are "0000".
            QVariantMap row{{QStringLiteral("student.stdno"), QStringLiteral("S0") + twoDigits(i)},
                            {QStringLiteral("student.year"), QStringLiteral("1")},
                            {QStringLiteral("student.name"), QStringLiteral("生%1").arg(i)},
                            {QStringLiteral("student.year11"), QStringLiteral("01") + twoDigits(i)},
                            {QStringLiteral("student.year12"), QStringLiteral("0200")},
                            {QStringLiteral("student.schno"), SchoolNo},
                            {QStringLiteral("student.del"), QStringLiteral("在籍")}};
            for (const char *column : {"year21", "year22", "year31", "year32"})
                row[QStringLiteral("student.") + QLatin1String(column)] = QStringLiteral("0000");
            return row;
        });
        Expected expected;
        for (const QVariantMap &row : rows) {
            insertRow(*c.school, t, row);
            const QString del = at(row, "student.del");
            // Only students of this school whose status is 在籍 or 轉入 are imported.
            if (at(row, "student.schno") != SchoolNo ||
                (del != QStringLiteral("在籍") && del != QStringLiteral("轉入")))
                continue;
            // The exam number is the grade followed by the value of column "year<grade>1". For
            // grade "1" and i = 3, that is "1" + "0103" = "10103", which gives class "101" and
            // seat "03". A grade whose column is not in the map, such as "0", leaves the grade
            // alone as the exam number.
            const QString grade = wholeNumber(at(row, "student.year"), 1);
            const QString term = QStringLiteral("student.year") + grade + QLatin1Char('1');
            const QString examNo = grade + (row.contains(term) ? text(row.value(term)) : QString());
            // Columns with widths 3, 2, 20, 10, 5 and 2. An exam number longer than 5 characters
            // is refused as a whole row.
            expected.add({examNo.left(3), examNo.mid(3, 2), cleanedName(at(row, "student.name")),
                          at(row, "student.stdno"), examNo, QStringLiteral("00")},
                         {3, 2, 20, 10, 5, 2});
        }
        c.start();
        QVERIFY(c.session);
        importStudents(*c.session, c.ui);

        expected.rows.sort();
        QCOMPARE(c.target(QStringLiteral("select class,seat,name,sid,examno,gro from name")),
                 expected.rows);
        QVERIFY(c.untouchedBesides({QStringLiteral("name")}));
        QCOMPARE(withoutRefusedDetail(c.ui.lastText()),
                 finalText(texts::Students.completion, expected.refused));
        QCOMPARE(c.ui.lastFlags(), finalFlags(expected.refused));
    }

    void subjects_data() { addRows("subjects"); }
    void subjects()
    {
        OPEN_CASE(c);
        const QString t = QStringLiteral("subdat");
        const QList<Column> columns{{t, QStringLiteral("subno"), 10},
                                    {t, QStringLiteral("scname"), 30},
                                    {t, QStringLiteral("schno"), 10}};
        const auto rows = caseRows(columns, value, [](int i) {
            // Ordinary subject codes are "1000" + two digits, exactly the 6 characters the marking
            // column takes.
            return QVariantMap{
                {QStringLiteral("subdat.subno"), QStringLiteral("1000") + twoDigits(i)},
                {QStringLiteral("subdat.scname"), QStringLiteral("科%1").arg(i)},
                {QStringLiteral("subdat.schno"), SchoolNo}};
        });
        // A subject of the marking system's own stays; an old imported one goes.
        c.marking.exec(QStringLiteral("insert into subject values('555555','舊科目')"));
        Expected expected;
        // This row is already in the marking database and must stay after the import. The inserted
        // "555555" is not listed, so it must be gone.
        expected.rows.append(QStringLiteral("000099|保留科目"));
        for (const QVariantMap &row : rows) {
            insertRow(*c.school, t, row);
            if (at(row, "subdat.schno") != SchoolNo)
                continue;
            // Code and name are trimmed on both sides before the 6 and 30 width checks.
            expected.add({trimBoth(at(row, "subdat.subno")), trimBoth(at(row, "subdat.scname"))},
                         {6, 30});
        }
        expected.rows.sort();
        c.start();
        QVERIFY(c.session);
        importSubjects(*c.session, c.ui);

        QCOMPARE(c.target(QStringLiteral("select class,name from subject")), expected.rows);
        QVERIFY(c.untouchedBesides({QStringLiteral("subject")}));
        QCOMPARE(withoutRefusedDetail(c.ui.lastText()),
                 finalText(texts::Subjects.completion, expected.refused));
        QCOMPARE(c.ui.lastFlags(), finalFlags(expected.refused));
    }

    void teachers_data() { addRows("teachers"); }
    void teachers()
    {
        OPEN_CASE(c);
        const QString a = QStringLiteral("aclidt");
        const QList<Column> columns{{a, QStringLiteral("idno"), 20},
                                    {a, QStringLiteral("account"), 20},
                                    {a, QStringLiteral("passwd"), 20},
                                    {a, QStringLiteral("schno"), 10},
                                    {QStringLiteral("teabas"), QStringLiteral("name"), 20}};
        const auto rows = caseRows(columns, value, [](int i) {
            // The same identity number goes into aclidt and teabas, so the ordinary rows join. A
            // hostile idno in aclidt breaks the match for that row only.
            const QString id = QStringLiteral("ID%1").arg(i);
            return QVariantMap{{QStringLiteral("aclidt.idno"), id},
                               {QStringLiteral("aclidt.account"), QStringLiteral("T0%1").arg(i)},
                               {QStringLiteral("aclidt.passwd"), QStringLiteral("pw%1").arg(i)},
                               {QStringLiteral("aclidt.schno"), SchoolNo},
                               {QStringLiteral("teabas.idno"), id},
                               {QStringLiteral("teabas.name"), QStringLiteral("師%1").arg(i)},
                               {QStringLiteral("teabas.tea_level"), QStringLiteral("1")}};
        });
        Expected expected;
        for (const QVariantMap &row : rows) {
            // One map fills both tables, with each table taking its own prefixed keys.
            insertRow(*c.school, a, row);
            insertRow(*c.school, QStringLiteral("teabas"), row);
            const QString account = at(row, "aclidt.account");
            const QString idNo = at(row, "aclidt.idno");
            // Accounts or identity numbers that are blank after trimming are skipped, as are rows
            // of another school.
            if (at(row, "aclidt.schno") != SchoolNo || trimRight(account).isEmpty() ||
                trimRight(idNo).isEmpty())
                continue;
            // The name comes from the teacher whose identity number matches, if any.
            const bool matched = !row.value(QStringLiteral("aclidt.idno")).isNull() &&
                                 idNo == at(row, "teabas.idno");
            // An unmatched account is expected with an empty name.
            const QString name = matched ? at(row, "teabas.name") : QString();
            // The identity number and password are expected in their `encodeSetting` form, after
            // trimming on both sides. Widths are 20, 20, 20 and 30.
            expected.add({trimBoth(account), trimBoth(name), encodeSetting(trimBoth(idNo)),
                          encodeSetting(trimBoth(at(row, "aclidt.passwd")))},
                         {20, 20, 20, 30});
        }
        // This teacher row is expected after every run, whatever the source rows were.
        expected.rows.append(QStringLiteral("ZZZZ|未設定||"));
        expected.rows.sort();
        c.start();
        QVERIFY(c.session);
        importTeachers(*c.session, c.ui);

        QCOMPARE(c.target(QStringLiteral("select tchno,name,idno,passwd from teacher")),
                 expected.rows);
        QVERIFY(c.untouchedBesides({QStringLiteral("teacher")}));
        QCOMPARE(withoutRefusedDetail(c.ui.lastText()),
                 finalText(texts::Teachers.completion, expected.refused));
        QCOMPARE(c.ui.lastFlags(), finalFlags(expected.refused));
    }

    void courses_data() { addRows("courses"); }
    void courses()
    {
        OPEN_CASE(c);
        const QString t = QStringLiteral("chocls");
        const QList<Column> columns{{t, QStringLiteral("mano"), 10},
                                    {t, QStringLiteral("yearclass"), 10},
                                    {t, QStringLiteral("schno"), 10},
                                    {t, QStringLiteral("seyear"), 3},
                                    {t, QStringLiteral("sesem"), 1},
                                    {QStringLiteral("teasub"), QStringLiteral("idno"), 20}};
        // Class "1" + two digits and subject "2000" + two digits. The teasub row carries the same
        // pair, so the ordinary course finds its teacher "T0<i>".
        const auto ordinary = [](int i) {
            const QString cls = QStringLiteral("1") + twoDigits(i);
            const QString subject = QStringLiteral("2000") + twoDigits(i);
            return QVariantMap{{QStringLiteral("chocls.mano"), subject},
                               {QStringLiteral("chocls.yearclass"), cls},
                               {QStringLiteral("chocls.schno"), SchoolNo},
                               {QStringLiteral("chocls.seyear"), QStringLiteral("094")},
                               {QStringLiteral("chocls.sesem"), QStringLiteral("1")},
                               {QStringLiteral("teasub.classid"), cls},
                               {QStringLiteral("teasub.sesem"), QStringLiteral("1")},
                               {QStringLiteral("teasub.subjid"), subject},
                               {QStringLiteral("teasub.idno"), QStringLiteral("T0%1").arg(i)}};
        };
        const auto rows = caseRows(columns, value, ordinary);
        Expected expected;
        // Indexed so that `ordinary(i)` can rebuild the unchanged row for comparison.
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap &row = rows.at(i);
            insertRow(*c.school, t, row);
            insertRow(*c.school, QStringLiteral("teasub"), row);
            if (at(row, "chocls.schno") != SchoolNo ||
                at(row, "chocls.seyear") != QLatin1String("094") ||
                at(row, "chocls.sesem") != QLatin1String("1"))
                continue;
            // The assignment matches only when class and subject are still the ordinary ones.
            const QVariantMap plain = ordinary(i);
            // Compared as QVariants, so a hostile class or subject with the same text but another
            // type also counts as changed.
            const bool assigned = row.value(QStringLiteral("chocls.yearclass")) ==
                                      plain.value(QStringLiteral("chocls.yearclass")) &&
                                  row.value(QStringLiteral("chocls.mano")) ==
                                      plain.value(QStringLiteral("chocls.mano"));
            QString teacher = assigned ? trimRight(at(row, "teasub.idno")) : QString();
            // A course without an assigned teacher, or whose teacher id is blank after trimming,
            // gets `texts::NoTeacherNo`.
            if (teacher.isEmpty())
                teacher = texts::NoTeacherNo;
            // Class and subject are joined and then split at fixed places: 3 characters for the
            // class, then up to 6 for the subject. "101" + "200001" splits back the same way,
            // while a longer hostile class moves the split.
            const QString key = at(row, "chocls.yearclass") + at(row, "chocls.mano");
            expected.add(
                {key.left(3), key.mid(3, 6), teacher, QStringLiteral("1"), QStringLiteral("0")},
                {3, 6, 20, 1, 1});
        }
        expected.rows.sort();
        c.start();
        QVERIFY(c.session);
        importCourses(*c.session, c.ui);

        QCOMPARE(c.target(QStringLiteral("select clsno,subjno,tchno,ratio3,ratio4 from course")),
                 expected.rows);
        QVERIFY(c.untouchedBesides({QStringLiteral("course")}));
        QCOMPARE(withoutRefusedDetail(c.ui.lastText()),
                 finalText(texts::Courses.completion, expected.refused));
        QCOMPARE(c.ui.lastFlags(), finalFlags(expected.refused));
    }

    void departments_data() { addRows("departments"); }
    void departments()
    {
        OPEN_CASE(c);
        const QString g = QStringLiteral("z_ugroup");
        const QString d = QStringLiteral("z_dept");
        const QList<Column> columns{{g, QStringLiteral("類組碼"), 4},
                                    {g, QStringLiteral("類組名稱"), 30},
                                    {d, QStringLiteral("科別簡碼"), 4},
                                    {d, QStringLiteral("科別中文名"), 30}};
        // Group codes "10" to "14" come from i + 10. Department codes are "D<i>".
        const auto rows = caseRows(columns, value, [](int i) {
            return QVariantMap{
                {QStringLiteral("z_ugroup.類組碼"), QString::number(i + 10)},
                {QStringLiteral("z_ugroup.類組名稱"), QStringLiteral("組%1").arg(i)},
                {QStringLiteral("z_dept.科別簡碼"), QStringLiteral("D%1").arg(i)},
                {QStringLiteral("z_dept.科別中文名"), QStringLiteral("科%1").arg(i)}};
        });
        Expected expected;
        for (const QVariantMap &row : rows) {
            insertRow(*c.school, g, row);
            insertRow(*c.school, d, row);
            // Every group row is expected, even those with a blank or hostile code, with the code
            // reduced by `wholeNumber` to two digits.
            expected.add({wholeNumber(at(row, "z_ugroup.類組碼"), 2),
                          trimRight(at(row, "z_ugroup.類組名稱"))},
                         {4, 30});
            // Only codes after "00" in the text order are read.
            const QVariant code = row.value(QStringLiteral("z_dept.科別簡碼"));
            if (!code.isNull() && code.toString() > QLatin1String("00"))
                expected.add({code.toString(), trimRight(at(row, "z_dept.科別中文名"))}, {4, 30});
        }
        expected.rows.sort();
        c.start();
        QVERIFY(c.session);
        importDepartments(*c.session, c.ui);

        QCOMPARE(c.target(QStringLiteral("select class,name from dep")), expected.rows);
        QVERIFY(c.untouchedBesides({QStringLiteral("dep")}));
        // Two completion messages are expected in order: class groups first, then departments.
        // There is no refusal line and no flags check.
        QCOMPARE(c.ui.texts(),
                 (QStringList{texts::ClassGroups.completion, texts::Departments.completion}));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestBadImports)
#include "tst_badimports.moc"
