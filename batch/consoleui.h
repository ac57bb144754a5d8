#pragma once
// The window of a console run: message boxes become printed messages on standard output,
// questions are answered from the command line, the progress bar is drawn on standard error
// when a person is watching it.
#include "transfer/transferui.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>
#include <QString>

namespace exam::batch {

// A message as printed: "[flags] " before the first line, further lines as they are (CR LF, LF or
// a lone CR ends a line), then an empty line. A question carries its answer after the last line,
// separated by " → ". UTF-8.
QByteArray formatMessage(const QString &text, int flags, const QString &answer = QString());

// Whether a printed message tells of a transfer that ended in failure: the critical icon, or one
// of the transfers' failure texts whatever its icon (the exports show theirs with the
// information icon), refused rows, or rows an export did not finish.
bool reportsFailure(const QString &text, int flags);

// The caption of a message box button: 確定, 取消, 是, 否.
QString answerCaption(int answer);

// The bar line drawn on a terminal, without line control: "[#####-----] 000007/000120".
QString progressBarLine(qint64 value, qint64 maximum);

class ConsoleUi : public TransferUi
{
public:
    // `drawProgress`: standard error is a terminal.
    ConsoleUi(QIODevice &output, QIODevice &errors, bool drawProgress);
    ~ConsoleUi() override;

    // The answer to Yes/No/Cancel questions (IdYes, IdNo or IdCancel). Yes/No questions take
    // IdNo unless the answer is IdYes.
    void setQuestionAnswer(int answer) { m_questionAnswer = answer; }

    // Some message carried the critical icon.
    bool criticalShown() const { return m_critical; }
    // Some message told of a failure (reportsFailure).
    bool failureShown() const { return m_failure; }
    int messagesShown() const { return m_messagesShown; }
    // A message or the list of refused rows could not be written in full (a full disk, a closed
    // output): whoever reads the output has not seen how the run ended.
    bool outputLost() const { return m_outputLost; }

    int message(const QString &text, int flags) override;
    void setWindowEnabled(bool) override {}
    void setWaitCursor(bool) override {}
    void setProgressVisible(bool visible) override;
    void setProgress(qint64 value, qint64 maximum) override;
    // Nothing waits for events in a console run.
    void pumpEvents() override {}
    // Prints every refused row, where the window's box shows only the first.
    void listRefusedRows(const QStringList &lines) override;

private:
    int answerFor(int flags) const;
    void print(const QByteArray &bytes);
    void drawBar();
    void endBarLine();

    QIODevice &m_output;
    QIODevice &m_errors;
    const bool m_drawProgress;
    int m_questionAnswer = IdCancel;
    bool m_critical = false;
    bool m_failure = false;
    bool m_outputLost = false;
    int m_messagesShown = 0;

    qint64 m_value = 0;
    qint64 m_maximum = 0;
    bool m_lineOpen = false; // a bar is on the terminal's current line
    bool m_behind = false;   // the bar on the terminal is older than the last value
    QElapsedTimer m_lastDraw;
};

} // namespace exam::batch
