#pragma once
// A school database of the current test row's kind (column "school"), a marking folder and a
// session on both, for the master-data import tests.
#include "tests/support/testsupport.h"

#include <QTest>

namespace exam::test {

// The school number in basbas; the rows of other schools carry another.
inline const QString FixtureSchoolNo = QStringLiteral("123456");
inline const QString OtherSchoolNo = QStringLiteral("654321");

struct ImportFixture
{
    std::unique_ptr<SchoolDb> school;
    MarkingFolder marking;
    std::unique_ptr<Session> session;
    RecordingUi ui;
    SchoolKind kind = SchoolKind::Sqlite;
    QString whyNot;

    // Marking rows of `sql`, each row joined with "|".
    QStringList markingRows(const QString &sql) const
    {
        QStringList result;
        for (const QStringList &row : marking.rows(sql))
            result.append(row.join(QLatin1Char('|')));
        return result;
    }
};

// Opens the fixture of the current row. Returns null with `fixture->whyNot` set on failure.
inline std::unique_ptr<ImportFixture> openImportFixture()
{
    QFETCH(QString, school);
    auto fixture = std::make_unique<ImportFixture>();
    fixture->kind = schoolKindFromName(school);
    fixture->school = SchoolDb::create(fixture->kind, &fixture->whyNot);
    if (!fixture->school)
        return fixture;
    if (!fixture->marking.isValid()) {
        fixture->whyNot = QStringLiteral("no marking database");
        return fixture;
    }
    fixture->school->insert(QStringLiteral("basbas"),
                            {QStringLiteral("schno"), QStringLiteral("schname")},
                            {FixtureSchoolNo, QStringLiteral("測試高中")});
    fixture->session = openSession(*fixture->school, fixture->marking);
    if (!fixture->session)
        fixture->whyNot = QStringLiteral("no session on the test databases");
    return fixture;
}

} // namespace exam::test

// Declares `f`, the fixture of the current row, or skips/fails the test function.
#define OPEN_IMPORT_FIXTURE(f)                                                                     \
    auto f = exam::test::openImportFixture();                                                      \
    if (!f->school)                                                                                \
        EXAM_SET_UP_FAILED(f->kind, f->whyNot);                                                    \
    QVERIFY2(f->session, qPrintable(f->whyNot))

namespace exam::test {

// One row of a _data table for every school kind: "sqlite/<name>", "postgres/<name>".
inline QStringList schoolKinds()
{
    return {schoolKindName(SchoolKind::Sqlite), schoolKindName(SchoolKind::Postgres)};
}

inline QTestData &newKindRow(const QString &kind, const char *name)
{
    return QTest::newRow(qPrintable(kind + QLatin1Char('/') + QLatin1String(name))) << kind;
}

// (text, flags) of every message, for one comparison. The refused rows by name under a count
// line are left out (tst_refusedrows looks at them).
inline QStringList messageList(const RecordingUi &ui)
{
    QStringList result;
    for (const RecordingUi::Message &m : ui.messages)
        result.append(QString::number(m.flags) + QLatin1Char(':') + withoutRefusedDetail(m.text));
    return result;
}

inline QString msg(int flags, const QString &text)
{
    return QString::number(flags) + QLatin1Char(':') + text;
}

} // namespace exam::test
