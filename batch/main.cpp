// The exam assistant without a window: one transfer from the command line (see --help).
#include "batch/batchrun.h"
#include "batch/interruption.h"
#include "batch/terminal.h"
#include "db/sqlitedirect.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

#include <cstdio>

int main(int argc, char *argv[])
{
    exam::configureSqliteLibrary();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("exam-assistant-batch"));
    exam::batch::endRunOnInterruption();
    exam::batch::useUtf8Console();
    // Restores the console code pages when main returns, whatever runBatch returned.
    const auto consoleCodePages = qScopeGuard([] { exam::batch::restoreConsoleCodePages(); });

    QFile input;
    QFile output;
    QFile errors;
    input.open(stdin, QIODevice::ReadOnly);
    // Unbuffered, so each QFile write goes straight to the C stream; ConsoleUi then flushes that
    // stream to notice a full disk.
    output.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    errors.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);

    exam::batch::BatchEnvironment environment;
    environment.programFolder = QCoreApplication::applicationDirPath();
    // A variable that is set but empty still gives a value here; readPassword later treats it as
    // no password.
    if (qEnvironmentVariableIsSet("EXAM_ASSISTANT_PASSWORD"))
        environment.passwordVariable = qEnvironmentVariable("EXAM_ASSISTANT_PASSWORD");
    environment.errorsIsTerminal = exam::batch::isTerminal(2);
    environment.outputIsTerminal = exam::batch::isTerminal(1);
    environment.inputIsTerminal = exam::batch::isTerminal(0);
    // Descriptor 0 is standard input, where a password is typed at the prompt.
    environment.setInputEcho = [](bool on) { exam::batch::setEcho(0, on); };
    environment.decodeTypedLine = [](const QByteArray &line) {
        return exam::batch::decodeTypedLine(0, line);
    };

    QStringList arguments = QCoreApplication::arguments();
    // runBatch expects the arguments without the program name.
    arguments.removeFirst();
    return exam::batch::runBatch(arguments, environment, input, output, errors);
}
