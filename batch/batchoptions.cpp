/*
 * Holds the table of batch commands and a parser that fills BatchOptions from the argument list.
 * Help and version are looked for first, so either wins over every other argument, even a wrong
 * one. Otherwise the arguments are taken in order and the first problem stops the parse with its
 * reason in the caller's error string. After the pass, checkWhole applies the rules that span
 * arguments: one command, a roster mode exactly when the command asks the roster question, and a
 * user.
 */
#include "batch/batchoptions.h"

#include "batch/batchtexts.h"
#include "transfer/transfers.h"

namespace exam::batch {

const QList<BatchCommand> &batchCommands()
{
    // Fields are name, procedure, needsAssessment, asksRosterQuestion; only import-roster asks the
    // roster question.
    static const QList<BatchCommand> commands{
        {"import-departments", importDepartments, false, false},
        {"import-classes", importClasses, false, false},
        {"import-students", importStudents, false, false},
        {"import-subjects", importSubjects, false, false},
        {"import-teachers", importTeachers, false, false},
        {"import-courses", importCourses, false, false},
        {"import-roster", importRosterFromSettings, true, true},
        {"export-csv", exportScoresToFile, true, false},
        {"export-school", exportScoresToSchool, true, false},
    };
    return commands;
}

// Exact, case-sensitive match on the typed name; an unknown name gives nullptr.
const BatchCommand *findCommand(const QString &name)
{
    for (const BatchCommand &command : batchCommands()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

namespace {

class Parser
{
public:
    Parser(const QStringList &arguments, BatchOptions &options, QString &error)
        : m_args(arguments), m_options(options), m_error(error)
    {
    }

    bool run()
    {
        for (const QString &arg : m_args) {
            // Help is checked before version, so "--version -h" prints the help.
            if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
                m_options.help = true;
                return true;
            }
        }
        if (m_args.contains(QLatin1String("--version"))) {
            m_options.version = true;
            return true;
        }
        // The position is a member so that takeValue can consume the following argument by
        // advancing it.
        for (m_pos = 0; m_pos < m_args.size(); ++m_pos) {
            if (!takeArgument(m_args.at(m_pos)))
                return false;
        }
        return checkWhole();
    }

private:
    bool fail(const QString &reason)
    {
        m_error = reason;
        return false;
    }

    bool takeArgument(const QString &arg)
    {
        // Anything not beginning with '-', and the lone "-", is taken as a command name.
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-"))
            return takeCommand(arg);

        // "--user=ann" splits into the name "--user" and the inline value "ann"; "--user=" gives
        // an empty value.
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        // Only the name is ever repeated back: what follows "=" may be a secret.
        const QString name = equals < 0 ? arg : arg.left(equals);
        const bool inlineValue = equals >= 0;

        // Refused in either form, with or without "=".
        if (name == QLatin1String("--password"))
            return fail(texts::PasswordRefused);
        if (name == QLatin1String("--folder"))
            return takeValue(name, arg, equals, m_options.folder, m_options.folderGiven);
        if (name == QLatin1String("--user"))
            return takeValue(name, arg, equals, m_options.user, m_options.userGiven);

        if (name == QLatin1String("--password-stdin") || name == QLatin1String("--rebuild") ||
            name == QLatin1String("--update")) {
            // These three take no value: "--rebuild=x" fails.
            if (inlineValue)
                return fail(texts::UnexpectedValue.arg(name));
            if (name == QLatin1String("--password-stdin")) {
                if (m_options.passwordFromInput)
                    return fail(texts::RepeatedOption.arg(name));
                m_options.passwordFromInput = true;
                return true;
            }
            const RosterMode mode =
                name == QLatin1String("--rebuild") ? RosterMode::Rebuild : RosterMode::Update;
            // "--rebuild --rebuild" is reported as a repeated option, while "--rebuild --update"
            // gets its own message.
            if (m_options.rosterMode == mode)
                return fail(texts::RepeatedOption.arg(name));
            if (m_options.rosterMode != RosterMode::None)
                return fail(texts::RosterModeTwice);
            m_options.rosterMode = mode;
            // Kept for the message checkWhole gives when the command does not take a roster mode.
            m_modeOption = name;
            return true;
        }
        return fail(texts::UnknownOption.arg(name));
    }

    bool takeValue(const QString &name, const QString &arg, qsizetype equals, QString &value,
                   bool &given)
    {
        if (given)
            return fail(texts::RepeatedOption.arg(name));
        if (equals >= 0) {
            value = arg.mid(equals + 1);
        } else {
            // A value option as the last argument fails; otherwise the next argument is taken
            // whatever it is, so "--user --rebuild" sets the user to "--rebuild".
            if (m_pos + 1 >= m_args.size())
                return fail(texts::MissingValue.arg(name));
            value = m_args.at(++m_pos);
        }
        given = true;
        return true;
    }

    bool takeCommand(const QString &arg)
    {
        // A second command fails here before its name is looked up, so a second unknown name still
        // reads as a second command.
        if (m_options.command)
            return fail(texts::SecondCommand.arg(arg));
        m_options.command = findCommand(arg);
        if (!m_options.command)
            return fail(texts::UnknownCommand.arg(arg));
        return true;
    }

    bool checkWhole()
    {
        // Checked in this order: command, roster mode, user; folder and password stay optional.
        if (!m_options.command)
            return fail(texts::NoCommand);
        if (m_options.command->asksRosterQuestion) {
            if (m_options.rosterMode == RosterMode::None)
                return fail(texts::RosterModeMissing);
        } else if (m_options.rosterMode != RosterMode::None) {
            return fail(texts::RosterModeElsewhere.arg(m_modeOption));
        }
        if (!m_options.userGiven)
            return fail(texts::UserMissing);
        return true;
    }

    const QStringList &m_args;
    BatchOptions &m_options;
    QString &m_error;
    qsizetype m_pos = 0;
    QString m_modeOption;
};

} // namespace

bool parseArguments(const QStringList &arguments, BatchOptions &options, QString &error)
{
    // Both outputs are reset first, so nothing from an earlier call survives into this one.
    options = BatchOptions();
    error.clear();
    return Parser(arguments, options, error).run();
}

} // namespace exam::batch
