// The login dialog against the account table of a real school database.
#include "app/logindialog.h"
#include "db/session.h"
#include "tests/app/guitestsupport.h"
#include "tests/support/testsupport.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace exam;
using namespace exam::gui;
using namespace exam::guitest;
using namespace exam::test;

namespace {

// (user, password) pairs; a null password is stored as Null.
using Accounts = QVector<QPair<QString, QVariant>>;

} // namespace

// Registers the account list so QTest data columns can carry it.
Q_DECLARE_METATYPE(Accounts)

class tst_Login : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order. The session therefore goes before the marking folder
    // and the school database it was opened on.
    struct Fixture
    {
        std::unique_ptr<SchoolDb> school;
        MarkingFolder marking;
        std::unique_ptr<Session> session;
    };

    // A session on a school database holding `accounts`; skips when the kind is not available.
    // Returns false with the reason in `whyNot` when any step fails.
    static bool prepare(Fixture &f, const QString &kind, const Accounts &accounts, QString *whyNot)
    {
        // For an unavailable database kind this fails with SchoolDb's reason in whyNot. The caller
        // hands that reason to EXAM_SET_UP_FAILED.
        f.school = SchoolDb::create(schoolKindFromName(kind), whyNot);
        if (!f.school)
            return false;
        *whyNot = QStringLiteral("accounts not written or no session");
        // The reason is set before the inserts, so any later false return reports it, whether it
        // comes from an insert or from a missing session. Each account becomes one row of basnet.
        for (const auto &account : accounts)
            if (!f.school->insert(QStringLiteral("basnet"),
                                  {QStringLiteral("saccount"), QStringLiteral("spasswd")},
                                  {account.first, account.second}))
                return false;
        // The session is opened only after all accounts are written.
        f.session = openSession(*f.school, f.marking);
        return f.session != nullptr;
    }

    // Waits until the dialog is active, so key clicks and focus checks apply to it.
    static void showAndActivate(QDialog &dialog)
    {
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }

private slots:
    // The dialog is built without a session here, since none of these checks reaches the database.
    // A fresh dialog must not report success.
    void controls()
    {
        ScriptedMessageBoxes messages;
        LoginDialog login(nullptr, messages);
        QCOMPARE(login.objectName(), QStringLiteral("loginDialog"));
        QCOMPARE(login.windowTitle(), QStringLiteral("登入"));
        QCOMPARE(control<QLabel>(&login, QStringLiteral("userNameLabel"))->text(),
                 QStringLiteral("使用者名稱(&U):"));
        QCOMPARE(control<QLabel>(&login, QStringLiteral("passwordLabel"))->text(),
                 QStringLiteral("密碼(&P):"));
        QVERIFY(control<QLineEdit>(&login, QStringLiteral("userNameEdit")));
        QCOMPARE(control<QLineEdit>(&login, QStringLiteral("passwordEdit"))->echoMode(),
                 QLineEdit::Password);
        auto *ok = control<QPushButton>(&login, QStringLiteral("okButton"));
        auto *cancel = control<QPushButton>(&login, QStringLiteral("cancelButton"));
        QCOMPARE(ok->text(), QStringLiteral("確定"));
        QVERIFY(ok->isDefault());
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QVERIFY(!login.succeeded());
    }

    // The login rules themselves are one table at the data-access level (tst_session); here
    // one row per outcome: what the dialog shows, and where it puts the focus and selection.
    void attempt_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<Accounts>("accounts");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // empty: the login succeeds
        QTest::addColumn<QString>("field");   // the field that gets the focus after a refusal

        const QString user = QStringLiteral("userNameEdit");
        const QString pass = QStringLiteral("passwordEdit");
        const Accounts admin{{QStringLiteral("admin"), QStringLiteral("Secret")}};
        // Every outcome runs against both SQLite and PostgreSQL.
        for (const char *kind : {"sqlite", "postgres"}) {
            // row names the test kind/outcome, for example sqlite/wrong password. It returns the
            // new row with the school column already filled, so each line goes on from the
            // accounts column.
            auto row = [kind](const char *name) {
                return &(QTest::addRow("%s/%s", kind, name) << QString::fromLatin1(kind));
            };
            *row("wrong password") << admin << QStringLiteral("admin") << QStringLiteral("Secret1")
                                   << texts::LoginWrongPassword << pass;
            *row("unknown user") << admin << QStringLiteral("nobody") << QStringLiteral("Secret")
                                 << texts::LoginNoSuchUser << user;
            *row("empty user") << admin << QString() << QString() << texts::LoginNoSuchUser << user;
            *row("empty account table")
                << Accounts{} << QStringLiteral("admin") << QStringLiteral("Secret")
                << texts::LoginNoAccounts << user;
            *row("chinese user name")
                << Accounts{{QStringLiteral("教務處"), QStringLiteral("pw")}}
                << QStringLiteral("教務處") << QStringLiteral("PW") << QString() << QString();
        }
    }

    // The Chinese-name row types PW against a stored pw and expects success, so the password check
    // ignores case. After a refusal there is exactly one OK box, titled like the dialog and
    // parented to it, and the dialog stays open. The field named in the row gets the focus with
    // its whole text selected: the password field for a wrong password, the user field for every
    // other refusal.
    void attempt()
    {
        QFETCH(QString, school);
        QFETCH(Accounts, accounts);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, field);

        Fixture f;
        QString whyNot;
        if (!prepare(f, school, accounts, &whyNot))
            EXAM_SET_UP_FAILED(schoolKindFromName(school), whyNot);
        ScriptedMessageBoxes messages;
        LoginDialog login(f.session.get(), messages);
        showAndActivate(login);
        // Typed as a whole: key clicks cannot carry Chinese characters.
        login.userNameEdit->insert(user);
        login.passwordEdit->insert(password);
        // Enter presses the default button.
        QTest::keyClick(login.passwordEdit, Qt::Key_Return);

        // An empty message means success: no box at all, succeeded() true and the dialog closed.
        if (message.isEmpty()) {
            QVERIFY(messages.shown.isEmpty());
            QVERIFY(login.succeeded());
            QVERIFY(!login.isVisible());
            return;
        }
        QCOMPARE(messages.texts(), QStringList{message});
        QCOMPARE(messages.shown[0].flags, int(MbOk));
        QCOMPARE(messages.shown[0].title, QStringLiteral("登入"));
        QCOMPARE(messages.shown[0].parent.data(), &login);
        QVERIFY(!login.succeeded());
        QVERIFY(login.isVisible());
        auto *offending = control<QLineEdit>(&login, field);
        QCOMPARE(QApplication::focusWidget(), offending);
        QCOMPARE(offending->selectedText(), offending->text());
    }

    // The stored password is right. Four wrong ones each bring one box and never lock the dialog.
    // The fifth try, RIGHT in capitals, succeeds without a fifth box.
    void anyNumberOfAttempts()
    {
        Fixture f;
        QString whyNot;
        if (!prepare(f, QStringLiteral("sqlite"),
                     {{QStringLiteral("admin"), QStringLiteral("right")}}, &whyNot))
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        ScriptedMessageBoxes messages;
        LoginDialog login(f.session.get(), messages);
        showAndActivate(login);
        login.userNameEdit->setText(QStringLiteral("admin"));
        for (const char *wrong : {"w1", "w2", "w3", "w4"}) {
            login.passwordEdit->setText(QString::fromLatin1(wrong));
            login.okButton->click();
        }
        QCOMPARE(messages.shown.size(), 4);
        QVERIFY(login.isVisible());
        login.passwordEdit->setText(QStringLiteral("RIGHT"));
        login.okButton->click();
        QCOMPARE(messages.shown.size(), 4);
        QVERIFY(login.succeeded());
    }

    // An account table that cannot be read is not an empty one: the box says so, with the
    // driver's reason, and the next attempt reads the table again.
    void unreadableAccounts_data()
    {
        QTest::addColumn<QString>("school");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgres") << QStringLiteral("postgres");
    }

    // Dropping basnet after the session is open makes the account lookup fail rather than come
    // back empty.
    void unreadableAccounts()
    {
        QFETCH(QString, school);
        Fixture f;
        QString whyNot;
        if (!prepare(f, school, {}, &whyNot))
            EXAM_SET_UP_FAILED(schoolKindFromName(school), whyNot);
        QVERIFY(f.school->exec(QStringLiteral("DROP TABLE basnet")));
        ScriptedMessageBoxes messages;
        LoginDialog login(f.session.get(), messages);
        showAndActivate(login);
        login.userNameEdit->setText(QStringLiteral("admin"));
        login.passwordEdit->setText(QStringLiteral("secret"));
        login.okButton->click();

        QCOMPARE(messages.shown.size(), 1);
        // arg with an empty string gives the fixed part of the message. The shown text must start
        // with it and be longer, the extra part being the driver's reason.
        const QString unreadable = texts::LoginAccountsUnreadable.arg(QString());
        QVERIFY2(messages.shown[0].text.startsWith(unreadable), qPrintable(messages.shown[0].text));
        QVERIFY(messages.shown[0].text.size() > unreadable.size()); // the driver's reason
        QCOMPARE(messages.shown[0].flags, int(MbCritical));
        QCOMPARE(messages.shown[0].title, QStringLiteral("登入"));
        // An unreadable table sends the focus to the user field.
        QCOMPARE(QApplication::focusWidget(), login.userNameEdit);
        QVERIFY(!login.succeeded());

        // Recreating the table with a matching account and clicking again must log in without a
        // new box. This shows the table is read on each attempt; the failed read is not
        // remembered.
        QVERIFY(f.school->exec(
            QStringLiteral("CREATE TABLE basnet (saccount VARCHAR(20), spasswd VARCHAR(20))")));
        QVERIFY(f.school->insert(QStringLiteral("basnet"),
                                 {QStringLiteral("saccount"), QStringLiteral("spasswd")},
                                 {QStringLiteral("admin"), QStringLiteral("SECRET")}));
        login.okButton->click();
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(login.succeeded());
    }

    // A school database that cannot be reached at all: the reason is the connection's.
    void unreachableSchoolNamesTheConnection()
    {
        Fixture f;
        QString whyNot;
        if (!prepare(f, QStringLiteral("sqlite"), {}, &whyNot))
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        // A data source that does not exist, followed by a reconnect, leaves the session
        // disconnected with an error text. The box must carry exactly that text inside the
        // unreadable-accounts message.
        f.session->dataSourceName = QStringLiteral("exam_no_such_source");
        f.session->reconnectSchool();
        QVERIFY(!f.session->schoolConnected);
        QVERIFY(!f.session->lastSchoolError().isEmpty());
        ScriptedMessageBoxes messages;
        LoginDialog login(f.session.get(), messages);
        // The dialog is never shown here; clicking OK still runs the login check.
        login.userNameEdit->setText(QStringLiteral("admin"));
        login.okButton->click();
        QCOMPARE(messages.texts(),
                 QStringList{texts::LoginAccountsUnreadable.arg(f.session->lastSchoolError())});
        QVERIFY(!login.succeeded());
    }

    void leavingWithoutLogin_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("cancel button") << QStringLiteral("cancel");
        QTest::newRow("escape") << QStringLiteral("escape");
        QTest::newRow("close box") << QStringLiteral("close");
    }

    // None of the three ways out shows a box or counts as success. No session is needed, because
    // nothing is checked against a database.
    void leavingWithoutLogin()
    {
        QFETCH(QString, way);
        ScriptedMessageBoxes messages;
        LoginDialog login(nullptr, messages);
        showAndActivate(login);
        login.userNameEdit->setText(QStringLiteral("admin"));
        if (way == QLatin1String("cancel"))
            login.cancelButton->click();
        else if (way == QLatin1String("escape"))
            QTest::keyClick(login.userNameEdit, Qt::Key_Escape);
        else
            login.close();
        QVERIFY(!login.isVisible());
        QVERIFY(!login.succeeded());
        QVERIFY(messages.shown.isEmpty());
    }
};

QTEST_MAIN(tst_Login)
#include "tst_login.moc"
