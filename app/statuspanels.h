#pragma once
// The status bar's five panels: Caps Lock, Num Lock, Insert, time and date. They keep themselves up
// to date; nothing else touches them.
#include <QObject>

class QLabel;
class QStatusBar;
class QTimer;

namespace exam::gui {

class StatusPanels : public QObject
{
    Q_OBJECT
public:
    // Adds the panels to `bar`, in order, and starts following the keyboard and the clock.
    explicit StatusPanels(QStatusBar *bar);

    bool insertMode() const { return m_insertMode; }
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_caps = nullptr;
    QLabel *m_num = nullptr;
    QLabel *m_insert = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_date = nullptr;
    QTimer *m_clock = nullptr;
    // No platform reports the Insert key's mode, so it is followed from the key presses.
    bool m_insertMode = true;
};

} // namespace exam::gui
