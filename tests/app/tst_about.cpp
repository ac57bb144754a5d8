// The About box: its texts, the system-information button and the web-site button.
#include "app/aboutdialog.h"
#include "tests/app/guitestsupport.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"
#include "version.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

using namespace exam;
using namespace exam::gui;
using namespace exam::guitest;

// Stands in for the desktop's URL handler. QDesktopServices calls open by name after registration,
// so open must stay a slot.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// Turns UTF-8 literals into a QStringList, so data rows can hold Chinese text.
static QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList result;
    for (const char *text : texts)
        result.append(QString::fromUtf8(text));
    return result;
}

class tst_About : public QObject
{
    Q_OBJECT

private slots:
    // Checks the fixed texts of the box as built, before any contacts are set.
    void texts()
    {
        ScriptedMessageBoxes messages;
        AboutDialog about(messages);
        QCOMPARE(about.objectName(), QStringLiteral("aboutDialog"));
        QCOMPARE(about.windowTitle(), QStringLiteral("關於 小幫手"));
        QCOMPARE(control<QLabel>(&about, QStringLiteral("titleLabel"))->text(),
                 QStringLiteral("小幫手"));
        QCOMPARE(control<QLabel>(&about, QStringLiteral("versionLabel"))->text(),
                 QStringLiteral("版本 ") + QStringLiteral(EXAM_VERSION_STRING));
        for (const char *name : {"descriptionLabel", "disclaimerLabel"}) {
            auto *label = control<QLabel>(&about, QString::fromLatin1(name));
            QVERIFY2(label && !label->text().isEmpty(), name);
        }
        QVERIFY(!control<QLabel>(&about, QStringLiteral("pictureLabel"))->pixmap().isNull());
        QCOMPARE(control<QPushButton>(&about, QStringLiteral("okButton"))->text(),
                 QStringLiteral("確定"));
        QCOMPARE(control<QPushButton>(&about, QStringLiteral("systemInfoButton"))->text(),
                 QStringLiteral("系統資訊(&S)..."));
        QCOMPARE(control<QPushButton>(&about, QStringLiteral("siteButton"))->text(),
                 QStringLiteral("客服網站"));
    }

    // Each row gives four contact texts in and the four lines expected out. An empty or blank
    // input hides its line: in the phone-only row a single space as the e-mail still hides that
    // line. E-mail and phone gain a label prefix, while the statement and site are shown
    // unchanged.
    void contactLines_data()
    {
        QTest::addColumn<QStringList>("contacts"); // statement, e-mail, phone, site
        QTest::addColumn<QStringList>("shown");    // the lines as shown; empty: hidden
        QTest::newRow("none given") << lines({"", "", "", ""}) << lines({"", "", "", ""});
        QTest::newRow("all given")
            << lines({"週一至週五 09:00-17:00", "help@school.test", "(03) 555-1234",
                      "https://help.school.test/"})
            << lines({"週一至週五 09:00-17:00", "電子郵件: help@school.test",
                      "客服電話: (03) 555-1234", "https://help.school.test/"});
        QTest::newRow("phone only") << lines({"", " ", "(03) 555-1234", ""})
                                    << lines({"", "", "客服電話: (03) 555-1234", ""});
    }

    // Visibility is checked after show(), because isVisible is false for every child of a hidden
    // dialog. The site heading and site button follow the site line alone.
    void contactLines()
    {
        QFETCH(QStringList, contacts);
        QFETCH(QStringList, shown);
        ScriptedMessageBoxes messages;
        AboutDialog about(messages);
        about.setContacts({contacts[0], contacts[1], contacts[2], contacts[3]});
        about.show();
        const char *names[] = {"statementLabel", "emailLabel", "phoneLabel", "siteLabel"};
        for (int i = 0; i < 4; ++i) {
            auto *line = control<QLabel>(&about, QString::fromLatin1(names[i]));
            QCOMPARE(line->isVisible(), !shown[i].isEmpty());
            if (!shown[i].isEmpty())
                QCOMPARE(line->text(), shown[i]);
        }
        const bool site = !shown[3].isEmpty();
        QCOMPARE(control<QLabel>(&about, QStringLiteral("siteHeadingLabel"))->isVisible(), site);
        QCOMPARE(control<QPushButton>(&about, QStringLiteral("siteButton"))->isVisible(), site);
    }

    // Scans all four built-in contact texts for either of the two marker texts below; neither may
    // appear in any of them.
    void builtWithoutInventedContacts()
    {
        // The build sets no contacts unless told: nothing made up is shown.
        const ServiceContacts built = ServiceContacts::builtIn();
        for (const QString &text : {built.statement, built.email, built.phone, built.site}) {
            QVERIFY2(!text.contains(QStringLiteral("example")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("0000-0000")), qPrintable(text));
        }
    }

    // setSystemInfoPrograms supplies the candidate programs. When none can be started, the button
    // shows one information box titled with the program name, and the About box stays open.
    void noSystemInformationTool()
    {
        ScriptedMessageBoxes messages;
        AboutDialog about(messages);
        about.setSystemInfoPrograms({QStringLiteral("no-such-system-information-tool")});
        about.show();
        control<QPushButton>(&about, QStringLiteral("systemInfoButton"))->click();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("目前無法提供系統資訊")});
        QCOMPARE(messages.shown[0].flags, int(MbInformation));
        QCOMPARE(messages.shown[0].title, QStringLiteral("小幫手"));
        QVERIFY(about.isVisible());
    }

    // The first candidate is missing and the second exists. Starting a later candidate therefore
    // still counts as success and shows no box.
    void systemInformationToolStarted()
    {
        // Any harmless program on the search path stands in for the tool.
        if (QStandardPaths::findExecutable(QStringLiteral("true")).isEmpty())
            QSKIP("no 'true' program on the search path");
        ScriptedMessageBoxes messages;
        AboutDialog about(messages);
        about.setSystemInfoPrograms(
            {QStringLiteral("no-such-system-information-tool"), QStringLiteral("true")});
        about.show();
        control<QPushButton>(&about, QStringLiteral("systemInfoButton"))->click();
        QVERIFY(messages.shown.isEmpty());
        QVERIFY(about.isVisible());
    }

    // Both schemes are routed to the catcher before the click and unregistered right after it,
    // before any check. The URL opened must equal the text shown on the site line.
    void webSiteButtonOpensTheAddressShown()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        ScriptedMessageBoxes messages;
        AboutDialog about(messages);
        about.setContacts(
            {QString(), QString(), QString(), QStringLiteral("https://help.school.test/")});
        about.show();
        control<QPushButton>(&about, QStringLiteral("siteButton"))->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened[0],
                 QUrl(control<QLabel>(&about, QStringLiteral("siteLabel"))->text()));
        QVERIFY(about.isVisible());
    }

    // The OK button hides the box.
    void okCloses()
    {
        ScriptedMessageBoxes messages;
        AboutDialog about(messages);
        about.show();
        control<QPushButton>(&about, QStringLiteral("okButton"))->click();
        QVERIFY(!about.isVisible());
    }
};

QTEST_MAIN(tst_About)
#include "tst_about.moc"
