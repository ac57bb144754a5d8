// A school server that stops answering in the middle of a run: its PostgreSQL backend is stopped
// (SIGSTOP), so that no statement time-out of the server or cancel request can help. The run ends
// with its failure text soon after the time limit, nothing is marked, and once the server answers
// again the same session opens a new connection and the next run does the whole work.
#include "db/session.h"
#include "db/snapshot.h"
#include "db/statement.h"
#include "tests/reliability/hostile.h"
#include "transfer/transfers.h"

#include <QElapsedTimer>
#include <QSqlError>

#include <csignal>
#include <functional>
#include <sys/types.h>

using namespace exam;
using namespace exam::test;
using namespace exam::test::hostile;

namespace {

// Short, so that the test need not wait the real 15 seconds (tst_batchrun does, once).
constexpr qint64 LimitMs = 1500;
// The socket is cut one second after the limit, when the server did not cancel by itself.
constexpr qint64 CutMs = LimitMs + 1000;

const QString Prefix = QStringLiteral("94學年第1學期定期評量一");
const int Students = 12;
const int EarlierScore = 50;

QString sidOf(int i)
{
    return QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
}

// The server process of one connection of this test's own database, stopped while it lives.
// The server is shared with other tests: the process is checked to serve `database` first.
class StoppedBackend
{
public:
    StoppedBackend(const SchoolDb &school, qint64 pid) : m_pid(pid)
    {
        const auto rows =
            school.rows(QStringLiteral("select datname from pg_stat_activity where pid=?"), {pid});
        if (rows.size() != 1 || rows.first().value(0) != school.connectionSettings().databaseName)
            return;
        m_stopped = kill(pid_t(pid), SIGSTOP) == 0;
    }
    ~StoppedBackend() { resume(); }
    StoppedBackend(const StoppedBackend &) = delete;
    StoppedBackend &operator=(const StoppedBackend &) = delete;
    bool stopped() const { return m_stopped; }
    void resume()
    {
        if (m_stopped)
            kill(pid_t(m_pid), SIGCONT);
        m_stopped = false;
    }

private:
    qint64 m_pid;
    bool m_stopped = false;
};

qint64 backendOf(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select pg_backend_pid()")) || !query.next()) {
        qWarning().noquote() << "no backend:" << query.lastError().text();
        return 0;
    }
    return query.value(0).toLongLong();
}

// Stops the session's backend when the run reports the given row done (0: before the run).
class StoppingUi : public RecordingUi
{
public:
    std::function<void()> atRow;
    qint64 stopRow = 0;
    void setProgress(qint64 value, qint64 maximum) override
    {
        RecordingUi::setProgress(value, maximum);
        if (atRow && value == stopRow && maximum > 0) {
            atRow();
            atRow = nullptr;
        }
    }
};

struct Fixture
{
    std::unique_ptr<SchoolDb> school;
    MarkingFolder marking;
    std::unique_ptr<Session> session;
    StoppingUi ui;

    // Students with a ready score each, their assessment records and the term's settings. When
    // `absent`, every student missed the exam and each record still holds a score sent earlier,
    // which the export asks the school about, row by row.
    void fill(bool absent = false)
    {
        QVERIFY(school->insert(
            QStringLiteral("subdat"),
            {QStringLiteral("subno"), QStringLiteral("scname"), QStringLiteral("schno")},
            {QStringLiteral("123456"), QStringLiteral("國文"), SchoolNo}));
        QVERIFY(school->insert(QStringLiteral("nieset"),
                               {QStringLiteral("seyear"), QStringLiteral("sesem"),
                                QStringLiteral("year"), QStringLiteral("subno"),
                                QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")},
                               {QStringLiteral("094"), QStringLiteral("1"), QStringLiteral("1"),
                                QStringLiteral("123456"), QStringLiteral("1"), QStringLiteral("0"),
                                QStringLiteral("0")}));
        for (int i = 1; i <= Students; ++i) {
            const QString seat = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(school->insert(
                QStringLiteral("student"),
                {QStringLiteral("stdno"), QStringLiteral("year"), QStringLiteral("name"),
                 QStringLiteral("year11"), QStringLiteral("schno"), QStringLiteral("del")},
                {sidOf(i), QStringLiteral("1"), QStringLiteral("生%1").arg(i),
                 QStringLiteral("01") + seat, SchoolNo, QStringLiteral("在籍")}));
            QVERIFY(school->insert(
                QStringLiteral("per_niegen"),
                {QStringLiteral("stdno"), QStringLiteral("subno"), QStringLiteral("seyear"),
                 QStringLiteral("sesem"), QStringLiteral("s1grade")},
                {sidOf(i), QStringLiteral("123456"), QStringLiteral("094"), QStringLiteral("1"),
                 absent ? QVariant(EarlierScore) : QVariant()}));
            QVERIFY(marking.exec(
                QStringLiteral("insert into name(class,seat,name,sid,examno,gro) "
                               "values('101',?,?,?,?,'00')"),
                {seat, QStringLiteral("生%1").arg(i), sidOf(i), QStringLiteral("101") + seat}));
            QVERIFY(marking.exec(
                QStringLiteral("insert into periodical1(sid,class,seat,examno,namec,sub,tchno,gro,"
                               "examsnot,score2,abs,upload) "
                               "values(?,'101',?,?,?,'123456','T01','00','0',?,?,1)"),
                {sidOf(i), seat, QStringLiteral("101") + seat, QStringLiteral("生%1").arg(i),
                 60 + i, absent ? 1 : 0}));
        }
        QVERIFY(marking.exec(
            QStringLiteral("insert into course(clsno,subjno,tchno) values('101','123456','T01')")));
    }

    QStringList scoresSent() const
    {
        QStringList result;
        for (const QStringList &row :
             school->rows(QStringLiteral("select stdno,s1grade from per_niegen order by stdno")))
            result.append(row.join(QLatin1Char('|')));
        return result;
    }
};

// The school's scores after a whole export: the marking's, or those of the earlier export
// where every student was absent.
QStringList allScoresSent(bool absent)
{
    QStringList result;
    for (int i = 1; i <= Students; ++i)
        result.append(sidOf(i) + QLatin1Char('|') +
                      QString::number(absent ? EarlierScore : 60 + i));
    return result;
}

using Transfer = void (*)(Session &, TransferUi &);

} // namespace

class TestStalledSchool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("EXAM_SCHOOL_TIME_LIMIT_MS", QByteArray::number(LimitMs)); }

    void stalledRun_data()
    {
        QTest::addColumn<int>("transfer");
        QTest::addColumn<int>("stopRow");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("done");
        QTest::addColumn<bool>("absent");
        const QString exportFailed = Prefix + QStringLiteral("考試科目成績資料匯出錯誤!\r\n"
                                                             "校務行政資料庫的成績沒有任何變更, "
                                                             "所有成績仍待匯出!");
        const QString exportDone = Prefix + QStringLiteral("考試科目成績資料匯出完成!");
        // 0: the roster's read, 1: the student import's read, 2: the export's updates. The
        // rebuild (answered Yes twice) replaces a roster whose scores were never exported.
        QTest::newRow("roster read")
            << 0 << 0 << Prefix + QStringLiteral("考試科目資料匯入失敗, 請重新執行!")
            << int(MbCritical)
            << Prefix + QStringLiteral("考試科目資料匯入完成!\r\n已清除 12 筆尚未匯出的成績或"
                                       "缺考資料!")
            << false;
        QTest::newRow("student read")
            << 1 << 0 << QStringLiteral("學生資料匯入失敗, 請重新執行!") << int(MbCritical)
            << QStringLiteral("學生資料匯入完成!") << false;
        QTest::newRow("export first update")
            << 2 << 0 << exportFailed << int(MbInformation) << exportDone << false;
        QTest::newRow("export in the middle")
            << 2 << 5 << exportFailed << int(MbInformation) << exportDone << false;
        // Absent rows write nothing: the run asks whether each record keeps an earlier score.
        QTest::newRow("export asking about an absent row")
            << 2 << 5 << exportFailed << int(MbInformation)
            << exportDone +
                   QStringLiteral("\r\n有 12 筆缺考資料在校務行政資料庫仍留有先前匯出的成績,"
                                  " 未予變更, 請檢查!")
            << true;
    }
    void stalledRun()
    {
        QFETCH(int, transfer);
        QFETCH(int, stopRow);
        QFETCH(QString, failure);
        QFETCH(int, flags);
        QFETCH(QString, done);
        QFETCH(bool, absent);
        const Transfer transfers[] = {importRosterFromSettings, importStudents,
                                      exportScoresToSchool};
        const Transfer run = transfers[transfer];

        EXAM_OPEN_FIXTURE(f, SchoolKind::Postgres);
        f.session->schoolNumber = SchoolNo;
        f.fill(absent);
        const TableContents before = snapshot(f.marking.db(), markingTables());

        const qint64 pid = backendOf(f.session->schoolConnection());
        QVERIFY(pid > 0);
        std::unique_ptr<StoppedBackend> stopped;
        QElapsedTimer sinceStop;
        auto stop = [&] {
            stopped = std::make_unique<StoppedBackend>(*f.school, pid);
            sinceStop.start();
        };
        if (stopRow == 0) {
            stop();
        } else {
            f.ui.stopRow = stopRow;
            f.ui.atRow = stop;
        }
        f.ui.answers = {IdYes};
        run(*f.session, f.ui);
        const qint64 waited = sinceStop.elapsed();
        QVERIFY(stopped);
        QVERIFY2(stopped->stopped(), "the backend could not be stopped");
        // The run waited for the limit, and not much longer.
        QVERIFY2(waited >= LimitMs && waited < CutMs + 3000, qPrintable(QString::number(waited)));
        // The failure text, and after it what the run left behind where the transfer says so.
        QVERIFY2(f.ui.lastText().startsWith(failure), qPrintable(f.ui.lastText()));
        QCOMPARE(f.ui.lastFlags(), flags);
        // Nothing in the marking database changed: no roster row, no student, no mark.
        QVERIFY(sameExcept(before, snapshot(f.marking.db(), markingTables()), {}));

        stopped->resume();
        RecordingUi again;
        again.answers = {IdYes};
        run(*f.session, again);
        QCOMPARE(again.lastText(), done);
        QVERIFY(f.session->schoolConnected);
        if (transfer == 2) {
            QCOMPARE(f.scoresSent(), allScoresSent(absent));
            QCOMPARE(f.marking
                         .rows(QStringLiteral("select count(*) from periodical1 where "
                                              "upload=2"))
                         .value(0)
                         .value(0),
                     QString::number(Students));
        }
    }

    // A statement on the lost connection, made before the session opened a new one, fails at
    // once instead of waiting again; a transaction on it never reports a commit.
    void lostConnectionFailsAtOnce()
    {
        EXAM_OPEN_FIXTURE(f, SchoolKind::Postgres);
        QSqlDatabase school = f.session->schoolConnection();
        const qint64 pid = backendOf(school);
        QVERIFY(pid > 0);
        Transaction transaction(school);
        QVERIFY(transaction.isActive());
        Statement update(school, QStringLiteral("update per_niegen set s1grade=? where stdno=?"));
        QVERIFY(update.isPrepared());
        {
            StoppedBackend stopped(*f.school, pid);
            QVERIFY(stopped.stopped());
            QElapsedTimer timer;
            timer.start();
            QVERIFY(!update.exec({1, QStringLiteral("S001")}));
            QVERIFY(timer.elapsed() >= LimitMs);
            QCOMPARE(update.lastError(),
                     QStringLiteral("校務行政資料庫超過 1.5 秒沒有回應, 已中斷連線"));
            timer.restart();
            QVERIFY(!update.exec({2, QStringLiteral("S002")}));
            QVERIFY(!transaction.commit());
            QVERIFY(!openSnapshot(school, QStringLiteral("select * from basbas")));
            QVERIFY(timer.elapsed() < 500);
        }
        // The session's connection is a new one, on another backend.
        QSqlDatabase reopened = f.session->schoolConnection();
        QVERIFY(reopened.connectionName() != school.connectionName());
        const qint64 newPid = backendOf(reopened);
        QVERIFY(newPid > 0 && newPid != pid);
        QVERIFY(openSnapshot(reopened, QStringLiteral("select * from basbas")));
    }
};

QTEST_GUILESS_MAIN(TestStalledSchool)
#include "tst_stalledschool.moc"
