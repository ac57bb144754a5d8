/*
 * Exercises the batch front end's console layer with Qt Test data-driven slots: message formatting
 * and scripted answers, tracking of critical and failure messages, the progress bar drawn on the
 * error stream, command-line parsing and the password prompt. Most cases build a ConsoleUi over
 * two write-only QBuffers that capture what it writes to output and to errors, and the third
 * constructor argument says whether the error stream is a terminal. Each _data slot fills a table
 * whose columns the matching slot reads back with QFETCH by name and type, so adding a column
 * means changing both slots. Free functions such as formatMessage, reportsFailure, progressBarLine
 * and parseArguments are checked directly as well as through the object.
 */
#include "batch/batchoptions.h"
#include "batch/batchtexts.h"
#include "batch/consoleui.h"
#include "batch/password.h"
#include "tests/support/testfiles.h"
#include "transfer/texts.h"

#include <QBuffer>
#include <QTest>

using namespace exam;
using namespace exam::batch;

// QTEST_GUILESS_MAIN runs these private slots, and each slot with a _data partner runs once per
// row of that table.
class TestConsoleUi : public QObject
{
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void answers_data();
    void answers();
    void criticalIcon_data();
    void criticalIcon();
    void failure_data();
    void failure();
    void progressOnTerminal();
    void noProgressElsewhere();
    void barShape_data();
    void barShape();
    void options_data();
    void options();
    void lostOutput();
    void passwordPrompt_data();
    void passwordPrompt();
};

// Expected bytes are the flags in brackets, a space, the text with each CRLF or lone CR turned
// into LF, then " → answer" when an answer is given, and a blank line.
void TestConsoleUi::format_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("one line") << QStringLiteral("學生資料匯入失敗, 請重新執行!") << 16 << QString()
                              << QByteArray("[16] 學生資料匯入失敗, 請重新執行!\n\n");
    QTest::newRow("crlf lines")
        << QStringLiteral("[一年一班] 與 [一年二班] 有相同班級代號 - 101!\r\n請檢查!") << 16
        << QString()
        << QByteArray("[16] [一年一班] 與 [一年二班] 有相同班級代號 - 101!\n請檢查!\n\n");
    // Line endings are handled one at a time: in "a\nb\rc" the LF stays and the lone CR becomes
    // LF, so three lines print.
    QTest::newRow("lf and lone cr")
        << QStringLiteral("a\nb\rc") << 0 << QString() << QByteArray("[0] a\nb\nc\n\n");
    // The answer goes on the same line as the question, after an arrow, so a log shows what was
    // chosen.
    QTest::newRow("question")
        << QStringLiteral("選擇[是]清除所有資料重新轉入, 選擇[否]更新資料, 選擇[取消]離開") << 3
        << QStringLiteral("是")
        << QByteArray("[3] 選擇[是]清除所有資料重新轉入, 選擇[否]更新資料, "
                      "選擇[取消]離開 → 是\n\n");
    // An empty text still prints the bracketed flags, a space and both newlines.
    QTest::newRow("empty text") << QString() << 64 << QString() << QByteArray("[64] \n\n");
}

// The comparison is on raw bytes, so the result must come back UTF-8 encoded.
void TestConsoleUi::format()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(QString, answer);
    QFETCH(QByteArray, printed);
    QCOMPARE(formatMessage(text, flags, answer), printed);
}

// configured is the reply set with setQuestionAnswer, and answer is what message returns. With 64,
// a box with only OK, the configured reply is ignored and IdOk comes back without a caption. With
// 52, which offers only yes and no, a configured IdCancel becomes IdNo.
void TestConsoleUi::answers_data()
{
    QTest::addColumn<int>("configured");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("caption");
    QTest::newRow("ok box") << int(IdYes) << 64 << int(IdOk) << QString();
    QTest::newRow("yes/no/cancel yes") << int(IdYes) << 3 << int(IdYes) << QStringLiteral("是");
    QTest::newRow("yes/no/cancel no") << int(IdNo) << 3 << int(IdNo) << QStringLiteral("否");
    QTest::newRow("yes/no/cancel cancel")
        << int(IdCancel) << 3 << int(IdCancel) << QStringLiteral("取消");
    QTest::newRow("yes/no cancel means no")
        << int(IdCancel) << 52 << int(IdNo) << QStringLiteral("否");
    QTest::newRow("yes/no yes") << int(IdYes) << 52 << int(IdYes) << QStringLiteral("是");
}

void TestConsoleUi::answers()
{
    QFETCH(int, configured);
    QFETCH(int, flags);
    QFETCH(int, answer);
    QFETCH(QString, caption);
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    // false marks the error stream as not a terminal, so nothing should reach err here.
    ConsoleUi ui(out, err, false);
    ui.setQuestionAnswer(configured);
    QCOMPARE(ui.message(QStringLiteral("問題"), flags), answer);
    // The echo carries the caption of the answer actually returned, not of the configured one.
    const QByteArray expected =
        caption.isEmpty() ? QStringLiteral("[%1] 問題\n\n").arg(flags).toUtf8()
                          : QStringLiteral("[%1] 問題 → %2\n\n").arg(flags).arg(caption).toUtf8();
    QCOMPARE(out.data(), expected);
    QVERIFY(err.data().isEmpty());
}

// criticalShown turns on only for a 16 message and stays on after a later completion message.
// Question and warning icons leave it off.
void TestConsoleUi::criticalIcon_data()
{
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<bool>("critical");
    QTest::newRow("completion") << QList<int>{0} << false;
    QTest::newRow("information") << QList<int>{64} << false;
    QTest::newRow("question then completion") << QList<int>{3, 0} << false;
    QTest::newRow("warning question") << QList<int>{52} << false;
    QTest::newRow("critical") << QList<int>{16} << true;
    QTest::newRow("critical then completion") << QList<int>{16, 0} << true;
}

void TestConsoleUi::criticalIcon()
{
    QFETCH(QList<int>, flags);
    QFETCH(bool, critical);
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ConsoleUi ui(out, err, false);
    for (int f : flags)
        ui.message(QStringLiteral("x"), f);
    QCOMPARE(ui.criticalShown(), critical);
    // messagesShown counts every call, questions included.
    QCOMPARE(ui.messagesShown(), flags.size());
}

// Failure is judged from the text as well as the icon. 16 always counts, but texts reporting
// export or file errors, import failures, or rows refused, not sent or not marked count too, even
// under 0 or 64. Warnings under 48 that only report rows removed or left unchanged are not
// failures, and a question never is.
void TestConsoleUi::failure_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("failure");
    const QString term = QStringLiteral("94學年第1學期定期評量一");
    // newRow returns a reference to the row's data stream, and the lambda hands back its address
    // so each row can be written as *row(name) << ….
    auto row = [](const char *name) { return &QTest::newRow(name); };
    *row("completion") << term + QStringLiteral("考試科目成績資料匯出完成!") << 0 << false;
    *row("nothing to export") << term + QStringLiteral("沒有可供匯出的成績資料!") << 64 << false;
    *row("export error with the information icon")
        << term + QStringLiteral("考試科目成績資料匯出錯誤!") << 64 << true;
    *row("file error with the information icon")
        << term + QStringLiteral("考試科目成績資料匯出檔案錯誤!") << 64 << true;
    *row("critical icon") << QStringLiteral("x") << 16 << true;
    *row("refused rows") << term + QStringLiteral(
                                       "考試科目資料匯入完成!\r\n有 12 筆資料寫入失敗, 請檢查!")
                         << 0 << true;
    *row("scores not sent")
        << term + QStringLiteral("考試科目成績資料匯出完成!\r\n有 1 筆成績不是有效的分數 "
                                 "(不是數字或超出成績欄位範圍), 未匯出, 未標記為已匯出, 請檢查!")
        << 0 << true;
    *row("rows without a record")
        << term + QStringLiteral("考試科目成績資料匯出完成!\r\n有 3 筆成績在校務行政資料庫找不到"
                                 "學生成績紀錄, 未標記為已匯出, 請檢查!")
        << 0 << true;
    *row("import failure") << QStringLiteral("班級資料匯入失敗, 請重新執行!") << 64 << true;
    *row("warning: marked rows removed")
        << term + QStringLiteral("考試科目資料匯入完成!\r\n有 2 筆已有成績、缺考或匯出註記的資料"
                                 "已刪除, 請檢查!")
        << 48 << false;
    // The update asked for did not happen, whatever the icon.
    *row("update that met no student")
        << term + QStringLiteral("沒有符合的學生資料, 原有的考試科目資料全部保留, 請檢查學生資料!")
        << 48 << true;
    *row("warning: absent rows with scores")
        << term + QStringLiteral("考試科目成績資料匯出完成!\r\n有 1 筆缺考資料在校務行政資料庫"
                                 "仍留有先前匯出的成績, 未予變更, 請檢查!")
        << 48 << false;
    // The update asked for did not happen.
    *row("roster update left undone")
        << term + exam::texts::UnexportedRowsKept << 48 << true;
    *row("question") << QStringLiteral("選擇[是]清除所有資料重新轉入, 選擇[否]更新資料, "
                                       "選擇[取消]離開")
                     << 3 << false;
}

// The free function is checked first. Then ConsoleUi must keep the verdict: a following plain
// completion message neither clears failureShown nor sets it.
void TestConsoleUi::failure()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(bool, failure);
    QCOMPARE(reportsFailure(text, flags), failure);
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ConsoleUi ui(out, err, false);
    ui.message(text, flags);
    ui.message(QStringLiteral("完成!"), 0);
    QCOMPARE(ui.failureShown(), failure);
}

// With the error stream marked as a terminal, each setProgress redraws the bar in place, starting
// with a carriage return. The only newline ends the bar line when the message arrives, and output
// gets just the message.
void TestConsoleUi::progressOnTerminal()
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    {
        ConsoleUi ui(out, err, true);
        ui.setProgressVisible(true);
        ui.setProgress(0, 120);
        for (int i = 1; i <= 120; ++i)
            ui.setProgress(i, 120);
        // The bar line is ended before the message, showing the last count.
        ui.message(QStringLiteral("班級資料匯入完成!"), 0);
        ui.setProgressVisible(false);
    }
    const QByteArray bar = err.data();
    // The first draw is at 0 of 120, before any row has been counted.
    QVERIFY(bar.startsWith("\r[------------------------------] 000000/000120"));
    QVERIFY(bar.endsWith("\r[##############################] 000120/000120\n"));
    // 121 redraws must leave exactly one newline, which shows that each redraw overwrites the same
    // line.
    QCOMPARE(bar.count('\n'), 1);
    QCOMPARE(out.data(), QByteArray("[0] 班級資料匯入完成!\n\n"));
}

// With the error stream not a terminal, the bar is suppressed entirely, even though progress was
// made visible, and only the message reaches output.
void TestConsoleUi::noProgressElsewhere()
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    {
        ConsoleUi ui(out, err, false);
        ui.setProgressVisible(true);
        for (int i = 0; i <= 50; ++i)
            ui.setProgress(i, 50);
        ui.message(QStringLiteral("完成"), 0);
        ui.setProgressVisible(false);
    }
    QVERIFY(err.data().isEmpty());
    QCOMPARE(out.data(), QByteArray("[0] 完成\n\n"));
}

// The bar has 30 cells, filled by value*30/maximum rounded down: 7 of 120 gives 1.75, so one '#',
// and 60 of 120 gives 15. Counts are zero-padded to six digits and widen past that, as with
// 1000000. A maximum of 0 draws an empty bar.
void TestConsoleUi::barShape_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<QString>("bar");
    QTest::newRow("start") << qint64(0) << qint64(120)
                           << QStringLiteral("[------------------------------] 000000/000120");
    QTest::newRow("7 of 120") << qint64(7) << qint64(120)
                              << QStringLiteral("[#-----------------------------] 000007/000120");
    QTest::newRow("half") << qint64(60) << qint64(120)
                          << QStringLiteral("[###############---------------] 000060/000120");
    QTest::newRow("million") << qint64(1000000) << qint64(1000000)
                             << QStringLiteral("[##############################] 1000000/1000000");
    QTest::newRow("no rows") << qint64(0) << qint64(0)
                             << QStringLiteral("[------------------------------] 000000/000000");
}

void TestConsoleUi::barShape()
{
    QFETCH(qint64, value);
    QFETCH(qint64, maximum);
    QFETCH(QString, bar);
    QCOMPARE(progressBarLine(value, maximum), bar);
}

// Options may come before or after the command, as "--name value" or "--name=value", and a value
// may hold spaces. Mode stays RosterMode::None unless import-roster gets exactly one of --rebuild
// or --update, and folder stays empty unless --folder is given.
void TestConsoleUi::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("folder");

    const int none = int(RosterMode::None);
    QTest::newRow("plain") << QStringList{QStringLiteral("--user"), QStringLiteral("admin"),
                                          QStringLiteral("import-classes")}
                           << true << QStringLiteral("import-classes") << none
                           << QStringLiteral("admin") << QString();
    QTest::newRow("equals forms") << QStringList{QStringLiteral("export-csv"),
                                                 QStringLiteral("--folder=/tmp/x y"),
                                                 QStringLiteral("--user=王老師")}
                                  << true << QStringLiteral("export-csv") << none
                                  << QStringLiteral("王老師") << QStringLiteral("/tmp/x y");
    QTest::newRow("rebuild") << QStringList{QStringLiteral("import-roster"),
                                            QStringLiteral("--rebuild"), QStringLiteral("--user"),
                                            QStringLiteral("a")}
                             << true << QStringLiteral("import-roster") << int(RosterMode::Rebuild)
                             << QStringLiteral("a") << QString();
    QTest::newRow("update") << QStringList{QStringLiteral("--update"), QStringLiteral("--user"),
                                           QStringLiteral("a"), QStringLiteral("import-roster")}
                            << true << QStringLiteral("import-roster") << int(RosterMode::Update)
                            << QStringLiteral("a") << QString();
    // Rejected rows carry empty expectations because options() returns before comparing them.
    auto bad = [&](const char *tag, const QStringList &args) {
        QTest::newRow(tag) << args << false << QString() << none << QString() << QString();
    };
    // The rejected rows require exactly one known command and exactly one --user with a value.
    // They allow mode flags only with import-roster and never with a value, and they refuse
    // --password in both forms and any unknown option.
    bad("nothing", {});
    bad("no command", {QStringLiteral("--user"), QStringLiteral("a")});
    bad("unknown command",
        {QStringLiteral("--user"), QStringLiteral("a"), QStringLiteral("import-all")});
    bad("two commands", {QStringLiteral("--user"), QStringLiteral("a"),
                         QStringLiteral("import-classes"), QStringLiteral("import-students")});
    bad("no user", {QStringLiteral("import-classes")});
    bad("user without value", {QStringLiteral("import-classes"), QStringLiteral("--user")});
    bad("user twice", {QStringLiteral("--user"), QStringLiteral("a"), QStringLiteral("--user=b"),
                       QStringLiteral("import-classes")});
    bad("roster without mode", {QStringLiteral("--user=a"), QStringLiteral("import-roster")});
    bad("roster with both", {QStringLiteral("--user=a"), QStringLiteral("import-roster"),
                             QStringLiteral("--rebuild"), QStringLiteral("--update")});
    bad("mode elsewhere", {QStringLiteral("--user=a"), QStringLiteral("import-classes"),
                           QStringLiteral("--rebuild")});
    bad("flag with value", {QStringLiteral("--user=a"), QStringLiteral("import-roster"),
                            QStringLiteral("--rebuild=yes")});
    // A password is never accepted on the command line, whichever form is used.
    bad("password", {QStringLiteral("--user=a"), QStringLiteral("--password"),
                     QStringLiteral("secret"), QStringLiteral("import-classes")});
    bad("password equals", {QStringLiteral("--user=a"), QStringLiteral("--password=secret"),
                            QStringLiteral("import-classes")});
    bad("unknown option",
        {QStringLiteral("--user=a"), QStringLiteral("--fast"), QStringLiteral("import-classes")});
}

// On failure only the error text is checked. On success the error must stay empty, and
// parsed.command must point to an entry whose name matches.
void TestConsoleUi::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, ok);
    QFETCH(QString, command);
    QFETCH(int, mode);
    QFETCH(QString, user);
    QFETCH(QString, folder);
    BatchOptions parsed;
    QString error;
    QCOMPARE(parseArguments(arguments, parsed, error), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        // A usage error never repeats a secret.
        QVERIFY(!error.contains(QStringLiteral("secret")));
        return;
    }
    QVERIFY(error.isEmpty());
    QVERIFY(parsed.command);
    QCOMPARE(QLatin1String(parsed.command->name), command);
    QCOMPARE(int(parsed.rosterMode), mode);
    QCOMPARE(parsed.user, user);
    QCOMPARE(parsed.folder, folder);
}

// A message that cannot be written is noticed, so that the run does not end as if it had been
// read.
void TestConsoleUi::lostOutput()
{
    exam::test::FailingDevice out;
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    ConsoleUi ui(out, err, false);
    QVERIFY(!ui.outputLost());
    ui.message(QStringLiteral("班級資料匯入完成!"), MbOk);
    // The failed write sets outputLost.
    QVERIFY(ui.outputLost());
    // Losing the output does not make failureShown true, because the message itself reported no
    // failure.
    QVERIFY(!ui.failureShown());
}

// The prompt goes where the person typing sees it; the password is read either way.
void TestConsoleUi::passwordPrompt_data()
{
    // The three flags say which standard streams are terminals. The prompt goes to errors when
    // errors is a terminal or when neither stream is. It goes to output only when errors is
    // redirected but output is a terminal. There is no prompt when input is not a terminal.
    QTest::addColumn<bool>("inputIsTerminal");
    QTest::addColumn<bool>("errorsIsTerminal");
    QTest::addColumn<bool>("outputIsTerminal");
    QTest::addColumn<QString>("promptOn"); // "errors", "output" or "" (no prompt)
    QTest::newRow("all on the terminal") << true << true << true << QStringLiteral("errors");
    QTest::newRow("errors to a file") << true << false << true << QStringLiteral("output");
    QTest::newRow("both to files") << true << false << false << QStringLiteral("errors");
    QTest::newRow("output to a file") << true << true << false << QStringLiteral("errors");
    QTest::newRow("input from a pipe") << false << true << true << QString();
}

// passwordFromInput makes readPassword take the password from in. The prompt is PasswordPrompt
// plus a newline, written to at most one stream.
void TestConsoleUi::passwordPrompt()
{
    QFETCH(bool, inputIsTerminal);
    QFETCH(bool, errorsIsTerminal);
    QFETCH(bool, outputIsTerminal);
    QFETCH(QString, promptOn);
    BatchOptions options;
    options.passwordFromInput = true;
    BatchEnvironment environment;
    environment.inputIsTerminal = inputIsTerminal;
    environment.errorsIsTerminal = errorsIsTerminal;
    environment.outputIsTerminal = outputIsTerminal;
    QBuffer in;
    in.setData("s3cret\n");
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);

    // The line is returned without its trailing newline, wrapped in an optional.
    QCOMPARE(readPassword(options, environment, in, out, err), std::optional<QString>(u"s3cret"_qs));
    const QByteArray prompt = exam::batch::texts::PasswordPrompt.toUtf8() + '\n';
    // Checking both buffers proves the prompt went to one stream only, or to neither.
    QCOMPARE(out.data(), promptOn == QLatin1String("output") ? prompt : QByteArray());
    QCOMPARE(err.data(), promptOn == QLatin1String("errors") ? prompt : QByteArray());
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication. The moc include is needed because a
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestConsoleUi)
#include "tst_consoleui.moc"
