#pragma once
// The main window: start-up and shut-down of the program, the three menus and the progress
// display of the transfers.
#include <functional>
#include <memory>
#include <QMainWindow>

class QLabel;
class QProgressBar;
class QStatusBar;

namespace exam {
class Session;
class TransferUi;
} // namespace exam

namespace exam::gui {

class DialogRunner;
class MessageBoxes;
class StatusPanels;
class WindowUi;

class Mainfrm : public QMainWindow
{
    Q_OBJECT
public:
    using Transfer = std::function<void(Session &, TransferUi &)>;

    // `programFolder` is where exam.mdb and ASSISTANT.INI are looked for.
    Mainfrm(MessageBoxes &messages, DialogRunner &dialogs, const QString &programFolder,
            QWidget *parent = nullptr);
    ~Mainfrm() override;

    // The start-up sequence: marking database present, settings loaded, school database
    // connected (with the retry dialogue), marking database opened, window shown, login.
    // Returns true with the menus unlocked; false when the program is to end (everything is
    // released and the window closed by then).
    bool Form_Load();

    // Relabels the exam-data items from the current term and assessment.
    void RefreshMenuCaptions();

    // The menu handlers; an index not on the menu does nothing.
    void mnua_Click(int index);
    void mnue_Click(int index);
    void mnud_Click(int index);

    // Runs one transfer with the window as its display. Closing the window is held back while
    // it runs and carried out when it ends.
    void runTransfer(const Transfer &transfer);
    bool isRunning() const { return m_running; }

    Session &session() { return *m_session; }
    WindowUi &windowUi() { return *m_ui; }
    // The three top menus unlocked, as after a successful login.
    void enableTopMenus();

    QMenu *mnuaa = nullptr;
    QMenu *mnuee = nullptr;
    QMenu *mnudd = nullptr;
    QAction *mnua[7] = {}; // 1..6
    QAction *mnue[4] = {}; // 1..3
    QAction *mnud[5] = {}; // 1, 3, 4
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *MsgLbl = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildWindow();
    bool endProgram();
    void Form_Unload();
    void showParameters(bool connectionOnly);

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
