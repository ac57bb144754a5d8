// The build version as cmake/ExamVersion.cmake describes it, on throw-away git repositories.
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace exam::test;

namespace {

// Runs a program in `folder`; returns its standard output, or a null array on failure.
QByteArray runIn(const QString &folder, const QString &program, const QStringList &arguments)
{
    // The process runs with `folder` as its working directory, so git and the version script act
    // on that folder and not on the test's own.
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // A run that does not end within 60 seconds, that crashes or that exits non-zero counts as
    // failure. Its standard error is logged so that the cause shows in the test output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' '))
                             << process.readAllStandardError();
        return QByteArray();
    }
    QByteArray out = process.readAllStandardOutput();
    // A run that prints nothing can give a null array. It is turned into an empty, non-null one so
    // that callers, which test isNull(), still see success.
    return out.isNull() ? QByteArray("") : out;
}

// Passes a fixed name and email with -c on each call, so that commits and annotated tags work
// where no git identity is configured. Returns true only when git exits with 0.
bool git(const QString &folder, const QStringList &arguments)
{
    const QStringList identity{QStringLiteral("-c"), QStringLiteral("user.name=Test"),
                               QStringLiteral("-c"), QStringLiteral("user.email=test@localhost")};
    return !runIn(folder, QStringLiteral(EXAM_GIT), identity + arguments).isNull();
}

// Each call writes the next value of a counter shared by all rows (first "1", then "2", …). The
// file therefore always differs from what was committed before, and `git commit` always has a
// change to record.
bool commit(const QString &folder, const QString &file)
{
    static int counter = 0;
    return writeFileBytes(QDir(folder).filePath(file), QByteArray::number(++counter)) &&
           git(folder, {QStringLiteral("add"), file}) &&
           git(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                        QStringLiteral("change")});
}

} // namespace

class TestBuildVersion : public QObject
{
    Q_OBJECT
private slots:
    void describe_data();
    void describe();
    void unchangedFilesKeepTheirTime();

private:
    // Runs the script on `source`; the version it wrote, or a null string.
    QString describeSource(const QString &source, const QString &output);
};

// NUMBER is fixed at 1.0.0, so every expected version starts with it. The result counts only when
// both files exist and the header defines EXAM_BUILD_VERSION as exactly the trimmed text of
// buildversion.txt. Any other outcome gives a null string, which never equals an expected value.
QString TestBuildVersion::describeSource(const QString &source, const QString &output)
{
    const QByteArray ran =
        runIn(source, QStringLiteral(EXAM_CMAKE),
              {QStringLiteral("-DNUMBER=1.0.0"), QStringLiteral("-DSOURCE_DIR=") + source,
               QStringLiteral("-DOUTPUT_DIR=") + output, QStringLiteral("-DGIT=" EXAM_GIT),
               QStringLiteral("-P"), QStringLiteral(EXAM_VERSION_SCRIPT)});
    if (ran.isNull())
        return QString();
    QFile text(output + QStringLiteral("/buildversion.txt"));
    QFile header(output + QStringLiteral("/buildversion.h"));
    if (!text.open(QIODevice::ReadOnly) || !header.open(QIODevice::ReadOnly))
        return QString();
    // trimmed() drops the line end of the text file before the version is compared and placed in
    // the expected #define.
    const QByteArray version = text.readAll().trimmed();
    // The programs print what the package carries.
    if (!header.readAll().contains("#define EXAM_BUILD_VERSION \"" + version + "\"\n"))
        return QString();
    return QString::fromUtf8(version);
}

void TestBuildVersion::describe_data()
{
    // `history` names a setup that describe() builds by matching this text, so a new row's history
    // must use one of the forms it recognises.
    QTest::addColumn<QString>("history");
    QTest::addColumn<QString>("expected"); // %1: the abbreviated commit

    QTest::newRow("no repository") << QStringLiteral("none") << QStringLiteral("1.0.0");
    // The source folder is an empty, untracked subfolder of a repository that has a commit. The
    // bare number is expected, so the script must not describe the enclosing repository.
    QTest::newRow("source inside another repository")
        << QStringLiteral("outer") << QStringLiteral("1.0.0");
    // Two commits and no tag give +2: the count includes the first commit.
    QTest::newRow("no tag: commits since the first")
        << QStringLiteral("two commits") << QStringLiteral("1.0.0+2.g%1");
    QTest::newRow("the tagged commit") << QStringLiteral("tagged") << QStringLiteral("1.0.0");
    QTest::newRow("the tagged commit with changes")
        << QStringLiteral("tagged, changed") << QStringLiteral("1.0.0+0.g%1.dirty");
    QTest::newRow("a commit after the tag")
        << QStringLiteral("tagged, one more") << QStringLiteral("1.0.0+1.g%1");
    // The only tag is v0.9.0, which does not match NUMBER. The result is the same +2 as with no
    // tag at all.
    QTest::newRow("another number's tag is no base")
        << QStringLiteral("tagged 0.9.0, one more") << QStringLiteral("1.0.0+2.g%1");
}

void TestBuildVersion::describe()
{
    QFETCH(QString, history);
    QFETCH(QString, expected);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString repository = work.filePath(QStringLiteral("repository"));
    QString source = repository;
    QVERIFY(QDir().mkpath(repository));
    // "none" skips git init, leaving a plain folder.
    if (history != QStringLiteral("none"))
        QVERIFY(git(repository, {QStringLiteral("init"), QStringLiteral("-q")}));
    if (history == QStringLiteral("outer")) {
        QVERIFY(commit(repository, QStringLiteral("a")));
        source = repository + QStringLiteral("/unpacked");
        QVERIFY(QDir().mkpath(source));
    } else if (history == QStringLiteral("two commits")) {
        QVERIFY(commit(repository, QStringLiteral("a")));
        QVERIFY(commit(repository, QStringLiteral("b")));
    } else if (history.startsWith(QStringLiteral("tagged"))) {
        const bool otherNumber = history.startsWith(QStringLiteral("tagged 0.9.0"));
        QVERIFY(commit(repository, QStringLiteral("a")));
        QVERIFY(
            git(repository, {QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("-m"),
                             QStringLiteral("release"),
                             otherNumber ? QStringLiteral("v0.9.0") : QStringLiteral("v1.0.0")}));
        // Edits the tracked file without committing it, so the tree has changes on top of the
        // tagged commit.
        if (history.endsWith(QStringLiteral("changed")))
            QVERIFY(writeFileBytes(repository + QStringLiteral("/a"), "edited"));
        if (history.endsWith(QStringLiteral("one more")))
            QVERIFY(commit(repository, QStringLiteral("b")));
    }

    QString commitId;
    // Only rows whose expectation holds %1 need HEAD's id. With --short=7, "1.0.0+2.g%1" becomes
    // "1.0.0+2.g" followed by seven hex digits.
    if (expected.contains(QStringLiteral("%1"))) {
        commitId = QString::fromUtf8(runIn(repository, QStringLiteral(EXAM_GIT),
                                           {QStringLiteral("rev-parse"),
                                            QStringLiteral("--short=7"), QStringLiteral("HEAD")})
                                         .trimmed());
        QVERIFY(!commitId.isEmpty());
        expected = expected.arg(commitId);
    }
    // The output folder is a sibling of the repository, so the generated files never land inside
    // it.
    QCOMPARE(describeSource(source, work.filePath(QStringLiteral("out"))), expected);
}

// A fresh temporary folder with no git init gives the bare number. The 20 ms wait makes a
// rewritten header show a later modification time, so an unneeded rewrite fails the last
// comparison.
void TestBuildVersion::unchangedFilesKeepTheirTime()
{
    // Described at every build: an unchanged version must not make anything recompile.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString out = work.filePath(QStringLiteral("out"));
    QCOMPARE(describeSource(work.path(), out), QStringLiteral("1.0.0"));
    const QDateTime written = QFileInfo(out + QStringLiteral("/buildversion.h")).lastModified();
    QTest::qWait(20);
    QCOMPARE(describeSource(work.path(), out), QStringLiteral("1.0.0"));
    QCOMPARE(QFileInfo(out + QStringLiteral("/buildversion.h")).lastModified(), written);
}

QTEST_GUILESS_MAIN(TestBuildVersion)
#include "tst_buildversion.moc"
