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
    QString statement;
    QString email;
    QString phone;
    QString site; // with its heading and the site button

    // The contacts the program was built with (EXAM_SERVICE_* in CMake); empty by default.
    static ServiceContacts builtIn();
};

class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(MessageBoxes &messages, QWidget *parent = nullptr);

    // Shows `contacts`, hiding the lines (and the site button) that are empty.
    void setContacts(const ServiceContacts &contacts);

    // Starts the system's information tool, or says that there is none.
    void showSystemInfo();

    // Programs tried in turn, by name on the search path (not on Windows, where the registry
    // says where the tool is).
    QStringList systemInfoPrograms() const { return m_systemInfoPrograms; }
    void setSystemInfoPrograms(const QStringList &programs) { m_systemInfoPrograms = programs; }

    QLabel *pictureLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *versionLabel = nullptr;
    QLabel *descriptionLabel = nullptr;
    QLabel *disclaimerLabel = nullptr;
    QLabel *statementLabel = nullptr; // service statement
    QLabel *emailLabel = nullptr;
    QLabel *phoneLabel = nullptr;
    QLabel *siteHeadingLabel = nullptr; // 客服網站:
    QLabel *siteLabel = nullptr;        // the service web address
    QPushButton *okButton = nullptr;
    QPushButton *systemInfoButton = nullptr;
    QPushButton *siteButton = nullptr;

private:
    bool startSystemInfoTool();
    void openSite();

    MessageBoxes &m_messages;
    QStringList m_systemInfoPrograms;
};

} // namespace exam::gui
