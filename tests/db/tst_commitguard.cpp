// The critical section around commits that an interruption of the batch run respects: it waits
// for a commit in progress, keeps later commits from starting, and tells whether anything was
// committed before. The interruption holds the section for the rest of the process, so this
// program checks all of it in one test.
#include "db/commitguard.h"

#include <atomic>
#include <QTest>
#include <QThread>
#include <thread>

using namespace exam;

class TestCommitGuard : public QObject
{
    Q_OBJECT

private slots:
    void interruptionWaitsForCommit()
    {
        {
            CommitGuard done;
            done.committed();
        }
        std::atomic<bool> held{false};
        bool changed = false;
        std::thread interruption;
        bool heldDuringCommit = true;
        {
            CommitGuard outer; // a school commit and the marking commit after it
            {
                CommitGuard inner; // guards nest
            }
            interruption = std::thread([&] {
                changed = holdCommits();
                held = true;
            });
            QThread::msleep(200);
            heldDuringCommit = held;
        }
        interruption.join();
        QVERIFY(!heldDuringCommit);
        QVERIFY(held);
        QVERIFY(changed);

        // No commit starts once the interruption holds the section.
        static std::atomic<bool> started{false};
        std::thread([] {
            CommitGuard late;
            started = true;
        }).detach();
        QThread::msleep(200);
        QVERIFY(!started);
    }
};

QTEST_GUILESS_MAIN(TestCommitGuard)
#include "tst_commitguard.moc"
