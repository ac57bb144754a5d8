#pragma once
// A window that shows nothing: the transfers run with no cost of display at all, questions are
// answered with a set button, and the messages are kept so that a failed run is noticed.
#include "transfer/transferui.h"

#include <QStringList>

namespace exam::bench {

class SilentUi : public TransferUi
{
public:
    explicit SilentUi(int answer = IdYes) : m_answer(answer) {}

    int message(const QString &text, int flags) override;
    void setWindowEnabled(bool) override {}
    void setWaitCursor(bool) override {}
    void setProgressVisible(bool) override {}
    void setProgress(qint64, qint64) override {}
    void pumpEvents() override {}

    const QStringList &messages() const { return m_messages; }
    // True when a message with the critical icon was shown.
    bool sawCritical() const { return m_critical; }

private:
    int m_answer;
    QStringList m_messages;
    bool m_critical = false;
};

// The answer a message box of `flags` gets from a window that always presses `answer` for
// questions and OK otherwise.
int answerFor(int flags, int answer);

} // namespace exam::bench
