/*
 * Tests readIniString and writeIniString on files written byte for byte into a temporary folder.
 * Each reads row is a whole file that is searched for a key in section SCHOOL, with DEF as the
 * default. Each writes row gives the file before and after one write, then checks that the value
 * reads back and that no other file is left in the folder. The remaining tests check that accepted
 * values come back unchanged, that refused values give an error naming the cause and leave the
 * file as it was, and that writes to impossible paths change nothing.
 */
#include "settings/inifile.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace exam;
using namespace exam::test;

namespace {

// This line is far longer than the reader's 254-byte value buffer, so it shows that long lines are
// skipped or cut without harm.
const QByteArray Long10000(10000, 'a');

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reads_data();
    void reads();
    void readsMissingFile();
    void writes_data();
    void writes();
    void writtenValuesReadBack_data();
    void writtenValuesReadBack();
    void refusesValue_data();
    void refusesValue();
    void failsWithoutDamage_data();
    void failsWithoutDamage();

private:
    // One temporary folder serves every test; init deletes the file before each row, so no row
    // sees another row's file.
    QTemporaryDir m_dir;
    QString m_file;
};

void TestIniFile::init()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("ASSISTANT.INI"));
    // A missing file is the starting state that readsMissingFile and the "<missing>" write rows
    // depend on.
    QFile::remove(m_file);
}

void TestIniFile::reads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // the default is "DEF"

    const QByteArray school("[SCHOOL]\r\n");
    QTest::newRow("plain") << school + "SERVER=abc\r\n"
                           << "SERVER"
                           << "abc";
    // Section and key names match without regard to case.
    QTest::newRow("names in other case") << QByteArray("[school]\r\nServer=abc\r\n") << "SERVER"
                                         << "abc";
    // Blanks, tabs and the 0x1A end-of-file mark are trimmed around the section name, the key and
    // the value alike.
    QTest::newRow("blanks around everything")
        << QByteArray(" \t[ SCHOOL ] \x1A\r\n\t SERVER \t=  abc \x1A \r\n") << "SERVER"
        << "abc";
    // Trimming covers only single-byte blanks, so the two-byte ideographic space stays at both
    // ends of the value.
    QTest::newRow("ideographic space is kept") << school + "SERVER=\xA1\x40x\xA1\x40\r\n"
                                               << "SERVER"
                                               << "\u3000x\u3000";
    // One matching pair of quotes, double or single, is removed; quotes that differ or stand alone
    // stay, and two quotes give an empty value.
    QTest::newRow("double quotes") << school + "SERVER=\"abc\"\r\n"
                                   << "SERVER"
                                   << "abc";
    QTest::newRow("single quotes") << school + "SERVER='abc'\r\n"
                                   << "SERVER"
                                   << "abc";
    QTest::newRow("quotes that differ") << school + "SERVER=\"abc'\r\n"
                                        << "SERVER"
                                        << "\"abc'";
    QTest::newRow("one quote") << school + "SERVER=\"\r\n"
                               << "SERVER"
                               << "\"";
    QTest::newRow("two quotes") << school + "SERVER=\"\"\r\n"
                                << "SERVER"
                                << "";
    // Blanks inside the quotes survive because trimming happens before the quotes are removed.
    QTest::newRow("quoted blanks are kept") << school + "SERVER=\"  x \"\r\n"
                                            << "SERVER"
                                            << "  x ";
    // A key with an empty value still counts as found, so the default is not used.
    QTest::newRow("empty value is not the default") << school + "SERVER=\r\n"
                                                    << "SERVER"
                                                    << "";
    // Only the first equals sign splits the key from the value.
    QTest::newRow("equals sign in the value") << school + "SERVER=a=b\r\n"
                                              << "SERVER"
                                              << "a=b";
    QTest::newRow("missing key") << school + "USER=x\r\n"
                                 << "SERVER"
                                 << "DEF";
    QTest::newRow("missing section") << QByteArray("[OTHER]\r\nSERVER=x\r\n") << "SERVER"
                                     << "DEF";
    QTest::newRow("empty file") << QByteArray() << "SERVER"
                                << "DEF";
    // The first matching key wins, and only the first matching section is searched: a later
    // [SCHOOL] holding SERVER still gives the default.
    QTest::newRow("first key wins") << school + "SERVER=a\r\nserver=b\r\n"
                                    << "SERVER"
                                    << "a";
    QTest::newRow("first section wins") << school + "USER=u\r\n[OTHER]\r\n[SCHOOL]\r\nSERVER=b\r\n"
                                        << "SERVER"
                                        << "DEF";
    QTest::newRow("key of the next section") << school + "USER=u\r\n[OTHER]\r\nSERVER=b\r\n"
                                             << "SERVER"
                                             << "DEF";
    // A line with no equals sign is not a key, and keys before any section header belong to no
    // section.
    QTest::newRow("line without equals sign") << school + "SERVER\r\n"
                                              << "SERVER"
                                              << "DEF";
    QTest::newRow("comment line") << school + "; SERVER note\r\nSERVER=x\r\n"
                                  << "SERVER"
                                  << "x";
    QTest::newRow("no section at all") << QByteArray("SERVER=x\r\n") << "SERVER"
                                       << "DEF";
    // The section name runs to the last closing bracket on the line, so this line names SCH]OOL
    // and does not match.
    QTest::newRow("section name to the last bracket")
        << QByteArray("[SCH]OOL] trailing\r\nSERVER=x\r\n") << "SERVER"
        << "DEF";
    // The trail byte of this two-byte name equals ASCII ']'; the line still heads a section other
    // than SCHOOL, so only the later y counts.
    QTest::newRow("bracket inside a double-byte name")
        << QByteArray("[\xA1\x5D]\r\nSERVER=x\r\n[SCHOOL]\r\nSERVER=y\r\n") << "SERVER"
        << "y";
    // Lines may end in CR, LF or CR LF, and runs of line ends are read as empty lines.
    QTest::newRow("CR only") << QByteArray("[SCHOOL]\rUSER=u\rSERVER=x\r") << "SERVER"
                             << "x";
    QTest::newRow("LF only") << QByteArray("[SCHOOL]\nUSER=u\nSERVER=x") << "SERVER"
                             << "x";
    QTest::newRow("runs of line ends")
        << QByteArray("\r\n\r\r[SCHOOL]\n\n\r\nSERVER=x\n\r") << "SERVER"
        << "x";
    // Without a byte-order mark, values are decoded from code page 950.
    QTest::newRow("big5 value") << school + "SEXAMNAME=\xA9\x77\xB4\xC1\xB5\xFB\xB6\x71\xA4\x40\r\n"
                                << "SEXAMNAME"
                                << "定期評量一";
    // A line that does not decode does not stop the search, and bad bytes inside the wanted value
    // become U+FFFD, as decodeCp950 gives them.
    QTest::newRow("garbage line before the key") << school + "JUNK=\x81\x30\xA4\r\nSERVER=x\r\n"
                                                 << "SERVER"
                                                 << "x";
    QTest::newRow("garbage in the value") << school + "SERVER=a\x81\x30z\r\n"
                                          << "SERVER"
                                          << "a\uFFFD0z";
    // A UTF-8 byte-order mark makes the whole file UTF-8, and the mark is not read as part of the
    // first line.
    QTest::newRow("utf-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF[SCHOOL]\r\nSERVER=x\r\n") << "SERVER"
        << "x";
    QTest::newRow("utf-8 text after the mark")
        << QByteArray("\xEF\xBB\xBF[SCHOOL]\r\nSEXAMNAME=定期評量一\r\n") << "SEXAMNAME"
        << "定期評量一";
    // A 10000-byte line before the key or as a section header is skipped, and a 10000-byte value
    // comes back as its first 254 bytes.
    QTest::newRow("10000-byte line before the key")
        << school + "LONG=" + Long10000 + "\r\nSERVER=x\r\n"
        << "SERVER"
        << "x";
    QTest::newRow("10000-byte value cut to 254") << school + "SERVER=" + Long10000 + "\r\n"
                                                 << "SERVER" << QString(254, u'a');
    QTest::newRow("10000-byte section line") << "[" + Long10000 + "]\r\n" + school + "SERVER=x"
                                             << "SERVER"
                                             << "x";
    // The cut counts bytes of the encoded value: 254 single bytes stay and 255 lose one.
    QTest::newRow("254 bytes stay")
        << school + "SERVER=" + QByteArray(254, 'b') << "SERVER" << QString(254, u'b');
    QTest::newRow("255 bytes cut to 254")
        << school + "SERVER=" + QByteArray(255, 'b') << "SERVER" << QString(254, u'b');
    // 253 bytes plus a two-byte character need 255 bytes, so the whole character is dropped rather
    // than split.
    QTest::newRow("double-byte character across byte 254 is left out")
        << school + "SERVER=" + QByteArray(253, 'c') + "\xBE\xC7"
        << "SERVER" << QString(253, u'c');
    // 252 bytes plus the character fill exactly 254, so the character stays and only the z after
    // it is cut.
    QTest::newRow("double-byte character ending at byte 254 stays")
        << school + "SERVER=" + QByteArray(252, 'c') + "\xBE\xC7z"
        << "SERVER" << QString(252, u'c') + u'學';
    // Quotes are removed before the cut, so 256 bytes including both quotes still give all 254
    // q's.
    QTest::newRow("cut after the quotes are dropped")
        << school + "SERVER=\"" + QByteArray(254, 'q') + "\""
        << "SERVER" << QString(254, u'q');
}

void TestIniFile::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // writeFileBytes puts the row's bytes on disk unchanged, so the reader sees exactly what the
    // row lists.
    QVERIFY(writeFileBytes(m_file, file));
    QCOMPARE(readIniString(QStringLiteral("SCHOOL"), key, QStringLiteral("DEF"), m_file), expected);
}

// With no file, the default is returned, and it passes through the same 254-byte buffer as a read
// value.
void TestIniFile::readsMissingFile()
{
    QCOMPARE(readIniString(QStringLiteral("SCHOOL"), QStringLiteral("SERVER"), QStringLiteral("d"),
                           m_file),
             QStringLiteral("d"));
    // A default goes through the same buffer: trailing blanks dropped, at most 254 bytes.
    QCOMPARE(readIniString(QStringLiteral("SCHOOL"), QStringLiteral("SERVER"),
                           QStringLiteral("d  "), m_file),
             QStringLiteral("d"));
    // 300 two-byte characters are 600 bytes, and the 254-byte limit keeps 127 of them.
    QCOMPARE(readIniString(QStringLiteral("SCHOOL"), QStringLiteral("SERVER"), QString(300, u'學'),
                           m_file),
             QString(127, u'學'));
    // Reading never creates the file.
    QVERIFY(!QFile::exists(m_file));
}

void TestIniFile::writes_data()
{
    QTest::addColumn<QByteArray>("before"); // "<missing>": no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // A new file gets the section header and the key line, each ending in CR LF.
    QTest::newRow("creates the file") << QByteArray("<missing>") << "SCHOOL"
                                      << "SERVER"
                                      << "KVT5830" << QByteArray("[SCHOOL]\r\nSERVER=KVT5830\r\n");
    QTest::newRow("empty value") << QByteArray("<missing>") << "SCHOOL"
                                 << "PASSWD"
                                 << "" << QByteArray("[SCHOOL]\r\nPASSWD=\r\n");
    QTest::newRow("big5 bytes") << QByteArray("<missing>") << "SCHOOL"
                                << "SEXAMNAME"
                                << "定期評量一"
                                << QByteArray("[SCHOOL]\r\nSEXAMNAME=\xA9\x77\xB4\xC1\xB5\xFB"
                                              "\xB6\x71\xA4\x40\r\n");
    // mixed holds comments, blank lines and three sections, so the rows can show which lines a
    // write leaves alone.
    const QByteArray mixed("; kept comment\r\n"
                           "[OTHER]\r\n"
                           "SERVER=other\r\n"
                           "\r\n"
                           "[SCHOOL]\r\n"
                           "; inside\r\n"
                           "SERVER=old\r\n"
                           "USER=u\r\n"
                           "\r\n"
                           "[LAST]\r\n"
                           "X=1\r\n");
    // An existing key is replaced on its own line, and every other line stays byte for byte.
    QTest::newRow("replaces in place") << mixed << "SCHOOL"
                                       << "SERVER"
                                       << "new"
                                       << QByteArray("; kept comment\r\n"
                                                     "[OTHER]\r\n"
                                                     "SERVER=other\r\n"
                                                     "\r\n"
                                                     "[SCHOOL]\r\n"
                                                     "; inside\r\n"
                                                     "SERVER=new\r\n"
                                                     "USER=u\r\n"
                                                     "\r\n"
                                                     "[LAST]\r\n"
                                                     "X=1\r\n");
    // A new key goes right after the section's last key line, before the blank line that closes
    // the section, not at the start of the next section.
    QTest::newRow("new key after the section's last key") << mixed << "SCHOOL"
                                                          << "SYEAR"
                                                          << "94"
                                                          << QByteArray("; kept comment\r\n"
                                                                        "[OTHER]\r\n"
                                                                        "SERVER=other\r\n"
                                                                        "\r\n"
                                                                        "[SCHOOL]\r\n"
                                                                        "; inside\r\n"
                                                                        "SERVER=old\r\n"
                                                                        "USER=u\r\n"
                                                                        "SYEAR=94\r\n"
                                                                        "\r\n"
                                                                        "[LAST]\r\n"
                                                                        "X=1\r\n");
    // A missing section is appended, together with its key, at the end of the file.
    QTest::newRow("new section at the end") << mixed << "NEW"
                                            << "K"
                                            << "v" << mixed + "[NEW]\r\nK=v\r\n";
    QTest::newRow("new key in a section without keys")
        << QByteArray("[SCHOOL]\r\n[B]\r\n") << "SCHOOL"
        << "K"
        << "v" << QByteArray("[SCHOOL]\r\nK=v\r\n[B]\r\n");
    // When the last line has no line end, CR LF is added to it before the new section starts.
    QTest::newRow("no line end at the end") << QByteArray("[A]\r\nx=1") << "B"
                                            << "y"
                                            << "2" << QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    // The found header keeps its own case, but the rewritten key line uses the name as given and
    // drops the blanks around the equals sign.
    QTest::newRow("names found in any case")
        << QByteArray("[school]\r\nserver = old \r\n") << "SCHOOL"
        << "SERVER"
        << "new" << QByteArray("[school]\r\nSERVER=new\r\n");
    // A replaced line keeps the line end it already had, so CR-only and LF-only files are not
    // converted.
    QTest::newRow("other line ends kept")
        << QByteArray("[SCHOOL]\rA=1\rSERVER=x\rB=2\n") << "SCHOOL"
        << "SERVER"
        << "y" << QByteArray("[SCHOOL]\rA=1\rSERVER=y\rB=2\n");
    // Lines that do not decode are copied as raw bytes rather than decoded and encoded again.
    QTest::newRow("undecodable lines kept byte for byte")
        << QByteArray("[SCHOOL]\r\nJUNK=\x81\x30\xFF\xA4\r\nSERVER=x\r\n") << "SCHOOL"
        << "SERVER"
        << "y" << QByteArray("[SCHOOL]\r\nJUNK=\x81\x30\xFF\xA4\r\nSERVER=y\r\n");
    // A file with a byte-order mark is written back as UTF-8 with the mark, and a file holding
    // only the mark gets the new section after it.
    QTest::newRow("utf-8 file stays utf-8")
        << QByteArray("\xEF\xBB\xBF[SCHOOL]\r\nSERVER=x\r\n") << "SCHOOL"
        << "SEXAMNAME"
        << "定期評量一"
        << QByteArray("\xEF\xBB\xBF[SCHOOL]\r\nSERVER=x\r\nSEXAMNAME=定期評量一\r\n");
    QTest::newRow("mark and nothing else") << QByteArray("\xEF\xBB\xBF") << "SCHOOL"
                                           << "K"
                                           << "v" << QByteArray("\xEF\xBB\xBF[SCHOOL]\r\nK=v\r\n");
    // A value the reader would unquote is itself wrapped in double quotes, so it reads back
    // unchanged.
    QTest::newRow("value read back the same needs quotes")
        << QByteArray("<missing>") << "SCHOOL"
        << "PASSWD"
        << "'x'" << QByteArray("[SCHOOL]\r\nPASSWD=\"'x'\"\r\n");
    // Long lines are kept whole when the file is rewritten.
    QTest::newRow("10000-byte line kept") << "[SCHOOL]\r\nLONG=" + Long10000 + "\r\n"
                                          << "SCHOOL"
                                          << "K"
                                          << "v"
                                          << "[SCHOOL]\r\nLONG=" + Long10000 + "\r\nK=v\r\n";
}

void TestIniFile::writes()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // "<missing>" marks a row with no starting file; init has already removed it.
    if (before != "<missing>")
        QVERIFY(writeFileBytes(m_file, before));
    QString error;
    // QVERIFY2 prints the writer's error text if the write fails.
    QVERIFY2(writeIniString(section, key, value, m_file, &error), qPrintable(error));
    QCOMPARE(fileBytes(m_file), after);
    // Reading each written value back ties the writer's quoting and trimming rules to the
    // reader's.
    QCOMPARE(readIniString(section, key, QStringLiteral("DEF"), m_file), value);
    // The folder must hold only the target file afterwards, so any temporary file the write used
    // must be gone.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files),
             QStringList{QStringLiteral("ASSISTANT.INI")});
}

// Each value needs quoting or exact handling to survive a read: quotes at the ends, blanks, tabs
// or the end-of-file mark at the ends, or characters that mean something in a line.
void TestIniFile::writtenValuesReadBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("double quotes around") << QStringLiteral("\"abc\"");
    QTest::newRow("single quotes around") << QStringLiteral("'abc'");
    QTest::newRow("two quotes") << QStringLiteral("\"\"");
    QTest::newRow("one quote") << QStringLiteral("'");
    QTest::newRow("quote at one end") << QStringLiteral("'abc");
    QTest::newRow("trailing blank") << QStringLiteral("ab ");
    QTest::newRow("leading blank") << QStringLiteral(" ab");
    QTest::newRow("tab at both ends") << QStringLiteral("\tab\t");
    QTest::newRow("end-of-file mark") << QStringLiteral("ab\x1A");
    QTest::newRow("equals and brackets") << QStringLiteral("[a]=b");
    QTest::newRow("ideographic spaces") << QStringLiteral("\u3000學\u3000");
    // As much as a reader keeps.
    QTest::newRow("254 bytes") << QString(254, u'a');
    // 127 two-byte characters are 254 bytes, exactly the reader's limit.
    QTest::newRow("127 double-byte characters") << QString(127, u'學');
}

void TestIniFile::writtenValuesReadBack()
{
    QFETCH(QString, value);
    QVERIFY(writeIniString(QStringLiteral("SCHOOL"), QStringLiteral("K"), value, m_file));
    QCOMPARE(readIniString(QStringLiteral("SCHOOL"), QStringLiteral("K"), QString(), m_file),
             value);
}

// Each row gives a write that must be refused and a piece of text the error must contain, usually
// the offending character or name.
void TestIniFile::refusesValue_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("inReason");
    QTest::newRow("not in the code page") << "SCHOOL"
                                          << "SEXAMNAME"
                                          << "caf\u00e9"
                                          << "\u00e9";
    QTest::newRow("outside the basic plane") << "SCHOOL"
                                             << "SEXAMNAME"
                                             << "a\U0001F600"
                                             << "\U0001F600";
    // A line break in a value would create lines of its own, so the value is refused and the error
    // names the key.
    QTest::newRow("line break") << "SCHOOL"
                                << "USER"
                                << "a\r\nSERVER=evil"
                                << "USER";
    QTest::newRow("line feed") << "SCHOOL"
                               << "USER"
                               << "a\nb"
                               << "USER";
    // An empty inReason is contained in any error text, so this row only checks that the write
    // fails.
    QTest::newRow("empty key") << "SCHOOL"
                               << ""
                               << "v"
                               << "";
    QTest::newRow("equals sign in the key") << "SCHOOL"
                                            << "A=B"
                                            << "v"
                                            << "A=B";
    // A ']' in the section name is refused.
    QTest::newRow("bracket in the section") << "SCH]OOL"
                                            << "K"
                                            << "v"
                                            << "SCH]OOL";
    // More than a reader keeps: it would come back cut short at the next start.
    QTest::newRow("255 bytes") << "SCHOOL"
                               << "DATABASENAME" << QString(255, u'a') << "DATABASENAME 的內容太長";
    // 128 two-byte characters are 256 bytes, so the error must carry the row's phrase about the
    // byte limit.
    QTest::newRow("128 double-byte characters")
        << "SCHOOL"
        << "DATABASENAME" << QString(128, u'學') << "254 個位元組";
    // 253 bytes plus one two-byte character are 255 bytes, one more than a reader keeps, even
    // though there are only 254 characters.
    QTest::newRow("double-byte character across byte 254")
        << "SCHOOL"
        << "DATABASENAME" << QString(253, u'a') + QStringLiteral("學") << "DATABASENAME";
}

void TestIniFile::refusesValue()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, inReason);
    // The file starts with the keys some rows try to write, so an unchanged file shows that
    // nothing was written.
    const QByteArray before("[SCHOOL]\r\nUSER=u\r\nSEXAMNAME=x\r\n");
    QVERIFY(writeFileBytes(m_file, before));
    QString error;
    QVERIFY(!writeIniString(section, key, value, m_file, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(inReason), qPrintable(error));
    // A refused write must leave the file identical byte for byte.
    QCOMPARE(fileBytes(m_file), before);
}

void TestIniFile::failsWithoutDamage_data()
{
    // Permissions do not stop root, so these paths fail for every user.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("existing"); // a file that must survive unchanged, if any
    // Each path fails for its own reason: a parent that is a plain file, a target that is a
    // folder, or a parent that does not exist.
    QTest::newRow("folder is a file") << QStringLiteral("plain/ASSISTANT.INI") << QString();
    QTest::newRow("name of a folder") << QStringLiteral("folder") << QString();
    QTest::newRow("missing folder") << QStringLiteral("nowhere/ASSISTANT.INI") << QString();
    // The temporary file beside it gets a longer name than the file system allows.
    const QString longName = QString(250, u'n');
    // existing names the same file, so it is created before the write and must be unchanged after
    // the write fails.
    QTest::newRow("no room for the temporary file") << longName << longName;
}

void TestIniFile::failsWithoutDamage()
{
    QFETCH(QString, fileName);
    QFETCH(QString, existing);
    // plain is a file standing in a parent folder's place, and folder is a directory standing
    // where a file is asked for; both are made for every row.
    QVERIFY(writeFileBytes(m_dir.filePath(QStringLiteral("plain")), "x"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    const QByteArray before("[SCHOOL]\r\nSERVER=old\r\n");
    if (!existing.isEmpty())
        QVERIFY(writeFileBytes(m_dir.filePath(existing), before));
    QString error;
    QVERIFY(!writeIniString(QStringLiteral("SCHOOL"), QStringLiteral("SERVER"),
                            QStringLiteral("new"), m_dir.filePath(fileName), &error));
    QVERIFY(!error.isEmpty());
    if (!existing.isEmpty())
        QCOMPARE(fileBytes(m_dir.filePath(existing)), before);
    // The unrelated file plain must also survive.
    QCOMPARE(fileBytes(m_dir.filePath(QStringLiteral("plain"))), QByteArray("x"));
    // Once the test removes what it made, the folder must be empty, which shows the failed write
    // left no temporary file behind.
    QDir dir(m_dir.path());
    dir.remove(QStringLiteral("plain"));
    dir.rmdir(QStringLiteral("folder"));
    if (!existing.isEmpty())
        dir.remove(existing);
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
