// The menus of a logged-in main window start the transfers, which show their progress and their
// final message on the window and leave it unlocked.
#include "app/mainwindow.h"
#include "db/session.h"
#include "tests/app/guitestsupport.h"
#include "tests/support/testsupport.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace exam;
using namespace exam::gui;
using namespace exam::guitest;
using namespace exam::test;

namespace {

// Everything one test needs, kept alive together: the school database, the marking folder whose
// path holds the settings file, the scripted message boxes and dialogs, and the window built from
// them. The window is declared last, so it is destroyed first, before the members it was
// constructed with.
struct Program
{
    std::unique_ptr<SchoolDb> school;
    MarkingFolder marking;
    ScriptedMessageBoxes messages;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;

    // Finds a menu action by object name among the window's children. The result is null when no
    // action has that name, which masterDataItems checks before triggering.
    QAction *item(const QString &name) const { return window->findChild<QAction *>(name); }
};

// A main window past start-up and login on an SQLite school database with one account.
// Returns null with the reason in `whyNot` when any step fails, start-up and login included.
std::unique_ptr<Program> start(QString *whyNot)
{
    auto p = std::make_unique<Program>();
    // On failure create leaves its own reason in whyNot, so this branch adds none.
    p->school = SchoolDb::create(SchoolKind::Sqlite, whyNot);
    if (!p->school)
        return nullptr;
    // The admin and pw pair is the login that the dialog script below types.
    p->school->insert(QStringLiteral("basnet"),
                      {QStringLiteral("saccount"), QStringLiteral("spasswd")},
                      {QStringLiteral("admin"), QStringLiteral("pw")});
    // The settings start from the school database's connection. The term fixed here (year 94,
    // semester 1 and the first assessment) is the prefix that exportItems expects on every export
    // message.
    Settings settings = p->school->connectionSettings();
    settings.schoolYear = QStringLiteral("94");
    settings.semester = QStringLiteral("1");
    settings.examNumber = QStringLiteral("1");
    settings.examName = QStringLiteral("定期評量一");
    // The settings file must exist in the marking folder before the window is built on that
    // folder.
    if (!writeSettings(p->marking.path(), settings)) {
        *whyNot = QStringLiteral("settings file not written");
        return nullptr;
    }
    p->window = std::make_unique<MainWindow>(p->messages, p->dialogs, p->marking.path());
    // Queued before startUp, because the login dialog it answers opens during that call. It fills
    // both fields and clicks OK.
    p->dialogs.queue([](QDialog &login) {
        control<QLineEdit>(&login, QStringLiteral("userNameEdit"))
            ->setText(QStringLiteral("admin"));
        control<QLineEdit>(&login, QStringLiteral("passwordEdit"))->setText(QStringLiteral("pw"));
        control<QPushButton>(&login, QStringLiteral("okButton"))->click();
    });
    if (!p->window->startUp()) {
        *whyNot = QStringLiteral("start-up or login failed: ") + p->messages.texts().join(u'|');
        return nullptr;
    }
    return p;
}

// The three endings of one import, in no particular order. A test accepts any of them as the final
// message, so it does not depend on which ending the data leads to.
QStringList outcomes(const texts::ImportTexts &t)
{
    return {t.failure, t.empty, t.completion};
}

} // namespace

// Each test calls start itself, so no window, database or message record carries over from one
// test to the next.
class tst_MenuTransfers : public QObject
{
    Q_OBJECT

private:
    // A finished run, whatever its outcome, must leave the window enabled, its progress label and
    // bar hidden, and no override cursor on the application.
    static void verifyTidy(Program &p)
    {
        QVERIFY(p.window->isEnabled());
        QVERIFY(!control<QLabel>(p.window.get(), QStringLiteral("progressLabel"))->isVisible());
        QVERIFY(!control<QProgressBar>(p.window.get(), QStringLiteral("progressBar"))->isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

private slots:
    void masterDataItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QStringList>("texts");
        // One item runs both imports, so the final message may come from either list.
        QTest::newRow("departments and class groups")
            << QStringLiteral("importDepartmentsAction") << QByteArray("importDepartments")
            << outcomes(texts::ClassGroups) + outcomes(texts::Departments);
        QTest::newRow("classes") << QStringLiteral("importClassesAction")
                                 << QByteArray("importClasses") << outcomes(texts::Classes);
        QTest::newRow("students") << QStringLiteral("importStudentsAction")
                                  << QByteArray("importStudents") << outcomes(texts::Students);
        QTest::newRow("subjects") << QStringLiteral("importSubjectsAction")
                                  << QByteArray("importSubjects") << outcomes(texts::Subjects);
        QTest::newRow("teachers") << QStringLiteral("importTeachersAction")
                                  << QByteArray("importTeachers") << outcomes(texts::Teachers);
        QTest::newRow("exam subjects") << QStringLiteral("importCoursesAction")
                                       << QByteArray("importCourses") << outcomes(texts::Courses);
    }

    void masterDataItems()
    {
        QFETCH(QString, item);
        QFETCH(QByteArray, slot);
        QFETCH(QStringList, texts);
        QString whyNot;
        auto p = start(&whyNot);
        if (!p)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        // whileOpen runs for each box shown, and the flag keeps the value from the last one. It
        // therefore proves the window was locked while the final message was up.
        bool lockedWhileShown = false;
        p->messages.whileOpen = [&](const ScriptedMessageBoxes::Shown &) {
            lockedWhileShown = !p->window->isEnabled();
        };
        QAction *action = p->item(item);
        QVERIFY(action);
        // The item that is never offered still has its slot, called here directly.
        if (action->isEnabled())
            action->trigger();
        else
            QVERIFY(QMetaObject::invokeMethod(p->window.get(), slot.constData()));
        QVERIFY(!p->messages.shown.isEmpty());
        // Earlier boxes may come before it; only the last one is the run's final message.
        const auto &last = p->messages.shown.last();
        bool known = false;
        // Only the start is compared, so a message that adds details after its fixed text still
        // matches.
        for (const QString &text : texts)
            known = known || last.text.startsWith(text);
        QVERIFY2(known, qPrintable(last.text));
        QCOMPARE(last.title, QStringLiteral("小幫手"));
        QCOMPARE(last.parent.data(), p->window.get());
        QVERIFY(lockedWhileShown);
        verifyTidy(*p);
    }

    // Answering Cancel to the roster question stops the run. The question is then the only box
    // shown, and the window is left as tidy as after a full run.
    void rosterItemAsksFirst()
    {
        QString whyNot;
        auto p = start(&whyNot);
        if (!p)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        p->messages.answers = {IdCancel};
        p->item(QStringLiteral("importRosterAction"))->trigger();
        QCOMPARE(p->messages.texts(), QStringList{texts::RosterQuestion});
        // The question offers Yes, No and Cancel.
        QCOMPARE(p->messages.shown[0].flags, int(MbYesNoCancel));
        verifyTidy(*p);
    }

    void exportItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("score file")
            << QStringLiteral("exportScoresToFileAction")
            << QStringList{texts::FileNothing, texts::FileError, texts::FileDone};
        QTest::newRow("scores to the school database")
            << QStringLiteral("exportScoresToSchoolAction")
            << QStringList{texts::ExportNothing, texts::ExportError, texts::ExportDone};
    }

    void exportItems()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, texts);
        QString whyNot;
        auto p = start(&whyNot);
        if (!p)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        p->item(item)->trigger();
        QVERIFY(!p->messages.shown.isEmpty());
        // Year, semester and assessment name come from the settings written in start.
        const QString prefix = QStringLiteral("94學年第1學期定期評量一");
        const QString last = p->messages.shown.last().text;
        bool known = false;
        for (const QString &text : texts)
            known = known || last.startsWith(prefix + text);
        QVERIFY2(known, qPrintable(last));
        verifyTidy(*p);
    }

    void closingDuringAnImportClosesAfterIt()
    {
        QString whyNot;
        auto p = start(&whyNot);
        if (!p)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        bool openWhileShown = false;
        p->messages.whileOpen = [&](const ScriptedMessageBoxes::Shown &) {
            // The user closes the window while the run's final message is up.
            p->window->close();
            // Read right after close: true means the close was held back while the run was still
            // going.
            openWhileShown = p->window->isVisible();
        };
        p->item(QStringLiteral("importClassesAction"))->trigger();
        QVERIFY(openWhileShown);
        // Once the run ended, the held close went through: the window is hidden and the session's
        // marking connection is no longer valid.
        QVERIFY(!p->window->isVisible());
        QVERIFY(!p->window->session().markingConnection().isValid());
    }
};

// QTEST_MAIN supplies main with the QApplication that widget tests need.
QTEST_MAIN(tst_MenuTransfers)
#include "tst_menutransfers.moc"
