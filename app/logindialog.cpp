#include "app/logindialog.h"

#include "app/messagebox.h"
#include "app/windowhelpers.h"
#include "db/login.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace exam::gui {

frmLogin2::frmLogin2(Session *session, MessageBoxes &messages, QWidget *parent)
    : QDialog(parent), m_messages(messages)
{
    setObjectName(QStringLiteral("frmLogin2"));
    setWindowTitle(texts::LoginTitle);
    setModal(true);

    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    // The mask character of the password field.
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    lblLabels[0] = new QLabel(QStringLiteral("使用者名稱(&U):"), this);
    lblLabels[0]->setObjectName(QStringLiteral("lblLabels_0"));
    lblLabels[0]->setBuddy(txtUserName);
    lblLabels[1] = new QLabel(QStringLiteral("密碼(&P):"), this);
    lblLabels[1]->setObjectName(QStringLiteral("lblLabels_1"));
    lblLabels[1]->setBuddy(txtPassword);

    cmdOK = new QPushButton(QStringLiteral("確定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(lblLabels[0], 0, 0);
    fields->addWidget(txtUserName, 0, 1);
    fields->addWidget(lblLabels[1], 1, 0);
    fields->addWidget(txtPassword, 1, 1);
    fields->setColumnMinimumWidth(1, 180);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmLogin2::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin2::cmdCancel_Click);

    pressFocusedButtonOnEnter(this);
    if (session)
        m_accounts = openAccounts(*session);
}

void frmLogin2::cmdOK_Click()
{
    switch (checkLogin(m_accounts, txtUserName->text(), txtPassword->text())) {
    case LoginResult::NoAccounts:
        refuse(texts::LoginNoAccounts, txtUserName);
        return;
    case LoginResult::NoSuchUser:
        refuse(texts::LoginNoSuchUser, txtUserName);
        return;
    case LoginResult::WrongPassword:
        refuse(texts::LoginWrongPassword, txtPassword);
        return;
    case LoginResult::Succeeded:
        LoginSucceeded = true;
        accept();
        return;
    }
}

void frmLogin2::cmdCancel_Click()
{
    LoginSucceeded = false;
    reject();
}

void frmLogin2::refuse(const QString &text, QLineEdit *field)
{
    m_messages.show(this, text, MbOk, texts::LoginTitle);
    field->setFocus();
    field->selectAll();
}

} // namespace exam::gui
