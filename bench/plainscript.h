#pragma once
// The roster rebuild as a school's IT person might write it in thirty lines instead, to measure
// the rebuild against: the same sources read with QSqlQuery, the roster emptied and the same rows
// built and inserted with one prepared QSqlQuery, all in one transaction of Qt's own. The
// rebuild is meant to be at least twice as fast as this script run as a program of its own.
#include "bench/floors.h"

#include <memory>
#include <optional>
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

class QProcess;

namespace exam {
class Session;
}

namespace exam::bench {

struct ScriptComparison
{
    double transferSeconds = 0; // the rebuild, median
    double scriptSeconds = 0;   // the script in a process of its own, median
    int runs = 0;               // of each
    // The rebuild's floor measured in turn with the script once more: what any writer of the
    // same single-row statements could reach at best.
    double floorSeconds = 0;
    double scriptSecondsByFloor = 0;
    // The rebuild measured in turn with the script's inserts alone (its rows handed to it, as
    // no real script has them): how much of the script is SQLite's own work.
    double transferSecondsByInserts = 0;
    double insertsSeconds = 0;
    // The rebuild measured in turn with the script run inside the bench, with SQLite tuned as
    // the assistant tunes it.
    double transferSecondsInProcess = 0;
    double inProcessSeconds = 0;
    bool sameRows = false; // the script left the roster exactly as the rebuild does
    // How many times faster the rebuild is, and its floor.
    double speedup() const { return transferSeconds > 0 ? scriptSeconds / transferSeconds : 0; }
    double floorSpeedup() const
    {
        return floorSeconds > 0 ? scriptSecondsByFloor / floorSeconds : 0;
    }
    double inProcessSpeedup() const
    {
        return transferSecondsInProcess > 0 ? inProcessSeconds / transferSecondsInProcess : 0;
    }
    double insertsSpeedup() const
    {
        return transferSecondsByInserts > 0 ? insertsSeconds / transferSecondsByInserts : 0;
    }
};

// What the script works on: the two connections and the current assessment.
struct ScriptSource
{
    QSqlDatabase school;
    QSqlDatabase exam;
    QString rosterTable;
    QString flagColumn;
    QString schoolYear; // three digits, as the school stores it
    bool dedicatedOperator = false;
};
// The session's connections and current assessment; nothing without an assessment.
std::optional<ScriptSource> scriptSourceOf(Session &session);

// Runs the script once. False (with `error`) when a statement fails.
bool runPlainScript(const ScriptSource &source, QString *error);

// The script as the program of its own that it would be: a child process of the bench with its
// own connections to the same databases, and SQLite as the library comes (the bench, as the
// assistant, tunes it for itself: configureSqliteLibrary).
class ScriptProcess
{
public:
    ScriptProcess();
    ~ScriptProcess();
    ScriptProcess(const ScriptProcess &) = delete;
    ScriptProcess &operator=(const ScriptProcess &) = delete;
    // Starts the child on the session's databases. False (with `error`) when it cannot.
    bool start(Session &session, QString *error);
    // Runs the script once in the child and waits for it.
    bool run(QString *error);

private:
    void stop();
    std::unique_ptr<QProcess> m_process;
};

// The child's side, run by the bench's main() when it is started with ScriptProcessOption,
// before anything else: reads the connections from its input, then runs the script at each
// "run" line and answers "ok" or "failed <reason>".
extern const char ScriptProcessOption[];
int runScriptProcess(int argc, char *argv[]);

// The script's inserts alone: the reads of the rebuild's floor `plan` run and thrown away, then
// the roster `table` emptied and the plan's rows inserted. False (with `error`) when a
// statement fails.
bool runInsertScript(const FloorPlan &plan, const QString &table, QString *error);

// A digest of every value of `table` in row order; empty when it cannot be read.
QByteArray tableDigest(QSqlDatabase db, const QString &table);

} // namespace exam::bench
