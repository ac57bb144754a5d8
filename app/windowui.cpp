#include "app/windowui.h"

#include "app/messagebox.h"
#include "app/windowhelpers.h"

#include <limits>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace exam::gui {

namespace {

// Twenty times a second moves the counter and bar smoothly to the eye; more often only costs
// time in a 40,000-row run (each repaint lays out and paints the whole window).
constexpr qint64 RepaintIntervalMs = 50;

int clampToInt(qint64 value)
{
    return int(qBound(qint64(0), value, qint64(std::numeric_limits<int>::max())));
}

} // namespace

WindowUi::WindowUi(QWidget *window, QLabel *label, QProgressBar *bar, MessageBoxes &messages)
    : m_window(window), m_label(label), m_bar(bar), m_messages(messages)
{
    // The run disables the window; its progress must stay readable all the same.
    for (QWidget *display : {static_cast<QWidget *>(label), static_cast<QWidget *>(bar)}) {
        if (display)
            keepLookWhenDisabled(display);
    }
    m_sinceRepaint.start();
}

WindowUi::~WindowUi()
{
    setWaitCursor(false);
}

int WindowUi::message(const QString &text, int flags)
{
    flush();
    // A box waits for the user: the pointer says so, not the hourglass of the run.
    const bool wait = m_waitCursor;
    setWaitCursor(false);
    const int answer =
        m_messages.show(m_window, text, flags, m_window ? m_window->windowTitle() : QString());
    setWaitCursor(wait);
    return answer;
}

void WindowUi::setWindowEnabled(bool enabled)
{
    if (m_window)
        m_window->setEnabled(enabled);
}

void WindowUi::setWaitCursor(bool wait)
{
    if (wait == m_waitCursor)
        return;
    m_waitCursor = wait;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void WindowUi::setProgressVisible(bool visible)
{
    if (visible) {
        m_value = 0;
        m_maximum = 0;
        m_pending = false;
        if (m_label)
            m_label->clear();
        if (m_bar) {
            m_bar->setRange(0, 1);
            m_bar->setValue(0);
        }
    } else {
        flush();
    }
    if (m_label)
        m_label->setVisible(visible);
    if (m_bar)
        m_bar->setVisible(visible);
    repaintNow();
}

void WindowUi::setProgress(qint64 value, qint64 maximum)
{
    m_value = value;
    m_maximum = maximum;
    m_pending = true;
}

void WindowUi::pumpEvents()
{
    if (m_sinceRepaint.elapsed() >= RepaintIntervalMs)
        repaintNow();
}

void WindowUi::flush()
{
    if (!m_pending)
        return;
    m_pending = false;
    if (m_label)
        m_label->setText(progressText(m_value, m_maximum));
    if (m_bar) {
        // A bar with an empty range would turn into a busy indicator.
        m_bar->setRange(0, qMax(1, clampToInt(m_maximum)));
        m_bar->setValue(qMin(clampToInt(m_value), m_bar->maximum()));
    }
}

void WindowUi::repaintNow()
{
    flush();
    QApplication::processEvents();
    m_sinceRepaint.restart();
}

} // namespace exam::gui
