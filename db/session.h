#pragma once
// One running program's state and its two connections. The GUI, the batch front-end, the tests
// and the benchmark each create their own; nothing is global.
#include "db/appstate.h"
#include "db/connstring.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace exam {

enum class MarkingFormat { Missing, Sqlite, Jet, Unknown };

// Tells the kind of a marking database file by its first bytes.
MarkingFormat detectMarkingFormat(const QString &path);

class Session : public AppState
{
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The names of the three assessments, as the menus and messages show them.
    void fillExamNames();

    // Builds schoolConnectionString from the current settings, each value in the form the data
    // source's driver reads literally.
    void buildSchoolConnectionString();

    // (Re)connects schoolConnection with what buildSchoolConnectionString prepared, reads
    // schoolNumber from basbas and sets schoolConnected. Shows nothing; the reason of a failure
    // (the driver's text, or why the settings cannot be sent) is kept in lastSchoolError(), without
    // the password.
    void loadSchoolNumber();
    QString lastSchoolError() const { return m_schoolError; }
    // Connects again after the connection settings changed: builds the connection string, drops
    // the old connection and its school number, and loads the number from the new one. A failure
    // is tried again by the next schoolConnection().
    void reconnectSchool();

    // Opens exam.mdb in appPath by its content. False with a reason (driver's text included).
    bool openMarkingConnection(QString *error = nullptr);
    // Opens the marking connection through ODBC with `connection`, the way an Access file is
    // opened. The tests also reach an SQLite exam.mdb so, through the SQLite3 driver, to run the
    // statements an Access file gets. False with the driver's reason.
    bool openMarkingConnectionThroughOdbc(const OdbcConnectionText &connection,
                                          QString *error = nullptr);

    // The school connection. After a call on it was cut off at the time limit, a new one is
    // opened here (schoolConnected tells whether that worked): hold the returned connection for
    // as long as a transaction on it lasts.
    QSqlDatabase schoolConnection();
    QSqlDatabase markingConnection() const;

    // How long a write waits for another writer of the marking database before the run gives
    // up: long enough to outlast the marking program's own short writes and the commit of
    // another run, short enough that nobody watches an hourglass while another program keeps
    // the file locked. EXAM_MARKING_BUSY_WAIT_MS overrides it (tests use a short wait).
    static constexpr int DefaultMarkingBusyWaitMs = 5000;
    int markingBusyWaitMs = DefaultMarkingBusyWaitMs;

    // Releases both connections (every query on them must be gone first).
    void closeConnections();

private:
    QString m_schoolName; // Qt connection names, unique per session
    QString m_markingName;
    QString m_schoolError;
    OdbcConnectionText m_schoolConnection;
    bool m_schoolLost = false;     // lost, and opening a new one failed
    QStringList m_lostSchoolNames; // lost connections, released with the session
};

} // namespace exam
