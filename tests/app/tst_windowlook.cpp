// What the user sees of every window: Chinese texts on Qt's own controls, the clock, a readable
// progress display while a run has the window disabled, where the dialogs open, Enter on a
// focused button and the pointer while a box waits.
#include "app/logindialog.h"
#include "app/mainwindow.h"
#include "app/settingsdialog.h"
#include "app/statuspanels.h"
#include "app/windowhelpers.h"
#include "app/windowui.h"
#include "db/session.h"
#include "tests/app/guitestsupport.h"
#include "transfer/transferui.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QVBoxLayout>

using namespace exam;
using namespace exam::gui;
using namespace exam::guitest;

namespace {

// Returns true as soon as one character falls in U+4E00..U+9FFF, so a mixed text such as "(&C)"
// plus one ideograph passes, while an empty text returns false.
bool hasChinese(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// Sums the absolute x and y differences: for (10,5) and (7,9) it gives 3 + 4 = 7. The placement
// checks use it as a tolerance of a few pixels.
int distance(const QPoint &a, const QPoint &b)
{
    return (a - b).manhattanLength();
}

} // namespace

class tst_WindowLook : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test slot, so every standard menu and button built below is created
    // after the texts are installed.
    void initTestCase() { installChineseTexts(); }

    void textFieldMenuIsChinese()
    {
        QLineEdit edit;
        edit.setText(QStringLiteral("admin"));
        edit.selectAll();
        // createStandardContextMenu hands ownership to the caller, and the unique_ptr deletes the
        // menu when the slot ends.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        int items = 0;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            ++items;
            // Action texts can carry a shortcut after a tab, so only the part before the first tab
            // is checked: "X\tCtrl+C" is tested as "X".
            const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
            QVERIFY2(hasChinese(text), qPrintable(text));
        }
        // Requiring six or more real items stops an empty menu from passing the loop without
        // checking anything.
        QVERIFY(items >= 6);
    }

    void clockReadsInEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("zh_TW") << "zh_TW";
        QTest::newRow("C") << "C";
        QTest::newRow("en_US") << "en_US";
    }

    void clockReadsInEveryLocale()
    {
        QFETCH(QString, locale);
        // The previous default is saved and restored straight after the panel is built, so later
        // rows and slots run under their own locale.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        QStatusBar bar;
        // The time is read both before and after the panel is built. If the minute rolls over
        // meanwhile, the panel may match either reading, so both are accepted.
        const QString earlier = QTime::currentTime().toString(QStringLiteral("HH:mm"));
        StatusPanels panels(&bar);
        const QString later = QTime::currentTime().toString(QStringLiteral("HH:mm"));
        QLocale::setDefault(before);
        const QString shown = bar.findChild<QLabel *>(QStringLiteral("timePanel"))->text();
        // Requires two-digit 24-hour fields in ASCII digits whatever the locale: "09:05" matches,
        // but "9:05 AM" does not.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^[0-2][0-9]:[0-5][0-9]$")).match(shown).hasMatch(),
            qPrintable(shown));
        QVERIFY2(shown == earlier || shown == later, qPrintable(shown));
    }

    void progressKeepsItsLookWhileTheWindowIsDisabled()
    {
        QWidget window;
        auto *label = new QLabel(&window);
        auto *bar = new QProgressBar(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(label);
        layout->addWidget(bar);
        // With the bar's own text hidden, the label is the only place the count is shown.
        bar->setTextVisible(false);
        ScriptedMessageBoxes messages;
        WindowUi ui(&window, label, bar, messages);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ui.setProgressVisible(true);
        ui.setProgress(1234, 4821);
        // flush comes before the grabs, so the captured pixels include the count just set (1234 of
        // 4821).
        ui.flush();
        const QImage labelEnabled = label->grab().toImage();
        const QImage barEnabled = bar->grab().toImage();
        // The label must really be disabled, yet both images must match the enabled ones pixel for
        // pixel. A disabled widget normally draws greyed, so equality shows the display keeps its
        // look.
        ui.setWindowEnabled(false);
        QVERIFY(!label->isEnabled());
        QCOMPARE(label->grab().toImage(), labelEnabled);
        QCOMPARE(bar->grab().toImage(), barEnabled);
        ui.setWindowEnabled(true);
    }

    void startUpWindowsOpenOverTheMainWindow()
    {
        ScriptedMessageBoxes messages;
        ScriptedDialogs dialogs;
        QTemporaryDir folder;
        // The temporary folder is removed when the test ends, together with anything the window
        // writes there.
        MainWindow window(messages, dialogs, folder.path());
        // Placed in the middle of the screen before it is ever shown.
        const QRect screen = window.screen()->availableGeometry();
        QVERIFY2(distance(window.frameGeometry().center(), screen.center()) <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(window.x()).arg(window.y())));

        // The retry path's settings dialog, while the main window is still hidden.
        QRect settingsAt;
        // The queued callback runs while the dialog is open and records its frame, because the
        // dialog's placement only exists once it is shown.
        dialogs.queue([&](QDialog &dialog) { settingsAt = dialog.frameGeometry(); });
        {
            // The inner scope destroys the dialog before the main window is shown, matching a
            // retry path that runs while the window is still hidden.
            SettingsDialog settings(window.session(), messages, &window);
            dialogs.run(settings);
        }
        QVERIFY2(distance(settingsAt.center(), screen.center()) <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(settingsAt.x()).arg(settingsAt.y())));

        // The login, over the shown window wherever it is.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window is moved off centre so that a dialog centred on the screen cannot pass this
        // check by chance.
        window.move(60, 40);
        QRect loginAt;
        dialogs.queue([&](QDialog &dialog) { loginAt = dialog.frameGeometry(); });
        {
            LoginDialog login(nullptr, messages, &window);
            dialogs.run(login);
        }
        QVERIFY2(distance(loginAt.center(), window.frameGeometry().center()) <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(loginAt.x()).arg(loginAt.y())));
    }

    void enterPressesTheFocusedButton()
    {
        ScriptedMessageBoxes messages;
        {
            LoginDialog login(nullptr, messages);
            login.show();
            QVERIFY(QTest::qWaitForWindowActive(&login));
            login.cancelButton->setFocus();
            // Return on a focused button that is not the default must trigger that button: cancel
            // closes the dialog without success and without any box.
            QTest::keyClick(login.cancelButton, Qt::Key_Return);
            QVERIFY(!login.isVisible());
            QVERIFY(!login.succeeded());
            QVERIFY(messages.shown.isEmpty()); // 確定 would have searched the accounts
        }
        {
            LoginDialog login(nullptr, messages);
            login.show();
            QVERIFY(QTest::qWaitForWindowActive(&login));
            login.userNameEdit->setFocus();
            // Key_Enter is used here while the button cases use Key_Return, so both keys are
            // exercised.
            QTest::keyClick(login.userNameEdit, Qt::Key_Enter);
            // From a field, Enter is still the default button 確定.
            QCOMPARE(messages.shown.size(), 1);
            // The single box shows the default button ran, and the dialog stays open after
            // reporting.
            QVERIFY(login.isVisible());
        }
        {
            Session s;
            s.fillExamNames();
            SettingsDialog settings(s, messages);
            settings.show();
            QVERIFY(QTest::qWaitForWindowActive(&settings));
            settings.discardButton->setFocus();
            QTest::keyClick(settings.discardButton, Qt::Key_Return);
            QVERIFY(!settings.isVisible());
            // The discard button closes the dialog with the Rejected result.
            QCOMPARE(settings.result(), int(QDialog::Rejected));
        }
    }

    void pointerIsNormalWhileABoxWaits()
    {
        QWidget window;
        ScriptedMessageBoxes messages;
        WindowUi ui(&window, nullptr, nullptr, messages);
        // It starts as true, so the check fails if the callback is never called.
        bool hourglassWhileOpen = true;
        messages.whileOpen = [&](const ScriptedMessageBoxes::Shown &) {
            // Records whether any override cursor is set at the moment the box is open.
            hourglassWhileOpen = QApplication::overrideCursor() != nullptr;
        };
        ui.setWaitCursor(true);
        ui.message(QStringLiteral("學生資料匯入完成!"), MbOk);
        QVERIFY(!hourglassWhileOpen);
        // The run goes on with its hourglass until it ends.
        QVERIFY(QApplication::overrideCursor());
        // After the box closes, the wait cursor set earlier is back in place.
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        ui.setWaitCursor(false);
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(tst_WindowLook)
#include "tst_windowlook.moc"
