#pragma once
// The command line of the batch front-end: options, the one command, and what is wrong with it.
#include <QString>
#include <QStringList>

namespace exam {
class Session;
class TransferUi;
} // namespace exam

namespace exam::batch {

using TransferProcedure = void (*)(Session &, TransferUi &);

struct BatchCommand
{
    const char *name; // as typed: "import-classes"
    TransferProcedure procedure;
    bool needsAssessment;    // a chosen assessment, as the exam-data menu does
    bool asksRosterQuestion; // needs --rebuild or --update
};

// Every command, in menu order.
const QList<BatchCommand> &batchCommands();
const BatchCommand *findCommand(const QString &name);

enum class RosterMode { None, Rebuild, Update };

struct BatchOptions
{
    bool help = false;
    bool version = false;
    QString folder; // empty: the program's own folder
    bool folderGiven = false;
    QString user;
    bool userGiven = false;
    bool passwordFromInput = false;
    RosterMode rosterMode = RosterMode::None;
    const BatchCommand *command = nullptr;
};

// Parses the arguments (without the program name). On a usage error returns false with the
// reason in `error`; the reason never repeats the value of an option.
bool parseArguments(const QStringList &arguments, BatchOptions &options, QString &error);

} // namespace exam::batch
