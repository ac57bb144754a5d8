#pragma once
// One data-changing statement run for many rows through ODBC parameter arrays: a block of rows
// in one call, which a network driver sends in one round trip, instead of one call a row; each
// row still with its own count of affected rows. Only for drivers that report a count for every
// row of an array (the PostgreSQL driver, for one); elsewhere open() gives nothing and the
// caller runs the rows one by one as before.
//
// Values are bound as Qt's ODBC driver binds a qint64 and a QString (a big integer; a wide text
// sized in bytes), an invalid QVariant as Null and a null text as the empty text (as Statement
// does). A text column's size is that of the longest text of the block.
#include <memory>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVector>

namespace exam {

class OdbcBatch
{
public:
    enum class Kind { Integer, Text };

    // Nothing when `db` is not an open ODBC connection, its driver gives no count for each row
    // of an array, or `sql` cannot be prepared. `kinds` are the statement's markers in order.
    static std::unique_ptr<OdbcBatch> open(QSqlDatabase db, const QString &sql,
                                           const QVector<Kind> &kinds);
    ~OdbcBatch();
    OdbcBatch(const OdbcBatch &) = delete;
    OdbcBatch &operator=(const OdbcBatch &) = delete;

    // The rows a block holds at most. A block starts at one row and grows or shrinks with the
    // time its rows take, so that one call stays far below the school's time limit even on a
    // server that takes long for each row. A full block must be run before the next row is
    // added.
    static constexpr qsizetype MaxRows = 200;

    // Queues one row: one value for each marker, of its kind (or invalid for Null). False, and
    // nothing queued, for a value of another kind or a full block.
    bool add(const QVariantList &values);
    qsizetype size() const;
    bool isFull() const;

    // Runs the queued rows and empties the block. `affected` gets each row's count, in order.
    // False when the driver refused a row or the call failed (lastError() tells why): then no
    // row of the block can be taken as written, and in a transaction the caller rolls back.
    bool run(QVector<int> *affected);
    QString lastError() const;

private:
    struct Private;
    explicit OdbcBatch(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace exam
