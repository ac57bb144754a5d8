// Faults injected into running transfers: the school database server going away, the marking
// database locked by another writer, a full disk under the score file and a read-only program
// folder under the settings file. Each run ends, tells the user, and loses nothing.
#include "db/session.h"
#include "settings/settings.h"
#include "tests/reliability/hostile.h"
#include "tests/support/testfiles.h"
#include "tools/devdata/devdata.h"
#include "transfer/texts.h"
#include "transfer/transfers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>

using namespace exam;
using namespace exam::test;
using namespace exam::test::hostile;

namespace {

const QString Prefix = QStringLiteral("94學年第1學期定期評量一");

// A window stand-in that injects a fault at a chosen point of the run: when the window is
// disabled (the run has begun, nothing is read yet), at the n-th event pump (one per row), or
// when the n-th progress pass starts.
class FaultUi : public RecordingUi
{
public:
    std::function<void()> fault;
    int atPump = -1;
    int atPass = -1;
    bool atStart = false;

    void setWindowEnabled(bool enabled) override
    {
        RecordingUi::setWindowEnabled(enabled);
        if (!enabled && atStart)
            fire();
    }
    void pumpEvents() override
    {
        RecordingUi::pumpEvents();
        if (pumps == atPump)
            fire();
    }
    void setProgress(qint64 value, qint64 maximum) override
    {
        RecordingUi::setProgress(value, maximum);
        if (value == 0 && ++m_passes == atPass)
            fire();
    }

private:
    void fire()
    {
        if (fault && !m_fired) {
            m_fired = true;
            fault();
        }
    }
    int m_passes = 0;
    bool m_fired = false;
};

// To the program this is exactly a server that went away: its backend ends.
void terminateSchoolSessions(SchoolDb &school)
{
    school.rows(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                               "datname = current_database() AND pid <> pg_backend_pid()"));
}

// Another program holding the write lock of exam.mdb until it is released.
class MarkingLock
{
public:
    explicit MarkingLock(const QString &file)
        : m_name(QStringLiteral("lock-%1").arg(quintptr(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        // Another program that asks once and does not wait.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        db.open();
    }
    ~MarkingLock()
    {
        release();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool take()
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        m_held = q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        if (!m_held)
            qWarning().noquote() << q.lastError().text();
        return m_held;
    }
    void release()
    {
        if (m_held) {
            QSqlQuery(QSqlDatabase::database(m_name)).exec(QStringLiteral("ROLLBACK"));
            m_held = false;
        }
        QSqlDatabase::database(m_name).close();
    }

private:
    QString m_name;
    bool m_held = false;
};

// A small term in both databases: classes, students, subjects, teachers, exam subjects and
// assessment settings in the school database; a roster with scores ready for export, and the
// previous rows of every target table, in the marking database.
void fillTerm(SchoolDb &school, MarkingFolder &marking, int students)
{
    const QStringList cls{QStringLiteral("classid"), QStringLiteral("classname"),
                          QStringLiteral("schno"), QStringLiteral("seyear"),
                          QStringLiteral("sesem")};
    const QStringList grade{QStringLiteral("stdno"), QStringLiteral("subno"),
                            QStringLiteral("seyear"), QStringLiteral("sesem"),
                            QStringLiteral("s1grade")};
    school.insert(QStringLiteral("bascls"), cls,
                  {QStringLiteral("101"), QStringLiteral("一年一班"), SchoolNo,
                   QStringLiteral("094"), QStringLiteral("1")});
    school.insert(QStringLiteral("z_ugroup"),
                  {QStringLiteral("類組碼"), QStringLiteral("類組名稱")},
                  {QStringLiteral("1"), QStringLiteral("自然組")});
    school.insert(QStringLiteral("z_dept"),
                  {QStringLiteral("科別簡碼"), QStringLiteral("科別中文名")},
                  {QStringLiteral("10"), QStringLiteral("普通科")});
    school.insert(QStringLiteral("subdat"),
                  {QStringLiteral("subno"), QStringLiteral("scname"), QStringLiteral("schno")},
                  {QStringLiteral("300000"), QStringLiteral("國文"), SchoolNo});
    school.insert(QStringLiteral("aclidt"),
                  {QStringLiteral("idno"), QStringLiteral("account"), QStringLiteral("passwd"),
                   QStringLiteral("schno")},
                  {QStringLiteral("A1"), QStringLiteral("T01"), QStringLiteral("pw"), SchoolNo});
    school.insert(QStringLiteral("chocls"),
                  {QStringLiteral("mano"), QStringLiteral("yearclass"), QStringLiteral("schno"),
                   QStringLiteral("seyear"), QStringLiteral("sesem")},
                  {QStringLiteral("300000"), QStringLiteral("101"), SchoolNo, QStringLiteral("094"),
                   QStringLiteral("1")});
    school.insert(
        QStringLiteral("nieset"),
        {QStringLiteral("seyear"), QStringLiteral("sesem"), QStringLiteral("year"),
         QStringLiteral("subno"), QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")},
        {QStringLiteral("094"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("300000"),
         QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")});
    for (int i = 1; i <= students; ++i) {
        const QString sid = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString seat = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        school.insert(QStringLiteral("student"),
                      {QStringLiteral("stdno"), QStringLiteral("year"), QStringLiteral("name"),
                       QStringLiteral("year11"), QStringLiteral("schno"), QStringLiteral("del")},
                      {sid, QStringLiteral("1"), QStringLiteral("生%1").arg(i),
                       QStringLiteral("01") + seat, SchoolNo, QStringLiteral("在籍")});
        school.insert(QStringLiteral("per_niegen"), grade,
                      {sid, QStringLiteral("300000"), QStringLiteral("094"), QStringLiteral("1"),
                       QVariant()});
        marking.exec(
            QStringLiteral("insert into periodical1(sid,class,seat,examno,namec,sub,"
                           "tchno,gro,examsnot,score2,abs,upload) values(?,'101',?,?,?,"
                           "'300000','T01','00','0',?,0,1)"),
            {sid, seat, QStringLiteral("101") + seat, QStringLiteral("生%1").arg(i), 60 + i});
    }
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A small file system of its own (tmpfs), unmounted again on every path.
class SmallDisk
{
public:
    SmallDisk()
    {
        m_mounted = m_dir.isValid() &&
                    run(QStringLiteral("mount"),
                        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=16m"), QStringLiteral("tmpfs"), m_dir.path()});
    }
    ~SmallDisk()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    // Something else takes every free byte.
    void fill() const
    {
        QFile filler(m_dir.filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) > 0) {
        }
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

#define MOUNT_SMALL_DISK(disk)                                                                     \
    SmallDisk disk;                                                                                \
    if (!disk.isMounted())                                                                         \
        QSKIP("cannot mount a small file system here (needs root)");

using Transfer = void (*)(Session &, TransferUi &);

// What each transfer says when its source could not be read (the roster asks first).
struct TransferRow
{
    const char *name;
    Transfer transfer;
    QString failure;
    QStringList targets;
};

const QList<TransferRow> &transferRows()
{
    static const QList<TransferRow> rows{
        {"classes", importClasses, texts::Classes.failure, {QStringLiteral("class")}},
        {"departments", importDepartments, texts::ClassGroups.failure, {QStringLiteral("dep")}},
        {"students", importStudents, texts::Students.failure, {QStringLiteral("name")}},
        {"subjects", importSubjects, texts::Subjects.failure, {QStringLiteral("subject")}},
        {"teachers", importTeachers, texts::Teachers.failure, {QStringLiteral("teacher")}},
        {"courses", importCourses, texts::Courses.failure, {QStringLiteral("course")}},
        {"roster",
         importRosterFromSettings,
         Prefix + texts::RosterFailed,
         {QStringLiteral("periodical1")}},
        {"export to school",
         exportScoresToSchool,
         Prefix + QStringLiteral("考試科目成績資料匯出錯誤!\r\n"
                                 "校務行政資料庫的成績沒有任何變更, 所有成績仍待匯出!"),
         {QStringLiteral("periodical1")}},
    };
    return rows;
}

// A small term on both databases, the marking tables as they stand before the run, and a session.
struct TransferTerm
{
    std::unique_ptr<SchoolDb> school;
    MarkingFolder marking;
    TableContents before;
    std::unique_ptr<Session> session;
};

std::unique_ptr<TransferTerm> openTransferTerm(SchoolKind kind, QString *whyNot)
{
    auto term = std::make_unique<TransferTerm>();
    term->school = SchoolDb::create(kind, whyNot);
    if (!term->school)
        return term;
    term->school->insert(QStringLiteral("basbas"), {QStringLiteral("schno")}, {SchoolNo});
    fillMarkingSentinels(term->marking);
    fillTerm(*term->school, term->marking, 5);
    term->before = snapshot(term->marking.db(), markingTables());
    term->session = openSession(*term->school, term->marking);
    return term;
}

} // namespace

// Declares `f`, the term of `kind`, or ends the test function.
#define OPEN_TRANSFER_TERM(f, kind)                                                                \
    QString whyNot;                                                                                \
    const auto f = openTransferTerm(kind, &whyNot);                                                \
    if (!f->school)                                                                                \
        EXAM_SET_UP_FAILED(kind, whyNot);                                                          \
    QVERIFY(f->session)

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    // A run that cannot have the marking database gives up after this wait; the program's own
    // is a few seconds.
    void initTestCase() { qputenv("EXAM_MARKING_BUSY_WAIT_MS", "300"); }
    void cleanupTestCase() { releaseSharedSchools(); }

    // The server goes away once the run has begun: each transfer ends with its failure message,
    // and nothing in the marking database has changed.
    void serverGoneAtStart_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < transferRows().size(); ++i)
            QTest::newRow(transferRows().at(i).name) << i;
    }
    void serverGoneAtStart()
    {
        QFETCH(int, row);
        const TransferRow &t = transferRows().at(row);
        OPEN_TRANSFER_TERM(f, SchoolKind::Postgres);

        FaultUi ui;
        ui.answers = {IdNo};
        ui.atStart = true;
        ui.fault = [&] { terminateSchoolSessions(*f->school); };
        t.transfer(*f->session, ui);

        QCOMPARE(ui.lastText(), t.failure);
        QVERIFY(ui.lastFlags() == MbCritical || ui.lastFlags() == MbInformation);
        QVERIFY(ui.windowEnabled);
        QVERIFY(sameExcept(f->before, snapshot(f->marking.db(), markingTables()), {}));
    }

    // The school database cannot be reached at all (the settings dialog saved a data source that
    // does not answer): each transfer's failure text says why, under it, and nothing changes.
    void schoolUnreachable_data() { serverGoneAtStart_data(); }
    void schoolUnreachable()
    {
        QFETCH(int, row);
        const TransferRow &t = transferRows().at(row);
        OPEN_TRANSFER_TERM(f, SchoolKind::Sqlite);
        f->session->dataSourceName = QStringLiteral("exam_no_such_source");
        f->session->reconnectSchool();
        QVERIFY(!f->session->schoolConnected);

        RecordingUi ui;
        ui.answers = {IdNo};
        t.transfer(*f->session, ui);

        const QString reason = QStringLiteral("\r\n\r\n原因: ");
        QVERIFY2(ui.lastText().startsWith(t.failure + reason) &&
                     ui.lastText().size() > t.failure.size() + reason.size(),
                 qPrintable(ui.lastText()));
        QVERIFY(ui.windowEnabled);
        QVERIFY(sameExcept(f->before, snapshot(f->marking.db(), markingTables()), {}));
    }

    // The server goes away while the class groups are written: both sources were read before the
    // first row was, so the run completes.
    void serverGoneBetweenPasses()
    {
        QString whyNot;
        auto school = SchoolDb::create(SchoolKind::Postgres, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Postgres, whyNot);
        school->insert(QStringLiteral("basbas"), {QStringLiteral("schno")}, {SchoolNo});
        for (int i = 1; i <= 20; ++i)
            school->insert(QStringLiteral("z_ugroup"),
                           {QStringLiteral("類組碼"), QStringLiteral("類組名稱")},
                           {QString::number(i), QStringLiteral("組%1").arg(i)});
        school->insert(QStringLiteral("z_dept"),
                       {QStringLiteral("科別簡碼"), QStringLiteral("科別中文名")},
                       {QStringLiteral("D1"), QStringLiteral("普通科")});
        MarkingFolder marking;
        auto session = openSession(*school, marking);
        QVERIFY(session);
        FaultUi ui;
        ui.atPump = 10;
        ui.fault = [&] { terminateSchoolSessions(*school); };
        importDepartments(*session, ui);

        QCOMPARE(ui.texts(), (QStringList{QStringLiteral("類組資料匯入完成!"),
                                          QStringLiteral("科別資料匯入完成!")}));
        QCOMPARE(ui.lastFlags(), int(MbOk));
        QCOMPARE(marking.rows(QStringLiteral("select count(*) from dep")).value(0).value(0),
                 QStringLiteral("21"));
    }

    // The server goes away in the middle of the score export: the run says it failed and that
    // nothing was written, the school's records are as before, no roster row is marked
    // exported, and the next run sends every row and marks them.
    void serverGoneDuringScoreExport()
    {
        QString whyNot;
        auto school = SchoolDb::create(SchoolKind::Postgres, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Postgres, whyNot);
        school->insert(QStringLiteral("basbas"), {QStringLiteral("schno")}, {SchoolNo});
        MarkingFolder marking;
        const int rows = 40;
        fillTerm(*school, marking, rows);
        auto session = openSession(*school, marking);
        QVERIFY(session);
        FaultUi ui;
        ui.atPump = 15;
        ui.fault = [&] { terminateSchoolSessions(*school); };
        exportScoresToSchool(*session, ui);

        QCOMPARE(ui.lastText(), Prefix + QStringLiteral("考試科目成績資料匯出錯誤!\r\n"
                                                        "校務行政資料庫的成績沒有任何變更, "
                                                        "所有成績仍待匯出!"));
        const QString written =
            QStringLiteral("select count(*) from per_niegen where s1grade is not null");
        QCOMPARE(school->rows(written).value(0).value(0).toInt(), 0);
        QCOMPARE(marking.rows(QStringLiteral("select count(*) from periodical1 where upload=2"))
                     .value(0)
                     .value(0),
                 QStringLiteral("0"));

        session = openSession(*school, marking);
        QVERIFY(session);
        RecordingUi again;
        exportScoresToSchool(*session, again);
        QCOMPARE(again.lastText(), Prefix + texts::ExportDone);
        QCOMPARE(school->rows(written).value(0).value(0).toInt(), rows);
        QCOMPARE(marking.rows(QStringLiteral("select count(*) from periodical1 where upload=2"))
                     .value(0)
                     .value(0)
                     .toInt(),
                 rows);
        // Every score arrived as it stands in the roster.
        QCOMPARE(school
                     ->rows(QStringLiteral("select count(*) from per_niegen where "
                                           "s1grade <> 60 + cast(substr(stdno,2) as integer)"))
                     .value(0)
                     .value(0),
                 QStringLiteral("0"));
    }

    // Another program holds the marking database's write lock for the whole run: each transfer
    // tells the user, and the marking database keeps what it had.
    void markingLocked_data()
    {
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("classes") << QStringLiteral("classes")
                                 << QStringList{QStringLiteral("班級資料匯入失敗, 請重新執行!")};
        QTest::newRow("roster") << QStringLiteral("roster")
                                << QStringList{texts::RosterQuestion,
                                               Prefix + QStringLiteral("考試科目資料匯入失敗, "
                                                                       "請重新執行!")};
        // The lock keeps even readers out: the ready rows cannot be read.
        QTest::newRow("export to school")
            << QStringLiteral("export to school")
            << QStringList{Prefix + QStringLiteral("考試科目成績資料匯出錯誤!")};
        QTest::newRow("export to file")
            << QStringLiteral("export to file")
            << QStringList{Prefix + QStringLiteral("考試科目成績資料匯出檔案錯誤!")};
    }
    void markingLocked()
    {
        QFETCH(QString, transfer);
        QFETCH(QStringList, texts);
        QString whyNot;
        SchoolDb *school = sharedSchool(SchoolKind::Sqlite, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        MarkingFolder marking;
        fillMarkingSentinels(marking);
        fillTerm(*school, marking, 2);
        const QString csv = marking.path() + QStringLiteral("/09411.csv");
        QVERIFY(writeFileBytes(csv, "previous file"));
        const TableContents before = snapshot(marking.db(), markingTables());
        auto session = openSession(*school, marking);
        QVERIFY(session);
        MarkingLock lock(marking.markingFile());
        QVERIFY(lock.take());

        RecordingUi ui;
        ui.answers = {IdNo};
        if (transfer == QLatin1String("classes"))
            importClasses(*session, ui);
        else if (transfer == QLatin1String("roster"))
            importRosterFromSettings(*session, ui);
        else if (transfer == QLatin1String("export to school"))
            exportScoresToSchool(*session, ui);
        else
            exportScoresToFile(*session, ui);
        lock.release();

        QCOMPARE(withoutRefusedDetail(ui.texts()), texts);
        QVERIFY(sameExcept(before, snapshot(marking.db(), markingTables()), {}));
        QCOMPARE(fileBytes(csv), QByteArray("previous file"));
        if (transfer == QLatin1String("export to school")) {
            // The school's records were left as they were; the next run sends them all.
            QCOMPARE(school
                         ->rows(QStringLiteral("select count(*) from per_niegen where "
                                               "s1grade is not null and stdno like 'S%'"))
                         .value(0)
                         .value(0),
                     QStringLiteral("0"));
            session = openSession(*school, marking);
            RecordingUi again;
            exportScoresToSchool(*session, again);
            QCOMPARE(again.lastText(), Prefix + texts::ExportDone);
            QCOMPARE(marking.rows(QStringLiteral("select count(*) from periodical1 where upload=2"))
                         .value(0)
                         .value(0),
                     QStringLiteral("2"));
        }
    }

    // Another program asks for the lock in the middle of an import: it is kept out until the
    // run has committed, and the run writes every row.
    void markingLockedMidway()
    {
        QString whyNot;
        SchoolDb *school = sharedSchool(SchoolKind::Sqlite, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        for (int i = 1; i <= 6; ++i)
            school->insert(QStringLiteral("bascls"),
                           {QStringLiteral("classid"), QStringLiteral("classname"),
                            QStringLiteral("schno"), QStringLiteral("seyear"),
                            QStringLiteral("sesem")},
                           {QStringLiteral("10%1").arg(i), QStringLiteral("班%1").arg(i), SchoolNo,
                            QStringLiteral("094"), QStringLiteral("1")});
        MarkingFolder marking;
        auto session = openSession(*school, marking);
        QVERIFY(session);
        MarkingLock lock(marking.markingFile());
        FaultUi ui;
        ui.atPump = 3; // after the third row
        bool tookLock = true;
        ui.fault = [&] { tookLock = lock.take(); };
        importClasses(*session, ui);
        QVERIFY(!tookLock);
        QCOMPARE(ui.texts(), QStringList{QStringLiteral("班級資料匯入完成!")});
        QCOMPARE(marking.rows(QStringLiteral("select count(*) from class")).value(0).value(0),
                 QStringLiteral("6"));
        // Once the run is over the other program has its turn.
        QVERIFY(lock.take());
    }

    // The disk under the program folder fills up while the score file is written: an error
    // message, and the previous file as it was.
    void scoreFileOnFullDisk()
    {
        MOUNT_SMALL_DISK(disk);
        QString whyNot;
        SchoolDb *school = sharedSchool(SchoolKind::Sqlite, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
        const QString folder = disk.path();
        QVERIFY(devdata::createMarkingDatabase(folder + QStringLiteral("/exam.mdb")));
        const QString csv = folder + QStringLiteral("/09411.csv");
        const QByteArray previous = QByteArray("previous,file\r\n").repeated(100);
        QVERIFY(writeFileBytes(csv, previous));
        Session session;
        static_cast<Settings &>(session) = school->connectionSettings();
        session.appPath = folder;
        session.schoolYear = QStringLiteral("94");
        session.semester = QStringLiteral("1");
        session.examNumber = QStringLiteral("1");
        session.examName = QStringLiteral("定期評量一");
        QVERIFY(session.openMarkingConnection());
        {
            QSqlQuery q(session.markingConnection());
            QVERIFY(session.markingConnection().transaction());
            for (int i = 0; i < 400; ++i)
                QVERIFY2(q.exec(QStringLiteral("insert into periodical1(sid,sub,class,seat,score2,"
                                               "abs,upload) values('S%1','300000','101','01',"
                                               "%2,0,1)")
                                    .arg(i, 5, 10, QLatin1Char('0'))
                                    .arg(i % 100)),
                         qPrintable(q.lastError().text()));
            QVERIFY(session.markingConnection().commit());
        }
        // When the file pass starts, something else takes every free byte.
        FaultUi ui;
        ui.atPass = 2;
        ui.fault = [&] { disk.fill(); };
        exportScoresToFile(session, ui);
        session.closeConnections();

        QVERIFY2(ui.lastText().startsWith(Prefix + texts::FileError + QStringLiteral("\r\n") +
                                           texts::FileNotWritten.arg(
                                               QDir::toNativeSeparators(csv), QString())
                                               .section(QStringLiteral("()"), 0, 0)),
                 qPrintable(ui.lastText()));
        QCOMPARE(fileBytes(csv), previous);
        QCOMPARE(QDir(folder).entryList(QStringList{QStringLiteral("*.csv*")}, QDir::Files),
                 QStringList{QStringLiteral("09411.csv")});
    }

    // The disk is full when the settings are saved: false with a reason, the old file as it was.
    void settingsOnFullDisk()
    {
        MOUNT_SMALL_DISK(disk);
        const QString file = disk.path() + QStringLiteral("/ASSISTANT.INI");
        Settings settings;
        QVERIFY(loadSettingsFile(file, settings).ok);
        const QByteArray old = fileBytes(file);
        disk.fill();
        settings.examName = QStringLiteral("定期評量二");
        QString error;
        QVERIFY(!saveSettingsFile(file, settings, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileBytes(file), old);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("ASSISTANT.INI"), QStringLiteral("filler")}));
    }

    // Settings saved into a folder that refuses new files: false with a reason, the old file as it
    // was, the caller's values untouched. (The settings dialog's message is tested with it.)
    void settingsInReadOnlyFolder_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("save over the old file") << true;
        QTest::newRow("first start") << false;
    }
    void settingsInReadOnlyFolder()
    {
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ASSISTANT.INI"));
        const QByteArray old("[SCHOOL]\r\nSYEAR=94\r\nPASSWD=ad_\r\n");
        if (existing)
            QVERIFY(writeFileBytes(file, old));
        const ReadOnlyFolder readOnly(dir.path());
        if (!readOnly.isReadOnly())
            QSKIP(ReadOnlyFolder::Skip);

        Settings settings;
        if (existing) {
            QVERIFY(loadSettingsFile(file, settings).ok);
            settings.schoolYear = QStringLiteral("95");
            const Settings kept = settings;
            QString error;
            QVERIFY(!saveSettingsFile(file, settings, &error));
            QVERIFY(!error.isEmpty());
            QCOMPARE(settings.schoolYear, kept.schoolYear);
            QCOMPARE(fileBytes(file), old);
        } else {
            const SettingsLoadResult result = loadSettingsFile(file, settings);
            QVERIFY(!result.ok);
            QVERIFY(!result.error.isEmpty());
            QCOMPARE(settings.dataSourceName, QStringLiteral("KVT5830"));
            QVERIFY(!QFile::exists(file));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 existing ? QStringList{QStringLiteral("ASSISTANT.INI")} : QStringList());
    }
};

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
