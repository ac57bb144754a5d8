// The parameter settings dialog: what it shows, what saving writes, abandoning, the start-up
// mode, and a settings file that cannot be written.
#include "app/settingsdialog.h"
#include "db/session.h"
#include "tests/app/guitestsupport.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using namespace exam;
using namespace exam::gui;
using namespace exam::guitest;

class tst_Parameters : public QObject
{
    Q_OBJECT

private:
    static void fill(Session &s, const QString &folder)
    {
        s.AppPath = folder;
        s.ServerName = QStringLiteral(" school ");
        s.DatabaseName = QStringLiteral("junior ");
        s.DbUser = QStringLiteral(" kvt5830");
        s.DbPassword = QStringLiteral(" pa ss ");
        s.AdminPassword = QStringLiteral(" 5209 ");
        s.SchoolYear = QStringLiteral(" 95 ");
        s.Semester = QStringLiteral("2");
        s.ExamNo = QStringLiteral("3");
        s.ExamName = QStringLiteral("定期評量三");
        s.DedicatedOperator = 1;
        s.fillExamNames();
    }

    static QByteArray fileBytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void controlsAndLists()
    {
        Session s;
        ScriptedMessageBoxes messages;
        s.fillExamNames();
        frmPara para(s, messages);
        QCOMPARE(para.objectName(), QStringLiteral("frmPara"));
        QCOMPARE(para.windowTitle(), QStringLiteral("參數設定"));

        auto *combo1 = control<QComboBox>(&para, QStringLiteral("Combo1"));
        auto *combo2 = control<QComboBox>(&para, QStringLiteral("Combo2"));
        QVERIFY(combo1 && combo2);
        QStringList items;
        for (int i = 0; i < combo1->count(); ++i)
            items << combo1->itemText(i);
        QCOMPARE(items, (QStringList{QStringLiteral("1.第一學期"), QStringLiteral("2.第二學期")}));
        items.clear();
        for (int i = 0; i < combo2->count(); ++i)
            items << combo2->itemText(i);
        QCOMPARE(items,
                 (QStringList{QStringLiteral("0.不啟用"), QStringLiteral("1.定期評量一"),
                              QStringLiteral("2.定期評量二"), QStringLiteral("3.定期評量三")}));

        QCOMPARE(control<QLineEdit>(&para, QStringLiteral("Text1"))->echoMode(),
                 QLineEdit::Password);
        QCOMPARE(control<QLineEdit>(&para, QStringLiteral("Text6"))->echoMode(),
                 QLineEdit::Password);
        QCOMPARE(control<QCheckBox>(&para, QStringLiteral("Check1"))->text(),
                 QStringLiteral("專人操作"));
        auto *frame1 = control<QGroupBox>(&para, QStringLiteral("Frame1"));
        QCOMPARE(frame1->title(), QStringLiteral("資料庫資訊"));
        for (const char *name : {"Text3", "Text4", "Text5", "Text6", "Text7"})
            QVERIFY2(control<QLineEdit>(frame1, QString::fromLatin1(name)), name);
        QStringList labels;
        for (QLabel *label : frame1->findChildren<QLabel *>())
            labels << label->text();
        for (const char *text :
             {"Data Source Name", "資料庫名稱", "使用者帳號", "使用者密碼", "WEB 資料庫名稱"})
            QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
        QStringList termLabels;
        for (QLabel *label : para.findChildren<QLabel *>())
            termLabels << label->text();
        for (const char *text : {"系統管理者密碼", "學年", "學期", "校務行政考試別"})
            QVERIFY2(termLabels.contains(QString::fromUtf8(text)), text);
        auto *frame2 = control<QGroupBox>(&para, QStringLiteral("Frame2"));
        QCOMPARE(frame2->title(), QStringLiteral("班級代號編碼方式"));
        QCOMPARE(control<QRadioButton>(frame2, QStringLiteral("Option2"))->text(),
                 QStringLiteral("高職班號(年級+科別+班別各1碼)"));
        QCOMPARE(control<QRadioButton>(frame2, QStringLiteral("Option1"))->text(),
                 QStringLiteral("高中班號(年級1碼+班別2碼)"));
        QCOMPARE(control<QPushButton>(&para, QStringLiteral("Command4"))->text(),
                 QStringLiteral("存入離開"));
        QCOMPARE(control<QPushButton>(&para, QStringLiteral("Command2"))->text(),
                 QStringLiteral("放棄離開"));
    }

    void showsTheCurrentSettings()
    {
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        ScriptedMessageBoxes messages;
        frmPara para(s, messages);
        para.show();
        QCOMPARE(para.Text1->text(), QStringLiteral(" 5209 ")); // as stored
        QCOMPARE(para.Text2->text(), QStringLiteral("95"));
        QCOMPARE(para.Combo1->currentIndex(), 1);
        QCOMPARE(para.Text3->text(), QStringLiteral("school"));
        QCOMPARE(para.Text4->text(), QStringLiteral("junior"));
        QCOMPARE(para.Text5->text(), QStringLiteral("kvt5830"));
        QCOMPARE(para.Text6->text(), QStringLiteral("pa ss"));
        QCOMPARE(para.Text7->text(), QString());
        QCOMPARE(para.Combo2->currentIndex(), 3);
        QVERIFY(para.Check1->isChecked());
    }

    void saveTakesEveryFieldAndWritesTheFile()
    {
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        ScriptedMessageBoxes messages;
        frmPara para(s, messages);
        QSignalSpy saved(&para, &frmPara::settingsSaved);
        para.show();
        para.Text6->setText(QStringLiteral("new pw "));
        para.Combo1->setCurrentIndex(0);
        para.Combo2->setCurrentIndex(2);
        para.Check1->setChecked(false);
        para.Text3->setText(QStringLiteral("  other  "));
        para.Command4->click();

        QCOMPARE(saved.count(), 1);
        QVERIFY(!para.isVisible());
        QCOMPARE(para.result(), int(QDialog::Accepted));
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(s.AdminPassword, QStringLiteral("5209")); // trimmed on save
        QCOMPARE(s.SchoolYear, QStringLiteral("95"));
        QCOMPARE(s.Semester, QStringLiteral("1"));
        QCOMPARE(s.ServerName, QStringLiteral("other"));
        QCOMPARE(s.DatabaseName, QStringLiteral("junior"));
        QCOMPARE(s.DbUser, QStringLiteral("kvt5830"));
        QCOMPARE(s.DbPassword, QStringLiteral("new pw ")); // exactly as typed
        QCOMPARE(s.ExamNo, QStringLiteral("2"));
        QCOMPARE(s.ExamName, QStringLiteral("定期評量二"));
        QCOMPARE(s.DedicatedOperator, qint16(0));

        Settings written;
        const SettingsLoadResult loaded = loadSettingsFile(s.settingsFile(), written);
        QVERIFY(loaded.ok);
        QVERIFY(!loaded.firstRun);
        QCOMPARE(written.ServerName, QStringLiteral("other"));
        QCOMPARE(written.DatabaseName, QStringLiteral("junior"));
        QCOMPARE(written.DbUser, QStringLiteral("kvt5830"));
        QCOMPARE(written.AdminPassword, QStringLiteral("5209"));
        QCOMPARE(written.SchoolYear, QStringLiteral("95"));
        QCOMPARE(written.Semester, QStringLiteral("1"));
        QCOMPARE(written.ExamNo, QStringLiteral("2"));
        QCOMPARE(written.ExamName, QStringLiteral("定期評量二"));
        QCOMPARE(written.DedicatedOperator, qint16(0));
        QCOMPARE(written.DbPassword, QStringLiteral("new pw "));
    }

    void choosingNoAssessmentStoresZero()
    {
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        ScriptedMessageBoxes messages;
        frmPara para(s, messages);
        para.show();
        para.Combo2->setCurrentIndex(0);
        para.Command4->click();
        QCOMPARE(s.ExamNo, QStringLiteral("0"));
        QCOMPARE(s.ExamName, QStringLiteral("不啟用"));
    }

    void storedValueWithoutListItem_data()
    {
        QTest::addColumn<QString>("semester");
        QTest::addColumn<QString>("examNo");
        QTest::addColumn<int>("semesterIndex");
        QTest::addColumn<int>("examIndex");

        QTest::newRow("semester 3") << QStringLiteral("3") << QStringLiteral("1") << -1 << 1;
        QTest::newRow("semester 0") << QStringLiteral("0") << QStringLiteral("1") << -1 << 1;
        QTest::newRow("semester empty") << QString() << QStringLiteral("2") << -1 << 2;
        QTest::newRow("semester text") << QStringLiteral("上") << QStringLiteral("0") << -1 << 0;
        QTest::newRow("assessment 4") << QStringLiteral("1") << QStringLiteral("4") << 0 << -1;
        QTest::newRow("assessment 9") << QStringLiteral("2") << QStringLiteral("9") << 1 << -1;
        QTest::newRow("assessment -1") << QStringLiteral("1") << QStringLiteral("-1") << 0 << -1;
        QTest::newRow("both") << QStringLiteral("7") << QStringLiteral("5") << -1 << -1;
    }

    void storedValueWithoutListItem()
    {
        QFETCH(QString, semester);
        QFETCH(QString, examNo);
        QFETCH(int, semesterIndex);
        QFETCH(int, examIndex);

        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        s.Semester = semester;
        s.ExamNo = examNo;
        s.ExamName = QStringLiteral("舊考試");
        ScriptedMessageBoxes messages;
        frmPara para(s, messages);
        para.show();
        QCOMPARE(para.Combo1->currentIndex(), semesterIndex);
        QCOMPARE(para.Combo2->currentIndex(), examIndex);
        para.Command4->click();

        // What the list cannot show is kept, not replaced by "0".
        const QString expectedSemester =
            semesterIndex < 0 ? semester : QString::number(semesterIndex + 1);
        QCOMPARE(s.Semester, expectedSemester);
        if (examIndex < 0) {
            QCOMPARE(s.ExamNo, examNo);
            QCOMPARE(s.ExamName, QStringLiteral("舊考試"));
        } else {
            QCOMPARE(s.ExamNo, QString::number(examIndex));
        }
        Settings written;
        loadSettingsFile(s.settingsFile(), written);
        QCOMPARE(written.Semester, expectedSemester);
        QCOMPARE(written.ExamNo, s.ExamNo);
    }

    void dedicatedOperatorTickedFromOneUp_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("2") << 2 << true;
        QTest::newRow("-1") << -1 << false;
    }

    void dedicatedOperatorTickedFromOneUp()
    {
        QFETCH(int, stored);
        QFETCH(bool, ticked);
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        s.DedicatedOperator = qint16(stored);
        ScriptedMessageBoxes messages;
        frmPara para(s, messages);
        para.show();
        QCOMPARE(para.Check1->isChecked(), ticked);
        para.Command4->click();
        QCOMPARE(s.DedicatedOperator, qint16(ticked ? 1 : 0));
    }

    void abandonChangesNothing()
    {
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        QVERIFY(saveSettingsFile(s.settingsFile(), s));
        const QByteArray before = fileBytes(s.settingsFile());
        const Settings copy = s;

        ScriptedMessageBoxes messages;
        frmPara para(s, messages);
        QSignalSpy saved(&para, &frmPara::settingsSaved);
        para.show();
        para.Text2->setText(QStringLiteral("99"));
        para.Combo2->setCurrentIndex(0);
        para.Text3->setText(QStringLiteral("elsewhere"));
        para.Command2->click();

        QVERIFY(!para.isVisible());
        QCOMPARE(saved.count(), 0);
        QCOMPARE(s.SchoolYear, copy.SchoolYear);
        QCOMPARE(s.ExamNo, copy.ExamNo);
        QCOMPARE(s.ServerName, copy.ServerName);
        QCOMPARE(fileBytes(s.settingsFile()), before);
    }

    void reopeningShowsTheSavedValues()
    {
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        ScriptedMessageBoxes messages;
        {
            frmPara para(s, messages);
            para.show();
            para.Text2->setText(QStringLiteral("96"));
            para.Command4->click();
        }
        frmPara again(s, messages);
        again.show();
        QCOMPARE(again.Text2->text(), QStringLiteral("96"));
    }

    void connectionOnlyMode()
    {
        Session s;
        s.fillExamNames();
        ScriptedMessageBoxes messages;
        frmPara para(s, messages);
        para.setConnectionOnly();
        para.show();
        for (const char *name :
             {"Text1", "Text2", "Combo1", "Combo2", "Option1", "Option2", "Check1"})
            QVERIFY2(!control<QWidget>(&para, QString::fromLatin1(name))->isEnabled(), name);
        for (const char *name :
             {"Text3", "Text4", "Text5", "Text6", "Text7", "Command4", "Command2"})
            QVERIFY2(control<QWidget>(&para, QString::fromLatin1(name))->isEnabled(), name);
    }

    void writeFailureIsReportedAndDialogStaysOpen()
    {
        // A folder that cannot hold files: its path is an ordinary file.
        QTemporaryFile notAFolder;
        QVERIFY(notAFolder.open());
        Session s;
        fill(s, notAFolder.fileName());
        const QString yearBefore = s.SchoolYear;
        ScriptedMessageBoxes messages;
        frmPara para(s, messages);
        QSignalSpy saved(&para, &frmPara::settingsSaved);
        para.show();
        para.Text2->setText(QStringLiteral("97"));
        para.Command4->click();

        QCOMPARE(messages.shown.size(), 1);
        const QString file = QDir::toNativeSeparators(s.settingsFile());
        const QString text = messages.shown[0].text;
        const QString head =
            QStringLiteral("參數無法寫入 %1, 設定未變更, 請修正後重新存入或放棄離開!\r\n")
                .arg(file);
        QVERIFY2(text.startsWith(head), qPrintable(text));
        QVERIFY(text.size() > head.size());
        QCOMPARE(messages.shown[0].flags, int(MbCritical));
        QCOMPARE(messages.shown[0].title, QStringLiteral("小幫手"));
        // Nothing changed; the dialog waits with what was typed.
        QCOMPARE(s.SchoolYear, yearBefore);
        QCOMPARE(saved.count(), 0);
        QVERIFY(para.isVisible());
        QCOMPARE(para.Text2->text(), QStringLiteral("97"));
    }

    void unsavableValueNamesItsField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::newRow("user") << "Text5"
                              << "使用者帳號";
        QTest::newRow("database") << "Text4"
                                  << "資料庫名稱";
        QTest::newRow("school year") << "Text2"
                                     << "學年";
    }

    void unsavableValueNamesItsField()
    {
        QFETCH(QString, field);
        QFETCH(QString, label);
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        QVERIFY(saveSettingsFile(s.settingsFile(), s));
        const QByteArray before = fileBytes(s.settingsFile());
        const Settings copy = s;
        ScriptedMessageBoxes messages;
        frmPara para(s, messages);
        para.show();
        // A character that Big5 has no code for.
        const QString typed = QStringLiteral("ab\U00020000");
        control<QLineEdit>(&para, field)->setText(typed);
        para.Command4->click();

        QCOMPARE(messages.shown.size(), 1);
        const QString text = messages.shown[0].text;
        QVERIFY2(
            text.contains(QStringLiteral("「%1」的內容有無法以 Big5 字碼儲存的字元「\U00020000」")
                              .arg(label)),
            qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("USER")) && !text.contains(QStringLiteral("SYEAR")),
                 qPrintable(text));
        QVERIFY(para.isVisible());
        QCOMPARE(control<QLineEdit>(&para, field)->text(), typed);
        QCOMPARE(s.DbUser, copy.DbUser);
        QCOMPARE(s.DatabaseName, copy.DatabaseName);
        QCOMPARE(s.SchoolYear, copy.SchoolYear);
        QCOMPARE(fileBytes(s.settingsFile()), before);
    }

    void resizableWithRoomForAPath()
    {
        Session s;
        s.fillExamNames();
        ScriptedMessageBoxes messages;
        frmPara para(s, messages);
        para.show();
        const QSize shown = para.size();
        para.resize(shown + QSize(200, 60));
        QCOMPARE(para.size(), shown + QSize(200, 60));
        const QString path = QStringLiteral("D:\\電腦閱卷\\資料\\exam2005.mdb");
        QVERIFY(para.Text4->width() >= para.Text4->fontMetrics().horizontalAdvance(path));
    }
};

QTEST_MAIN(tst_Parameters)
#include "tst_parameters.moc"
