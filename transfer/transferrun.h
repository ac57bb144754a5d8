#pragma once
// The locking, progress and tidy-up steps that every transfer shares. Constructing a TransferRun
// disables the window and shows the hourglass; destroying it tidies up on every path (window
// enabled, progress hidden, default mouse pointer).
#include "transfer/transferui.h"

namespace exam {

class Session;

// Put under a transfer's failure text when the school database could not be reached at all: the
// reason of the last connection attempt, so that the message points at the connection rather
// than at the transfer. Empty while the database can be reached.
QString unreachableSchoolReason(const Session &session);

class TransferRun
{
public:
    explicit TransferRun(TransferUi &ui);
    ~TransferRun();
    TransferRun(const TransferRun &) = delete;
    TransferRun &operator=(const TransferRun &) = delete;

    TransferUi &ui() { return m_ui; }
    int message(const QString &text, int flags) { return m_ui.message(text, flags); }

    // Shows the progress display: label emptied and visible, bar visible at 0.
    void showProgress();
    // Starts a pass over `total` rows: bar 0..total, counter 0.
    void startPass(qint64 total);
    // One row done: counter + 1, label and bar updated, events pumped.
    void step();
    qint64 count() const { return m_count; }
    qint64 total() const { return m_total; }

private:
    TransferUi &m_ui;
    bool m_progressShown = false;
    qint64 m_count = 0;
    qint64 m_total = 0;
};

} // namespace exam
