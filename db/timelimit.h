#pragma once
// A time limit on every call on a connection (the school database's): a call that has not
// returned after the limit is cut off by shutting the connection's socket down, so that even a
// server that stopped answering altogether cannot hold the program. The connection then counts
// as lost for good: every later call on it fails at once, and the session opens a new one.
// Servers that still answer are also given the limit as the statement time-out, so that they
// cancel a slow statement themselves and the connection survives. Some drivers pay for that with
// round trips (the PostgreSQL driver sets the server's statement_timeout before and after every
// statement), so a statement run once a row uses it only where no socket can be cut.
#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

#include "db/sockets.h"

class QSqlQuery;

namespace exam {

// 15 seconds, or the milliseconds in EXAM_SCHOOL_TIME_LIMIT_MS (for tests that cannot wait).
std::chrono::milliseconds schoolTimeLimit();

// The reason a cut-off call reports.
QString timeLimitText(std::chrono::milliseconds limit);

// One connection under a limit.
class WatchedConnection
{
public:
    WatchedConnection(std::vector<SocketId> sockets, std::chrono::milliseconds limit)
        : m_sockets(std::move(sockets)), m_limit(limit)
    {
    }
    std::chrono::milliseconds limit() const { return m_limit; }
    // Whole seconds for the driver's statement time-out, never 0 (which means none).
    unsigned long queryTimeoutSeconds() const;
    // A call was cut off: the connection is lost.
    bool lost() const;
    // The connection's sockets are known, so a call can be cut off.
    bool canCut() const { return !m_sockets.empty(); }
    QString lostText() const { return timeLimitText(m_limit); }

private:
    friend class CallWatchdog;
    const std::vector<SocketId> m_sockets;
    const std::chrono::milliseconds m_limit;
    bool m_lost = false; // guarded by the watchdog's lock
};

// The sockets open before a connection is made; taken just before opening it.
struct SocketSnapshot
{
    SocketSnapshot() : sockets(openSockets()) {}
    std::vector<SocketId> sockets;
};

// Puts the just opened `db` under `limit`; its sockets are those that appeared since `before`.
void watchConnection(const QSqlDatabase &db, const SocketSnapshot &before,
                     std::chrono::milliseconds limit);
// Drops the watch of the connection named `name` (it is being closed).
void unwatchConnection(const QString &name);
// The watch of `db`, or null for a connection without a limit.
std::shared_ptr<WatchedConnection> watchedConnection(const QSqlDatabase &db);
// A call on the connection named `name` was cut off.
bool connectionLost(const QString &name);

// Arms the limit for the calls made while it lives (nothing for a connection without a watch).
class CallWatch
{
public:
    explicit CallWatch(std::shared_ptr<WatchedConnection> watched);
    explicit CallWatch(const QSqlDatabase &db) : CallWatch(watchedConnection(db)) {}
    ~CallWatch();
    CallWatch(const CallWatch &) = delete;
    CallWatch &operator=(const CallWatch &) = delete;

    // Gives the next call the whole limit again (one call a fetched block or row).
    void restart();
    // The connection is lost, by this call or an earlier one.
    bool lost() const { return m_watched && m_watched->lost(); }
    const WatchedConnection *watched() const { return m_watched.get(); }

private:
    std::shared_ptr<WatchedConnection> m_watched;
    quint64 m_id = 0;
};

// Sets the driver's statement time-out of an ODBC statement handle, or of a prepared query, on a
// watched connection; nothing for a connection without a watch.
void setQueryTimeout(void *statementHandle, const WatchedConnection *watched);
void setQueryTimeout(const QSqlQuery &query, const WatchedConnection *watched);

} // namespace exam
