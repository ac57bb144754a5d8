/*
 * Builds the main window, drives start-up, and sends each menu item to a transfer run on the
 * shared session. The constructor only builds the menus, picture, progress area and status bar.
 * startUp must be called next: it checks the marking database, loads the settings, connects to the
 * school database, opens the marking connection and logs in. It returns false whenever the program
 * should end. All three menus stay locked until the login succeeds. runTransfer and closeEvent
 * share m_running and m_closeRequested, so a close asked for during a run waits until the transfer
 * returns.
 */
#include "app/mainwindow.h"

#include "app/aboutdialog.h"
#include "app/apptitle.h"
#include "app/artwork.h"
#include "app/dialogrunner.h"
#include "app/logindialog.h"
#include "app/messagebox.h"
#include "app/settingsdialog.h"
#include "app/statuspanels.h"
#include "app/windowhelpers.h"
#include "app/windowui.h"
#include "db/session.h"
#include "settings/settings.h"
#include "transfer/texts.h"
#include "transfer/transfers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>

namespace exam::gui {

namespace {

// Both the menu and its menu action carry the object name. Disabling the action keeps the whole
// menu from opening until enableTopMenus.
QMenu *topMenu(QMenuBar *bar, const QString &name, const QString &caption)
{
    QMenu *menu = bar->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    // Locked until the login succeeds.
    menu->menuAction()->setEnabled(false);
    return menu;
}

} // namespace

MainWindow::MainWindow(MessageBoxes &messages, DialogRunner &dialogs, const QString &programFolder,
                       QWidget *parent)
    : QMainWindow(parent), m_messages(messages), m_dialogs(dialogs), m_programFolder(programFolder),
      m_session(std::make_unique<Session>())
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(appTitle());
    setWindowIcon(QIcon(answerSheetPicture(64)));
    buildMenus();
    buildWindow();
    // WindowUi is made after buildWindow because it receives the progress label and bar that
    // buildWindow creates.
    m_ui = std::make_unique<WindowUi>(this, progressLabel, progressBar, m_messages);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    // The menus belong to this window alone, also where a global menu bar exists.
    bar->setNativeMenuBar(false);

    masterDataMenu = topMenu(bar, QStringLiteral("masterDataMenu"), QStringLiteral("基本資料匯入"));
    // Each entry gives the member that will hold the action, its object name, its caption, the
    // letter used with Ctrl, and the handler.
    addMenuItems(masterDataMenu,
                 {{&MainWindow::importDepartmentsAction, "importDepartmentsAction",
                   QStringLiteral("科別類組資料匯入"), Qt::Key_A, &MainWindow::importDepartments},
                  {&MainWindow::importClassesAction, "importClassesAction",
                   QStringLiteral("班級資料匯入"), Qt::Key_B, &MainWindow::importClasses},
                  {&MainWindow::importStudentsAction, "importStudentsAction",
                   QStringLiteral("學生資料匯入"), Qt::Key_C, &MainWindow::importStudents},
                  {&MainWindow::importSubjectsAction, "importSubjectsAction",
                   QStringLiteral("科目資料匯入"), Qt::Key_D, &MainWindow::importSubjects},
                  {&MainWindow::importTeachersAction, "importTeachersAction",
                   QStringLiteral("教師資料匯入"), Qt::Key_E, &MainWindow::importTeachers},
                  {&MainWindow::importCoursesAction, "importCoursesAction",
                   QStringLiteral("考試科目資料匯入"), Qt::Key_F, &MainWindow::importCourses}});
    // The department and class-group import is shown but never offered.
    importDepartmentsAction->setEnabled(false);

    examDataMenu =
        topMenu(bar, QStringLiteral("examDataMenu"), QStringLiteral("考試資料匯入及匯出"));
    addMenuItems(examDataMenu,
                 {{&MainWindow::importRosterAction, "importRosterAction", texts::MenuImport,
                   Qt::Key_G, &MainWindow::importRoster},
                  {&MainWindow::exportScoresToFileAction, "exportScoresToFileAction",
                   QStringLiteral("轉檔"), Qt::Key_H, &MainWindow::exportScoresToFile},
                  {&MainWindow::exportScoresToSchoolAction, "exportScoresToSchoolAction",
                   texts::MenuExport, Qt::Key_I, &MainWindow::exportScoresToSchool}});

    maintenanceMenu = topMenu(bar, QStringLiteral("maintenanceMenu"), QStringLiteral("系統維護"));
    addMenuItems(maintenanceMenu,
                 {{&MainWindow::exitAction, "exitAction", QStringLiteral("結束離開"), Qt::Key_X,
                   &MainWindow::exitProgram},
                  {&MainWindow::settingsAction, "settingsAction", QStringLiteral("參數設定"),
                   Qt::Key_Y, &MainWindow::showSettings},
                  {&MainWindow::aboutAction, "aboutAction", QStringLiteral("關於程式"), Qt::Key_Z,
                   &MainWindow::showAbout}});
}

void MainWindow::addMenuItems(QMenu *menu, std::initializer_list<MenuItem> items)
{
    for (const MenuItem &entry : items) {
        QAction *item = menu->addAction(entry.caption);
        item->setObjectName(QLatin1String(entry.name));
        // Ctrl is combined with the entry's letter; for example, the roster import gets Ctrl+G.
        item->setShortcut(QKeySequence(Qt::CTRL | entry.key));
        // Stores the action in the member the entry names, so every named action exists once
        // buildMenus returns.
        this->*entry.action = item;
        // Item shortcuts stay live while their menu is locked or a run has the window disabled:
        // only an unlocked menu of an idle window may act.
        connect(item, &QAction::triggered, this, [this, menu, handler = entry.handler] {
            if (!menu->menuAction()->isEnabled() || !isEnabled() || m_running)
                return;
            (this->*handler)();
        });
    }
}

void MainWindow::buildWindow()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);

    pictureLabel = new QLabel(central);
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    pictureLabel->setPixmap(answerSheetPicture(150));
    pictureLabel->setAlignment(Qt::AlignCenter);

    versionLabel = new QLabel(central);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setFont(QFont(QStringLiteral("Times New Roman")));
    versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    progressLabel = new QLabel(central);
    progressLabel->setObjectName(QStringLiteral("progressLabel"));
    progressLabel->setVisible(false);

    progressBar = new QProgressBar(central);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setTextVisible(false);
    // A range of 0 to 1 with value 0 shows an empty bar while nothing runs.
    progressBar->setRange(0, 1);
    progressBar->setValue(0);
    progressBar->setVisible(false);
    // The rows keep their height while the progress display comes and goes.
    QSizePolicy keep = progressBar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    progressBar->setSizePolicy(keep);
    keep = progressLabel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    progressLabel->setSizePolicy(keep);

    auto *layout = new QGridLayout(central);
    // Stretch rows 0 and 2 keep the picture centred vertically and push the progress rows to the
    // bottom.
    layout->setRowStretch(0, 1);
    layout->addWidget(pictureLabel, 1, 0, 1, 2);
    layout->setRowStretch(2, 1);
    layout->addWidget(progressLabel, 3, 0);
    layout->addWidget(versionLabel, 3, 1);
    layout->addWidget(progressBar, 4, 0, 1, 2);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusBar"));
    status->setSizeGripEnabled(false);
    setStatusBar(status);
    m_statusPanels = new StatusPanels(status);

    setMinimumSize(520, 340);
    resize(560, 360);
    // Placed before it is shown: the start-up messages and dialogs open over its middle, and
    // later ones over wherever the user moves it.
    centreOnScreen(this);
}

bool MainWindow::startUp()
{
    versionLabel->setText(QStringLiteral("Version:") + versionText());
    Session &s = *m_session;
    // A relative program folder becomes an absolute, normalized path before the session derives
    // its file paths from it.
    s.appPath = QDir::cleanPath(QDir(m_programFolder).absolutePath());

    // Without the marking database file there is nothing to work on, so the program ends after a
    // critical message.
    if (!QFileInfo(s.markingFile()).isFile()) {
        m_messages.show(this, texts::NoMarkingDatabase, MbCritical, windowTitle());
        return endProgram();
    }

    s.schoolYear = QStringLiteral("94");
    s.semester = QStringLiteral("1");
    // A first-run write that fails leaves the first-run values in force for this run; the user
    // is told, as a later save from the settings dialog would fail the same way.
    const SettingsLoadResult loaded = loadSettingsFile(s.settingsFile(), s);
    if (!loaded.ok)
        m_messages.show(this,
                        texts::SettingsNotCreated.arg(QDir::toNativeSeparators(s.settingsFile()),
                                                      loaded.error),
                        MbInformation, windowTitle());
    if (!loaded.notice.isEmpty())
        m_messages.show(this, loaded.notice, MbInformation, windowTitle());
    // Lets the closed message boxes disappear before the school connection is attempted.
    QApplication::processEvents();

    // Each pass rebuilds the connection string from the current settings and tries again. After a
    // Yes, the settings dialog opens in connection-only mode so the user can change them. The
    // fifth failure ends the program without asking, so the question is asked at most four times.
    // Any answer but Yes ends the program at once.
    int failures = 0;
    for (;;) {
        s.buildSchoolConnectionString();
        s.loadSchoolNumber();
        s.fillExamNames();
        if (s.schoolConnected)
            break;
        if (++failures == 5)
            return endProgram();
        QString question = texts::SchoolConnectFailed;
        if (!s.lastSchoolError().isEmpty())
            question += texts::SchoolConnectReason.arg(s.lastSchoolError());
        if (m_messages.show(this, question, MbYesNoExclamation, windowTitle()) != IdYes)
            return endProgram();
        showSettingsDialog(true);
    }

    QString error;
    if (!s.openMarkingConnection(&error)) {
        m_messages.show(
            this, texts::MarkingOpenFailed.arg(QDir::toNativeSeparators(s.markingFile()), error),
            MbCritical, windowTitle());
        return endProgram();
    }
    // The exam menu items depend on whether the loaded settings choose an exam.
    refreshExamMenuCaptions();

    // The window is shown first so that the login opens over it. The dialog is scoped so it is
    // destroyed before the menus unlock.
    show();
    QApplication::processEvents();
    bool loggedIn = false;
    {
        LoginDialog login(m_session.get(), m_messages, this);
        m_dialogs.run(login);
        loggedIn = login.succeeded();
    }
    if (!loggedIn)
        return endProgram();
    enableTopMenus();
    QApplication::processEvents();
    return true;
}

void MainWindow::enableTopMenus()
{
    masterDataMenu->menuAction()->setEnabled(true);
    maintenanceMenu->menuAction()->setEnabled(true);
    examDataMenu->menuAction()->setEnabled(true);
}

void MainWindow::refreshExamMenuCaptions()
{
    const bool chosen = m_session->examChosen();
    QString term;
    // With an exam chosen, the three captions get the term prefix and the exam-data text appended.
    // Without one, they keep their bare captions and are disabled.
    if (chosen)
        term = m_session->termPrefix() + texts::MenuExamData;
    importRosterAction->setText(texts::MenuImport + term);
    exportScoresToFileAction->setText(texts::MenuMakeFile + term);
    exportScoresToSchoolAction->setText(texts::MenuExport + term);
    for (QAction *item : {importRosterAction, exportScoresToFileAction, exportScoresToSchoolAction})
        item->setEnabled(chosen);
}

// Each menu handler passes its transfer function to runTransfer, which refuses to start a second
// run.
void MainWindow::importDepartments()
{
    runTransfer(exam::importDepartments);
}

void MainWindow::importClasses()
{
    runTransfer(exam::importClasses);
}

void MainWindow::importStudents()
{
    runTransfer(exam::importStudents);
}

void MainWindow::importSubjects()
{
    runTransfer(exam::importSubjects);
}

void MainWindow::importTeachers()
{
    runTransfer(exam::importTeachers);
}

void MainWindow::importCourses()
{
    runTransfer(exam::importCourses);
}

void MainWindow::importRoster()
{
    runTransfer(exam::importRosterFromSettings);
}

void MainWindow::exportScoresToFile()
{
    runTransfer(exam::exportScoresToFile);
}

void MainWindow::exportScoresToSchool()
{
    runTransfer(exam::exportScoresToSchool);
}

void MainWindow::exitProgram()
{
    // close() goes through closeEvent, which closes the session's connections.
    close();
}

void MainWindow::showSettings()
{
    showSettingsDialog(false);
}

void MainWindow::showAbout()
{
    // A fresh About box is built for each request and destroyed when run returns.
    AboutDialog about(m_messages, this);
    m_dialogs.run(about);
}

void MainWindow::showSettingsDialog(bool connectionOnly)
{
    const auto connectionOf = [](const Settings &s) {
        return QStringList{s.dataSourceName, s.databaseName, s.databaseUser, s.databasePassword};
    };
    // The four connection fields are captured before the dialog opens, so a save can be compared
    // against them afterwards.
    const QStringList connectionBefore = connectionOf(*m_session);
    SettingsDialog dialog(*m_session, m_messages, this);
    // Two handlers watch settingsSaved. The first refreshes the exam menu captions at once; the
    // second only records that a save happened, for the reconnect decision below.
    connect(&dialog, &SettingsDialog::settingsSaved, this, &MainWindow::refreshExamMenuCaptions);
    bool saved = false;
    connect(&dialog, &SettingsDialog::settingsSaved, this, [&saved] { saved = true; });
    if (connectionOnly)
        dialog.setConnectionOnly();
    else
        dialog.assessmentCombo->setEnabled(true);
    m_dialogs.run(dialog);
    // The next transfer must read the database the user just chose, not the one of the start;
    // a save of unchanged settings tries again a connection that failed; leaving without saving
    // changes nothing. (At start-up the connecting loop itself tries the new settings.)
    if (!connectionOnly && saved &&
        (connectionOf(*m_session) != connectionBefore || !m_session->schoolConnected))
        reconnectSchool();
}

void MainWindow::reconnectSchool()
{
    Session &s = *m_session;
    // The wait cursor covers only the reconnect attempt and is restored whether or not it
    // succeeds.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    s.reconnectSchool();
    QApplication::restoreOverrideCursor();
    if (s.schoolConnected)
        return;
    QString text = texts::SchoolReconnectFailed;
    if (!s.lastSchoolError().isEmpty())
        text += texts::SchoolConnectReason.arg(s.lastSchoolError());
    m_messages.show(this, text, MbExclamation, windowTitle());
}

void MainWindow::runTransfer(const Transfer &transfer)
{
    // A run already in progress is not started again. m_running stays set for the whole call, so
    // the menu handlers and closeEvent see it.
    if (m_running)
        return;
    m_running = true;
    transfer(*m_session, *m_ui);
    m_running = false;
    // A close asked for during the run is carried out now that the transfer has returned. The flag
    // is cleared first, so it cannot cause a second close later.
    if (m_closeRequested) {
        m_closeRequested = false;
        close();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // A run keeps its statements and transaction to itself; the window closes after it.
        m_closeRequested = true;
        event->ignore();
        return;
    }
    // Connections are closed only when the window really closes, never while a run is using them.
    closeConnections();
    event->accept();
}

bool MainWindow::endProgram()
{
    // Closes the connections and hides the window. The false return makes main exit without
    // entering the event loop.
    closeConnections();
    hide();
    return false;
}

void MainWindow::closeConnections()
{
    m_session->closeConnections();
}

} // namespace exam::gui
