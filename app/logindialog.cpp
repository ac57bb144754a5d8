/*
 * Asks for a user name and password and checks them against the accounts read from the session's
 * school connection. The accounts are read once in the constructor and kept. A failed read is
 * retried at the next OK, so each attempt reports the latest error. checkLogin decides the
 * outcome. Each refusal shows a message and returns focus to the field to correct, and only
 * success sets succeeded() and accepts.
 */
#include "app/logindialog.h"

#include "app/messagebox.h"
#include "app/windowhelpers.h"
#include "db/login.h"
#include "db/session.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace exam::gui {

LoginDialog::LoginDialog(Session *session, MessageBoxes &messages, QWidget *parent)
    : QDialog(parent), m_session(session), m_messages(messages)
{
    setObjectName(QStringLiteral("loginDialog"));
    setWindowTitle(texts::LoginTitle);
    setModal(true);

    userNameEdit = new QLineEdit(this);
    userNameEdit->setObjectName(QStringLiteral("userNameEdit"));
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    // The mask character of the password field.
    passwordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    userNameLabel = new QLabel(QStringLiteral("使用者名稱(&U):"), this);
    userNameLabel->setObjectName(QStringLiteral("userNameLabel"));
    userNameLabel->setBuddy(userNameEdit);
    passwordLabel = new QLabel(QStringLiteral("密碼(&P):"), this);
    passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    passwordLabel->setBuddy(passwordEdit);

    okButton = new QPushButton(QStringLiteral("確定"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Only OK is the default button, so Enter in either field tries the login.
    cancelButton->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(userNameLabel, 0, 0);
    fields->addWidget(userNameEdit, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(passwordEdit, 1, 1);
    fields->setColumnMinimumWidth(1, 180);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // A fixed size constraint pins the dialog to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(okButton, &QPushButton::clicked, this, &LoginDialog::tryLogin);
    connect(cancelButton, &QPushButton::clicked, this, &LoginDialog::cancel);

    pressFocusedButtonOnEnter(this);
    // Without a session the accounts are set to an empty snapshot rather than left absent.
    // tryLogin therefore never tries to read them, because that would need a session.
    if (session)
        readAccounts();
    else
        m_accounts = Snapshot();
}

void LoginDialog::readAccounts()
{
    // openAccounts yields no snapshot on failure and writes the reason into m_accountsError, which
    // the unreadable-accounts message quotes.
    m_accounts = openAccounts(*m_session, &m_accountsError);
    // A connection that could not be opened again says why better than the query on it.
    if (!m_accounts && !m_session->schoolConnected && !m_session->lastSchoolError().isEmpty())
        m_accountsError = m_session->lastSchoolError();
}

void LoginDialog::tryLogin()
{
    // A table that could not be read (a lost connection, a missing right) may be readable now.
    if (!m_accounts && m_session)
        readAccounts();
    switch (checkLogin(m_accounts, userNameEdit->text(), passwordEdit->text())) {
    case LoginResult::AccountsUnreadable:
        // Unreadable accounts are reported as critical, with the read error. The other refusals
        // are plain notices.
        refuse(texts::LoginAccountsUnreadable.arg(m_accountsError), userNameEdit, MbCritical);
        return;
    case LoginResult::NoAccounts:
        refuse(texts::LoginNoAccounts, userNameEdit, MbOk);
        return;
    case LoginResult::NoSuchUser:
        refuse(texts::LoginNoSuchUser, userNameEdit, MbOk);
        return;
    case LoginResult::WrongPassword:
        // Only a wrong password sends focus to the password field; the other refusals go back to
        // the user name.
        refuse(texts::LoginWrongPassword, passwordEdit, MbOk);
        return;
    case LoginResult::Succeeded:
        m_succeeded = true;
        accept();
        return;
    }
}

void LoginDialog::cancel()
{
    m_succeeded = false;
    reject();
}

void LoginDialog::refuse(const QString &text, QLineEdit *field, int flags)
{
    m_messages.show(this, text, flags, texts::LoginTitle);
    // Selecting the whole field lets the next typing replace the rejected entry.
    field->setFocus();
    field->selectAll();
}

} // namespace exam::gui
