// The settings dialog: what it shows, what saving writes, abandoning, the start-up
// mode, and a settings file that cannot be written.
#include "app/settingsdialog.h"
#include "db/session.h"
#include "tests/app/guitestsupport.h"
#include "tests/support/testsupport.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"

#include <QApplication>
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

// Each test builds its own Session and dialog. The dialog shows the session's values and writes
// them back into the session and its settings file only on a save that passes every check. The
// abandon, failure and refusal tests compare both with what they were before.
class tst_Parameters : public QObject
{
    Q_OBJECT

private:
    // Several values carry blanks at the edges. showsTheCurrentSettings expects the plain fields
    // trimmed and both passwords as stored. Semester 2, assessment 3 and dedicatedOperator 1
    // select the second semester item, the fourth assessment item and a ticked box.
    static void fill(Session &s, const QString &folder)
    {
        s.appPath = folder;
        s.dataSourceName = QStringLiteral(" school ");
        s.databaseName = QStringLiteral("junior ");
        s.databaseUser = QStringLiteral(" kvt5830");
        s.databasePassword = QStringLiteral(" pa ss ");
        s.adminPassword = QStringLiteral(" 5209 ");
        s.schoolYear = QStringLiteral(" 95 ");
        s.semester = QStringLiteral("2");
        s.examNumber = QStringLiteral("3");
        s.examName = QStringLiteral("定期評量三");
        s.dedicatedOperator = 1;
        // fillExamNames runs after the exam fields are set. Every test calls it, directly or
        // through fill, before building a dialog.
        s.fillExamNames();
    }

    // An unreadable or missing file gives an empty array, so a before-and-after comparison also
    // fails if a non-empty file disappears.
    static QByteArray fileBytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Checks the fixed parts of a dialog built from an empty session: its name and title, the
    // items of both lists, masked passwords, group titles, labels and button captions.
    void controlsAndLists()
    {
        Session s;
        ScriptedMessageBoxes messages;
        s.fillExamNames();
        SettingsDialog dialog(s, messages);
        QCOMPARE(dialog.objectName(), QStringLiteral("settingsDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("參數設定"));

        auto *semesters = control<QComboBox>(&dialog, QStringLiteral("semesterCombo"));
        auto *assessments = control<QComboBox>(&dialog, QStringLiteral("assessmentCombo"));
        QVERIFY(semesters && assessments);
        QStringList items;
        // Items carry their stored value before the dot: semester 1 or 2, and assessment 0 to 3
        // with 0 first.
        for (int i = 0; i < semesters->count(); ++i)
            items << semesters->itemText(i);
        QCOMPARE(items, (QStringList{QStringLiteral("1.第一學期"), QStringLiteral("2.第二學期")}));
        items.clear();
        for (int i = 0; i < assessments->count(); ++i)
            items << assessments->itemText(i);
        QCOMPARE(items,
                 (QStringList{QStringLiteral("0.不啟用"), QStringLiteral("1.定期評量一"),
                              QStringLiteral("2.定期評量二"), QStringLiteral("3.定期評量三")}));

        QCOMPARE(control<QLineEdit>(&dialog, QStringLiteral("adminPasswordEdit"))->echoMode(),
                 QLineEdit::Password);
        QCOMPARE(control<QLineEdit>(&dialog, QStringLiteral("passwordEdit"))->echoMode(),
                 QLineEdit::Password);
        QCOMPARE(control<QCheckBox>(&dialog, QStringLiteral("dedicatedOperatorCheck"))->text(),
                 QStringLiteral("專人操作"));
        auto *database = control<QGroupBox>(&dialog, QStringLiteral("databaseGroup"));
        QCOMPARE(database->title(), QStringLiteral("資料庫資訊"));
        // Searched inside the database group, so each edit must sit in that group and not
        // elsewhere on the dialog.
        for (const char *name :
             {"dataSourceEdit", "databaseNameEdit", "userEdit", "passwordEdit", "webDatabaseEdit"})
            QVERIFY2(control<QLineEdit>(database, QString::fromLatin1(name)), name);
        QStringList labels;
        for (QLabel *label : database->findChildren<QLabel *>())
            labels << label->text();
        for (const char *text :
             {"Data Source Name", "資料庫名稱", "使用者帳號", "使用者密碼", "WEB 資料庫名稱"})
            QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
        QStringList termLabels;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            termLabels << label->text();
        // These labels may sit anywhere on the dialog, so the search covers all of its labels.
        for (const char *text : {"系統管理者密碼", "學年", "學期", "校務行政考試別"})
            QVERIFY2(termLabels.contains(QString::fromUtf8(text)), text);
        auto *classCoding = control<QGroupBox>(&dialog, QStringLiteral("classCodingGroup"));
        QCOMPARE(classCoding->title(), QStringLiteral("班級代號編碼方式"));
        QCOMPARE(
            control<QRadioButton>(classCoding, QStringLiteral("vocationalCodingRadio"))->text(),
            QStringLiteral("高職班號(年級+科別+班別各1碼)"));
        QCOMPARE(
            control<QRadioButton>(classCoding, QStringLiteral("seniorHighCodingRadio"))->text(),
            QStringLiteral("高中班號(年級1碼+班別2碼)"));
        // Shown as they always were, but neither stored nor used: greyed, saying so.
        for (QWidget *unused : {static_cast<QWidget *>(classCoding),
                                static_cast<QWidget *>(dialog.webDatabaseEdit)}) {
            // Both controls are disabled and carry the same tooltip text.
            QVERIFY(!unused->isEnabled());
            QCOMPARE(unused->toolTip(), texts::SettingUnused);
        }
        QCOMPARE(control<QPushButton>(&dialog, QStringLiteral("saveButton"))->text(),
                 QStringLiteral("存入離開"));
        QCOMPARE(control<QPushButton>(&dialog, QStringLiteral("discardButton"))->text(),
                 QStringLiteral("放棄離開"));
    }

    void showsTheCurrentSettings()
    {
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        ScriptedMessageBoxes messages;
        SettingsDialog dialog(s, messages);
        dialog.show();
        QCOMPARE(dialog.adminPasswordEdit->text(), QStringLiteral(" 5209 ")); // as stored
        // The blanks around fill's " 95 " are dropped for display, as they are for the three
        // connection fields below.
        QCOMPARE(dialog.schoolYearEdit->text(), QStringLiteral("95"));
        // Semester "2" selects index 1, the second item.
        QCOMPARE(dialog.semesterCombo->currentIndex(), 1);
        QCOMPARE(dialog.dataSourceEdit->text(), QStringLiteral("school"));
        QCOMPARE(dialog.databaseNameEdit->text(), QStringLiteral("junior"));
        QCOMPARE(dialog.userEdit->text(), QStringLiteral("kvt5830"));
        QCOMPARE(dialog.passwordEdit->text(), QStringLiteral(" pa ss ")); // as stored
        // fill sets no web database value, so the edit is empty.
        QCOMPARE(dialog.webDatabaseEdit->text(), QString());
        // Exam number "3" selects index 3, because index 0 is the item for no assessment.
        QCOMPARE(dialog.assessmentCombo->currentIndex(), 3);
        QVERIFY(dialog.dedicatedOperatorCheck->isChecked());
    }

    void saveTakesEveryFieldAndWritesTheFile()
    {
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        ScriptedMessageBoxes messages;
        SettingsDialog dialog(s, messages);
        // Counts settingsSaved emissions. A save must emit it exactly once, and an abandon or a
        // failure not at all.
        QSignalSpy saved(&dialog, &SettingsDialog::settingsSaved);
        dialog.show();
        dialog.passwordEdit->setText(QStringLiteral("new pw "));
        dialog.semesterCombo->setCurrentIndex(0);
        dialog.assessmentCombo->setCurrentIndex(2);
        dialog.dedicatedOperatorCheck->setChecked(false);
        // The blanks around the typed source are trimmed on save, unlike those of the database
        // password typed above.
        dialog.dataSourceEdit->setText(QStringLiteral("  other  "));
        dialog.saveButton->click();

        QCOMPARE(saved.count(), 1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(messages.shown.isEmpty());
        // The admin edit was never touched and still held fill's padded value.
        QCOMPARE(s.adminPassword, QStringLiteral("5209")); // trimmed on save
        QCOMPARE(s.schoolYear, QStringLiteral("95"));
        // Index 0 of the semester list stores "1".
        QCOMPARE(s.semester, QStringLiteral("1"));
        QCOMPARE(s.dataSourceName, QStringLiteral("other"));
        QCOMPARE(s.databaseName, QStringLiteral("junior"));
        QCOMPARE(s.databaseUser, QStringLiteral("kvt5830"));
        QCOMPARE(s.databasePassword, QStringLiteral("new pw ")); // exactly as typed
        // Assessment index 2 stores the number 2 together with that item's name.
        QCOMPARE(s.examNumber, QStringLiteral("2"));
        QCOMPARE(s.examName, QStringLiteral("定期評量二"));
        QCOMPARE(s.dedicatedOperator, qint16(0));

        Settings written;
        // Reads the file back independently of the session. firstRun false means the file was
        // found.
        const SettingsLoadResult loaded = loadSettingsFile(s.settingsFile(), written);
        QVERIFY(loaded.ok);
        QVERIFY(!loaded.firstRun);
        QCOMPARE(written.dataSourceName, QStringLiteral("other"));
        QCOMPARE(written.databaseName, QStringLiteral("junior"));
        QCOMPARE(written.databaseUser, QStringLiteral("kvt5830"));
        QCOMPARE(written.adminPassword, QStringLiteral("5209"));
        QCOMPARE(written.schoolYear, QStringLiteral("95"));
        QCOMPARE(written.semester, QStringLiteral("1"));
        QCOMPARE(written.examNumber, QStringLiteral("2"));
        QCOMPARE(written.examName, QStringLiteral("定期評量二"));
        QCOMPARE(written.dedicatedOperator, qint16(0));
        QCOMPARE(written.databasePassword, QStringLiteral("new pw "));
    }

    // A save for another field leaves the password as stored, edge blanks and all.
    void saveKeepsAnUntouchedPassword()
    {
        // The password is never edited here; only the assessment changes.
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        ScriptedMessageBoxes messages;
        SettingsDialog dialog(s, messages);
        dialog.show();
        dialog.assessmentCombo->setCurrentIndex(2);
        dialog.saveButton->click();
        QVERIFY(messages.shown.isEmpty());
        // Blanks at both edges survive the save, although the admin password and the plain fields
        // are trimmed.
        QCOMPARE(s.databasePassword, QStringLiteral(" pa ss "));
        Settings written;
        QVERIFY(loadSettingsFile(s.settingsFile(), written).ok);
        QCOMPARE(written.databasePassword, QStringLiteral(" pa ss "));
    }

    void choosingNoAssessmentStoresZero()
    {
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        ScriptedMessageBoxes messages;
        SettingsDialog dialog(s, messages);
        dialog.show();
        // Index 0 is the item for no assessment.
        dialog.assessmentCombo->setCurrentIndex(0);
        dialog.saveButton->click();
        QCOMPARE(s.examNumber, QStringLiteral("0"));
        QCOMPARE(s.examName, QStringLiteral("不啟用"));
    }

    // Each row pairs a stored semester and exam number with the list index each should select,
    // where -1 means no item is selected. The semester list has items only for 1 and 2, and the
    // assessment list only for 0 to 3. So "3", "0", an empty or textual semester, and exam numbers
    // 4, 9 or -1 have no item.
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
        // The overrides come after fill, so only the current semester and exam fields differ from
        // fill's session.
        s.semester = semester;
        s.examNumber = examNo;
        // A name that is not in the list, so a kept name can be told apart from one replaced by a
        // list item.
        s.examName = QStringLiteral("舊考試");
        ScriptedMessageBoxes messages;
        SettingsDialog dialog(s, messages);
        dialog.show();
        QCOMPARE(dialog.semesterCombo->currentIndex(), semesterIndex);
        QCOMPARE(dialog.assessmentCombo->currentIndex(), examIndex);
        // Saved without touching either list.
        dialog.saveButton->click();

        // What the list cannot show is kept, not replaced by "0".
        const QString expectedSemester =
            semesterIndex < 0 ? semester : QString::number(semesterIndex + 1);
        // Worked: semester "3" shows no item (-1) and is saved as "3". Semester "1" shows index 0
        // and is saved as 0 + 1, "1".
        QCOMPARE(s.semester, expectedSemester);
        if (examIndex < 0) {
            QCOMPARE(s.examNumber, examNo);
            QCOMPARE(s.examName, QStringLiteral("舊考試"));
        } else {
            // With an item selected, the number is its index; for example, exam "2" selects index
            // 2 and saves "2".
            QCOMPARE(s.examNumber, QString::number(examIndex));
        }
        Settings written;
        // The file must hold the same semester and exam number as the session.
        loadSettingsFile(s.settingsFile(), written);
        QCOMPARE(written.semester, expectedSemester);
        QCOMPARE(written.examNumber, s.examNumber);
    }

    // Each row gives the stored number and whether the box shows ticked: ticked from 1 up,
    // unticked for 0 and below.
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
        s.dedicatedOperator = qint16(stored);
        ScriptedMessageBoxes messages;
        SettingsDialog dialog(s, messages);
        dialog.show();
        QCOMPARE(dialog.dedicatedOperatorCheck->isChecked(), ticked);
        dialog.saveButton->click();
        // Saving writes only 1 or 0, so a stored 2 comes back as 1 and a stored -1 as 0.
        QCOMPARE(s.dedicatedOperator, qint16(ticked ? 1 : 0));
    }

    void abandonChangesNothing()
    {
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        // The file is written first so that abandoning can be checked byte for byte.
        QVERIFY(saveSettingsFile(s.settingsFile(), s));
        const QByteArray before = fileBytes(s.settingsFile());
        // The session's settings values before the dialog opens.
        const Settings copy = s;

        ScriptedMessageBoxes messages;
        SettingsDialog dialog(s, messages);
        QSignalSpy saved(&dialog, &SettingsDialog::settingsSaved);
        dialog.show();
        dialog.schoolYearEdit->setText(QStringLiteral("99"));
        dialog.assessmentCombo->setCurrentIndex(0);
        dialog.dataSourceEdit->setText(QStringLiteral("elsewhere"));
        // Three fields are edited, then abandoned.
        dialog.discardButton->click();

        QVERIFY(!dialog.isVisible());
        QCOMPARE(saved.count(), 0);
        QCOMPARE(s.schoolYear, copy.schoolYear);
        QCOMPARE(s.examNumber, copy.examNumber);
        QCOMPARE(s.dataSourceName, copy.dataSourceName);
        QCOMPARE(fileBytes(s.settingsFile()), before);
    }

    void reopeningShowsTheSavedValues()
    {
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        ScriptedMessageBoxes messages;
        {
            // This dialog is destroyed at the end of the block, before the second one is built
            // from the same session.
            SettingsDialog dialog(s, messages);
            dialog.show();
            dialog.schoolYearEdit->setText(QStringLiteral("96"));
            dialog.saveButton->click();
        }
        SettingsDialog again(s, messages);
        again.show();
        // The second dialog reads the year that the first one saved into the session.
        QCOMPARE(again.schoolYearEdit->text(), QStringLiteral("96"));
    }

    void connectionOnlyMode()
    {
        Session s;
        s.fillExamNames();
        ScriptedMessageBoxes messages;
        SettingsDialog dialog(s, messages);
        // Called before show. In this start-up mode every control but the connection's is greyed.
        dialog.setConnectionOnly();
        dialog.show();
        // These must be disabled: the admin password, term, assessment, class coding, dedicated
        // operator and web database controls.
        for (const char *name :
             {"adminPasswordEdit", "schoolYearEdit", "semesterCombo", "assessmentCombo",
              "seniorHighCodingRadio", "vocationalCodingRadio", "dedicatedOperatorCheck",
              "webDatabaseEdit"})
            QVERIFY2(!control<QWidget>(&dialog, QString::fromLatin1(name))->isEnabled(), name);
        // These stay enabled: the four connection fields and both buttons.
        for (const char *name : {"dataSourceEdit", "databaseNameEdit", "userEdit", "passwordEdit",
                                 "saveButton", "discardButton"})
            QVERIFY2(control<QWidget>(&dialog, QString::fromLatin1(name))->isEnabled(), name);
    }

    void writeFailureIsReportedAndDialogStaysOpen()
    {
        // A folder that cannot hold files: its path is an ordinary file.
        QTemporaryFile notAFolder;
        // open creates the file, so its path exists as an ordinary file.
        QVERIFY(notAFolder.open());
        Session s;
        // appPath points at that file, so the settings file beneath it cannot be created.
        fill(s, notAFolder.fileName());
        const QString yearBefore = s.schoolYear;
        ScriptedMessageBoxes messages;
        SettingsDialog dialog(s, messages);
        QSignalSpy saved(&dialog, &SettingsDialog::settingsSaved);
        dialog.show();
        dialog.schoolYearEdit->setText(QStringLiteral("97"));
        dialog.saveButton->click();

        QCOMPARE(messages.shown.size(), 1);
        // The message names the file with native separators.
        const QString file = QDir::toNativeSeparators(s.settingsFile());
        const QString text = messages.shown[0].text;
        // The fixed head ends with CR LF and a reason follows it, so the text must be longer than
        // the head.
        const QString head =
            QStringLiteral("參數無法寫入 %1, 設定未變更, 請修正後重新存入或放棄離開!\r\n")
                .arg(file);
        QVERIFY2(text.startsWith(head), qPrintable(text));
        QVERIFY(text.size() > head.size());
        // Critical flags and the usual title.
        QCOMPARE(messages.shown[0].flags, int(MbCritical));
        QCOMPARE(messages.shown[0].title, QStringLiteral("小幫手"));
        // Nothing changed; the dialog waits with what was typed.
        QCOMPARE(s.schoolYear, yearBefore);
        QCOMPARE(saved.count(), 0);
        QVERIFY(dialog.isVisible());
        // The typed 97 is still in the edit, ready for another save.
        QCOMPARE(dialog.schoolYearEdit->text(), QStringLiteral("97"));
    }

    void unsavableValueNamesItsField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        // A character that Big5 has no code for.
        const QString noCode = QStringLiteral("ab\U00020000");
        // For plain fields the message quotes the character that cannot be stored, inside 「」.
        const QString noCodeReason =
            QStringLiteral("的內容有無法以 Big5 字碼儲存的字元「\U00020000」");
        // Each row holds the edit's object name, its label as the message names it, the text
        // typed, and the reason that ends the message.
        QTest::newRow("user") << "userEdit"
                              << "使用者帳號" << noCode << noCodeReason;
        QTest::newRow("database") << "databaseNameEdit"
                                  << "資料庫名稱" << noCode << noCodeReason;
        // A password's characters are never shown, not even the one that cannot be kept.
        const QString secretReason = QStringLiteral("的內容有無法以 Big5 字碼儲存的字元");
        // Both password rows expect the same words without the quoted character.
        QTest::newRow("password") << "passwordEdit"
                                  << "使用者密碼" << noCode << secretReason;
        QTest::newRow("administrator password") << "adminPasswordEdit"
                                                << "系統管理者密碼" << noCode << secretReason;
        // A path of 128 Chinese characters: 256 bytes, more than the file keeps for a value.
        QTest::newRow("database too long")
            << "databaseNameEdit"
            << "資料庫名稱" << QString(128, u'學')
            << QStringLiteral("的內容太長, 設定檔每個項目最多只能保存 254 個位元組 (Big5 字碼)");
    }

    // Each row types one value the file cannot keep into one field and saves. The refusal must
    // name the field by its label, and nothing may change.
    void unsavableValueNamesItsField()
    {
        QFETCH(QString, field);
        QFETCH(QString, label);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        // Written first so the refusal can be checked byte for byte.
        QVERIFY(saveSettingsFile(s.settingsFile(), s));
        const QByteArray before = fileBytes(s.settingsFile());
        const Settings copy = s;
        ScriptedMessageBoxes messages;
        SettingsDialog dialog(s, messages);
        dialog.show();
        control<QLineEdit>(&dialog, field)->setText(typed);
        dialog.saveButton->click();

        QCOMPARE(messages.shown.size(), 1);
        const QString text = messages.shown[0].text;
        // The message ends with the field's label in 「」, directly followed by the row's reason.
        QVERIFY2(text.endsWith(QStringLiteral("「%1」").arg(label) + reason), qPrintable(text));
        // Neither USER nor SYEAR may appear, so the field is named only by its label.
        QVERIFY2(!text.contains(QStringLiteral("USER")) && !text.contains(QStringLiteral("SYEAR")),
                 qPrintable(text));
        // For either password field, the character that cannot be stored must not appear anywhere
        // in the message.
        if (field.contains(QStringLiteral("password"), Qt::CaseInsensitive))
            QVERIFY2(!text.contains(QStringLiteral("\U00020000")), qPrintable(text));
        QVERIFY(dialog.isVisible());
        // The refused text stays in its edit, while the session and the file keep their earlier
        // values.
        QCOMPARE(control<QLineEdit>(&dialog, field)->text(), typed);
        QCOMPARE(s.databaseUser, copy.databaseUser);
        QCOMPARE(s.databaseName, copy.databaseName);
        QCOMPARE(s.schoolYear, copy.schoolYear);
        QCOMPARE(fileBytes(s.settingsFile()), before);
    }

    // The year as typed: full-width digits are taken as digits; anything but a number of one to
    // three digits is refused, with the field named, and nothing changes.
    void schoolYearAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved"); // null: refused
        QTest::newRow("full-width digits") << QStringLiteral("９４") << QStringLiteral("94");
        QTest::newRow("blanks around") << QStringLiteral(" 95 ") << QStringLiteral("95");
        QTest::newRow("three digits") << QStringLiteral("114") << QStringLiteral("114");
        QTest::newRow("chinese numerals") << QStringLiteral("九十四") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("with a word") << QStringLiteral("94學年") << QString();
        // Four digits, one more than allowed.
        QTest::newRow("western year") << QStringLiteral("2025") << QString();
        // Three digits, but a year of zero, so it is refused.
        QTest::newRow("year zero") << QStringLiteral("000") << QString();
        QTest::newRow("no big5 code") << QStringLiteral("ab\U00020000") << QString();
    }

    // Types one year over fill's " 95 " and saves. An accepted year must reach both the session
    // and the file, and a refused one must change neither.
    void schoolYearAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        Session s;
        fill(s, dir.path());
        QVERIFY(saveSettingsFile(s.settingsFile(), s));
        const QByteArray before = fileBytes(s.settingsFile());
        ScriptedMessageBoxes messages;
        SettingsDialog dialog(s, messages);
        dialog.show();
        dialog.schoolYearEdit->setText(typed);
        dialog.saveButton->click();

        // A null saved value marks a refused row.
        if (!saved.isNull()) {
            QVERIFY(messages.shown.isEmpty());
            QCOMPARE(s.schoolYear, saved);
            Settings read;
            QVERIFY(loadSettingsFile(s.settingsFile(), read).ok);
            QCOMPARE(read.schoolYear, saved);
            return;
        }
        QCOMPARE(messages.shown.size(), 1);
        // The year has its own fixed message, whatever the reason for refusing.
        QCOMPARE(messages.shown[0].text, texts::SettingsYearNotNumber);
        QCOMPARE(messages.shown[0].flags, int(MbCritical));
        QVERIFY(dialog.isVisible());
        // Focus returns to the year edit so the user can correct it.
        QCOMPARE(dialog.focusWidget(), dialog.schoolYearEdit);
        // The session keeps fill's untrimmed value, which shows nothing was assigned.
        QCOMPARE(s.schoolYear, QStringLiteral(" 95 "));
        QCOMPARE(fileBytes(s.settingsFile()), before);
    }

    // A new year or semester, or another school database, while the rosters hold scores not
    // exported yet: the next export would send them into the new term's records or the other
    // database, so the user is asked first, with No as the default; No saves nothing and keeps
    // the dialog open on the first field that changed.
    void changeWithScoresNotExported_data()
    {
        // Each row changes some of the year, semester, assessment, data source and catalog away
        // from the stored 94, 1, 1, school and junior, then saves.
        QTest::addColumn<QString>("year");
        QTest::addColumn<int>("semester"); // list position, -1 none
        QTest::addColumn<int>("assessment");
        QTest::addColumn<QString>("source");      // typed over "school"
        QTest::addColumn<QString>("catalog");     // typed over "junior"
        QTest::addColumn<QVariantList>("upload"); // of the roster rows; empty: no roster table
        QTest::addColumn<QString>("lastRoster");  // the table of the last row
        QTest::addColumn<QString>("marking");     // run on exam.mdb before the dialog
        QTest::addColumn<bool>("connectionOnly");
        QTest::addColumn<int>("answer");     // 0: no question expected
        // The rows by assessment; "?" the rosters unreadable, "!" a refusal instead of a question
        QTest::addColumn<QString>("asked");
        // termLine tells whether the question carries the line about the term change.
        QTest::addColumn<bool>("termLine");
        QTest::addColumn<QStringList>("schools"); // the school line's databases; empty: none
        QTest::addColumn<QString>("focus");       // after No

        // Ready with a score, ready without one, exported, typed and not ready.
        const QVariantList waiting{1, 1, 2, 0};
        // Roster table names. Every row but the last goes into first, and the last goes into
        // lastRoster.
        const QString first = QStringLiteral("periodical1");
        const QString second = QStringLiteral("periodical2");
        // The count expected for waiting: the two ready rows, one of them without a score, plus
        // the typed row with a score; the exported row is not counted.
        const QString three = QStringLiteral("定期評量一 3 筆");
        const QString school = QStringLiteral("school");
        const QString junior = QStringLiteral("junior");
        const QString none;
        const QStringList noSchool;
        // How the school line names the stored data source and catalog.
        const QString was = QStringLiteral("「school」(資料庫名稱「junior」)");
        const QString yearEdit = QStringLiteral("schoolYearEdit");
        const QString sourceEdit = QStringLiteral("dataSourceEdit");
        // An empty focus means the save went through and the dialog closed.
        const QString saved; // no focus: the dialog closed
        // Year 95 differs from the stored 94, so the question carries the term line. No keeps the
        // dialog open on the year edit.
        QTest::newRow("new year, answered No")
            << "95" << 0 << 1 << school << junior << waiting << first << none << false << int(IdNo)
            << three << true << noSchool << yearEdit;
        QTest::newRow("new year, answered Yes")
            << "95" << 0 << 1 << school << junior << waiting << first << none << false << int(IdYes)
            << three << true << noSchool << saved;
        // Full-width ９５ counts as the new year 95.
        QTest::newRow("new year in full-width digits")
            << "９５" << 0 << 1 << school << junior << waiting << first << none << false
            << int(IdNo) << three << true << noSchool << yearEdit;
        // Index 1 is semester 2, a new term. No leaves focus on the semester list.
        QTest::newRow("new semester")
            << "94" << 1 << 1 << school << junior << waiting << first << none << false << int(IdNo)
            << three << true << noSchool << QStringLiteral("semesterCombo");
        // Worked: rows 0 and 1 are typed but not ready, and row 1 has no score; row 2 is exported.
        // So only row 0 counts, giving 1 筆.
        QTest::newRow("only typed, not ready")
            << "95" << 0 << 1 << school << junior << QVariantList{0, 0, 2} << first << none << false
            << int(IdNo) << "定期評量一 1 筆" << true << noSchool << yearEdit;
        // The last row goes into periodical2, so the count names both assessments with one row
        // each; rows 1 and 2 are exported.
        QTest::newRow("two assessments' rosters")
            << "95" << 0 << 1 << school << junior << QVariantList{1, 2, 2, 1} << second << none
            << false << int(IdNo) << "定期評量一 1 筆、定期評量二 1 筆" << true << noSchool
            << yearEdit;
        // Dropping periodical3's upload column makes the rosters unreadable, so the question uses
        // the texts without counts.
        QTest::newRow("a roster unreadable")
            << "95" << 0 << 1 << school << junior << waiting << first
            << "alter table periodical3 drop column upload" << false << int(IdNo) << "?" << true
            << noSchool << yearEdit;
        // Only the data source changes, so there is no term line, and the school line names the
        // old and new databases.
        QTest::newRow("another data source, answered No")
            << "94" << 0 << 1 << QStringLiteral("school copy") << junior << waiting << first << none
            << false << int(IdNo) << three << false
            << QStringList{was, QStringLiteral("「school copy」(資料庫名稱「junior」)")}
            << sourceEdit;
        // Yes saves the new catalog and closes the dialog.
        QTest::newRow("another catalog, answered Yes")
            << "94" << 0 << 1 << school << QStringLiteral("高中部") << waiting << first << none
            << false << int(IdYes) << three << false
            << QStringList{was, QStringLiteral("「school」(資料庫名稱「高中部」)")} << saved;
        // An emptied catalog drops the catalog part from the new database's name.
        QTest::newRow("the catalog emptied")
            << "94" << 0 << 1 << school << QString() << waiting << first << none << false
            << int(IdNo) << three << false << QStringList{was, QStringLiteral("「school」")}
            << QStringLiteral("databaseNameEdit");
        // Both the term line and the school line appear. No puts focus on the year edit, the first
        // of the changed fields.
        QTest::newRow("new year and another data source")
            << "95" << 0 << 1 << QStringLiteral("other") << junior << waiting << first << none
            << false << int(IdNo) << three << true
            << QStringList{was, QStringLiteral("「other」(資料庫名稱「junior」)")} << yearEdit;
        // With unreadable rosters the school line uses its text without names, so both names are
        // left empty.
        QTest::newRow("another data source, rosters unreadable")
            << "94" << 0 << 1 << QStringLiteral("other") << junior << waiting << first
            << "alter table periodical3 drop column upload" << false << int(IdNo) << "?" << false
            << QStringList{QString(), QString()} << sourceEdit;
        // A difference in letter case alone does not make the data source a change.
        QTest::newRow("the data source in other letter case")
            << "94" << 0 << 1 << QStringLiteral("SCHOOL") << junior << waiting << first << none
            << false << 0 << QString() << false << noSchool << saved;
        // ９４ equals the stored 94, so nothing is asked.
        QTest::newRow("the same year in full-width digits")
            << "９４" << 0 << 1 << school << junior << waiting << first << none << false << 0
            << QString() << false << noSchool << saved;
        // 094 is taken as the same year as 94, so nothing is asked, and the file then keeps 094 as
        // typed.
        QTest::newRow("the same year written otherwise")
            << "094" << 0 << 1 << school << junior << waiting << first << none << false << 0
            << QString() << false << noSchool << saved;
        // A cleared semester selection is not taken as a change.
        QTest::newRow("no semester chosen")
            << "94" << -1 << 1 << school << junior << waiting << first << none << false << 0
            << QString() << false << noSchool << saved;
        // Changing only the assessment never asks.
        QTest::newRow("only the assessment")
            << "94" << 0 << 2 << school << junior << waiting << first << none << false << 0
            << QString() << false << noSchool << saved;
        // Both rows are exported, so nothing waits, and even a new year and data source are saved
        // without a question.
        QTest::newRow("everything exported")
            << "95" << 0 << 1 << QStringLiteral("other") << junior << QVariantList{2, 2} << first
            << none << false << 0 << QString() << false << noSchool << saved;
        // With no roster tables, no score can be waiting.
        QTest::newRow("no roster table")
            << "95" << 0 << 1 << QStringLiteral("other") << junior << QVariantList{} << first
            << none << false << 0 << QString() << false << noSchool << saved;
        // At start-up only the connection can be changed: another database is asked about,
        // the greyed year field is saved as it stands.
        QTest::newRow("connection only, another data source")
            << "95" << 0 << 1 << QStringLiteral("other") << junior << waiting << first << none
            << true << int(IdNo) << three << false
            << QStringList{was, QStringLiteral("「other」(資料庫名稱「junior」)")} << sourceEdit;
        // The same database at start-up is saved without a question, the typed year included.
        QTest::newRow("connection only, the same database")
            << "95" << 0 << 1 << school << junior << waiting << first << none << true << 0
            << QString() << false << noSchool << saved;
        // No export can go anywhere without a data source.
        QTest::newRow("the data source emptied")
            << "94" << 0 << 1 << QString() << junior << waiting << first << none << false << 0
            << QString() << false << noSchool << saved;
        // A value the file cannot keep is refused first: no question whose Yes leads nowhere.
        QTest::newRow("another catalog that cannot be stored")
            << "94" << 0 << 1 << school << QStringLiteral("ab\U00020000") << waiting << first
            << none << false << int(IdYes) << "!" << false << noSchool
            << QStringLiteral("databaseNameEdit");
    }

    // Fills the marking folder's rosters from the row and saves the stored term and connection. It
    // then edits the dialog as the row says and saves. Finally it checks the box shown, if any,
    // and whether the dialog closed with the new values or stayed open with none of them.
    void changeWithScoresNotExported()
    {
        QFETCH(QString, year);
        QFETCH(int, semester);
        QFETCH(int, assessment);
        QFETCH(QString, source);
        QFETCH(QString, catalog);
        QFETCH(QVariantList, upload);
        QFETCH(QString, lastRoster);
        QFETCH(QString, marking);
        QFETCH(bool, connectionOnly);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(bool, termLine);
        QFETCH(QStringList, schools);
        QFETCH(QString, focus);

        test::MarkingFolder folder;
        QVERIFY(folder.isValid());
        // An empty upload list means no roster table, so all three are dropped.
        if (upload.isEmpty()) {
            for (const char *table : {"periodical1", "periodical2", "periodical3"})
                QVERIFY(folder.exec(QStringLiteral("drop table ") + QLatin1String(table)));
        }
        // The second row has no score, the third an absent mark, the others a score.
        for (int i = 0; i < upload.size(); ++i) {
            // Every row but the last goes into periodical1; the last goes into lastRoster.
            const bool last = i == upload.size() - 1;
            // Each row gets the id S<i> and the seat number i + 1 as two digits: 01, 02 and so on.
            QVERIFY(test::addRosterRow(folder, QStringLiteral("S%1").arg(i),
                                       QStringLiteral("100001"), QStringLiteral("101"),
                                       QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                                       i == 1 ? 0 : 80 - i, i == 2 ? 1 : 0, upload[i],
                                       last ? lastRoster : QStringLiteral("periodical1")));
        }
        // Runs after the rows are in, so it can break a table that the dialog reads.
        if (!marking.isEmpty())
            QVERIFY(folder.exec(marking));
        Session s;
        s.appPath = folder.path();
        s.dataSourceName = QStringLiteral("school");
        s.databaseName = QStringLiteral("junior");
        s.schoolYear = QStringLiteral("94");
        s.semester = QStringLiteral("1");
        s.examNumber = QStringLiteral("1");
        s.examName = QStringLiteral("定期評量一");
        s.fillExamNames();
        // The marking connection is opened before the dialog is built.
        QVERIFY(s.openMarkingConnection());
        // Written now so that a refused or declined save can be checked byte for byte.
        QVERIFY(saveSettingsFile(s.settingsFile(), s));
        const QByteArray before = fileBytes(s.settingsFile());

        ScriptedMessageBoxes messages;
        // An answer is queued only for rows that expect a question.
        if (answer)
            messages.answers = {answer};
        SettingsDialog dialog(s, messages);
        if (connectionOnly)
            dialog.setConnectionOnly();
        dialog.show();
        dialog.schoolYearEdit->setText(year);
        // -1 clears the selection for the row with no semester chosen.
        dialog.semesterCombo->setCurrentIndex(semester);
        dialog.assessmentCombo->setCurrentIndex(assessment);
        dialog.dataSourceEdit->setText(source);
        dialog.databaseNameEdit->setText(catalog);
        dialog.saveButton->click();

        // Full-width digits are mapped to ASCII for the expected year. Only ９, ５ and ４ occur in
        // the rows, so ９５ becomes 95 while 094 stays 094.
        const QString newYear = QString(year)
                                    .replace(QStringLiteral("９"), QStringLiteral("9"))
                                    .replace(QStringLiteral("５"), QStringLiteral("5"))
                                    .replace(QStringLiteral("４"), QStringLiteral("4"));
        // The refusal is a single critical box ending with the quoted character; no question
        // follows it.
        if (asked == QLatin1String("!")) {
            QCOMPARE(messages.shown.size(), 1);
            QCOMPARE(messages.shown[0].flags, int(MbCritical));
            QVERIFY2(messages.shown[0].text.endsWith(QStringLiteral("字元「\U00020000」")),
                     qPrintable(messages.shown[0].text));
        } else if (answer) {
            const bool unknown = asked == QLatin1String("?");
            // The expected question is built in order: the unexported rows, then the term line,
            // then the school line, then the closing question. When the rosters are unreadable,
            // the texts without counts or names stand in for each part.
            QString question =
                unknown ? texts::UnexportedUnknown : texts::UnexportedBeforeChange.arg(asked);
            if (termLine) {
                // The old term, 94 and 1, against the new year and the list position plus one; for
                // example, index 1 gives semester 2.
                question +=
                    unknown ? texts::TermChangeEffectIfAny
                            : texts::TermChangeEffect.arg(QStringLiteral("94"), QStringLiteral("1"),
                                                          newYear, QString::number(semester + 1));
            }
            if (!schools.isEmpty()) {
                question += unknown ? texts::SchoolChangeEffectIfAny
                                    : texts::SchoolChangeEffect.arg(schools[0], schools[1]);
            }
            question += texts::ChangeAnyway;
            QCOMPARE(messages.texts(), QStringList{question});
            // Yes and No with the exclamation icon, and the second button, No, as the default.
            QCOMPARE(messages.shown[0].flags, int(MbYesNoExclamation | MbDefaultButton2));
        } else {
            QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(u'|')));
        }
        // No override cursor may be left set after the save, whatever its outcome.
        QVERIFY(!QApplication::overrideCursor());
        // The closed path: the file must hold the new year, source and catalog.
        if (focus.isEmpty()) {
            QVERIFY(!dialog.isVisible());
            Settings read;
            QVERIFY(loadSettingsFile(s.settingsFile(), read).ok);
            QCOMPARE(read.schoolYear, newYear);
            QCOMPARE(read.dataSourceName, source);
            QCOMPARE(read.databaseName, catalog);
            return;
        }
        // The open path: focus is on the first changed field, and the session and the file are
        // untouched.
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.focusWidget());
        QCOMPARE(dialog.focusWidget()->objectName(), focus);
        QCOMPARE(s.schoolYear, QStringLiteral("94"));
        QCOMPARE(s.semester, QStringLiteral("1"));
        QCOMPARE(s.dataSourceName, QStringLiteral("school"));
        QCOMPARE(s.databaseName, QStringLiteral("junior"));
        QCOMPARE(fileBytes(s.settingsFile()), before);
    }

    void resizableWithRoomForAPath()
    {
        Session s;
        s.fillExamNames();
        ScriptedMessageBoxes messages;
        SettingsDialog dialog(s, messages);
        dialog.show();
        const QSize shown = dialog.size();
        // The dialog must take a larger size exactly, so nothing fixes its size.
        dialog.resize(shown + QSize(200, 60));
        QCOMPARE(dialog.size(), shown + QSize(200, 60));
        const QString path = QStringLiteral("D:\\電腦閱卷\\資料\\exam2005.mdb");
        // After growing, the database name edit must be at least as wide as this sample path drawn
        // in its own font.
        QVERIFY(dialog.databaseNameEdit->width() >=
                dialog.databaseNameEdit->fontMetrics().horizontalAdvance(path));
    }
};

QTEST_MAIN(tst_Parameters)
#include "tst_parameters.moc"
