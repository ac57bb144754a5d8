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

struct Program
{
    std::unique_ptr<SchoolDb> school;
    MarkingFolder marking;
    ScriptedMessageBoxes messages;
    ScriptedDialogs dialogs;
    std::unique_ptr<Mainfrm> window;

    QAction *item(const QString &name) const { return window->findChild<QAction *>(name); }
};

// A main window past start-up and login on an SQLite school database with one account.
// Returns null with the reason in `whyNot` when any step fails, start-up and login included.
std::unique_ptr<Program> start(QString *whyNot)
{
    auto p = std::make_unique<Program>();
    p->school = SchoolDb::create(SchoolKind::Sqlite, whyNot);
    if (!p->school)
        return nullptr;
    p->school->insert(QStringLiteral("basnet"),
                      {QStringLiteral("saccount"), QStringLiteral("spasswd")},
                      {QStringLiteral("admin"), QStringLiteral("pw")});
    Settings settings = p->school->connectionSettings();
    settings.SchoolYear = QStringLiteral("94");
    settings.Semester = QStringLiteral("1");
    settings.ExamNo = QStringLiteral("1");
    settings.ExamName = QStringLiteral("定期評量一");
    if (!writeSettings(p->marking.path(), settings)) {
        *whyNot = QStringLiteral("settings file not written");
        return nullptr;
    }
    p->window = std::make_unique<Mainfrm>(p->messages, p->dialogs, p->marking.path());
    p->dialogs.queue([](QDialog &login) {
        control<QLineEdit>(&login, QStringLiteral("txtUserName"))->setText(QStringLiteral("admin"));
        control<QLineEdit>(&login, QStringLiteral("txtPassword"))->setText(QStringLiteral("pw"));
        control<QPushButton>(&login, QStringLiteral("cmdOK"))->click();
    });
    if (!p->window->Form_Load()) {
        *whyNot = QStringLiteral("start-up or login failed: ") + p->messages.texts().join(u'|');
        return nullptr;
    }
    return p;
}

QStringList outcomes(const texts::ImportTexts &t)
{
    return {t.failure, t.empty, t.completion};
}

} // namespace

class tst_MenuTransfers : public QObject
{
    Q_OBJECT

private:
    static void verifyTidy(Program &p)
    {
        QVERIFY(p.window->isEnabled());
        QVERIFY(!control<QLabel>(p.window.get(), QStringLiteral("MsgLbl"))->isVisible());
        QVERIFY(
            !control<QProgressBar>(p.window.get(), QStringLiteral("ProgressBar1"))->isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

private slots:
    void masterDataItems_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("1 departments and class groups")
            << 1 << outcomes(texts::ClassGroups) + outcomes(texts::Departments);
        QTest::newRow("2 classes") << 2 << outcomes(texts::Classes);
        QTest::newRow("3 students") << 3 << outcomes(texts::Students);
        QTest::newRow("4 subjects") << 4 << outcomes(texts::Subjects);
        QTest::newRow("5 teachers") << 5 << outcomes(texts::Teachers);
        QTest::newRow("6 exam subjects") << 6 << outcomes(texts::Courses);
    }

    void masterDataItems()
    {
        QFETCH(int, index);
        QFETCH(QStringList, texts);
        QString whyNot;
        auto p = start(&whyNot);
        if (!p)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        bool lockedWhileShown = false;
        p->messages.whileOpen = [&](const ScriptedMessageBoxes::Shown &) {
            lockedWhileShown = !p->window->isEnabled();
        };
        QAction *item = p->item(QStringLiteral("mnua_%1").arg(index));
        if (item->isEnabled())
            item->trigger();
        else
            p->window->mnua_Click(index); // the handler itself knows every index
        QVERIFY(!p->messages.shown.isEmpty());
        const auto &last = p->messages.shown.last();
        bool known = false;
        for (const QString &text : texts)
            known = known || last.text.startsWith(text);
        QVERIFY2(known, qPrintable(last.text));
        QCOMPARE(last.title, QStringLiteral("小幫手"));
        QCOMPARE(last.parent.data(), p->window.get());
        QVERIFY(lockedWhileShown);
        verifyTidy(*p);
    }

    void rosterItemAsksFirst()
    {
        QString whyNot;
        auto p = start(&whyNot);
        if (!p)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        p->messages.answers = {IdCancel};
        p->item(QStringLiteral("mnue_1"))->trigger();
        QCOMPARE(p->messages.texts(), QStringList{texts::RosterQuestion});
        QCOMPARE(p->messages.shown[0].flags, int(MbYesNoCancel));
        verifyTidy(*p);
    }

    void exportItems_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("2 score file")
            << 2 << QStringList{texts::FileNothing, texts::FileError, texts::FileDone};
        QTest::newRow("3 scores to the school database")
            << 3 << QStringList{texts::ExportNothing, texts::ExportError, texts::ExportDone};
    }

    void exportItems()
    {
        QFETCH(int, index);
        QFETCH(QStringList, texts);
        QString whyNot;
        auto p = start(&whyNot);
        if (!p)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        p->item(QStringLiteral("mnue_%1").arg(index))->trigger();
        QVERIFY(!p->messages.shown.isEmpty());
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
            openWhileShown = p->window->isVisible();
        };
        p->item(QStringLiteral("mnua_2"))->trigger();
        QVERIFY(openWhileShown);
        QVERIFY(!p->window->isVisible());
        QVERIFY(!p->window->session().ExamConnection().isValid());
    }
};

QTEST_MAIN(tst_MenuTransfers)
#include "tst_menutransfers.moc"
