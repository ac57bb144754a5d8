// The About box: its texts, the system-information button and the web-site button.
#include "app/frmabout.h"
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

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class tst_About : public QObject
{
    Q_OBJECT

private slots:
    void texts()
    {
        ScriptedMessageBoxes messages;
        frmAbout about(messages);
        QCOMPARE(about.objectName(), QStringLiteral("frmAbout"));
        QCOMPARE(about.windowTitle(), QStringLiteral("關於 小幫手"));
        QCOMPARE(control<QLabel>(&about, QStringLiteral("lblTitle"))->text(),
                 QStringLiteral("小幫手"));
        QCOMPARE(control<QLabel>(&about, QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("版本 ") + QStringLiteral(EXAM_VERSION_STRING));
        for (const char *name : {"lblDescription", "lblDisclaimer", "Label1", "Label2", "Label3",
                                 "Label4", "Label5"}) {
            auto *label = control<QLabel>(&about, QString::fromLatin1(name));
            QVERIFY2(label && !label->text().isEmpty(), name);
        }
        QVERIFY(QUrl(control<QLabel>(&about, QStringLiteral("Label5"))->text()).isValid());
        QVERIFY(!control<QLabel>(&about, QStringLiteral("picIcon"))->pixmap().isNull());
        QCOMPARE(control<QPushButton>(&about, QStringLiteral("cmdOK"))->text(),
                 QStringLiteral("確定"));
        QCOMPARE(control<QPushButton>(&about, QStringLiteral("cmdSysInfo"))->text(),
                 QStringLiteral("系統資訊(&S)..."));
        QCOMPARE(control<QPushButton>(&about, QStringLiteral("Command1"))->text(),
                 QStringLiteral("客服網站"));
    }

    void noSystemInformationTool()
    {
        ScriptedMessageBoxes messages;
        frmAbout about(messages);
        about.setSystemInfoPrograms({QStringLiteral("no-such-system-information-tool")});
        about.show();
        control<QPushButton>(&about, QStringLiteral("cmdSysInfo"))->click();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("目前無法提供系統資訊")});
        QCOMPARE(messages.shown[0].flags, int(MbInformation));
        QCOMPARE(messages.shown[0].title, QStringLiteral("小幫手"));
        QVERIFY(about.isVisible());
    }

    void systemInformationToolStarted()
    {
        // Any harmless program on the search path stands in for the tool.
        if (QStandardPaths::findExecutable(QStringLiteral("true")).isEmpty())
            QSKIP("no 'true' program on the search path");
        ScriptedMessageBoxes messages;
        frmAbout about(messages);
        about.setSystemInfoPrograms(
            {QStringLiteral("no-such-system-information-tool"), QStringLiteral("true")});
        about.show();
        control<QPushButton>(&about, QStringLiteral("cmdSysInfo"))->click();
        QVERIFY(messages.shown.isEmpty());
        QVERIFY(about.isVisible());
    }

    void webSiteButtonOpensTheAddressShown()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        ScriptedMessageBoxes messages;
        frmAbout about(messages);
        about.show();
        control<QPushButton>(&about, QStringLiteral("Command1"))->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened[0],
                 QUrl(control<QLabel>(&about, QStringLiteral("Label5"))->text()));
        QVERIFY(about.isVisible());
    }

    void okCloses()
    {
        ScriptedMessageBoxes messages;
        frmAbout about(messages);
        about.show();
        control<QPushButton>(&about, QStringLiteral("cmdOK"))->click();
        QVERIFY(!about.isVisible());
    }
};

QTEST_MAIN(tst_About)
#include "tst_about.moc"
