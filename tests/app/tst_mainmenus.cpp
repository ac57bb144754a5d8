// The main window without databases: its menus, their labels and locks, the handlers, and
// closing while a transfer runs.
#include "app/mainwindow.h"
#include "app/windowui.h"
#include "db/session.h"
#include "tests/app/guitestsupport.h"
#include "transfer/transferrun.h"
#include "version.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace exam;
using namespace exam::gui;
using namespace exam::guitest;

class tst_MainMenus : public QObject
{
    Q_OBJECT

private:
    // Each test gets a fresh temporary folder as the program folder. window is declared last
    // because members are built in declaration order, and window is built from messages, dialogs
    // and folder.
    struct Program
    {
        QTemporaryDir folder;
        ScriptedMessageBoxes messages;
        ScriptedDialogs dialogs;
        MainWindow window{messages, dialogs, folder.path()};
    };

    // Finds an action by objectName anywhere under the window; null when there is none.
    static QAction *action(MainWindow &window, const QString &name)
    {
        return window.findChild<QAction *>(name);
    }

private slots:
    void menuItems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("enabled");

        auto row = [](const char *name, const char *menu, int position, const QString &caption,
                      const QKeySequence &shortcut, bool enabled) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(menu)
                                << position << caption << shortcut << enabled;
        };
        row("importDepartmentsAction", "masterDataMenu", 0, QStringLiteral("科別類組資料匯入"),
            QKeySequence(QStringLiteral("Ctrl+A")), false);
        row("importClassesAction", "masterDataMenu", 1, QStringLiteral("班級資料匯入"),
            QKeySequence(QStringLiteral("Ctrl+B")), true);
        row("importStudentsAction", "masterDataMenu", 2, QStringLiteral("學生資料匯入"),
            QKeySequence(QStringLiteral("Ctrl+C")), true);
        row("importSubjectsAction", "masterDataMenu", 3, QStringLiteral("科目資料匯入"),
            QKeySequence(QStringLiteral("Ctrl+D")), true);
        row("importTeachersAction", "masterDataMenu", 4, QStringLiteral("教師資料匯入"),
            QKeySequence(QStringLiteral("Ctrl+E")), true);
        row("importCoursesAction", "masterDataMenu", 5, QStringLiteral("考試科目資料匯入"),
            QKeySequence(QStringLiteral("Ctrl+F")), true);
        row("importRosterAction", "examDataMenu", 0, QStringLiteral("匯入"),
            QKeySequence(QStringLiteral("Ctrl+G")), false);
        row("exportScoresToFileAction", "examDataMenu", 1, QStringLiteral("產生轉檔"),
            QKeySequence(QStringLiteral("Ctrl+H")), false);
        row("exportScoresToSchoolAction", "examDataMenu", 2, QStringLiteral("匯出"),
            QKeySequence(QStringLiteral("Ctrl+I")), false);
        row("exitAction", "maintenanceMenu", 0, QStringLiteral("結束離開"),
            QKeySequence(QStringLiteral("Ctrl+X")), true);
        row("settingsAction", "maintenanceMenu", 1, QStringLiteral("參數設定"),
            QKeySequence(QStringLiteral("Ctrl+Y")), true);
        row("aboutAction", "maintenanceMenu", 2, QStringLiteral("關於程式"),
            QKeySequence(QStringLiteral("Ctrl+Z")), true);
    }

    void menuItems()
    {
        QFETCH(QString, name);
        QFETCH(QString, menu);
        QFETCH(int, position);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, enabled);

        Program p;
        // The exam-data items are relabelled at start-up; with no assessment chosen they read
        // the plain words.
        p.window.session().examNumber = QStringLiteral("0");
        // Exam number 0 chooses no assessment, so the exam-data captions get no term suffix and
        // those items stay disabled.
        p.window.refreshExamMenuCaptions();
        QAction *item = action(p.window, name);
        QVERIFY(item);
        QMenu *top = p.window.findChild<QMenu *>(menu);
        QVERIFY(top);
        // The position is the index among the menu's actions. A separator counts as an action, so
        // inserting one before an item shifts its index.
        QCOMPARE(top->actions().indexOf(item), position);
        QCOMPARE(item->text(), caption);
        QCOMPARE(item->shortcut(), shortcut);
        QCOMPARE(item->isEnabled(), enabled);
        // Unlocking the menus changes none of the items.
        p.window.enableTopMenus();
        QCOMPARE(item->isEnabled(), enabled);
    }

    // The three top menus start with their menu actions disabled. enableTopMenus unlocks all three
    // but leaves the departments import disabled.
    void topMenusLockedUntilLogin()
    {
        Program p;
        const QStringList names{QStringLiteral("masterDataMenu"), QStringLiteral("examDataMenu"),
                                QStringLiteral("maintenanceMenu")};
        const QStringList captions{QStringLiteral("基本資料匯入"),
                                   QStringLiteral("考試資料匯入及匯出"),
                                   QStringLiteral("系統維護")};
        for (int i = 0; i < names.size(); ++i) {
            QMenu *top = p.window.findChild<QMenu *>(names[i]);
            QVERIFY(top);
            QCOMPARE(top->title(), captions[i]);
            QVERIFY(!top->menuAction()->isEnabled());
        }
        p.window.enableTopMenus();
        for (const QString &name : names)
            QVERIFY(p.window.findChild<QMenu *>(name)->menuAction()->isEnabled());
        QVERIFY(!action(p.window, QStringLiteral("importDepartmentsAction"))->isEnabled());
        // The maintenance menu holds its three items and nothing in between.
        QCOMPARE(
            p.window.maintenanceMenu->actions(),
            (QList<QAction *>{p.window.exitAction, p.window.settingsAction, p.window.aboutAction}));
    }

    // The progress label and bar exist but stay hidden once the window shows. The status bar holds
    // five panels: the first three have tooltips about keyboard keys, and the time and date panels
    // have no tooltip but some text.
    void windowControls()
    {
        Program p;
        QCOMPARE(p.window.objectName(), QStringLiteral("mainWindow"));
        QCOMPARE(p.window.windowTitle(), QStringLiteral("小幫手"));
        auto *msg = control<QLabel>(&p.window, QStringLiteral("progressLabel"));
        auto *bar = control<QProgressBar>(&p.window, QStringLiteral("progressBar"));
        QVERIFY(msg && bar);
        QVERIFY(control<QLabel>(&p.window, QStringLiteral("pictureLabel")));
        QVERIFY(!control<QLabel>(&p.window, QStringLiteral("pictureLabel"))->pixmap().isNull());
        auto *version = control<QLabel>(&p.window, QStringLiteral("versionLabel"));
        QVERIFY(version);
        QCOMPARE(version->font().family(), QStringLiteral("Times New Roman"));

        p.window.show();
        QVERIFY(!msg->isVisible());
        QVERIFY(!bar->isVisible());

        auto *status = control<QStatusBar>(&p.window, QStringLiteral("statusBar"));
        QVERIFY(status);
        const QStringList tips{QStringLiteral("鍵盤上 Caps Lock 的狀態"),
                               QStringLiteral("鍵盤上的 Num Lock 狀態"),
                               QStringLiteral("鍵盤上的 Insert 鍵狀態"), QString(), QString()};
        QList<QLabel *> panels;
        const QStringList names{QStringLiteral("capsLockPanel"), QStringLiteral("numLockPanel"),
                                QStringLiteral("insertPanel"), QStringLiteral("timePanel"),
                                QStringLiteral("datePanel")};
        for (int i = 0; i < names.size(); ++i) {
            auto *panel = control<QLabel>(status, names[i]);
            QVERIFY2(panel, qPrintable(names[i]));
            QCOMPARE(panel->toolTip(), tips[i]);
            panels.append(panel);
        }
        // In order from left to right.
        for (int i = 1; i < panels.size(); ++i)
            QVERIFY(panels[i - 1]->x() < panels[i]->x());
        QVERIFY(!panels[3]->text().isEmpty());
        QVERIFY(!panels[4]->text().isEmpty());
    }

    // Each Insert press toggles the panel's enabled state, so the test holds whatever state the
    // keyboard starts in.
    void insertPanelFollowsTheInsertKey()
    {
        Program p;
        p.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        auto *panel = control<QLabel>(&p.window, QStringLiteral("insertPanel"));
        const bool before = panel->isEnabled();
        QTest::keyClick(p.window.windowHandle(), Qt::Key_Insert);
        QCOMPARE(panel->isEnabled(), !before);
        QTest::keyClick(p.window.windowHandle(), Qt::Key_Insert);
        QCOMPARE(panel->isEnabled(), before);
    }

    // The expected version is fixed at 1.0.0, so changing EXAM_VERSION_STRING also means changing
    // this check.
    void versionLabelFromTheProgramVersion()
    {
        Program p;
        // Start-up sets the label first, even when it ends at once (no exam.mdb here).
        QVERIFY(!p.window.startUp());
        QCOMPARE(control<QLabel>(&p.window, QStringLiteral("versionLabel"))->text(),
                 QStringLiteral("Version:") + QStringLiteral(EXAM_VERSION_STRING));
        QCOMPARE(QStringLiteral(EXAM_VERSION_STRING), QStringLiteral("1.0.0"));
    }

    // Only 1, 2 and 3 choose an assessment. These rows cover 1 and 3, plus empty, 0, 00, 5, and
    // texts that order before and after 0; all of the latter choose none. A check by ordering
    // against 0 would therefore not be enough.
    void examMenuCaptions_data()
    {
        QTest::addColumn<QString>("examNo");
        QTest::addColumn<QString>("examName");
        QTest::addColumn<bool>("chosen");

        QTest::newRow("none") << QStringLiteral("0") << QStringLiteral("不啟用") << false;
        QTest::newRow("empty") << QString() << QString() << false;
        QTest::newRow("sorts before 0") << QStringLiteral("/") << QString() << false;
        QTest::newRow("first") << QStringLiteral("1") << QStringLiteral("定期評量一") << true;
        QTest::newRow("third") << QStringLiteral("3") << QStringLiteral("定期評量三") << true;
        // Only 1, 2 and 3 name an assessment; any other stored number chooses none.
        QTest::newRow("sorts after 0") << QStringLiteral("A") << QStringLiteral("其他") << false;
        QTest::newRow("0 with more") << QStringLiteral("00") << QStringLiteral("零") << false;
        QTest::newRow("outside 0-3")
            << QStringLiteral("5") << QStringLiteral("定期評量一") << false;
    }

    // When an assessment is chosen, each of the three items gets the school year, semester and
    // exam name in one suffix. For example, year 94, semester 1 and the row first give
    // 匯入94學年第1學期定期評量一考試資料. Otherwise each item shows the plain word and is disabled.
    void examMenuCaptions()
    {
        QFETCH(QString, examNo);
        QFETCH(QString, examName);
        QFETCH(bool, chosen);

        Program p;
        Session &s = p.window.session();
        s.schoolYear = QStringLiteral("94");
        s.semester = QStringLiteral("1");
        s.examNumber = examNo;
        s.examName = examName;
        p.window.refreshExamMenuCaptions();

        const QString term =
            chosen ? QStringLiteral("94學年第1學期") + examName + QStringLiteral("考試資料")
                   : QString();
        QCOMPARE(action(p.window, QStringLiteral("importRosterAction"))->text(),
                 QStringLiteral("匯入") + term);
        QCOMPARE(action(p.window, QStringLiteral("exportScoresToFileAction"))->text(),
                 QStringLiteral("產生轉檔") + term);
        QCOMPARE(action(p.window, QStringLiteral("exportScoresToSchoolAction"))->text(),
                 QStringLiteral("匯出") + term);
        for (const char *name :
             {"importRosterAction", "exportScoresToFileAction", "exportScoresToSchoolAction"})
            QCOMPARE(action(p.window, QString::fromLatin1(name))->isEnabled(), chosen);
    }

    // Before enableTopMenus, the settings and about shortcuts open nothing. After it, Ctrl+Z opens
    // exactly one dialog, recorded as aboutDialog by ScriptedDialogs.
    void shortcutsActOnlyOnUnlockedMenus()
    {
        Program p;
        p.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        QTest::keyClick(&p.window, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(&p.window, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(p.dialogs.shown.isEmpty());

        p.window.enableTopMenus();
        QTest::keyClick(&p.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(p.dialogs.shown, QStringList{QStringLiteral("aboutDialog")});
    }

    // fillExamNames gives the assessment combo its entries before the settings dialog is built.
    // The queued action runs while the dialog is open and leaves through the discard button, so
    // leftOpen stays 0; checked proves the action actually ran.
    void parametersFromTheMenuAreFullyEditable()
    {
        Program p;
        p.window.session().fillExamNames();
        p.window.enableTopMenus();
        bool checked = false;
        p.dialogs.queue([&](QDialog &dialog) {
            // All but the two that are shown only (greyed).
            for (const char *name :
                 {"adminPasswordEdit", "schoolYearEdit", "semesterCombo", "assessmentCombo",
                  "dedicatedOperatorCheck", "dataSourceEdit", "databaseNameEdit", "userEdit",
                  "passwordEdit"}) {
                QWidget *field = control<QWidget>(&dialog, QString::fromLatin1(name));
                QVERIFY2(field && field->isEnabled(), name);
            }
            checked = true;
            control<QPushButton>(&dialog, QStringLiteral("discardButton"))->click();
        });
        action(p.window, QStringLiteral("settingsAction"))->trigger();
        QCOMPARE(p.dialogs.shown, QStringList{QStringLiteral("settingsDialog")});
        QVERIFY(checked);
        QCOMPARE(p.dialogs.leftOpen, 0);
    }

    // Exam number 1 enables the exam-data items themselves. That shows the lock comes from the top
    // menus and not from the items' own enabled state.
    void lockedMenusIgnoreEveryItem()
    {
        Program p;
        p.window.session().fillExamNames();
        p.window.session().examNumber = QStringLiteral("1");
        p.window.refreshExamMenuCaptions();
        p.window.show();
        // Before the login every item is reachable by its shortcut, yet none may act: no
        // transfer, no dialog, no closing.
        const QList<QMenu *> menus{p.window.masterDataMenu, p.window.examDataMenu,
                                   p.window.maintenanceMenu};
        for (QMenu *menu : menus) {
            for (QAction *item : menu->actions())
                item->trigger();
        }
        QVERIFY(p.dialogs.shown.isEmpty());
        QVERIFY(p.messages.shown.isEmpty());
        QVERIFY(p.window.isVisible());
    }

    // Exit works once the menus are unlocked.
    void exitItemClosesTheWindow()
    {
        Program p;
        p.window.show();
        p.window.enableTopMenus();
        action(p.window, QStringLiteral("exitAction"))->trigger();
        QVERIFY(!p.window.isVisible());
    }

    // Close is requested in the middle of a two-step pass. The window stays visible until the run
    // returns, and meanwhile a nested runTransfer and the about item do nothing. Once the outer
    // run ends, the window is closed and no longer running.
    void closingDuringARunWaitsForItsEnd()
    {
        Program p;
        p.window.show();
        p.window.enableTopMenus();
        bool stillOpen = false;
        bool secondRun = false;
        p.window.runTransfer([&](Session &, TransferUi &ui) {
            TransferRun run(ui);
            run.showProgress();
            run.startPass(2);
            run.step();
            // Close is requested after the first of the two steps, while the run is still inside
            // the callback.
            p.window.close();
            stillOpen = p.window.isVisible();
            // The locked window starts nothing else meanwhile.
            p.window.runTransfer([&](Session &, TransferUi &) { secondRun = true; });
            action(p.window, QStringLiteral("aboutAction"))->trigger();
            run.step();
        });
        QVERIFY(stillOpen);
        QVERIFY(!secondRun);
        QVERIFY(p.dialogs.shown.isEmpty());
        QVERIFY(!p.window.isRunning());
        QVERIFY(!p.window.isVisible());
    }

    // A run that only creates a TransferRun and returns leaves the window visible and enabled. A
    // close after it takes effect straight away.
    void closingWhenIdleIsImmediate()
    {
        Program p;
        p.window.show();
        p.window.runTransfer([](Session &, TransferUi &ui) { TransferRun run(ui); });
        QVERIFY(p.window.isVisible());
        QVERIFY(p.window.isEnabled());
        QVERIFY(p.window.close());
        QVERIFY(!p.window.isVisible());
    }
};

QTEST_MAIN(tst_MainMenus)
#include "tst_mainmenus.moc"
