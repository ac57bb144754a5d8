/*
 * Reads the sid and sub keys of one roster table, then updates each of those rows in one
 * transaction with scores drawn from a seeded generator. Each student gets one ability value,
 * shared by all of that student's subjects. Each row gets a noisy total, split into a
 * machine-marked part and a hand-marked part. All keys are read before any update runs, and the
 * select query is gone by then.
 */
#include "tools/devdata/markscores.h"

#include "db/statement.h"

#include <cmath>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

namespace exam::devdata {

namespace {

// The two values the update's where clause matches on, one pair per roster row.
struct RosterKey
{
    QString sid;
    QString sub;
};

// A normally distributed number (Box-Muller).
double gaussian(QRandomGenerator &rng)
{
    // u is taken as one minus the draw so that it is never 0 and log(u) stays finite; the result
    // has mean 0 and standard deviation 1.
    const double u = 1.0 - rng.generateDouble(); // (0, 1]
    const double v = rng.generateDouble();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool markScores(QSqlDatabase exam, const QString &examNo, quint32 seed, QString *error,
                int *rowsMarked)
{
    if (rowsMarked)
        *rowsMarked = 0;
    // The number becomes part of a table name: only the three roster tables are accepted.
    if (examNo != QLatin1String("1") && examNo != QLatin1String("2") &&
        examNo != QLatin1String("3"))
        return fail(error, QStringLiteral("The assessment number must be 1, 2 or 3."));
    const QString table = QStringLiteral("periodical") + examNo;

    QVector<RosterKey> keys;
    {
        QSqlQuery query(exam);
        query.setForwardOnly(true);
        // The order fixes which random draws each row gets, so the same seed on the same roster
        // gives every row the same scores.
        if (!query.exec(QStringLiteral("select sid,sub from ") + table +
                        QStringLiteral(" order by examno,sub,sid")))
            return fail(error, query.lastError().text());
        while (query.next())
            keys.append({query.value(0).toString(), query.value(1).toString()});
    }

    QRandomGenerator rng(seed);
    QHash<QString, double> ability; // per student, so that a student's subjects go together
    Transaction transaction(exam);
    if (!transaction.isActive())
        return fail(error, exam.lastError().text());
    Statement update(exam, QStringLiteral("update ") + table +
                               QStringLiteral(" set score=?,score1=?,score2=?,spec=?,abs=?,"
                                              "upload=1 where sid=? and sub=?"));
    for (const RosterKey &key : std::as_const(keys)) {
        auto found = ability.find(key.sid);
        // A student's first row draws an ability around 70 with a spread of 12; later rows of that
        // student reuse it.
        if (found == ability.end())
            found = ability.insert(key.sid, 70.0 + 12.0 * gaussian(rng));
        double score = 0, score1 = 0, score2 = 0, spec = 0;
        int absent = 0;
        // About one row in fifty is marked absent and keeps every score at 0.
        if (rng.bounded(50) == 0) {
            absent = 1;
        } else {
            // Marked in half points: the machine-marked part in whole even points, the rest by
            // hand, now and then a bonus.
            const double total =
                qBound(0.0, std::round((*found + 8.0 * gaussian(rng)) * 2) / 2, 100.0);
            // For a total of 76.5: 76.5 times 0.6 is 45.9, and 2 times floor(45.9 / 2) gives 44
            // whole even points, leaving 32.5 for score1.
            score = 2 * std::floor(total * 0.6 / 2);
            score1 = total - score;
            if (rng.bounded(30) == 0)
                spec = 1 + rng.bounded(5);
            // About one present row in thirty gets a bonus of 1 to 5; the final score is capped,
            // so 99 plus a bonus of 3 gives 100.
            score2 = qMin(100.0, total + spec);
        }
        // A failed update returns at once without committing, and rowsMarked stays 0.
        if (!update.exec({score, score1, score2, spec, absent, key.sid, key.sub}))
            return fail(error, update.lastError());
    }
    if (!transaction.commit())
        return fail(error, exam.lastError().text());
    if (rowsMarked)
        *rowsMarked = int(keys.size());
    return true;
}

} // namespace exam::devdata
