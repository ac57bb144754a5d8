#pragma once
// The main window as the transfers see it. Progress arrives once per row; the label and bar are
// brought up to date and repainted twenty times a second, and always before anything can be seen (a
// message box, the display shown or hidden), so what the user sees is never stale.
#include "transfer/transferui.h"

#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QProgressBar;
class QWidget;

namespace exam::gui {

class MessageBoxes;

class WindowUi : public TransferUi
{
public:
    WindowUi(QWidget *window, QLabel *label, QProgressBar *bar, MessageBoxes &messages);
    ~WindowUi() override;

    int message(const QString &text, int flags) override;
    void setWindowEnabled(bool enabled) override;
    void setWaitCursor(bool wait) override;
    void setProgressVisible(bool visible) override;
    void setProgress(qint64 value, qint64 maximum) override;
    void pumpEvents() override;

    // Puts the latest progress into the label and bar.
    void flush();

private:
    void repaintNow();

    QPointer<QWidget> m_window;
    QPointer<QLabel> m_label;
    QPointer<QProgressBar> m_bar;
    MessageBoxes &m_messages;
    qint64 m_value = 0;
    qint64 m_maximum = 0;
    bool m_pending = false;
    bool m_waitCursor = false;
    QElapsedTimer m_sinceRepaint;
};

} // namespace exam::gui
