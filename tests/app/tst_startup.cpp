// Start-up of the program against real databases: the marking database check, the settings
// file, the connection dialogue, opening the marking database, the login and the menus.
#include "app/mainwindow.h"
#include "db/session.h"
#include "db/snapshot.h"
#include "tests/app/guitestsupport.h"
#include "tests/support/testfiles.h"
#include "tests/support/testsupport.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace exam;
using namespace exam::gui;
using namespace exam::guitest;
using namespace exam::test;

namespace {

// The message texts without the driver's reason that a connection question carries under it.
QStringList questionsOf(const QStringList &texts)
{
    QStringList questions;
    // section(..., 0, 0) keeps everything before the first occurrence of the separator, and a text
    // without the separator passes through whole, so plain messages compare unchanged alongside
    // connection questions.
    for (const QString &t : texts)
        questions << t.section(QStringLiteral("\r\n\r\n原因: "), 0, 0);
    return questions;
}

// A data source name that connecting is meant to fail on; it serves both as the unreachable
// setting and as the wrong value that a test later corrects.
const QString NoSuchSource = QStringLiteral("exam_no_such_source");

// Bundles the scripted message boxes and dialogs with a MainWindow built over them for one marking
// folder; each test reads what was shown through messages and dialogs after driving the window.
struct Program
{
    ScriptedMessageBoxes messages;
    ScriptedDialogs dialogs;
    // Declared last, so the window is built after the two scripted objects it is handed and
    // destroyed before them.
    std::unique_ptr<MainWindow> window;
    explicit Program(const QString &folder)
        : window(std::make_unique<MainWindow>(messages, dialogs, folder))
    {
    }
    // findChild returns null when no action has that object name; callers dereference the result
    // directly, so the name must exist in the window.
    QAction *item(const QString &name) const { return window->findChild<QAction *>(name); }
    bool topMenuEnabled(const QString &name) const
    {
        // Reads the enabled state of the menu's own action, the one the menu bar shows, rather
        // than that of the items inside the menu.
        return window->findChild<QMenu *>(name)->menuAction()->isEnabled();
    }
};

// Settings whose data source cannot be found, so any startUp that reads them fails at the school
// connection and asks its connection question.
Settings unreachableSettings()
{
    Settings s;
    s.dataSourceName = NoSuchSource;
    s.databaseName = QStringLiteral("junior");
    s.databaseUser = QStringLiteral("kvt5830");
    return withTestTerm(s);
}

ScriptedDialogs::Action logIn(const QString &user, const QString &password)
{
    // Captures by value so the user name and password outlive the call that built the action; the
    // QCOMPARE only returns from this lambda, and it also ensures the action is used on the login
    // dialog and nowhere else.
    return [=](QDialog &dialog) {
        QCOMPARE(dialog.objectName(), QStringLiteral("loginDialog"));
        control<QLineEdit>(&dialog, QStringLiteral("userNameEdit"))->setText(user);
        control<QLineEdit>(&dialog, QStringLiteral("passwordEdit"))->setText(password);
        control<QPushButton>(&dialog, QStringLiteral("okButton"))->click();
    };
}

void click(QDialog &dialog, const char *button)
{
    // Looks the button up by object name inside the dialog and clicks it.
    control<QPushButton>(&dialog, QString::fromLatin1(button))->click();
}

// Controls for the term and administration values, which must all be disabled when the settings
// dialog is opened on the retry path.
const char *const TermFields[] = {
    "adminPasswordEdit",     "schoolYearEdit",        "semesterCombo",         "assessmentCombo",
    "seniorHighCodingRadio", "vocationalCodingRadio", "dedicatedOperatorCheck"};
// Controls for the database connection, which must all stay enabled on that path.
const char *const ConnectionFields[] = {"dataSourceEdit", "databaseNameEdit", "userEdit",
                                        "passwordEdit"};

// The dialog of the retry path: only the database frame editable.
bool connectionOnly(QDialog &dialog)
{
    // Returns false at the first enabled term field or the first disabled connection field, so
    // true means exactly the connection frame can be edited.
    for (const char *name : TermFields)
        if (control<QWidget>(&dialog, QString::fromLatin1(name))->isEnabled())
            return false;
    for (const char *name : ConnectionFields)
        if (!control<QWidget>(&dialog, QString::fromLatin1(name))->isEnabled())
            return false;
    return true;
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private:
    // Creates a school database of the given kind and seeds it with one school row and one account
    // row; the school number seeded here is what session().schoolNumber is later compared with. On
    // failure the driver's reason is logged and null is returned, which callers turn into a set-up
    // failure.
    std::unique_ptr<SchoolDb> school(const QString &kind)
    {
        QString whyNot;
        auto db = SchoolDb::create(schoolKindFromName(kind), &whyNot);
        if (db) {
            db->insert(QStringLiteral("basbas"),
                       {QStringLiteral("schno"), QStringLiteral("schname")},
                       {QStringLiteral("193301"), QStringLiteral("測試高中")});
            db->insert(QStringLiteral("basnet"),
                       {QStringLiteral("saccount"), QStringLiteral("spasswd")},
                       {QStringLiteral("admin"), QStringLiteral("SECRET")});
        } else {
            qWarning().noquote() << whyNot;
        }
        return db;
    }

private slots:
    // Two ways for the marking database to be missing: nothing at that path, or a directory in its
    // place, which must not count as the database.
    void missingMarkingDatabase_data()
    {
        QTest::addColumn<bool>("folderOfThatName");
        QTest::newRow("absent") << false;
        QTest::newRow("a folder named exam.mdb") << true;
    }

    void missingMarkingDatabase()
    {
        QFETCH(bool, folderOfThatName);
        QTemporaryDir dir;
        if (folderOfThatName)
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("exam.mdb")));
        Program p(dir.path());
        // Start-up fails before any connection is tried: a single critical box with the helper's
        // title, no dialog, a hidden window and no settings file written, so the database check
        // comes before the settings file is created.
        QVERIFY(!p.window->startUp());

        QCOMPARE(p.messages.texts(), QStringList{texts::NoMarkingDatabase});
        QCOMPARE(p.messages.shown[0].flags, int(MbCritical));
        QCOMPARE(p.messages.shown[0].title, QStringLiteral("小幫手"));
        QVERIFY(p.dialogs.shown.isEmpty());
        QVERIFY(!p.window->isVisible());
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("ASSISTANT.INI"))));
    }

    void firstStartWritesSettingsBeforeConnecting()
    {
        MarkingFolder marking;
        QVERIFY(marking.isValid());
        const QString iniFile = QDir(marking.path()).filePath(QStringLiteral("ASSISTANT.INI"));
        Program p(marking.path());
        bool fileThereAtFirstQuestion = false;
        // shown already holds the box being shown when whileOpen runs, so a size of one marks the
        // first question; the file is checked at that moment to prove it was written before
        // connecting.
        p.messages.whileOpen = [&](const ScriptedMessageBoxes::Shown &) {
            if (p.messages.shown.size() == 1)
                fileThereAtFirstQuestion = QFile::exists(iniFile);
        };
        // Yes to the first question opens the settings dialog on the retry path; after that dialog
        // is discarded, No to the second question ends start-up.
        p.messages.answers = {IdYes, IdNo};
        QStringList shownValues;
        // Records the four connection fields and the assessment index as the dialog first shows
        // them, then leaves without saving.
        p.dialogs.queue([&](QDialog &dialog) {
            for (const char *name :
                 {"dataSourceEdit", "databaseNameEdit", "userEdit", "passwordEdit"})
                shownValues << control<QLineEdit>(&dialog, QString::fromLatin1(name))->text();
            shownValues << QString::number(
                control<QComboBox>(&dialog, QStringLiteral("assessmentCombo"))->currentIndex());
            click(dialog, "discardButton");
        });
        QVERIFY(!p.window->startUp());

        QVERIFY(fileThereAtFirstQuestion);
        // The first-run values, shown by the settings dialog of the retry path.
        QCOMPARE(shownValues,
                 (QStringList{QStringLiteral("KVT5830"), QStringLiteral("junior"),
                              QStringLiteral("kvt5830"), QString(), QStringLiteral("0")}));
        Settings written;
        // firstRun false on reading it back means the file written at the first start is an
        // ordinary settings file, default admin password included.
        QVERIFY(!loadSettingsFile(iniFile, written).firstRun);
        QCOMPARE(written.dataSourceName, QStringLiteral("KVT5830"));
        QCOMPARE(written.adminPassword, QStringLiteral("5209"));
        QCOMPARE(questionsOf(p.messages.texts()),
                 (QStringList{texts::SchoolConnectFailed, texts::SchoolConnectFailed}));
    }

    void unreachableSchoolAsksFourTimes()
    {
        MarkingFolder marking;
        QVERIFY(writeSettings(marking.path(), unreachableSettings()));
        Program p(marking.path());
        // More Yes answers than questions: a fifth question would take one.
        p.messages.answers = {IdYes, IdYes, IdYes, IdYes, IdYes, IdYes};
        int connectionOnlyShows = 0;
        for (int i = 0; i < 4; ++i) {
            // Each dialog checks that the window is still hidden and that only the connection
            // frame is editable; i alternates the way out, discard for 0 and 2 and save for 1 and
            // 3.
            p.dialogs.queue([&, i](QDialog &dialog) {
                QVERIFY(!p.window->isVisible());
                if (connectionOnly(dialog))
                    ++connectionOnlyShows;
                // Saved or abandoned, the next attempt follows.
                click(dialog, i % 2 ? "saveButton" : "discardButton");
            });
        }
        QVERIFY(!p.window->startUp());

        // Exactly four questions even though Yes was still on offer, each with the same question
        // text, flags and title.
        QCOMPARE(p.messages.shown.size(), 4);
        for (const auto &box : p.messages.shown) {
            QCOMPARE(questionsOf({box.text}), QStringList{texts::SchoolConnectFailed});
            QCOMPARE(box.flags, 52);
            QCOMPARE(box.title, QStringLiteral("小幫手"));
        }
        // Four settings dialogs and no other dialog; leftOpen of zero means each one was closed by
        // its scripted click.
        QCOMPARE(p.dialogs.shown, QStringList(4, QStringLiteral("settingsDialog")));
        QCOMPARE(connectionOnlyShows, 4);
        QCOMPARE(p.dialogs.leftOpen, 0);
        QVERIFY(!p.window->isVisible());
    }

    // A settings file that cannot be read is named, with the reason, before the program goes on
    // with the defaults; it is not replaced by a first-run file.
    void unreadableSettingsFileIsNamed()
    {
        MarkingFolder marking;
        const QString iniFile = QDir(marking.path()).filePath(QStringLiteral("ASSISTANT.INI"));
        // A directory at the settings file's path makes reading fail as "not a regular file".
        QVERIFY(QDir().mkdir(iniFile));
        Program p(marking.path());
        // Ok acknowledges the notice; No ends at the connection question that follows with the
        // defaults.
        p.messages.answers = {IdOk, IdNo};
        QVERIFY(!p.window->startUp());
        // Only the first box is checked; it names the native path, and the test then shows the
        // directory is left in place rather than overwritten.
        QVERIFY(p.messages.shown.size() >= 1);
        QCOMPARE(p.messages.shown.first().text,
                 QStringLiteral("無法讀取設定檔 %1 (不是一般檔案), 本次使用預設值!")
                     .arg(QDir::toNativeSeparators(iniFile)));
        QCOMPARE(p.messages.shown.first().flags, 64);
        QVERIFY(QFileInfo(iniFile).isDir());
    }

    // A first start in a folder that refuses new files says so, then goes on with the first-run
    // values.
    void unwritableFirstRunSettingsAreNamed()
    {
        MarkingFolder marking;
        const QString iniFile = QDir(marking.path()).filePath(QStringLiteral("ASSISTANT.INI"));
        // Keeps the marking folder read-only while it is in scope; where the platform does not
        // enforce that, the test is skipped rather than reporting a false pass.
        const ReadOnlyFolder readOnly(marking.path());
        if (!readOnly.isReadOnly())
            QSKIP(ReadOnlyFolder::Skip);
        Program p(marking.path());
        p.messages.answers = {IdOk, IdNo};
        QVERIFY(!p.window->startUp());
        QCOMPARE(p.messages.shown.size(), 2);
        // The file named, with the system's reason inside the brackets.
        const QStringList around =
            texts::SettingsNotCreated
                .arg(QDir::toNativeSeparators(iniFile), QStringLiteral("無法寫入設定檔: |"))
                .split(QLatin1Char('|'));
        const QString &shown = p.messages.shown[0].text;
        QVERIFY2(shown.startsWith(around[0]) && shown.endsWith(around[1]) &&
                     shown.size() > around[0].size() + around[1].size(),
                 qPrintable(shown));
        QCOMPARE(p.messages.shown[0].flags, 64);
        // The first-run values are in force: the connection to their data source is asked about.
        QCOMPARE(questionsOf({p.messages.shown[1].text}), QStringList{texts::SchoolConnectFailed});
        // The file never appeared, yet the first-run values were still used, since the second box
        // is the connection question.
        QVERIFY(!QFile::exists(iniFile));
    }

    // Three causes of a failed school connection: an unknown data source, a wrong password on a
    // Postgres school database, and a missing basbas table on an SQLite one; driverSays is a
    // fragment expected in the driver's reason.
    void answeringNoEnds_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("driverSays");
        QTest::newRow("unknown data source")
            << QStringLiteral("dsn") << QStringLiteral("Data source name not found");
        QTest::newRow("wrong password")
            << QStringLiteral("password") << QStringLiteral("password authentication failed");
        QTest::newRow("no basbas table")
            << QStringLiteral("basbas") << QStringLiteral("no such table: basbas");
    }

    void answeringNoEnds()
    {
        QFETCH(QString, reason);
        QFETCH(QString, driverSays);
        MarkingFolder marking;
        std::unique_ptr<SchoolDb> db;
        Settings settings = unreachableSettings();
        // The dsn row keeps the unreachable settings; the other rows start from a working database
        // and then spoil one thing, the password by appending to it or the table by dropping it.
        if (reason != QLatin1String("dsn")) {
            const QString kind = reason == QLatin1String("password") ? QStringLiteral("postgres")
                                                                     : QStringLiteral("sqlite");
            db = school(kind);
            if (!db)
                EXAM_SET_UP_FAILED(schoolKindFromName(kind),
                                   QStringLiteral("school database not available"));
            settings = withTestTerm(db->connectionSettings());
            if (reason == QLatin1String("password"))
                settings.databasePassword += QStringLiteral("wrong");
            else
                QVERIFY(db->exec(QStringLiteral("DROP TABLE basbas")));
        }
        QVERIFY(writeSettings(marking.path(), settings));
        Program p(marking.path());
        // One No answer: start-up must end at the first question without opening the settings
        // dialog.
        p.messages.answers = {IdNo};
        QVERIFY(!p.window->startUp());
        // The driver's reason stands under the unchanged question, in the same box.
        QCOMPARE(p.messages.shown.size(), 1);
        const QString text = p.messages.shown.first().text;
        // The question followed by the separator that questionsOf cuts at; the reason must come
        // after it in the same box, not in a second one.
        const QString question = QStringLiteral(
            "無法與校務行政資料庫伺服器連結,選擇[是]重新設定參數;選擇[否]結束離開!\r\n\r\n原因: ");
        QVERIFY2(text.startsWith(question), qPrintable(text));
        QVERIFY2(text.contains(driverSays), qPrintable(text));
        QCOMPARE(p.messages.shown.first().flags, 52);
        QVERIFY(p.dialogs.shown.isEmpty());
        QVERIFY(!p.window->isVisible());
    }

    // addSchoolKindRows supplies one row per school kind in a column named school.
    void correctedSettingsConnectAndLogIn_data() { addSchoolKindRows(); }

    void correctedSettingsConnectAndLogIn()
    {
        QFETCH(QString, school);
        // this-> is needed because the fetched string named school hides the member function of
        // the same name.
        auto db = this->school(school);
        if (!db)
            EXAM_SET_UP_FAILED(schoolKindFromName(school),
                               QStringLiteral("school database not available"));
        MarkingFolder marking;
        const Settings right = withTestTerm(db->connectionSettings());
        Settings wrong = right;
        wrong.dataSourceName = NoSuchSource;
        QVERIFY(writeSettings(marking.path(), wrong));

        Program p(marking.path());
        p.messages.answers = {IdYes};
        // The retry dialog shows the stored wrong data source; replacing it with the right one and
        // saving leads to a connection that succeeds.
        p.dialogs.queue([&](QDialog &dialog) {
            QVERIFY(connectionOnly(dialog));
            QCOMPARE(control<QLineEdit>(&dialog, QStringLiteral("dataSourceEdit"))->text(),
                     NoSuchSource);
            control<QLineEdit>(&dialog, QStringLiteral("dataSourceEdit"))
                ->setText(right.dataSourceName);
            click(dialog, "saveButton");
        });
        bool lockedDuringLogin = false;
        bool visibleDuringLogin = false;
        // The login dialog comes up over a visible window whose three top menus are still
        // disabled; the values are captured here and checked after startUp returns.
        p.dialogs.queue([&](QDialog &dialog) {
            visibleDuringLogin = p.window->isVisible();
            lockedDuringLogin = !p.topMenuEnabled(QStringLiteral("masterDataMenu")) &&
                                !p.topMenuEnabled(QStringLiteral("examDataMenu")) &&
                                !p.topMenuEnabled(QStringLiteral("maintenanceMenu"));
            // A user name padded with spaces and a password that differs from the seeded one only
            // in letter case are accepted, since startUp must return true.
            logIn(QStringLiteral(" admin "), QStringLiteral("secret"))(dialog);
        });
        QVERIFY(p.window->startUp());

        QCOMPARE(questionsOf(p.messages.texts()), QStringList{texts::SchoolConnectFailed});
        QCOMPARE(p.dialogs.shown,
                 (QStringList{QStringLiteral("settingsDialog"), QStringLiteral("loginDialog")}));
        QVERIFY(visibleDuringLogin);
        QVERIFY(lockedDuringLogin);
        QVERIFY(p.window->isVisible());
        QVERIFY(p.topMenuEnabled(QStringLiteral("masterDataMenu")));
        QVERIFY(p.topMenuEnabled(QStringLiteral("examDataMenu")));
        QVERIFY(p.topMenuEnabled(QStringLiteral("maintenanceMenu")));
        // After login the top menus unlock, but the department import item stays disabled, and the
        // roster item's title carries the term from the settings.
        QVERIFY(!p.item(QStringLiteral("importDepartmentsAction"))->isEnabled());
        QCOMPARE(p.window->session().schoolNumber, QStringLiteral("193301"));
        QCOMPARE(p.item(QStringLiteral("importRosterAction"))->text(),
                 QStringLiteral("匯入94學年第1學期定期評量一考試資料"));

        // The corrected data source is what the settings file now holds.
        Settings written;
        // The returned load status is not checked here; only the saved data source matters.
        loadSettingsFile(QDir(marking.path()).filePath(QStringLiteral("ASSISTANT.INI")), written);
        QCOMPARE(written.dataSourceName, right.dataSourceName);

        // Shut-down releases both connections.
        QVERIFY(p.window->session().markingConnection().isOpen());
        // close returns true, and both connections are invalid afterwards, not merely closed.
        QVERIFY(p.window->close());
        QVERIFY(!p.window->session().markingConnection().isValid());
        QVERIFY(!p.window->session().schoolConnection().isValid());
    }

    // Connection settings changed from the menu take effect at once: the next transfer reads the
    // database just chosen. A change that cannot connect says so.
    void connectionChangedFromTheMenu_data() { addSchoolKindRows(); }
    void connectionChangedFromTheMenu()
    {
        QFETCH(QString, school);
        // Two school databases of the same kind; only the first holds an account for the login,
        // and the second holds a basbas row with a different number.
        auto first = this->school(school);
        QString whyNot;
        auto second = SchoolDb::create(schoolKindFromName(school), &whyNot);
        if (!first || !second)
            EXAM_SET_UP_FAILED(schoolKindFromName(school), whyNot);
        QVERIFY(second->insert(QStringLiteral("basbas"),
                               {QStringLiteral("schno"), QStringLiteral("schname")},
                               {QStringLiteral("555555"), QStringLiteral("另一所高中")}));
        MarkingFolder marking;
        QVERIFY(writeSettings(marking.path(), withTestTerm(first->connectionSettings())));
        Program p(marking.path());
        p.dialogs.queue(logIn(QStringLiteral("admin"), QStringLiteral("SECRET")));
        QVERIFY(p.window->startUp());
        QCOMPARE(p.window->session().schoolNumber, QStringLiteral("193301"));

        // Queues a dialog action that edits one line and saves, then triggers the menu item; the
        // checks straight after change rely on the dialog and the reconnection having finished
        // inside trigger.
        auto change = [&](const char *field, const QString &value) {
            p.dialogs.queue([=](QDialog &dialog) {
                control<QLineEdit>(&dialog, QString::fromLatin1(field))->setText(value);
                click(dialog, "saveButton");
            });
            p.item(QStringLiteral("settingsAction"))->trigger();
        };
        // Switching only the database name reconnects silently, and the session takes the second
        // school's number.
        change("databaseNameEdit", second->connectionSettings().databaseName);
        QVERIFY2(p.messages.shown.isEmpty(), qPrintable(p.messages.texts().join(u'|')));
        QVERIFY(p.window->session().schoolConnected);
        QCOMPARE(p.window->session().schoolNumber, QStringLiteral("555555"));
        // A direct query on the session's school connection proves it now points at the second
        // database.
        const auto read = openSnapshot(p.window->session().schoolConnection(),
                                       QStringLiteral("select schname from basbas"));
        QVERIFY(read && read->size() == 1);
        QCOMPARE(read->text(QStringLiteral("schname")), QStringLiteral("另一所高中"));

        // A data source that cannot connect gives one exclamation box, leaves the session
        // disconnected and clears the school number.
        change("dataSourceEdit", NoSuchSource);
        QCOMPARE(questionsOf(p.messages.texts()),
                 QStringList{
                     QStringLiteral("無法以新的參數與校務行政資料庫伺服器連結, 請重新設定參數!")});
        QCOMPARE(p.messages.shown.last().flags, int(MbExclamation));
        QVERIFY(!p.window->session().schoolConnected);
        // Not the number of the database before.
        QVERIFY(p.window->session().schoolNumber.isEmpty());
        // Leaving the dialog without saving tries nothing and says nothing.
        p.dialogs.queue([](QDialog &dialog) { click(dialog, "discardButton"); });
        p.item(QStringLiteral("settingsAction"))->trigger();
        // Still one box after the discard.
        QCOMPARE(p.messages.shown.size(), 1);
        // A save without a change tries again; the right data source connects.
        p.dialogs.queue([](QDialog &dialog) { click(dialog, "saveButton"); });
        p.item(QStringLiteral("settingsAction"))->trigger();
        // The count rising to two shows that the unchanged save made a new attempt, which still
        // fails because NoSuchSource is in force.
        QCOMPARE(p.messages.shown.size(), 2);
        change("dataSourceEdit", second->connectionSettings().dataSourceName);
        // The corrected data source connects without another box and restores the second school's
        // number.
        QCOMPARE(p.messages.shown.size(), 2);
        QVERIFY(p.window->session().schoolConnected);
        QCOMPARE(p.window->session().schoolNumber, QStringLiteral("555555"));
        QCOMPARE(p.dialogs.leftOpen, 0);
    }

    // Three ways to leave the login: the cancel button, closing the dialog's window, and a refused
    // attempt followed by cancel.
    void abandonedLoginEnds_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("cancel") << QStringLiteral("cancel");
        QTest::newRow("close box") << QStringLiteral("close");
        QTest::newRow("wrong password, then cancel") << QStringLiteral("wrong");
    }

    void abandonedLoginEnds()
    {
        QFETCH(QString, way);
        auto db = school(QStringLiteral("sqlite"));
        if (!db)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, QStringLiteral("school database not available"));
        MarkingFolder marking;
        QVERIFY(writeSettings(marking.path(), withTestTerm(db->connectionSettings())));
        Program p(marking.path());
        p.dialogs.queue([&](QDialog &dialog) {
            // Closing the window without any button must end start-up just as cancel does.
            if (way == QLatin1String("close")) {
                dialog.close();
                return;
            }
            if (way == QLatin1String("wrong")) {
                // The user name is set but the password field is left empty, so the OK is refused
                // with the wrong-password message before cancel follows.
                control<QLineEdit>(&dialog, QStringLiteral("userNameEdit"))
                    ->setText(QStringLiteral("admin"));
                click(dialog, "okButton");
            }
            click(dialog, "cancelButton");
        });
        // Every way ends with start-up failed, the window hidden, the menus locked and the school
        // connection released; only the refused attempt shows a message.
        QVERIFY(!p.window->startUp());
        QVERIFY(!p.window->isVisible());
        QVERIFY(!p.topMenuEnabled(QStringLiteral("masterDataMenu")));
        QCOMPARE(p.dialogs.leftOpen, 0);
        const QStringList expected =
            way == QLatin1String("wrong") ? QStringList{texts::LoginWrongPassword} : QStringList{};
        QCOMPARE(p.messages.texts(), expected);
        QVERIFY(!p.window->session().schoolConnection().isValid());
    }

    void unreadableMarkingDatabase()
    {
        auto db = school(QStringLiteral("sqlite"));
        if (!db)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, QStringLiteral("school database not available"));
        QTemporaryDir dir;
        // Plain text written under the marking database's name, while the school database and
        // settings are valid, so opening the marking file is the only failure.
        QFile junk(QDir(dir.path()).filePath(QStringLiteral("exam.mdb")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("this is no database at all");
        junk.close();
        QVERIFY(writeSettings(dir.path(), withTestTerm(db->connectionSettings())));

        Program p(dir.path());
        QVERIFY(!p.window->startUp());
        QCOMPARE(p.messages.shown.size(), 1);
        const QString file = QDir::toNativeSeparators(junk.fileName());
        const QString text = p.messages.shown[0].text;
        // The template filled with an empty reason must be a prefix of the shown text, and the
        // longer length proves that a reason followed it.
        QVERIFY2(text.startsWith(texts::MarkingOpenFailed.arg(file, QString())), qPrintable(text));
        QVERIFY(text.size() > texts::MarkingOpenFailed.arg(file, QString()).size());
        QCOMPARE(p.messages.shown[0].flags, int(MbCritical));
        QVERIFY(p.dialogs.shown.isEmpty());
        QVERIFY(!p.window->isVisible());
    }

    void examMenuFollowsTheSettingsDialog()
    {
        auto db = school(QStringLiteral("sqlite"));
        if (!db)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, QStringLiteral("school database not available"));
        MarkingFolder marking;
        // The settings are written with the second argument of withTestTerm set to "0", which
        // leaves the three exam items below with their plain titles and disabled.
        QVERIFY(writeSettings(marking.path(),
                              withTestTerm(db->connectionSettings(), QStringLiteral("0"))));
        Program p(marking.path());
        p.dialogs.queue(logIn(QStringLiteral("admin"), QStringLiteral("SECRET")));
        QVERIFY(p.window->startUp());

        const QStringList examItems{QStringLiteral("importRosterAction"),
                                    QStringLiteral("exportScoresToFileAction"),
                                    QStringLiteral("exportScoresToSchoolAction")};
        const QStringList plain{QStringLiteral("匯入"), QStringLiteral("產生轉檔"),
                                QStringLiteral("匯出")};
        for (int i = 0; i < examItems.size(); ++i) {
            QAction *item = p.item(examItems[i]);
            QCOMPARE(item->text(), plain[i]);
            QVERIFY(!item->isEnabled());
        }

        auto choose = [&](int assessment) {
            // Opened from the menu after login, the dialog has the term fields enabled, unlike the
            // retry path; the chosen index is saved and the menu is then checked.
            p.dialogs.queue([&, assessment](QDialog &dialog) {
                QVERIFY(
                    control<QComboBox>(&dialog, QStringLiteral("assessmentCombo"))->isEnabled());
                QVERIFY(control<QWidget>(&dialog, QStringLiteral("schoolYearEdit"))->isEnabled());
                control<QComboBox>(&dialog, QStringLiteral("assessmentCombo"))
                    ->setCurrentIndex(assessment);
                click(dialog, "saveButton");
            });
            p.item(QStringLiteral("settingsAction"))->trigger();
        };
        // Index 2 gives all three exam items full titles and enables them.
        choose(2);
        QCOMPARE(p.item(QStringLiteral("exportScoresToSchoolAction"))->text(),
                 QStringLiteral("匯出94學年第1學期定期評量二考試資料"));
        QCOMPARE(p.item(QStringLiteral("importRosterAction"))->text(),
                 QStringLiteral("匯入94學年第1學期定期評量二考試資料"));
        QCOMPARE(p.item(QStringLiteral("exportScoresToFileAction"))->text(),
                 QStringLiteral("產生轉檔94學年第1學期定期評量二考試資料"));
        for (const QString &name : examItems)
            QVERIFY(p.item(name)->isEnabled());

        // Going back to index 0 restores the plain titles and disables the items again.
        choose(0);
        for (int i = 0; i < examItems.size(); ++i) {
            QCOMPARE(p.item(examItems[i])->text(), plain[i]);
            QVERIFY(!p.item(examItems[i])->isEnabled());
        }
        QCOMPARE(p.dialogs.leftOpen, 0);
    }
};

// QTEST_MAIN creates the application object and runs each private slot, with its _data rows; the
// moc include is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
