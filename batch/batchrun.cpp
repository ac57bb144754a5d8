/*
 * Runs one batch command from start to finish and turns the outcome into an exit code. After
 * parsing, help and version are answered at once. Otherwise the run checks the marking file, loads
 * the settings, connects to the school database, opens the marking connection, reads the password
 * and checks the login, and only then calls the command's transfer procedure through a ConsoleUi.
 * Each start-up failure is reported and returns ExitStartup; a usage error returns ExitUsage.
 */
#include "batch/batchrun.h"

#include "batch/batchoptions.h"
#include "batch/batchtexts.h"
#include "batch/consoleui.h"
#include "batch/password.h"
#include "buildversion.h" // generated at every build
#include "db/login.h"
#include "db/session.h"
#include "transfer/texts.h"

#include <QDir>
#include <QFileInfo>

namespace exam::batch {

namespace {

// Text goes out as UTF-8; the write's result is not looked at.
void writeText(QIODevice &device, const QString &text)
{
    device.write(text.toUtf8());
}

int usageError(QIODevice &errors, const QString &reason)
{
    // The program name and reason on one line, then the usage hint on the next.
    writeText(errors, texts::ProgramName + QStringLiteral(": ") + reason + QLatin1Char('\n') +
                          texts::UsageHint + QLatin1Char('\n'));
    return ExitUsage;
}

QString loginMessage(LoginResult result, const QString &readError)
{
    // Succeeded gives an empty string; the caller only uses this for failed logins.
    switch (result) {
    case LoginResult::AccountsUnreadable:
        return exam::texts::LoginAccountsUnreadable.arg(readError);
    case LoginResult::NoAccounts:
        return exam::texts::LoginNoAccounts;
    case LoginResult::NoSuchUser:
        return exam::texts::LoginNoSuchUser;
    case LoginResult::WrongPassword:
        return exam::texts::LoginWrongPassword;
    case LoginResult::Succeeded:
        break;
    }
    return QString();
}

int questionAnswer(RosterMode mode)
{
    // The answer ConsoleUi gives to the roster question: Rebuild is Yes, Update is No, and no mode
    // is Cancel.
    switch (mode) {
    case RosterMode::Rebuild:
        return IdYes;
    case RosterMode::Update:
        return IdNo;
    case RosterMode::None:
        break;
    }
    return IdCancel;
}

} // namespace

int runBatch(const QStringList &arguments, const BatchEnvironment &environment, QIODevice &input,
             QIODevice &output, QIODevice &errors)
{
    BatchOptions options;
    QString error;
    if (!parseArguments(arguments, options, error))
        return usageError(errors, error);
    if (options.help) {
        writeText(output, texts::Help);
        return ExitDone;
    }
    if (options.version) {
        writeText(output, texts::ProgramName + QLatin1Char(' ') +
                              QStringLiteral(EXAM_BUILD_VERSION) + QLatin1Char('\n'));
        return ExitDone;
    }

    ConsoleUi ui(output, errors, environment.errorsIsTerminal);
    Session session;
    // --folder when given, else the program's folder; a relative folder is resolved against the
    // current directory and cleaned.
    session.appPath = QDir::cleanPath(
        QDir(options.folderGiven ? options.folder : environment.programFolder).absolutePath());

    // Start-up, in the window version's order; where it would ask, the console answers No.
    if (!QFileInfo(session.markingFile()).isFile()) {
        ui.message(exam::texts::NoMarkingDatabase, MbCritical);
        return ExitStartup;
    }

    session.schoolYear = QStringLiteral("94");
    session.semester = QStringLiteral("1");
    // Values set before this stay in place where the settings file does not replace them.
    const SettingsLoadResult loaded = loadSettingsFile(session.settingsFile(), session);
    if (!loaded.ok) {
        // As in the window version, the run goes on with the first-run values.
        writeText(errors, texts::SettingsNotWritten.arg(
                              QDir::toNativeSeparators(session.settingsFile()), loaded.error));
    }
    if (!loaded.notice.isEmpty())
        ui.message(loaded.notice, MbInformation);

    session.buildSchoolConnectionString();
    session.loadSchoolNumber();
    session.fillExamNames();
    if (!session.schoolConnected) {
        // The connect failure is a yes/no question; No is preset so the console ends the run
        // instead of waiting.
        ui.setQuestionAnswer(IdNo);
        ui.message(exam::texts::SchoolConnectFailed, MbYesNoExclamation);
        // The session keeps the reason without the password.
        writeText(errors, texts::SchoolReason.arg(session.lastSchoolError()));
        return ExitStartup;
    }

    if (!session.openMarkingConnection(&error)) {
        ui.message(exam::texts::MarkingOpenFailed.arg(
                       QDir::toNativeSeparators(session.markingFile()), error),
                   MbCritical);
        return ExitStartup;
    }

    // Read before the login check; empty when neither standard input nor the environment gave one.
    const std::optional<QString> password = readPassword(options, environment, input, output, errors);
    LoginResult login;
    QString accountsError;
    {
        // The accounts snapshot is scoped to this block, so it is released before the command
        // runs.
        std::optional<Snapshot> accounts = openAccounts(session, &accountsError);
        login = checkLogin(accounts, options.user, password.value_or(QString()));
    }
    // A wrong password with none supplied is reported by where the password was expected to come
    // from.
    if (login == LoginResult::WrongPassword && !password) {
        // An account without a password logs in with none; any other needs one that never came.
        writeText(errors, options.passwordFromInput ? texts::PasswordMissingInput
                                                    : texts::PasswordMissingVariable);
        return ExitStartup;
    }
    if (login != LoginResult::Succeeded) {
        // Unreadable accounts are shown as critical, every other login failure as a plain message.
        ui.message(loginMessage(login, accountsError),
                   login == LoginResult::AccountsUnreadable ? MbCritical : MbOk);
        return ExitStartup;
    }

    const BatchCommand &command = *options.command;
    // The exam-data menu items are greyed while no assessment is chosen.
    if (command.needsAssessment && !session.examChosen()) {
        ui.message(exam::texts::NoAssessmentChosen, MbCritical);
        return ExitCritical;
    }
    // Set just before the procedure runs; Cancel when the command asks no roster question.
    ui.setQuestionAnswer(questionAnswer(options.rosterMode));
    command.procedure(session, ui);
    // Lost output is checked before shown failures, and either ends with ExitCritical.
    if (ui.outputLost()) {
        writeText(errors, texts::OutputLost.arg(output.errorString()));
        return ExitCritical;
    }
    return ui.failureShown() ? ExitCritical : ExitDone;
}

} // namespace exam::batch
