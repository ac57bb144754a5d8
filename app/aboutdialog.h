#pragma once
// The About box: title, version, service contacts, the system-information tool and the service
// web site.
#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

namespace exam::gui {

class MessageBoxes;

// The service contacts of the About box; an empty one is not shown.
struct ServiceContacts
{
    QString statement; // Label1
    QString email;     // Label2
    QString phone;     // Label3
    QString site;      // Label5, with its heading and the site button

    // The contacts the program was built with (EXAM_SERVICE_* in CMake); empty by default.
    static ServiceContacts builtIn();
};

class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(MessageBoxes &messages, QWidget *parent = nullptr);

    // Shows `contacts`, hiding the lines (and the site button) that are empty.
    void setContacts(const ServiceContacts &contacts);

    // Starts the system's information tool, or says that there is none.
    void StartSysInfo();

    // Programs tried in turn, by name on the search path (not on Windows, where the registry
    // says where the tool is).
    QStringList systemInfoPrograms() const { return m_sysInfoPrograms; }
    void setSystemInfoPrograms(const QStringList &programs) { m_sysInfoPrograms = programs; }

    QLabel *picIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblDisclaimer = nullptr;
    QLabel *Label1 = nullptr; // service statement
    QLabel *Label2 = nullptr; // e-mail
    QLabel *Label3 = nullptr; // telephone
    QLabel *Label4 = nullptr; // heading of the web address
    QLabel *Label5 = nullptr; // web address
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;
    QPushButton *Command1 = nullptr;

private:
    bool startSystemInfoTool();
    void Command1_Click();

    MessageBoxes &m_messages;
    QStringList m_sysInfoPrograms;
};

} // namespace exam::gui
