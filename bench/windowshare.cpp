#include "bench/windowshare.h"

#include "app/dialogrunner.h"
#include "app/mainwindow.h"
#include "app/messagebox.h"
#include "app/windowui.h"
#include "batch/consoleui.h"
#include "bench/silentui.h"
#include "db/session.h"
#include "transfer/transfers.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>

namespace exam::bench {

namespace {

// The window's message boxes, answered at once the way the bench answers every question.
class AnsweringMessageBoxes : public gui::MessageBoxes
{
public:
    int show(QWidget *, const QString &, int flags, const QString &) override
    {
        return answerFor(flags, IdYes);
    }
};

// The window opens no dialog during a transfer; should one come, it is turned down.
class RefusingDialogRunner : public gui::DialogRunner
{
public:
    int run(QDialog &) override { return QDialog::Rejected; }
};

} // namespace

WindowShare measureWindowShare(Session &session, const Limits &limits)
{
    AnsweringMessageBoxes boxes;
    RefusingDialogRunner dialogs;
    // The real main window, shown, with its menus and status bar; it is never started up, so
    // its own session stays closed and the transfer runs on the bench's session.
    gui::MainWindow window(boxes, dialogs, session.appPath);
    window.show();
    QApplication::processEvents();

    // The console as a batch run without a terminal watching it: messages printed, no bar.
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    batch::ConsoleUi console(output, output, false);
    console.setQuestionAnswer(IdYes);

    const PairTiming timing = measureInTurn(
        Work{[&] { importRosterFromSettings(session, console); },
             [&] {
                 output.buffer().clear();
                 output.seek(0);
             }},
        {}, Work{[&] { importRosterFromSettings(session, window.windowUi()); }, {}}, limits);
    window.close();

    WindowShare share;
    share.transfer = QStringLiteral("ImportRosterFromSettings-rebuild");
    share.consoleSeconds = timing.first.seconds;
    share.windowSeconds = timing.second.seconds;
    share.runs = timing.second.runs;
    return share;
}

} // namespace exam::bench
