// The main window as the display of a transfer run: progress, messages, lock and pointer.
#include "app/windowui.h"
#include "tests/app/guitestsupport.h"
#include "transfer/transferrun.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>

using namespace exam;
using namespace exam::gui;
using namespace exam::guitest;

class tst_WindowUi : public QObject
{
    Q_OBJECT

private:
    // Member order matters. The widget comes first so the label and bar can be created as its
    // children, and ui is initialised last, after messages and both pointers exist. Destruction
    // runs in reverse, so ui goes before the widget.
    struct Window
    {
        QWidget widget;
        QLabel *label = new QLabel(&widget);
        QProgressBar *bar = new QProgressBar(&widget);
        ScriptedMessageBoxes messages;
        WindowUi ui{&widget, label, bar, messages};
        Window()
        {
            // The title is set because each message must carry it as its title, as
            // messageSeesExactProgressAndWindowTitle checks.
            widget.setWindowTitle(QStringLiteral("小幫手"));
            auto *layout = new QVBoxLayout(&widget);
            layout->addWidget(label);
            layout->addWidget(bar);
            // Both start hidden, so they can only become visible through setProgressVisible.
            label->hide();
            bar->hide();
            widget.show();
        }
    };

private slots:
    void progressDisplayShownEmptyAndHiddenAgain()
    {
        Window w;
        // Text left over from earlier must be cleared when the display is shown.
        w.label->setText(QStringLiteral("left over"));
        w.ui.setProgressVisible(true);
        QVERIFY(w.label->isVisible());
        QVERIFY(w.bar->isVisible());
        QCOMPARE(w.label->text(), QString());
        QCOMPARE(w.bar->value(), 0);

        w.ui.setProgress(3, 9);
        w.ui.setProgressVisible(false);
        QVERIFY(!w.label->isVisible());
        QVERIFY(!w.bar->isVisible());
        // Hiding keeps the last text. Count and total are zero-padded to six digits each, so 3 of
        // 9 reads "000003/000009".
        QCOMPARE(w.label->text(), QStringLiteral("000003/000009"));
    }

    void messageSeesExactProgressAndWindowTitle()
    {
        Window w;
        QString labelSeen;
        int valueSeen = -1;
        int maximumSeen = -1;
        // Captures the display at the moment the box is open, proving the progress reached the
        // widgets before the box appeared.
        w.messages.whileOpen = [&](const ScriptedMessageBoxes::Shown &) {
            labelSeen = w.label->text();
            valueSeen = w.bar->value();
            maximumSeen = w.bar->maximum();
        };
        // The scripted answer IdNo is what message must return.
        w.messages.answers = {IdNo};
        w.ui.setProgressVisible(true);
        w.ui.setProgress(7, 120);
        QCOMPARE(w.ui.message(QStringLiteral("問題"), MbYesNoExclamation), int(IdNo));

        QCOMPARE(labelSeen, QStringLiteral("000007/000120"));
        QCOMPARE(valueSeen, 7);
        QCOMPARE(maximumSeen, 120);
        QCOMPARE(w.messages.shown.size(), 1);
        QCOMPARE(w.messages.shown[0].text, QStringLiteral("問題"));
        QCOMPARE(w.messages.shown[0].flags, 52);
        QCOMPARE(w.messages.shown[0].title, QStringLiteral("小幫手"));
        QCOMPARE(w.messages.shown[0].parent.data(), &w.widget);
    }

    void longRunEndsWithExactDisplay()
    {
        Window w;
        QString labelSeen;
        w.messages.whileOpen = [&](const ScriptedMessageBoxes::Shown &) {
            labelSeen = w.label->text();
        };
        {
            // Constructing the run disables the window and sets the wait cursor. Leaving the scope
            // must undo both and hide the display.
            TransferRun run(w.ui);
            QVERIFY(!w.widget.isEnabled());
            // Before the first read, which may have to connect again.
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            run.showProgress();
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            run.startPass(40000);
            for (int i = 0; i < 40000; ++i)
                run.step();
            run.message(QStringLiteral("完成!"), MbOk);
            // After 40000 steps the label must read the final count exactly, not an earlier value.
            QCOMPARE(labelSeen, QStringLiteral("040000/040000"));
            QCOMPARE(w.bar->value(), 40000);
            QCOMPARE(w.bar->maximum(), 40000);
        }
        // Tidy-up on leaving the run.
        QVERIFY(w.widget.isEnabled());
        QVERIFY(!w.label->isVisible());
        QVERIFY(!w.bar->isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

    void emptyPassKeepsAPlainBar()
    {
        Window w;
        w.ui.setProgressVisible(true);
        // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator, so 0 of 0
        // must still leave a real range.
        w.ui.setProgress(0, 0);
        w.ui.flush();
        QCOMPARE(w.label->text(), QStringLiteral("000000/000000"));
        // Not the busy indicator of an empty range.
        QVERIFY(w.bar->maximum() > w.bar->minimum());
        QCOMPARE(w.bar->value(), 0);
    }

    void waitCursorDoesNotStack()
    {
        Window w;
        w.ui.setWaitCursor(true);
        // A second true must not push another override cursor, so one false clears it entirely and
        // an extra false has no effect.
        w.ui.setWaitCursor(true);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        w.ui.setWaitCursor(false);
        QVERIFY(!QApplication::overrideCursor());
        w.ui.setWaitCursor(false);
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(tst_WindowUi)
#include "tst_windowui.moc"
