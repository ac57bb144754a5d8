// The Debian package as a school's IT person gets it: packed by CPack from this build folder,
// unpacked into a throw-away root with dpkg -x, and its programs, menu entry, icons and manual
// page looked at there.
#include "buildversion.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// `finished` is true only after a normal exit. `status` stays -1 when the program could not start
// or was killed.
struct Run
{
    bool finished = false;
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end; `environment` empty: the test's own.
Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment())
{
    QProcess process;
    // A default-constructed environment is empty, so callers that pass nothing keep the test's own
    // environment.
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    // When the program cannot start, `err` holds Qt's reason and `finished` stays false.
    if (!process.waitForStarted()) {
        result.err = process.errorString().toUtf8();
        return result;
    }
    // Five minutes are allowed, since packing can be slow. On timeout the process is killed and
    // reaped before returning, with `finished` still false.
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        result.err = "did not finish";
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The failure message for QVERIFY2: exit status, then standard output and standard error.
QByteArray describe(const Run &r)
{
    return "status " + QByteArray::number(r.status) + "\n" + r.out + r.err;
}

// The package names of a Depends or Recommends field, without versions or alternatives' bars.
QStringList packageNames(const QString &field)
{
    // For "libc6 (>= 2.34), libodbc2 | libodbc1" the split on commas and bars gives three entries.
    // The first word of each gives "libc6", "libodbc2" and "libodbc1", and empty entries are
    // skipped.
    QStringList names;
    for (const QString &entry : field.split(QRegularExpression(QStringLiteral("[,|]")))) {
        const QString name = entry.trimmed().section(QLatin1Char(' '), 0, 0);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

// The environment of a desktop session's start without any display at all.
QProcessEnvironment withoutDisplay()
{
    // Both display variables go, as does QT_QPA_PLATFORM so that the test's own platform choice
    // does not leak in. LD_LIBRARY_PATH goes too, so the unpacked programs load their libraries by
    // the system's usual search.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LD_LIBRARY_PATH"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// Used both for the expected file list and for the icon rows, so a size added here must exist as a
// PNG in the package.
const QList<int> IconSizes{16, 22, 24, 32, 48, 64, 128, 256};

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fileName();
    void fields_data();
    void fields();
    void contents();
    void programsStart_data();
    void programsStart();
    void desktopEntry();
    void icons_data();
    void icons();
    void manualPage();

private:
    QString field(const QString &name) const;
    QString installed(const QString &path) const { return m_root.filePath(path); }

    // Holds the packed .deb and the unpacked root for as long as the test object lives, so every
    // slot sees the same package.
    QTemporaryDir m_work;
    QString m_package;
    QDir m_root;
};

// Runs once before every other slot. All of them depend on m_package and m_root set here, and a
// failure here skips them all.
void TestPackage::initTestCase()
{
    QVERIFY2(m_work.isValid(), qPrintable(m_work.errorString()));
    const QString out = m_work.filePath(QStringLiteral("out"));
    const Run pack = run(QStringLiteral(EXAM_CPACK),
                         {QStringLiteral("--config"), QStringLiteral(EXAM_CPACK_CONFIG),
                          QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out});
    QVERIFY2(pack.finished && pack.status == 0, describe(pack).constData());

    const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
    // Exactly one .deb must come out. A second one, for example an extra component package, fails
    // here.
    QCOMPARE(debs.size(), 1);
    m_package = QDir(out).filePath(debs.first());

    m_root.setPath(m_work.filePath(QStringLiteral("root")));
    // dpkg -x only extracts the files into m_root. Nothing is installed and no root rights are
    // needed.
    const Run unpack =
        run(QStringLiteral("dpkg"), {QStringLiteral("-x"), m_package, m_root.path()});
    QVERIFY2(unpack.finished && unpack.status == 0, describe(unpack).constData());
}

// A failing dpkg-deb is only logged. Its output, usually empty, is still returned, so the caller's
// comparison fails and prints the value.
QString TestPackage::field(const QString &name) const
{
    const Run r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_package, name});
    if (!r.finished || r.status != 0)
        qWarning().noquote() << describe(r);
    return QString::fromUtf8(r.out).trimmed();
}

void TestPackage::fileName()
{
    // What "apt install ./exam-assistant_*.deb" finds.
    const Run arch = run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    QCOMPARE(arch.status, 0);
    // The name must be exam-assistant_<version>_<architecture>.deb, with the version taken from
    // the generated header and the architecture from dpkg.
    QCOMPARE(QFileInfo(m_package).fileName(),
             QStringLiteral("exam-assistant_" EXAM_BUILD_VERSION "_") +
                 QString::fromLatin1(arch.out.trimmed()) + QStringLiteral(".deb"));
}

void TestPackage::fields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("package");
    // From the libraries the programs link (dpkg-shlibdeps) ...
    QTest::newRow("Qt widgets") << QStringLiteral("Depends") << QStringLiteral("libqt6widgets6");
    QTest::newRow("Qt SQL") << QStringLiteral("Depends") << QStringLiteral("libqt6sql6");
    QTest::newRow("ODBC driver manager") << QStringLiteral("Depends") << QStringLiteral("libodbc2");
    QTest::newRow("C library") << QStringLiteral("Depends") << QStringLiteral("libc6");
    // ... and the SQL drivers that Qt loads as plugins, which no linker sees.
    QTest::newRow("Qt ODBC driver")
        << QStringLiteral("Depends") << QStringLiteral("libqt6sql6-odbc");
    QTest::newRow("Qt SQLite driver")
        << QStringLiteral("Depends") << QStringLiteral("libqt6sql6-sqlite");
    QTest::newRow("SQLite ODBC driver")
        << QStringLiteral("Recommends") << QStringLiteral("libsqliteodbc");
    QTest::newRow("PostgreSQL ODBC driver")
        << QStringLiteral("Recommends") << QStringLiteral("odbc-postgresql");
}

void TestPackage::fields()
{
    QFETCH(QString, field);
    QFETCH(QString, package);
    // `this->` is needed because the local `field` hides the member function.
    const QString value = this->field(field);
    // QStringList::contains compares whole entries, so libqt6sql6 is not satisfied by
    // libqt6sql6-odbc, and version constraints or alternatives do not matter.
    QVERIFY2(packageNames(value).contains(package),
             qPrintable(field + QStringLiteral(": ") + value));
}

void TestPackage::contents()
{
    QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("exam-assistant"));
    QCOMPARE(field(QStringLiteral("Version")), QStringLiteral(EXAM_BUILD_VERSION));

    // Every file, and nothing else: no test program, no benchmark, no build path.
    QStringList expected{
        QStringLiteral("usr/bin/exam-assistant"),
        QStringLiteral("usr/bin/exam-assistant-batch"),
        QStringLiteral("usr/share/applications/exam-assistant.desktop"),
        QStringLiteral("usr/share/exam-assistant/README.md"),
        QStringLiteral("usr/share/exam-assistant/exam-demo"),
        QStringLiteral("usr/share/exam-assistant/schema/marking.sqlite.sql"),
        QStringLiteral("usr/share/exam-assistant/schema/school.sql"),
        QStringLiteral("usr/share/man/man1/exam-assistant-batch.1.gz"),
    };
    for (int size : IconSizes)
        expected.append(
            QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/exam-assistant.png").arg(size));
    QStringList found;
    // Only files are listed, hidden ones included, so a stray dot file also fails the comparison.
    // Empty directories are not checked.
    QDirIterator files(m_root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        found.append(m_root.relativeFilePath(files.next()));
    // Both lists are sorted, so the directory iteration order does not matter.
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
}

void TestPackage::programsStart_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QString>("printed");
    // true: the output must equal `printed` exactly. false: it need only contain it.
    QTest::addColumn<bool>("whole"); // the whole output, or a part of it

    // This row runs with no display and no platform, so the window program must print its version
    // before it needs a screen.
    QTest::newRow("window --version, no display")
        << QStringLiteral("usr/bin/exam-assistant") << QStringLiteral("--version") << false
        << QStringLiteral("exam-assistant " EXAM_BUILD_VERSION "\n") << true;
    QTest::newRow("window --help")
        << QStringLiteral("usr/bin/exam-assistant") << QStringLiteral("--help") << true
        << QStringLiteral("  -h, --help           顯示這份說明。\n") << false;
    QTest::newRow("batch --version")
        << QStringLiteral("usr/bin/exam-assistant-batch") << QStringLiteral("--version") << false
        << QStringLiteral("exam-assistant-batch " EXAM_BUILD_VERSION "\n") << true;
    QTest::newRow("batch --help") << QStringLiteral("usr/bin/exam-assistant-batch")
                                  << QStringLiteral("--help") << false
                                  << QStringLiteral(
                                         "用法 / Usage:\n  exam-assistant-batch [--folder 資料夾]")
                                  << false;
    QTest::newRow("demo tool --help")
        << QStringLiteral("usr/share/exam-assistant/exam-demo") << QStringLiteral("--help") << false
        << QStringLiteral("create-folder DIR") << false;
}

void TestPackage::programsStart()
{
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(bool, display);
    QFETCH(QString, printed);
    QFETCH(bool, whole);

    QProcessEnvironment environment = withoutDisplay();
    // The offscreen platform needs no display server, so rows with `display` set can start the
    // window program's GUI layer without one.
    if (display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Runs the unpacked copy under m_root, not the program in the build folder.
    const Run r = run(installed(program), {argument}, environment);
    QVERIFY2(r.finished && r.status == 0, describe(r).constData());
    const QString out = QString::fromUtf8(r.out);
    if (whole)
        QCOMPARE(out, printed);
    else
        QVERIFY2(out.contains(printed), qPrintable(out));
}

void TestPackage::desktopEntry()
{
    const QString file = installed(QStringLiteral("usr/share/applications/exam-assistant.desktop"));
    const Run check = run(QStringLiteral("desktop-file-validate"), {file});
    QVERIFY2(check.finished && check.status == 0, describe(check).constData());
    // The validator must not merely pass: it must print nothing at all, not even a hint.
    QCOMPARE(check.out + check.err, QByteArray()); // not even a hint

    QFile entry(file);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // The checks compare whole lines, so each key and value must match exactly, with nothing after
    // them on the line.
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    // The menu starts the installed program and finds the installed icons.
    QVERIFY(lines.contains(QStringLiteral("Name=小幫手")));
    QVERIFY(lines.contains(QStringLiteral("Exec=exam-assistant")));
    QVERIFY(lines.contains(QStringLiteral("Icon=exam-assistant")));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
}

void TestPackage::icons_data()
{
    QTest::addColumn<int>("size");
    // Row tags such as "16x16" and "256x256".
    for (int size : IconSizes)
        QTest::addRow("%dx%d", size, size) << size;
}

void TestPackage::icons()
{
    QFETCH(int, size);
    // QImage stays null when the file is missing or cannot be read, which the next check catches.
    const QImage icon(installed(
        QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/exam-assistant.png").arg(size)));
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    // The sheet is narrower than the square: clear beside it, drawn in the middle.
    QCOMPARE(qAlpha(icon.pixel(0, size / 2)), 0);
    QCOMPARE(qAlpha(icon.pixel(size - 1, size / 2)), 0);
    QVERIFY(qAlpha(icon.pixel(size / 2, size / 2)) > 0);
}

void TestPackage::manualPage()
{
    const Run page =
        run(QStringLiteral("gzip"),
            {QStringLiteral("-dc"),
             installed(QStringLiteral("usr/share/man/man1/exam-assistant-batch.1.gz"))});
    QVERIFY2(page.finished && page.status == 0, describe(page).constData());
    const QString text = QString::fromUtf8(page.out);
    // The page's title line must name the program in capitals and place it in section 1.
    QVERIFY2(text.contains(QStringLiteral(".TH EXAM-ASSISTANT-BATCH \"1\"")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(EXAM_BUILD_VERSION)), qPrintable(text));
    // Written from --help: the options, commands and exit status are there.
    for (const char *word : {"\\-\\-password\\-stdin", "import\\-roster", "export\\-school",
                             "EXAM_ASSISTANT_PASSWORD", "結束狀態"})
        QVERIFY2(text.contains(QString::fromUtf8(word)), word);
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
