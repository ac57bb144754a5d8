// Security: no SQL text is built from a value, no setting adds a keyword to the connection string,
// no password leaves the program in plain text.
#include "db/connstring.h"
#include "db/session.h"
#include "settings/cp950.h"
#include "settings/settings.h"
#include "tests/reliability/hostile.h"
#include "transfer/texts.h"
#include "transfer/transfers.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

using namespace exam;
using namespace exam::test;
using namespace exam::test::hostile;

namespace {

// ---- The SQL scanner -------------------------------------------------------------------------
//
// Every statement of the program's sources that holds an SQL-looking string literal is cut into
// the operands of its "+" joins and ".arg()" calls. An operand must be a literal, or one of the
// names below, each of which can only hold a fixed text: the roster, flag and score column names
// come from a checked assessment number ("1".."3"), the score columns and placeholders from
// constants. Anything else is a value pasted into SQL.
const QStringList AllowedOperands{
    QStringLiteral("assessment.rosterTable"),
    QStringLiteral("assessment->rosterTable"),
    QStringLiteral("assessment.flagColumn"),
    QStringLiteral("assessment.scoreColumn"),
    QStringLiteral("allScoreColumns()"),
    QStringLiteral("scoreColumn(column)"),
    // The fixed condition of a roster row whose score has not been exported.
    QStringLiteral("notExportedCondition()"),
    QStringLiteral("QStringLiteral(\",?\").repeated(MaxSubjects)"),
    // The table and the column names and constants of the program's own insert statements, read
    // back to tell whether a refused row is already stored (the values are bound).
    QStringLiteral("insertTable"),
    QStringLiteral("insertConditions.join(QStringLiteral(\" and \"))"),
};

const QRegularExpression SqlLiteral(
    QStringLiteral(
        R"re("[^"]*\b(select\s|insert\s+into|update\s+\w+\s+set|delete\s+from|create\s+table|drop\s+table)[^"]*")re"),
    QRegularExpression::CaseInsensitiveOption);

// The text with comments removed and every string and character literal replaced by a marker
// (so that a "+" or "," inside one does not count), keeping line breaks for line numbers.
QString withoutCommentsAndLiterals(const QString &source)
{
    QString out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < source.size() ? source.at(i + 1) : QChar();
        if (c == u'/' && next == u'/') {
            while (i < source.size() && source.at(i) != u'\n')
                ++i;
            out += u'\n';
        } else if (c == u'/' && next == u'*') {
            i += 2;
            while (i + 1 < source.size() && !(source.at(i) == u'*' && source.at(i + 1) == u'/')) {
                if (source.at(i) == u'\n')
                    out += u'\n';
                ++i;
            }
            ++i;
        } else if (c == u'R' && next == u'"') {
            const qsizetype open = source.indexOf(u'(', i);
            const QString delimiter = u')' + source.mid(i + 2, open - i - 2) + u'"';
            const qsizetype close = source.indexOf(delimiter, open);
            out += QStringLiteral("\"L\"");
            i = close + delimiter.size() - 1;
        } else if (c == u'"' || c == u'\'') {
            ++i;
            while (i < source.size() && source.at(i) != c) {
                if (source.at(i) == u'\\')
                    ++i;
                ++i;
            }
            out += c == u'"' ? QStringLiteral("\"L\"") : QStringLiteral("'L'");
        } else {
            out += c;
        }
    }
    return out;
}

// An operand as written, without blanks around it or a "return" in front.
QString bare(const QString &operand)
{
    QString o = operand.simplified();
    if (o.startsWith(QStringLiteral("return ")))
        o = o.mid(7);
    return o;
}

// Literal wrappers and the literal marker itself count as fixed text.
bool isLiteral(const QString &operandText)
{
    const QString operand = bare(operandText);
    static const QRegularExpression literal(QStringLiteral(
        R"re(^(("L"\s*)+|'L'|(QStringLiteral|QLatin1String|QLatin1Char|QLatin1StringView|QChar)\((("L"\s*)+|'L')\)|u?"L"(_s)?)$)re"));
    return literal.match(operand).hasMatch();
}

// Splits `expression` at the top-level occurrences of any of `separators`.
QStringList splitTopLevel(const QString &expression, const QString &separators)
{
    QStringList parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression.at(i);
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}')
            --depth;
        else if (depth == 0 && separators.contains(c)) {
            parts.append(expression.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(expression.mid(start));
    return parts;
}

bool isAllowed(const QString &operand)
{
    const QString o = bare(operand);
    if (o.isEmpty() || isLiteral(o))
        return true;
    if (o == QLatin1String("QString()"))
        return true; // the empty text
    // A choice between fixed texts, "(flag ? fixed : fixed)", is fixed text whatever the flag:
    // the condition chooses, it is not joined in.
    if (o.startsWith(u'(') && o.endsWith(u')')) {
        const QStringList parts = splitTopLevel(o.mid(1, o.size() - 2), QStringLiteral("?:"));
        if (parts.size() == 3)
            return isAllowed(parts.at(1)) && isAllowed(parts.at(2));
    }
    for (const QString &name : AllowedOperands) {
        if (withoutCommentsAndLiterals(name) == o)
            return true;
    }
    return false;
}

// Every operand of a text join ("+" with a literal among its operands) and every argument of an
// .arg() call in `expression`, at any depth, that is neither a literal nor an allowed name.
void pastedOperands(const QString &expression, QStringList &found)
{
    for (const QString &piece : splitTopLevel(expression, QStringLiteral(",=?:"))) {
        const QStringList operands = splitTopLevel(piece, QStringLiteral("+"));
        bool joinsText = false;
        for (const QString &operand : operands)
            joinsText = joinsText || isLiteral(operand);
        if (operands.size() > 1 && joinsText) {
            for (const QString &operand : operands) {
                if (!isAllowed(operand))
                    found.append(bare(operand));
            }
        }
    }
    // Inside every bracket pair; the arguments of .arg() must all be fixed text.
    int depth = 0;
    qsizetype open = -1;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression.at(i);
        if (c == u'(' || c == u'[' || c == u'{') {
            if (depth++ == 0)
                open = i;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth == 0 && open >= 0) {
                const QString inner = expression.mid(open + 1, i - open - 1);
                if (expression.left(open).endsWith(QStringLiteral(".arg"))) {
                    for (const QString &argument : splitTopLevel(inner, QStringLiteral(","))) {
                        if (!isAllowed(argument))
                            found.append(argument.simplified());
                    }
                }
                pastedOperands(inner, found);
            }
        }
    }
}

struct Finding
{
    QString file;
    int line;
    QString operand;
};

// Looks at every statement that holds an SQL-looking literal.
QList<Finding> scanFile(const QString &path, const QString &relative)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{relative, 0, QStringLiteral("<unreadable>")}};
    const QString original = QString::fromUtf8(file.readAll());
    const QStringList originalLines = original.split(u'\n');
    const QString masked = withoutCommentsAndLiterals(original);
    QList<Finding> findings;

    // Statements end at ';' or at a brace (the masked text has no literal left to hold one).
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= masked.size(); ++i) {
        if (i < masked.size() && masked.at(i) != u';' && masked.at(i) != u'{' &&
            masked.at(i) != u'}')
            continue;
        const QString statement = masked.mid(begin, i - begin);
        const int line = int(masked.left(begin).count(u'\n')) + 1;
        const int lines = int(statement.count(u'\n')) + 1;
        begin = i + 1;
        // Masking keeps the line breaks, so the statement's lines in the original text are known.
        if (!SqlLiteral.match(originalLines.mid(line - 1, lines).join(u'\n')).hasMatch())
            continue;
        QStringList found;
        // "::" is a scope, not the ':' of a conditional.
        pastedOperands(QString(statement).replace(QStringLiteral("::"), QStringLiteral("__")),
                       found);
        for (const QString &operand : found)
            findings.append({relative, line, operand});
    }
    return findings;
}

} // namespace

class TestSecurity : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { releaseSharedSchools(); }

    // The scanner itself: it finds a value joined into SQL, in both forms, and lets bound
    // statements and checked names pass.
    void scannerFindsPastedValues_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("findings");
        QTest::newRow("joined value")
            << QStringLiteral("q.exec(QStringLiteral(\"select * from name where sid='\") + sid + "
                              "QStringLiteral(\"'\"));")
            << 1;
        QTest::newRow("arg value")
            << QStringLiteral("execute(db, QStringLiteral(\"delete from class where class='%1'\")"
                              ".arg(code));")
            << 1;
        QTest::newRow("value over two lines")
            << QStringLiteral(
                   "const QString sql = QStringLiteral(\"update per_niegen set s1grade=\")\n"
                   "    + QString::number(score);")
            << 1;
        QTest::newRow("bound")
            << QStringLiteral(
                   "Statement s(db, QStringLiteral(\"insert into name(sid) values(?)\"));")
            << 0;
        QTest::newRow("checked table name")
            << QStringLiteral("openSnapshot(exam, QStringLiteral(\"select examno from \") + "
                              "assessment.rosterTable);")
            << 0;
        QTest::newRow("choice between fixed texts")
            << QStringLiteral("openSnapshot(exam, QStringLiteral(\"select sid\") + (rowid ? "
                              "QStringLiteral(\",rowid\") : QString()) + QStringLiteral(\" "
                              "from name\"));")
            << 0;
        QTest::newRow("choice with a value")
            << QStringLiteral("openSnapshot(exam, QStringLiteral(\"select \") + (all ? "
                              "QStringLiteral(\"*\") : column) + QStringLiteral(\" from name\"));")
            << 1;
        // A text that only looks like SQL is held to the same rule.
        QTest::newRow("looks like SQL")
            << QStringLiteral("label = QStringLiteral(\"select a file\") + x;") << 1;
        QTest::newRow("number arithmetic")
            << QStringLiteral("q.bindValue(i + 1, QStringLiteral(\"select 1\"));") << 0;
        QTest::newRow("comment") << QStringLiteral("// select * from x where a=' + value\nint a;")
                                 << 0;
    }
    void scannerFindsPastedValues()
    {
        QFETCH(QString, source);
        QFETCH(int, findings);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("probe.cpp"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(source.toUtf8());
        f.close();
        QCOMPARE(scanFile(path, QStringLiteral("probe.cpp")).size(), findings);
    }

    // No SQL text of the program is built from a value.
    void noValueInSqlText()
    {
        const QString root = qEnvironmentVariable("EXAM_SOURCE_DIR");
        if (root.isEmpty())
            QSKIP("EXAM_SOURCE_DIR is not set (run through ctest)");
        QList<Finding> findings;
        int files = 0;
        for (const char *folder : {"settings", "db", "transfer", "app", "batch"}) {
            QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder),
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                ++files;
                findings += scanFile(path, path.mid(root.size() + 1));
            }
        }
        QVERIFY(files > 20);
        QStringList report;
        for (const Finding &f : findings)
            report.append(QStringLiteral("%1:%2: %3").arg(f.file).arg(f.line).arg(f.operand));
        QVERIFY2(report.isEmpty(), qPrintable(report.join(u'\n')));
    }

    // A setting cannot add a keyword to the connection string: read back with the ODBC rules, the
    // string holds exactly the four keys, each with the value as typed.
    void connectionStringKeepsKeys_data()
    {
        QTest::addColumn<QString>("value");
        for (const char *v :
             {"a;DRIVER={SQLite3};DATABASE=/etc/passwd", "x}};UID=postgres", "{braced}",
              "p;w{d}}x= y", " lead", "k=v", "}", "{", ";;", "SAVEFILE=/tmp/x.dsn"})
            QTest::newRow(v) << QString::fromUtf8(v);
    }
    void connectionStringKeepsKeys()
    {
        QFETCH(QString, value);
        Settings s;
        s.dataSourceName = QStringLiteral("school");
        s.databaseUser = value;
        s.databasePassword = value;
        s.databaseName = value;
        // A driver that follows the ODBC grammar gets every value braced.
        const QString text = schoolConnectionText(s, OdbcDialect::Standard).text();
        // Parse as the driver manager does: key=value pairs split at ';', a value in braces runs to
        // the closing brace, "}}" standing for one brace.
        QMap<QString, QString> keys;
        qsizetype i = 0;
        while (i < text.size()) {
            const qsizetype eq = text.indexOf(u'=', i);
            QVERIFY(eq > i);
            const QString key = text.mid(i, eq - i).toUpper();
            QString v;
            i = eq + 1;
            if (i < text.size() && text.at(i) == u'{') {
                ++i;
                while (i < text.size()) {
                    if (text.at(i) == u'}') {
                        if (i + 1 < text.size() && text.at(i + 1) == u'}') {
                            v += u'}';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    v += text.at(i++);
                }
            } else {
                const qsizetype end = text.indexOf(u';', i);
                v = text.mid(i, end < 0 ? -1 : end - i);
                i = end < 0 ? text.size() : end;
            }
            QVERIFY2(!keys.contains(key), qPrintable(key));
            keys.insert(key, v);
            if (i < text.size()) {
                QCOMPARE(text.at(i), QChar(u';'));
                ++i;
            }
        }
        QCOMPARE(keys.keys(), (QStringList{QStringLiteral("DATABASE"), QStringLiteral("DSN"),
                                           QStringLiteral("PWD"), QStringLiteral("UID")}));
        QCOMPARE(keys.take(QStringLiteral("DSN")), s.dataSourceName);
        for (const QString &v : keys)
            QCOMPARE(v, value);
        // The data-source name is never braced (the driver manager would not find it): one that
        // could end its piece early is refused.
        s.dataSourceName = value;
        const OdbcConnectionText named = schoolConnectionText(s, OdbcDialect::Standard);
        if (value.contains(u';') || value.contains(u'{') || value.contains(u'}'))
            QVERIFY(!named.problem.isEmpty());
    }

    // On the real server: a catalog setting that tries to add a user connects as nobody else.
    void connectionStringOnServer()
    {
        QString whyNot;
        SchoolDb *school = sharedSchool(SchoolKind::Postgres, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Postgres, whyNot);
        Session session;
        static_cast<Settings &>(session) = school->connectionSettings();
        session.databaseName += QStringLiteral(";UID=postgres;PWD=");
        session.buildSchoolConnectionString();
        session.loadSchoolNumber();
        QVERIFY(!session.schoolConnected);
    }

    // The settings file keeps both passwords only in their scrambled form.
    void settingsFileHoldsNoPlainPassword()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ASSISTANT.INI"));
        Settings s;
        s.databasePassword = QStringLiteral("Db-Secret-77");
        s.adminPassword = QStringLiteral("Adm-Secret-88");
        QVERIFY(saveSettingsFile(file, s));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        for (const QString &secret : {s.databasePassword, s.adminPassword}) {
            QVERIFY(!bytes.contains(secret.toUtf8()));
            QByteArray encoded;
            QVERIFY(encodeCp950(secret, &encoded));
            QVERIFY(!bytes.contains(encoded));
        }
        Settings back;
        QVERIFY(loadSettingsFile(file, back).ok);
        QCOMPARE(back.databasePassword, s.databasePassword);
    }

    // No message of any run, on success or failure, and no reason the session keeps for a failed
    // connection, holds the database password.
    void messagesHoldNoPassword()
    {
        QString whyNot;
        SchoolDb *school = sharedSchool(SchoolKind::Postgres, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Postgres, whyNot);
        const QString password = school->connectionSettings().databasePassword;
        QVERIFY(!password.isEmpty());
        MarkingFolder marking;
        fillMarkingSentinels(marking);
        marking.exec(QStringLiteral("update periodical1 set upload=1"));
        auto session = openSession(*school, marking);
        QVERIFY(session);
        RecordingUi ui;
        ui.answers = {IdYes};
        for (auto transfer :
             {importDepartments, importClasses, importStudents, importSubjects, importTeachers,
              importCourses, importRosterFromSettings, exportScoresToSchool, exportScoresToFile})
            transfer(*session, ui);
        // The same runs with the server gone: the drivers' failures reach the messages.
        school->rows(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                    "datname = current_database() AND pid <> pg_backend_pid()"));
        ui.answers = {IdYes};
        for (auto transfer : {importClasses, importRosterFromSettings, exportScoresToSchool})
            transfer(*session, ui);
        QVERIFY(ui.messages.size() >= 12);
        for (const RecordingUi::Message &m : ui.messages)
            QVERIFY2(!m.text.contains(password), qPrintable(m.text));

        Session wrong;
        static_cast<Settings &>(wrong) = school->connectionSettings();
        wrong.databasePassword = QStringLiteral("Wrong-Secret-42");
        wrong.buildSchoolConnectionString();
        wrong.loadSchoolNumber();
        QVERIFY(!wrong.schoolConnected);
        QVERIFY(!wrong.lastSchoolError().isEmpty());
        QVERIFY2(!wrong.lastSchoolError().contains(QStringLiteral("Wrong-Secret-42")),
                 qPrintable(wrong.lastSchoolError()));
        // A password that is the user name: the reason names the user, and stars in its place
        // would tell the password all the same. The reason is not shown.
        const QString user = school->connectionSettings().databaseUser;
        QVERIFY(user.size() >= 4);
        wrong.databasePassword = user;
        wrong.buildSchoolConnectionString();
        wrong.loadSchoolNumber();
        QVERIFY(!wrong.schoolConnected);
        QCOMPARE(wrong.lastSchoolError(), texts::DriverMessageHoldsPassword);
        // A password of a few letters is no word of its own: masking each of its places in the
        // message would garble the reason and spell the password out in the pattern of stars.
        for (const char *tooShort : {"a", "ss", "ion"}) {
            wrong.databasePassword = QLatin1String(tooShort);
            wrong.buildSchoolConnectionString();
            wrong.loadSchoolNumber();
            QVERIFY(!wrong.schoolConnected);
            QVERIFY2(wrong.lastSchoolError().contains(QStringLiteral("authentication failed")) &&
                         !wrong.lastSchoolError().contains(QLatin1Char('*')),
                     qPrintable(wrong.lastSchoolError()));
        }
    }

    // The batch program prints no password, whether the connection works or not.
    void batchOutputHoldsNoPassword_data()
    {
        QTest::addColumn<bool>("rightPassword");
        QTest::newRow("connection works") << true;
        QTest::newRow("connection refused") << false;
    }
    void batchOutputHoldsNoPassword()
    {
        QFETCH(bool, rightPassword);
        QString whyNot;
        SchoolDb *school = sharedSchool(SchoolKind::Postgres, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Postgres, whyNot);
        school->insert(QStringLiteral("basnet"),
                       {QStringLiteral("saccount"), QStringLiteral("spasswd")},
                       {QStringLiteral("admin"), QStringLiteral("Login-Secret-55")});
        MarkingFolder marking;
        Settings s = school->connectionSettings();
        if (!rightPassword)
            s.databasePassword = QStringLiteral("Wrong-Secret-42");
        s.schoolYear = QStringLiteral("94");
        s.semester = QStringLiteral("1");
        s.examNumber = QStringLiteral("1");
        QVERIFY(saveSettingsFile(marking.path() + QStringLiteral("/ASSISTANT.INI"), s));
        QProcess batch;
        batch.start(QStringLiteral(EXAM_BATCH_PROGRAM),
                    {QStringLiteral("--folder"), marking.path(), QStringLiteral("--user"),
                     QStringLiteral("admin"), QStringLiteral("--password-stdin"),
                     QStringLiteral("import-classes")});
        batch.write("Login-Secret-55\n");
        batch.closeWriteChannel();
        QVERIFY(batch.waitForFinished(60000));
        const QByteArray output = batch.readAllStandardOutput() + batch.readAllStandardError();
        QVERIFY(!output.isEmpty());
        for (const QString &secret : {s.databasePassword, QStringLiteral("Login-Secret-55")})
            QVERIFY2(!output.contains(secret.toUtf8()), output.constData());
        QCOMPARE(batch.exitCode(), rightPassword ? 0 : 3);
    }
};

QTEST_GUILESS_MAIN(TestSecurity)
#include "tst_security.moc"
