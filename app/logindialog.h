#pragma once
// The login dialog: checks a user name and password against the school database's accounts.
// succeeded() tells the main window whether to unlock its menus.
#include "db/snapshot.h"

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

class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    // Reads the accounts of `session`'s school connection; without a session there are none.
    LoginDialog(Session *session, MessageBoxes &messages, QWidget *parent = nullptr);

    // The user name and password were accepted.
    bool succeeded() const { return m_succeeded; }

    QLabel *userNameLabel = nullptr;
    QLineEdit *userNameEdit = nullptr;
    QLabel *passwordLabel = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

private:
    void readAccounts();
    void tryLogin();
    void cancel();
    void refuse(const QString &text, QLineEdit *field, int flags);

    Session *m_session = nullptr;
    MessageBoxes &m_messages;
    // The accounts, read when the dialog opens and kept while it is open; read again at the next
    // attempt when they could not be read.
    std::optional<Snapshot> m_accounts;
    QString m_accountsError;
    bool m_succeeded = false;
};

} // namespace exam::gui
