/*
 * Tests the settings file loader and saver against exact bytes: the fixtures are whole files in
 * the code page and CRLF layout, and each test compares the file on disk with them after a load or
 * save. Each test function and each data row starts with `init()`, which removes the settings file
 * inside one temporary directory shared by the whole test object, so a first load of a missing
 * path takes the first-run branch and writes defaults. Passwords travel through
 * `encodeSetting`/`decodeSetting`, which scramble each character and reverse the order. Saves are
 * checked both for updating values in place and for leaving the old file and the caller's
 * `Settings` untouched when they fail.
 */
#include "settings/inifile.h"
#include "tests/support/testfiles.h"
#include "settings/scramble.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace exam;
using namespace exam::test;

namespace {

// "5209" scrambled: 5 -> 3, 2 -> 4, 0 -> 2, 9 -> 7, in reverse order.
const QByteArray FirstRunFile("[SCHOOL]\r\n"
                              "SERVER=KVT5830\r\n"
                              "DATABASENAME=junior\r\n"
                              "USER=kvt5830\r\n"
                              "PASSWD=\r\n"
                              "SYEAR=94\r\n"
                              "SSEMESTER=1\r\n"
                              "SEXAMNO=0\r\n"
                              "SEXAMNAME=\r\n"
                              "SINGLE=0\r\n"
                              "ADMSYSTYPE=3\r\n"
                              "ADMPASSWD=7243\r\n");

// A file as a school might have it: every key set, plus lines of its own. PASSWD "ad_" is "abc",
// ADMPASSWD "5yd" is "b{7".
const QByteArray UsedFile("; edited by hand\r\n"
                          "[PRINT]\r\n"
                          "COPIES=2\r\n"
                          "\r\n"
                          "[School]\r\n"
                          "SERVER=SCHOOLDB\r\n"
                          "DATABASENAME=shdb2\r\n"
                          "USER=exam\r\n"
                          "PASSWD=ad_\r\n"
                          "; the year below\r\n"
                          "SYEAR=95\r\n"
                          "SSEMESTER=2\r\n"
                          "SEXAMNO=1\r\n"
                          "SEXAMNAME=\xA9\x77\xB4\xC1\xB5\xFB\xB6\x71\xA4\x40\r\n"
                          "SINGLE=1\r\n"
                          "ADMSYSTYPE=9\r\n"
                          "ADMPASSWD=5yd\r\n"
                          "\r\n"
                          "[LAST]\r\n"
                          "X=1\r\n");

// Compares the ten fields the tests set or read, so that a reload after a save, or a failed save,
// can be checked against the values held before.
bool sameSettings(const Settings &a, const Settings &b)
{
    return a.dataSourceName == b.dataSourceName && a.databaseName == b.databaseName &&
           a.databaseUser == b.databaseUser && a.databasePassword == b.databasePassword &&
           a.adminPassword == b.adminPassword && a.schoolYear == b.schoolYear &&
           a.semester == b.semester && a.examNumber == b.examNumber && a.examName == b.examName &&
           a.dedicatedOperator == b.dedicatedOperator;
}

// The values a first run writes that also are the read defaults: all but SERVER and DATABASENAME.
void compareFirstRunValues(const Settings &settings)
{
    // QCOMPARE inside a helper only returns from the helper on failure, so callers check
    // `QTest::currentTestFailed()` afterwards before going on.
    QCOMPARE(settings.databaseUser, QStringLiteral("kvt5830"));
    QCOMPARE(settings.databasePassword, QString());
    QCOMPARE(settings.schoolYear, QStringLiteral("94"));
    QCOMPARE(settings.semester, QStringLiteral("1"));
    QCOMPARE(settings.examNumber, QStringLiteral("0"));
    QCOMPARE(settings.examName, QString());
    QCOMPARE(settings.dedicatedOperator, qint16(0));
    // The stored form is "7243"; decoding reverses it and maps each digit back, 7 to 9, 4 to 2, 3
    // to 5 and so on, giving "5209".
    QCOMPARE(settings.adminPassword, QStringLiteral("5209"));
}

// `file` is taken by value, so the fixture itself is never changed. `replace` drops every
// occurrence of the line with its CRLF, and a line that is absent leaves the bytes as they were.
QByteArray withoutLine(QByteArray file, const QByteArray &line)
{
    return file.replace(line + "\r\n", QByteArray());
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row. Removing the file here
    // keeps one test's leftovers from turning another test's first load into a normal read.
    void init();
    void firstRunWritesTheFile();
    void firstRunWriteFailure();
    void readsEveryKey();
    void missingKeysGiveReadDefaults();
    void missingKeyDefaults_data();
    void missingKeyDefaults();
    void dedicatedOperator_data();
    void dedicatedOperator();
    void saveKeepsEverythingElse();
    void saveCreatesAMissingFile();
    void savedPasswordsReadBack_data();
    void savedPasswordsReadBack();
    void unusualFiles_data();
    void unusualFiles();
    void saveFailureKeepsTheOldFile_data();
    void saveFailureKeepsTheOldFile();

private:
    // Created once with the test object and deleted with it, so every test works in the same
    // folder.
    QTemporaryDir m_dir;
    QString m_file;
};

void TestSettingsFile::init()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("ASSISTANT.INI"));
    QFile::remove(m_file);
}

// Loading a missing file must report a first run, fill in the first-run values and write exactly
// FirstRunFile.
void TestSettingsFile::firstRunWritesTheFile()
{
    Settings settings;
    const SettingsLoadResult result = loadSettingsFile(m_file, settings);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.firstRun);
    QCOMPARE(fileBytes(m_file), FirstRunFile);

    QCOMPARE(settings.dataSourceName, QStringLiteral("KVT5830"));
    QCOMPARE(settings.databaseName, QStringLiteral("junior"));
    compareFirstRunValues(settings);
    if (QTest::currentTestFailed())
        return;

    // The next start reads the same values back, except the two whose read defaults differ
    // only when missing.
    Settings again;
    // A second start must read the file without rewriting it: its bytes are compared again below.
    const SettingsLoadResult second = loadSettingsFile(m_file, again);
    QVERIFY(second.ok);
    QVERIFY(!second.firstRun);
    QVERIFY(sameSettings(again, settings));
    QCOMPARE(fileBytes(m_file), FirstRunFile);
}

void TestSettingsFile::firstRunWriteFailure()
{
    // A regular file named "plain" is then used as a folder in the path below, so the settings
    // file can never be created there.
    QVERIFY(writeFileBytes(m_dir.filePath(QStringLiteral("plain")), "x"));
    Settings settings;
    const SettingsLoadResult result =
        loadSettingsFile(m_dir.filePath(QStringLiteral("plain/ASSISTANT.INI")), settings);
    QVERIFY(!result.ok);
    // The write fails, yet the defaults are still filled in, so the program can go on with them.
    QVERIFY(result.firstRun);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(settings.dataSourceName, QStringLiteral("KVT5830"));
    QCOMPARE(settings.adminPassword, QStringLiteral("5209"));
    // Removed so that later tests listing the folder, such as `saveFailureKeepsTheOldFile`, see
    // only their own file.
    QVERIFY(QFile::remove(m_dir.filePath(QStringLiteral("plain"))));
}

// The section is spelled "[School]" here, so it is matched regardless of case. Comments, blank
// lines and other sections are skipped, and an ordinary load leaves the file byte for byte as it
// was.
void TestSettingsFile::readsEveryKey()
{
    QVERIFY(writeFileBytes(m_file, UsedFile));
    Settings settings;
    const SettingsLoadResult result = loadSettingsFile(m_file, settings);
    QVERIFY(result.ok);
    QVERIFY(!result.firstRun);
    QCOMPARE(settings.dataSourceName, QStringLiteral("SCHOOLDB"));
    QCOMPARE(settings.databaseName, QStringLiteral("shdb2"));
    QCOMPARE(settings.databaseUser, QStringLiteral("exam"));
    // "ad_" decodes per character to "_da" ('_' 0x5F to 0x61, 'd' 0x64 to 0x62, 'a' 0x61 to 0x63)
    // and then reversed to "abc".
    QCOMPARE(settings.databasePassword, QStringLiteral("abc"));
    QCOMPARE(settings.schoolYear, QStringLiteral("95"));
    QCOMPARE(settings.semester, QStringLiteral("2"));
    QCOMPARE(settings.examNumber, QStringLiteral("1"));
    QCOMPARE(settings.examName, QStringLiteral("定期評量一"));
    QCOMPARE(settings.dedicatedOperator, qint16(1));
    QCOMPARE(settings.adminPassword, QStringLiteral("b{7"));
    QCOMPARE(fileBytes(m_file), UsedFile);
}

// With the section present but every key missing, SERVER and DATABASENAME fall back to the host
// name and "shdb", not the first-run "KVT5830" and "junior". Nothing is written back.
void TestSettingsFile::missingKeysGiveReadDefaults()
{
    QVERIFY(writeFileBytes(m_file, "[SCHOOL]\r\n"));
    Settings settings;
    const SettingsLoadResult result = loadSettingsFile(m_file, settings);
    QVERIFY(result.ok);
    QVERIFY(!result.firstRun);
    QCOMPARE(settings.dataSourceName, QSysInfo::machineHostName());
    QCOMPARE(settings.databaseName, QStringLiteral("shdb"));
    compareFirstRunValues(settings);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(fileBytes(m_file), QByteArray("[SCHOOL]\r\n"));
}

// Each row drops one line from UsedFile. Only that value falls back to its read default, and the
// others keep UsedFile's values; a missing PASSWD gives an empty password.
void TestSettingsFile::missingKeyDefaults_data()
{
    QTest::addColumn<QByteArray>("removed");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("admin");
    QTest::addColumn<QString>("password");
    QTest::newRow("ADMPASSWD") << QByteArray("ADMPASSWD=5yd") << "SCHOOLDB"
                               << "5209"
                               << "abc";
    QTest::newRow("SERVER") << QByteArray("SERVER=SCHOOLDB") << QSysInfo::machineHostName() << "b{7"
                            << "abc";
    QTest::newRow("PASSWD") << QByteArray("PASSWD=ad_") << "SCHOOLDB"
                            << "b{7"
                            << "";
}

void TestSettingsFile::missingKeyDefaults()
{
    QFETCH(QByteArray, removed);
    QFETCH(QString, server);
    QFETCH(QString, admin);
    QFETCH(QString, password);
    QVERIFY(writeFileBytes(m_file, withoutLine(UsedFile, removed)));
    Settings settings;
    QVERIFY(loadSettingsFile(m_file, settings).ok);
    QCOMPARE(settings.dataSourceName, server);
    // This makes sure a missing SERVER takes the read default and not the value a first run
    // writes.
    QVERIFY(settings.dataSourceName != QStringLiteral("KVT5830"));
    QCOMPARE(settings.adminPassword, admin);
    QCOMPARE(settings.databasePassword, password);
}

// SINGLE is parsed as a number. Leading digits count and trailing text is ignored, halves round to
// even (2.5 to 2, 3.5 to 4), values clamp to the qint16 range, surrounding double quotes are
// dropped, and anything else reads as 0.
void TestSettingsFile::dedicatedOperator_data()
{
    QTest::addColumn<QByteArray>("line"); // empty: no SINGLE key
    QTest::addColumn<int>("expected");
    QTest::newRow("on") << QByteArray("SINGLE=1") << 1;
    QTest::newRow("off") << QByteArray("SINGLE=0") << 0;
    QTest::newRow("missing") << QByteArray() << 0;
    QTest::newRow("empty") << QByteArray("SINGLE=") << 0;
    QTest::newRow("not a number") << QByteArray("SINGLE=abc") << 0;
    QTest::newRow("number and text") << QByteArray("SINGLE=1 yes") << 1;
    QTest::newRow("2.5 to even") << QByteArray("SINGLE=2.5") << 2;
    QTest::newRow("3.5 to even") << QByteArray("SINGLE=3.5") << 4;
    QTest::newRow("saturates high") << QByteArray("SINGLE=70000") << 32767;
    QTest::newRow("saturates low") << QByteArray("SINGLE=-70000") << -32768;
    QTest::newRow("quoted") << QByteArray("SINGLE=\"1\"") << 1;
}

void TestSettingsFile::dedicatedOperator()
{
    QFETCH(QByteArray, line);
    QFETCH(int, expected);
    // For the "missing" row `line` is empty, so the file is the section header followed by a blank
    // line.
    QVERIFY(writeFileBytes(m_file, "[SCHOOL]\r\n" + line + "\r\n"));
    Settings settings;
    QVERIFY(loadSettingsFile(m_file, settings).ok);
    QCOMPARE(int(settings.dedicatedOperator), expected);
}

// Saving rewrites each key's value in its own line and keeps comments, blank lines, other
// sections, the section's spelling and key order. ADMSYSTYPE is always written as 3, so 9 becomes
// 3.
void TestSettingsFile::saveKeepsEverythingElse()
{
    QVERIFY(writeFileBytes(m_file, UsedFile));
    Settings settings;
    QVERIFY(loadSettingsFile(m_file, settings).ok);
    settings.schoolYear = QStringLiteral("96");
    settings.examNumber = QStringLiteral("2");
    settings.examName = QStringLiteral("定期評量二");
    settings.dedicatedOperator = 0;
    // "xyz" scrambles per character to "zw|" (x 0x78 even +2 to 'z', y 0x79 odd -2 to 'w', z 0x7A
    // +2 to '|') and is then reversed to "|wz".
    settings.databasePassword = QStringLiteral("xyz"); // stored "|wz"
    QString error;
    QVERIFY2(saveSettingsFile(m_file, settings, &error), qPrintable(error));

    // Only the values change; ADMSYSTYPE goes back to 3; nothing else moves.
    QCOMPARE(fileBytes(m_file), QByteArray("; edited by hand\r\n"
                                           "[PRINT]\r\n"
                                           "COPIES=2\r\n"
                                           "\r\n"
                                           "[School]\r\n"
                                           "SERVER=SCHOOLDB\r\n"
                                           "DATABASENAME=shdb2\r\n"
                                           "USER=exam\r\n"
                                           "PASSWD=|wz\r\n"
                                           "; the year below\r\n"
                                           "SYEAR=96\r\n"
                                           "SSEMESTER=2\r\n"
                                           "SEXAMNO=2\r\n"
                                           "SEXAMNAME=\xA9\x77\xB4\xC1\xB5\xFB\xB6\x71\xA4\x47\r\n"
                                           "SINGLE=0\r\n"
                                           "ADMSYSTYPE=3\r\n"
                                           "ADMPASSWD=5yd\r\n"
                                           "\r\n"
                                           "[LAST]\r\n"
                                           "X=1\r\n"));
    // Reading the saved file must give back exactly what was saved.
    Settings again;
    QVERIFY(loadSettingsFile(m_file, again).ok);
    QVERIFY(sameSettings(again, settings));
}

// With no file present, a save writes a fresh file in the same key order and layout as a first
// run. The fields left unset are expected to come out as the empty or zero values in FirstRunFile.
void TestSettingsFile::saveCreatesAMissingFile()
{
    Settings settings;
    settings.dataSourceName = QStringLiteral("KVT5830");
    settings.databaseName = QStringLiteral("junior");
    settings.databaseUser = QStringLiteral("kvt5830");
    settings.schoolYear = QStringLiteral("94");
    settings.semester = QStringLiteral("1");
    settings.examNumber = QStringLiteral("0");
    settings.adminPassword = QStringLiteral("5209");
    QVERIFY(saveSettingsFile(m_file, settings));
    QCOMPARE(fileBytes(m_file), FirstRunFile);
}

// Each password makes the stored value awkward. ")abc)" scrambles so that both ends become
// apostrophes (')' 0x29 to 0x27), which the reader must not strip as quotes. "x\x1E" becomes " z"
// (0x1E to a space, reversed to the front), which must not be trimmed.
void TestSettingsFile::savedPasswordsReadBack_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("printable") << QStringLiteral("p@ss w0rd!~");
    QTest::newRow("scrambles into quotes") << QStringLiteral(")abc)");
    QTest::newRow("scrambles into a blank") << QStringLiteral("x\x1E");
    QTest::newRow("chinese") << QStringLiteral("密碼年");
    QTest::newRow("empty") << QString();
}

void TestSettingsFile::savedPasswordsReadBack()
{
    QFETCH(QString, password);
    Settings settings;
    // The first load of the missing path does the first-run write, so the save below updates an
    // existing file.
    QVERIFY(loadSettingsFile(m_file, settings).ok);
    settings.databasePassword = password;
    settings.adminPassword = password;
    QVERIFY(saveSettingsFile(m_file, settings));
    Settings again;
    QVERIFY(loadSettingsFile(m_file, again).ok);
    QCOMPARE(again.databasePassword, password);
    QCOMPARE(again.adminPassword, password);
    // The plain text must not appear as the stored admin password; only the empty password
    // scrambles to itself.
    QVERIFY(!fileBytes(m_file).contains("ADMPASSWD=" + password.toUtf8() + "\r\n") ||
            password.isEmpty());
}

void TestSettingsFile::unusualFiles_data()
{
    QTest::addColumn<QString>("kind");
    // `%1` is filled with the file path in native separators before it is compared with
    // `result.notice`.
    QTest::addColumn<QString>("notice"); // %1 the file
    QTest::addColumn<QString>("server");
    // An empty `server` means the SERVER value is expected to be the host-name read default.
    QTest::newRow("directory") << "directory"
                               << QStringLiteral("無法讀取設定檔 %1 (不是一般檔案), 本次使用預設值!")
                               << QString();
    QTest::newRow("pipe") << "pipe"
                          << QStringLiteral("無法讀取設定檔 %1 (不是一般檔案), 本次使用預設值!")
                          << QString();
    QTest::newRow("over 1 MiB")
        << "large"
        << QStringLiteral("設定檔 %1 超過 1 MiB, 只讀取了前 1 MiB 的內容, 其餘設定使用預設值!")
        << QStringLiteral("BIG");
}

// A settings file that is not a regular file, or is too large, is read at most in part, the user
// is told which file and why, the program goes on with the read defaults, and the file is left
// exactly as it was (no first-run write over it, no rewrite by a save).
void TestSettingsFile::unusualFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, notice);
    QFETCH(QString, server);
    QByteArray large;
    if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(m_file));
    } else if (kind == QLatin1String("pipe")) {
#ifdef Q_OS_UNIX
        // A named pipe exists at the path but is not a regular file. Opening a FIFO for reading
        // blocks until some writer opens it.
        QCOMPARE(mkfifo(QFile::encodeName(m_file).constData(), 0600), 0);
#else
        QSKIP("no named pipes here");
#endif
    } else {
        // A key early on, then lines up to the limit; the USER line crosses it and DATABASENAME
        // lies beyond it.
        large = "[SCHOOL]\r\nSERVER=BIG\r\n";
        // Padding lines are about 68 bytes, so the loop stops less than 100 bytes short of 1 <<
        // 20. The USER line of more than 200 bytes then crosses the limit, and DATABASENAME lies
        // wholly past it.
        while (large.size() < (1 << 20) - 100)
            large += "; padding padding padding padding padding padding padding padding\r\n";
        large += "USER=" + QByteArray(200, 'u') + "\r\nDATABASENAME=late\r\n";
        QVERIFY(writeFileBytes(m_file, large));
    }
    // The guard runs even when a QVERIFY returns early. Removing fails for a directory, which is
    // then removed with `rmdir`, so the next test starts with nothing at the path.
    auto cleanUp = qScopeGuard([&] {
        if (!QFile::remove(m_file))
            QDir().rmdir(m_file);
    });

    Settings settings;
    const SettingsLoadResult result = loadSettingsFile(m_file, settings);
    QVERIFY(result.ok);
    QVERIFY(!result.firstRun);
    QCOMPARE(result.notice, notice.arg(QDir::toNativeSeparators(m_file)));
    QCOMPARE(settings.dataSourceName, server.isEmpty() ? QSysInfo::machineHostName() : server);
    // A USER line cut at the limit would give a truncated value, so the whole line is ignored and
    // the default is used.
    QCOMPARE(settings.databaseUser, QStringLiteral("kvt5830")); // never a value cut at the limit
    QCOMPARE(settings.databaseName, QStringLiteral("shdb"));
    QCOMPARE(settings.adminPassword, QStringLiteral("5209"));

    QString error;
    // A save must refuse to replace a file that could only be read in part or not as a regular
    // file.
    QVERIFY(!saveSettingsFile(m_file, settings, &error));
    QVERIFY(!error.isEmpty());
    const QFileInfo after(m_file);
    if (kind == QLatin1String("directory"))
        QVERIFY(after.isDir());
    else if (kind == QLatin1String("pipe"))
        QVERIFY(!after.isFile() && after.exists());
    else
        QCOMPARE(fileBytes(m_file), large);
}

void TestSettingsFile::saveFailureKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("examName");
    QTest::addColumn<QString>("inReason");
    // A character outside the code page, or a line break that would let a value start a new
    // section, must fail the save and name the offending key in the error.
    QTest::newRow("character outside the code page")
        << QStringLiteral("ASSISTANT.INI") << QStringLiteral("期中考\U0001F600")
        << QStringLiteral("SEXAMNAME");
    QTest::newRow("line break in a value")
        << QStringLiteral("ASSISTANT.INI") << QStringLiteral("a\r\n[X]")
        << QStringLiteral("SEXAMNAME");
    // No room for the temporary file beside the old one: the rename never happens.
    QTest::newRow("temporary file impossible")
        << QString(250, u'n') << QStringLiteral("ok") << QString();
}

void TestSettingsFile::saveFailureKeepsTheOldFile()
{
    QFETCH(QString, fileName);
    QFETCH(QString, examName);
    QFETCH(QString, inReason);
    const QString path = m_dir.filePath(fileName);
    QVERIFY(writeFileBytes(path, UsedFile));
    Settings settings;
    QVERIFY(loadSettingsFile(path, settings).ok);
    settings.schoolYear = QStringLiteral("99");
    settings.examName = examName;
    // This copy shows that a failed save leaves the caller's values as they were.
    const Settings kept = settings;
    QString error;
    QVERIFY(!saveSettingsFile(path, settings, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(inReason), qPrintable(error));
    QCOMPARE(fileBytes(path), UsedFile);
    QVERIFY(sameSettings(settings, kept));
    // After the failure only the settings file remains in the folder: no temporary file is left
    // behind.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{fileName});
    QFile::remove(path);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
