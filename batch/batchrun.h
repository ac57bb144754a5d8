#pragma once
// One run of the batch front-end from its arguments to its exit status: start-up in the window
// version's order, the login, and one transfer, with every message printed.
#include <functional>
#include <optional>
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace exam::batch {

enum ExitStatus : int {
    ExitDone = 0,     // ended with a completion, information or warning message
    ExitCritical = 1, // the transfer ended in failure (ConsoleUi::failureShown)
    ExitUsage = 2,    // the command line is wrong
    ExitStartup = 3,  // start-up, connection or login failed
};

// What the run learns from its process rather than from its arguments.
struct BatchEnvironment
{
    QString programFolder;                   // the default of --folder
    std::optional<QString> passwordVariable; // EXAM_ASSISTANT_PASSWORD, when it is set
    bool errorsIsTerminal = false;           // draw progress on standard error
    bool outputIsTerminal = false;           // prompt there when standard error is not one
    bool inputIsTerminal = false;            // prompt for the password, without echo
    // Turns the echo of the terminal on standard input off (false) and on again (true).
    std::function<void(bool)> setInputEcho;
    // The text of a line typed at the terminal on standard input; UTF-8 when not given.
    std::function<QString(const QByteArray &)> decodeTypedLine;
};

// Runs one command line (without the program name). `input` gives the password with
// --password-stdin; messages go to `output`, usage errors, notes and progress to `errors`.
int runBatch(const QStringList &arguments, const BatchEnvironment &environment, QIODevice &input,
             QIODevice &output, QIODevice &errors);

} // namespace exam::batch
