#include "app/statuspanels.h"

#include "app/keyboardstate.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QTimer>

namespace exam::gui {

namespace {

QLabel *addPanel(QStatusBar *bar, const QString &name, const QString &text,
                 const QString &toolTip = QString())
{
    auto *panel = new QLabel(text, bar);
    panel->setObjectName(name);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setMinimumWidth(panel->fontMetrics().horizontalAdvance(text) + 16);
    panel->setToolTip(toolTip);
    bar->addPermanentWidget(panel);
    return panel;
}

void showState(QLabel *panel, KeyState state)
{
    // Greyed when off, as well as when the platform cannot tell.
    panel->setEnabled(state == KeyState::On);
}

} // namespace

StatusPanels::StatusPanels(QStatusBar *bar) : QObject(bar)
{
    m_caps = addPanel(bar, QStringLiteral("capsLockPanel"), QStringLiteral("CAPS"),
                      QStringLiteral("鍵盤上 Caps Lock 的狀態"));
    m_num = addPanel(bar, QStringLiteral("numLockPanel"), QStringLiteral("NUM"),
                     QStringLiteral("鍵盤上的 Num Lock 狀態"));
    m_insert = addPanel(bar, QStringLiteral("insertPanel"), QStringLiteral("INS"),
                        QStringLiteral("鍵盤上的 Insert 鍵狀態"));
    m_time = addPanel(bar, QStringLiteral("timePanel"), QStringLiteral("00:00"));
    m_date = addPanel(bar, QStringLiteral("datePanel"), QStringLiteral("0000/00/00"));

    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &StatusPanels::refresh);
    m_clock->start();
    qApp->installEventFilter(this);
    refresh();
}

void StatusPanels::refresh()
{
    showState(m_caps, capsLockState());
    showState(m_num, numLockState());
    m_insert->setEnabled(m_insertMode);
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    // A fixed 24-hour clock: some locales' short time format has a day-period letter ("B")
    // that Qt cannot render.
    m_time->setText(now.time().toString(QStringLiteral("HH:mm")));
    m_date->setText(locale.toString(now.date(), QLocale::ShortFormat));
}

bool StatusPanels::eventFilter(QObject *watched, QEvent *event)
{
    // Every key reaches its window first, once; from there it travels on to the widgets.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat()) {
            if (key->key() == Qt::Key_Insert) {
                m_insertMode = !m_insertMode;
                m_insert->setEnabled(m_insertMode);
            } else if (key->key() == Qt::Key_CapsLock || key->key() == Qt::Key_NumLock) {
                // The platform's state changes after the key; look again a moment later.
                QTimer::singleShot(0, this, &StatusPanels::refresh);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace exam::gui
