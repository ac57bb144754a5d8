#pragma once
// The main window: start-up and shut-down of the program, the three menus and the progress
// display of the transfers.
#include <functional>
#include <initializer_list>
#include <memory>
#include <QMainWindow>

class QLabel;
class QProgressBar;

namespace exam {
class Session;
class TransferUi;
} // namespace exam

namespace exam::gui {

class DialogRunner;
class MessageBoxes;
class StatusPanels;
class WindowUi;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    using Transfer = std::function<void(Session &, TransferUi &)>;

    // `programFolder` is where exam.mdb and ASSISTANT.INI are looked for.
    MainWindow(MessageBoxes &messages, DialogRunner &dialogs, const QString &programFolder,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence: marking database present, settings loaded, school database
    // connected (with the retry dialogue), marking database opened, window shown, login.
    // Returns true with the menus unlocked; false when the program is to end (everything is
    // released and the window closed by then).
    bool startUp();

    // Relabels the exam-data items from the current term and assessment.
    void refreshExamMenuCaptions();

    // Runs one transfer with the window as its display. Closing the window is held back while
    // it runs and carried out when it ends.
    void runTransfer(const Transfer &transfer);
    bool isRunning() const { return m_running; }

    Session &session() { return *m_session; }
    WindowUi &windowUi() { return *m_ui; }
    // The three top menus unlocked, as after a successful login.
    void enableTopMenus();

    QMenu *masterDataMenu = nullptr;
    QAction *importDepartmentsAction = nullptr; // shown, never offered
    QAction *importClassesAction = nullptr;
    QAction *importStudentsAction = nullptr;
    QAction *importSubjectsAction = nullptr;
    QAction *importTeachersAction = nullptr;
    QAction *importCoursesAction = nullptr;

    QMenu *examDataMenu = nullptr;
    QAction *importRosterAction = nullptr;
    QAction *exportScoresToFileAction = nullptr;
    QAction *exportScoresToSchoolAction = nullptr;

    QMenu *maintenanceMenu = nullptr;
    QAction *exitAction = nullptr;
    QAction *settingsAction = nullptr;
    QAction *aboutAction = nullptr;

    QLabel *pictureLabel = nullptr;
    QLabel *versionLabel = nullptr;
    QLabel *progressLabel = nullptr;
    QProgressBar *progressBar = nullptr;

public slots:
    // One per menu item. Called directly they act whatever the menus' locks.
    void importDepartments();
    void importClasses();
    void importStudents();
    void importSubjects();
    void importTeachers();
    void importCourses();
    void importRoster();
    void exportScoresToFile();
    void exportScoresToSchool();
    void exitProgram();
    void showSettings();
    void showAbout();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // One item of a menu: the member that keeps it, its objectName, caption, Ctrl+key shortcut
    // and slot.
    struct MenuItem
    {
        QAction *MainWindow::*action;
        const char *name;
        QString caption;
        Qt::Key key;
        void (MainWindow::*handler)();
    };
    void addMenuItems(QMenu *menu, std::initializer_list<MenuItem> items);
    void buildMenus();
    void buildWindow();
    bool endProgram();
    void closeConnections();
    void showSettingsDialog(bool connectionOnly);
    void reconnectSchool();

    MessageBoxes &m_messages;
    DialogRunner &m_dialogs;
    QString m_programFolder;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<WindowUi> m_ui;
    StatusPanels *m_statusPanels = nullptr;
    bool m_running = false;
    bool m_closeRequested = false;
};

} // namespace exam::gui
