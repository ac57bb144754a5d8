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

using Procedure = void (*)(Session &, TransferUi &);

// The master-data menu's items 1..6 and the exam-data menu's items 1..3.
constexpr Procedure MasterDataTransfers[] = {ImportDepartments, ImportClasses,  ImportStudents,
                                             ImportSubjects,    ImportTeachers, ImportCourses};
constexpr Procedure ExamDataTransfers[] = {ImportRosterFromSettings, ExportScoresToFile,
                                           ExportScoresToSchool};

QMenu *topMenu(QMenuBar *bar, const QString &name, const QString &caption)
{
    QMenu *menu = bar->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    // Locked until the login succeeds.
    menu->menuAction()->setEnabled(false);
    return menu;
}

QAction *menuItem(QMenu *menu, const QString &array, int index, const QString &caption,
                  const QKeySequence &shortcut)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(array + QLatin1Char('_') + QString::number(index));
    item->setProperty("index", index);
    item->setShortcut(shortcut);
    return item;
}

} // namespace

Mainfrm::Mainfrm(MessageBoxes &messages, DialogRunner &dialogs, const QString &programFolder,
                 QWidget *parent)
    : QMainWindow(parent), m_messages(messages), m_dialogs(dialogs), m_programFolder(programFolder),
      m_session(std::make_unique<Session>())
{
    setObjectName(QStringLiteral("Mainfrm"));
    setWindowTitle(appTitle());
    setWindowIcon(QIcon(answerSheetPicture(64)));
    buildMenus();
    buildWindow();
    m_ui = std::make_unique<WindowUi>(this, MsgLbl, ProgressBar1, m_messages);
}

Mainfrm::~Mainfrm() = default;

void Mainfrm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    // The menus belong to this window alone, also where a global menu bar exists.
    bar->setNativeMenuBar(false);

    mnuaa = topMenu(bar, QStringLiteral("mnuaa"), QStringLiteral("基本資料匯入"));
    const QString masterItems[] = {
        QStringLiteral("科別類組資料匯入"), QStringLiteral("班級資料匯入"),
        QStringLiteral("學生資料匯入"),     QStringLiteral("科目資料匯入"),
        QStringLiteral("教師資料匯入"),     QStringLiteral("考試科目資料匯入")};
    for (int i = 1; i <= 6; ++i)
        mnua[i] = menuItem(mnuaa, QStringLiteral("mnua"), i, masterItems[i - 1],
                           QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_A + i - 1)));
    // The department and class-group import is shown but never offered.
    mnua[1]->setEnabled(false);

    mnuee = topMenu(bar, QStringLiteral("mnuee"), QStringLiteral("考試資料匯入及匯出"));
    const QString examItems[] = {texts::MenuImport, QStringLiteral("轉檔"), texts::MenuExport};
    for (int i = 1; i <= 3; ++i)
        mnue[i] = menuItem(mnuee, QStringLiteral("mnue"), i, examItems[i - 1],
                           QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_G + i - 1)));

    mnudd = topMenu(bar, QStringLiteral("mnudd"), QStringLiteral("系統維護"));
    mnud[1] = menuItem(mnudd, QStringLiteral("mnud"), 1, QStringLiteral("結束離開"),
                       QKeySequence(Qt::CTRL | Qt::Key_X));
    mnud[3] = menuItem(mnudd, QStringLiteral("mnud"), 3, QStringLiteral("參數設定"),
                       QKeySequence(Qt::CTRL | Qt::Key_Y));
    mnud[4] = menuItem(mnudd, QStringLiteral("mnud"), 4, QStringLiteral("關於程式"),
                       QKeySequence(Qt::CTRL | Qt::Key_Z));

    // Item shortcuts stay live while their menu is locked or a run has the window disabled:
    // only an unlocked menu of an idle window may act.
    auto dispatch = [this](QMenu *menu, QAction *item, void (Mainfrm::*handler)(int)) {
        connect(item, &QAction::triggered, this, [this, menu, item, handler] {
            if (!menu->menuAction()->isEnabled() || !isEnabled() || m_running)
                return;
            (this->*handler)(item->property("index").toInt());
        });
    };
    for (int i = 1; i <= 6; ++i)
        dispatch(mnuaa, mnua[i], &Mainfrm::mnua_Click);
    for (int i = 1; i <= 3; ++i)
        dispatch(mnuee, mnue[i], &Mainfrm::mnue_Click);
    for (int i : {1, 3, 4})
        dispatch(mnudd, mnud[i], &Mainfrm::mnud_Click);
}

void Mainfrm::buildWindow()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);

    Image1 = new QLabel(central);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(answerSheetPicture(150));
    Image1->setAlignment(Qt::AlignCenter);

    Label1 = new QLabel(central);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(QFont(QStringLiteral("Times New Roman")));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    MsgLbl = new QLabel(central);
    MsgLbl->setObjectName(QStringLiteral("MsgLbl"));
    MsgLbl->setVisible(false);

    ProgressBar1 = new QProgressBar(central);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(false);
    // The rows keep their height while the progress display comes and goes.
    QSizePolicy keep = ProgressBar1->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ProgressBar1->setSizePolicy(keep);
    keep = MsgLbl->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    MsgLbl->setSizePolicy(keep);

    auto *layout = new QGridLayout(central);
    layout->setRowStretch(0, 1);
    layout->addWidget(Image1, 1, 0, 1, 2);
    layout->setRowStretch(2, 1);
    layout->addWidget(MsgLbl, 3, 0);
    layout->addWidget(Label1, 3, 1);
    layout->addWidget(ProgressBar1, 4, 0, 1, 2);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    m_statusPanels = new StatusPanels(StatusBar1);

    setMinimumSize(520, 340);
    resize(560, 360);
    // Placed before it is shown: the start-up messages and dialogs open over its middle, and
    // later ones over wherever the user moves it.
    centreOnScreen(this);
}

bool Mainfrm::Form_Load()
{
    Label1->setText(QStringLiteral("Version:") + versionText());
    Session &s = *m_session;
    s.AppPath = QDir::cleanPath(QDir(m_programFolder).absolutePath());

    if (!QFileInfo(s.markingFile()).isFile()) {
        m_messages.show(this, texts::NoMarkingDatabase, MbCritical, windowTitle());
        return endProgram();
    }

    s.SchoolYear = QStringLiteral("94");
    s.Semester = QStringLiteral("1");
    // A first-run write that fails leaves the first-run values in force for this run.
    const SettingsLoadResult loaded = loadSettingsFile(s.settingsFile(), s);
    if (!loaded.notice.isEmpty())
        m_messages.show(this, loaded.notice, MbInformation, windowTitle());
    QApplication::processEvents();

    int failures = 0;
    for (;;) {
        s.buildSchoolConnString();
        s.LoadSchoolNumber();
        s.fillExamNames();
        if (s.SchoolConnected)
            break;
        if (++failures == 5)
            return endProgram();
        QString question = texts::SchoolConnectFailed;
        if (!s.lastSchoolError().isEmpty())
            question += texts::SchoolConnectReason.arg(s.lastSchoolError());
        if (m_messages.show(this, question, MbYesNoExclamation, windowTitle()) != IdYes)
            return endProgram();
        showParameters(true);
    }

    QString error;
    if (!s.openExamConnection(&error)) {
        m_messages.show(
            this, texts::MarkingOpenFailed.arg(QDir::toNativeSeparators(s.markingFile()), error),
            MbCritical, windowTitle());
        return endProgram();
    }
    RefreshMenuCaptions();

    show();
    QApplication::processEvents();
    bool loggedIn = false;
    {
        frmLogin2 login(m_session.get(), m_messages, this);
        m_dialogs.run(login);
        loggedIn = login.LoginSucceeded;
    }
    if (!loggedIn)
        return endProgram();
    enableTopMenus();
    QApplication::processEvents();
    return true;
}

void Mainfrm::enableTopMenus()
{
    mnuaa->menuAction()->setEnabled(true);
    mnudd->menuAction()->setEnabled(true);
    mnuee->menuAction()->setEnabled(true);
}

void Mainfrm::RefreshMenuCaptions()
{
    const bool chosen = m_session->examChosen();
    QString term;
    if (chosen)
        term = m_session->termPrefix() + texts::MenuExamData;
    mnue[1]->setText(texts::MenuImport + term);
    mnue[2]->setText(texts::MenuMakeFile + term);
    mnue[3]->setText(texts::MenuExport + term);
    for (int i = 1; i <= 3; ++i)
        mnue[i]->setEnabled(chosen);
}

void Mainfrm::mnua_Click(int index)
{
    if (index >= 1 && index <= 6)
        runTransfer(MasterDataTransfers[index - 1]);
}

void Mainfrm::mnue_Click(int index)
{
    if (index >= 1 && index <= 3)
        runTransfer(ExamDataTransfers[index - 1]);
}

void Mainfrm::mnud_Click(int index)
{
    switch (index) {
    case 1:
        close();
        break;
    case 3:
        showParameters(false);
        break;
    case 4: {
        frmAbout about(m_messages, this);
        m_dialogs.run(about);
        break;
    }
    default:
        break;
    }
}

void Mainfrm::showParameters(bool connectionOnly)
{
    frmPara para(*m_session, m_messages, this);
    connect(&para, &frmPara::settingsSaved, this, &Mainfrm::RefreshMenuCaptions);
    if (connectionOnly)
        para.setConnectionOnly();
    else
        para.Combo2->setEnabled(true);
    m_dialogs.run(para);
}

void Mainfrm::runTransfer(const Transfer &transfer)
{
    if (m_running)
        return;
    m_running = true;
    transfer(*m_session, *m_ui);
    m_running = false;
    if (m_closeRequested) {
        m_closeRequested = false;
        close();
    }
}

void Mainfrm::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // A run keeps its statements and transaction to itself; the window closes after it.
        m_closeRequested = true;
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

bool Mainfrm::endProgram()
{
    Form_Unload();
    hide();
    return false;
}

void Mainfrm::Form_Unload()
{
    m_session->closeConnections();
}

} // namespace exam::gui
