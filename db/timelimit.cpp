/*
 * Enforces per-connection call limits with one detached watchdog thread that shuts down the
 * sockets of any armed call still running a grace second past its connection's limit.
 * watchConnection records each connection's new sockets in a name-keyed registry. A CallWatch arms
 * the watchdog on construction, can rearm it, and disarms it on destruction. The watchdog's mutex
 * guards both the armed list and every connection's lost flag. setQueryTimeout additionally hands
 * the limit to an ODBC statement as its query time-out.
 */
#include "db/timelimit.h"

#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace exam {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds DefaultLimit{15000};
// A server that still answers cancels the statement itself at the limit; the socket is cut a
// little later, so that such a server keeps its connection.
constexpr milliseconds CutGrace{1000};

QMutex registryLock;
QHash<QString, std::shared_ptr<WatchedConnection>> registry;

} // namespace

// One thread for the whole process. It sleeps until the earliest armed deadline (or until
// something is armed) and cuts the connection of every call that is past its deadline.
class CallWatchdog
{
public:
    static CallWatchdog &instance()
    {
        // Never destroyed: a call may still be armed while the process ends.
        static CallWatchdog *watchdog = new CallWatchdog;
        return *watchdog;
    }

    quint64 arm(const std::shared_ptr<WatchedConnection> &watched)
    {
        // Computed before taking the lock; with the default limit the call is cut 15000 + 1000 ms
        // after arming.
        const Clock::time_point deadline = Clock::now() + watched->limit() + CutGrace;
        std::lock_guard lock(m_lock);
        // A lost connection is not armed again: 0 tells CallWatch there is nothing to disarm or
        // rearm.
        if (watched->m_lost)
            return 0;
        // Pre-increment starts ids at 1, keeping 0 free to mean "not armed".
        const quint64 id = ++m_lastId;
        m_armed.push_back({id, deadline, watched});
        // The thread wakes by itself at an earlier deadline; only a sleeping one is woken.
        if (deadline < m_wakeAt)
            m_wake.notify_one();
        return id;
    }

    void rearm(quint64 id)
    {
        std::lock_guard lock(m_lock);
        for (Armed &armed : m_armed) {
            if (armed.id == id)
                armed.deadline = Clock::now() + armed.watched->limit() + CutGrace;
        }
    }

    void disarm(quint64 id)
    {
        std::lock_guard lock(m_lock);
        m_armed.erase(std::remove_if(m_armed.begin(), m_armed.end(),
                                     [id](const Armed &armed) { return armed.id == id; }),
                      m_armed.end());
    }

    bool lost(const WatchedConnection &watched)
    {
        std::lock_guard lock(m_lock);
        return watched.m_lost;
    }

private:
    struct Armed
    {
        quint64 id;
        Clock::time_point deadline;
        std::shared_ptr<WatchedConnection> watched;
    };

    CallWatchdog()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            const Clock::time_point now = Clock::now();
            // Recomputed on every pass as the earliest remaining deadline, so arm can tell whether
            // the sleeping thread must be woken early.
            m_wakeAt = Clock::time_point::max();
            for (auto it = m_armed.begin(); it != m_armed.end();) {
                if (it->deadline <= now) {
                    cut(*it->watched);
                    it = m_armed.erase(it);
                } else {
                    m_wakeAt = std::min(m_wakeAt, it->deadline);
                    ++it;
                }
            }
            // With nothing armed the thread sleeps until arm notifies it; a spurious wake only
            // repeats the scan.
            if (m_wakeAt == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, m_wakeAt);
        }
    }

    // Under the lock: the call's thread cannot disarm, so the connection cannot be closed and
    // its descriptors reused meanwhile.
    static void cut(WatchedConnection &watched)
    {
        // Nothing here clears the flag, so once set the connection stays lost, and arm refuses it.
        watched.m_lost = true;
        for (const SocketId &socket : watched.m_sockets)
            shutDownSocket(socket);
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<Armed> m_armed;
    quint64 m_lastId = 0;
    Clock::time_point m_wakeAt = Clock::time_point::max();
};

milliseconds schoolTimeLimit()
{
    bool ok = false;
    // A text that is not a number, or a value of 0 or below, falls back to the default; "250"
    // gives 250 ms.
    const qint64 value = qEnvironmentVariable("EXAM_SCHOOL_TIME_LIMIT_MS").toLongLong(&ok);
    return ok && value > 0 ? milliseconds(value) : DefaultLimit;
}

QString timeLimitText(milliseconds limit)
{
    return QStringLiteral("校務行政資料庫超過 %1 秒沒有回應, 已中斷連線")
        .arg(QString::number(double(limit.count()) / 1000.0));
}

unsigned long WatchedConnection::queryTimeoutSeconds() const
{
    // Rounds up to whole seconds with a floor of 1: 1500 ms gives 2, 250 ms gives 1.
    return static_cast<unsigned long>(std::max<qint64>(1, (m_limit.count() + 999) / 1000));
}

bool WatchedConnection::lost() const
{
    return CallWatchdog::instance().lost(*this);
}

void watchConnection(const QSqlDatabase &db, const SocketSnapshot &before, milliseconds limit)
{
    std::vector<SocketId> sockets;
    for (const SocketId &socket : openSockets()) {
        // A socket belongs to the new connection only when its device and inode pair was not open
        // in the snapshot.
        const bool old = std::any_of(
            before.sockets.begin(), before.sockets.end(), [&socket](const SocketId &known) {
                return known.device == socket.device && known.inode == socket.inode;
            });
        if (!old)
            sockets.push_back(socket);
    }
    // A watch whose socket list is empty is still registered, so its limit is still armed.
    auto watched = std::make_shared<WatchedConnection>(std::move(sockets), limit);
    QMutexLocker lock(&registryLock);
    // A watch already registered under the same name is replaced; CallWatch objects holding it
    // keep it alive until they end.
    registry.insert(db.connectionName(), std::move(watched));
}

void unwatchConnection(const QString &name)
{
    QMutexLocker lock(&registryLock);
    registry.remove(name);
}

std::shared_ptr<WatchedConnection> watchedConnection(const QSqlDatabase &db)
{
    QMutexLocker lock(&registryLock);
    // With no watch registered at all, returns null without looking up the name.
    if (registry.isEmpty())
        return nullptr;
    return registry.value(db.connectionName());
}

bool connectionLost(const QString &name)
{
    std::shared_ptr<WatchedConnection> watched;
    {
        QMutexLocker lock(&registryLock);
        // The pointer is copied under the registry lock and queried after releasing it, so the
        // registry lock is never held while the watchdog's lock is taken.
        watched = registry.value(name);
    }
    return watched && watched->lost();
}

CallWatch::CallWatch(std::shared_ptr<WatchedConnection> watched) : m_watched(std::move(watched))
{
    if (m_watched)
        m_id = CallWatchdog::instance().arm(m_watched);
}

CallWatch::~CallWatch()
{
    if (m_id)
        CallWatchdog::instance().disarm(m_id);
}

void CallWatch::restart()
{
    if (m_id)
        CallWatchdog::instance().rearm(m_id);
}

void setQueryTimeout(void *statementHandle, const WatchedConnection *watched)
{
    // The statement attribute carries the number of seconds in the pointer argument itself.
    if (watched && statementHandle != SQL_NULL_HSTMT)
        SQLSetStmtAttr(static_cast<SQLHSTMT>(statementHandle), SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(SQLULEN(watched->queryTimeoutSeconds())), 0);
}

void setQueryTimeout(const QSqlQuery &query, const WatchedConnection *watched)
{
    if (!watched || !query.result())
        return;
    const QVariant handle = query.result()->handle();
    // The handle is read as a raw pointer only when the variant holds exactly a pointer-sized
    // value; anything else leaves the time-out unset.
    if (handle.isValid() && handle.metaType().sizeOf() == int(sizeof(SQLHANDLE)))
        setQueryTimeout(*static_cast<void *const *>(handle.constData()), watched);
}

} // namespace exam
