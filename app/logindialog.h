#pragma once
// The login dialog: checks a user name and password against the school database's accounts.
// LoginSucceeded tells the main window whether to unlock its menus.
#include "db/recordset.h"

#include <optional>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace exam {
class Session;
}

namespace exam::gui {

class MessageBoxes;

class frmLogin2 : public QDialog
{
    Q_OBJECT
public:
    // Reads the accounts of `session`'s school connection; without a session there are none.
    frmLogin2(Session *session, MessageBoxes &messages, QWidget *parent = nullptr);

    bool LoginSucceeded = false;

    QLineEdit *txtUserName = nullptr;
    QLineEdit *txtPassword = nullptr;
    QLabel *lblLabels[2] = {nullptr, nullptr};
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void cmdOK_Click();
    void cmdCancel_Click();
    void refuse(const QString &text, QLineEdit *field);

    MessageBoxes &m_messages;
    std::optional<Recordset> m_accounts; // MainRecordset of the dialog's lifetime
};

} // namespace exam::gui
