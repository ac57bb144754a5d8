#pragma once
// How a transfer talks to whatever window runs it: message boxes, the window's enabled state and
// mouse pointer, the progress label and bar, and the event pump. The GUI, the batch front-end and
// the tests each implement it; the transfers never see a widget.
#include <QString>
#include <QStringList>

namespace exam {

// Message box flags, as the system has always used them.
enum MessageFlags : int {
    MbOk = 0,
    MbYesNoCancel = 3,
    MbYesNo = 4,
    MbCritical = 16,
    MbExclamation = 48,
    MbInformation = 64,
    MbYesNoExclamation = MbYesNo | MbExclamation, // 52
    // The second button is the default (Enter presses it): for a question whose safe answer
    // is No.
    MbDefaultButton2 = 256,
};

// The button a message box returns.
enum MessageResult : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

class TransferUi
{
public:
    virtual ~TransferUi() = default;

    // A modal message box titled with the main window's caption. Returns the button pressed.
    virtual int message(const QString &text, int flags) = 0;
    // The main window's Enabled state.
    virtual void setWindowEnabled(bool enabled) = 0;
    // Hourglass (true) or default (false) mouse pointer.
    virtual void setWaitCursor(bool wait) = 0;
    // The progress label and bar shown (label emptied, bar at 0) or hidden.
    virtual void setProgressVisible(bool visible) = 0;
    // Label "000007/000120" and bar value/maximum. Called once per row.
    virtual void setProgress(qint64 value, qint64 maximum) = 0;
    // Lets pending window events run; called once per row.
    virtual void pumpEvents() = 0;
    // Every row the run could not write ("key: reason"), before the final message that names
    // the first of them. A window has no use for more than the message.
    virtual void listRefusedRows(const QStringList &lines) { Q_UNUSED(lines); }
};

// "000007/000120": each number with at least six digits.
QString progressText(qint64 value, qint64 maximum);

} // namespace exam
