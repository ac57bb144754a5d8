/*
 * Implements the shared run guard and the progress counter: the constructor locks the window,
 * showProgress, startPass and step drive the bar with one update and one event pump per row, and
 * the destructor undoes the lock on every exit path.
 */
#include "transfer/transferrun.h"

#include "db/session.h"
#include "transfer/texts.h"

namespace exam {

QString progressText(qint64 value, qint64 maximum)
{
    // For example, 7 of 120 gives "000007/000120"; a number with more than six digits is shown
    // whole.
    return QStringLiteral("%1/%2")
        .arg(value, 6, 10, QLatin1Char('0'))
        .arg(maximum, 6, 10, QLatin1Char('0'));
}

QString unreachableSchoolReason(const Session &session)
{
    // Empty when the database is connected, or when no attempt has left a reason to show.
    if (session.schoolConnected || session.lastSchoolError().isEmpty())
        return QString();
    return texts::SchoolConnectReason.arg(session.lastSchoolError());
}

TransferRun::TransferRun(TransferUi &ui) : m_ui(ui)
{
    m_ui.setWindowEnabled(false);
    // From the start: the first read may connect to the school again, for up to its time-out.
    m_ui.setWaitCursor(true);
}

TransferRun::~TransferRun()
{
    m_ui.setWindowEnabled(true);
    // Only a run that called showProgress hides the display.
    if (m_progressShown)
        m_ui.setProgressVisible(false);
    m_ui.setWaitCursor(false);
}

void TransferRun::showProgress()
{
    m_progressShown = true;
    m_ui.setProgressVisible(true);
    m_ui.setWaitCursor(true);
}

void TransferRun::startPass(qint64 total)
{
    m_total = total;
    m_count = 0;
    m_ui.setProgress(0, total);
}

void TransferRun::step()
{
    ++m_count;
    m_ui.setProgress(m_count, m_total);
    m_ui.pumpEvents();
}

} // namespace exam
