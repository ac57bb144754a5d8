#pragma once
// The one run pattern that every master-data import follows: the source snapshots are opened,
// then, in one transaction of the marking database, the target table is emptied, one prepared
// insert executed per source row with the progress shown row by row, and the written table
// optionally read back for duplicate keys; the outcome is told in one message box per pass once
// the transaction is committed. Each import only describes its statements and value rules in an
// ImportPlan.
#include "settings/blanks.h"
#include "transfer/refusedrows.h"
#include "transfer/texts.h"

#include <functional>
#include <optional>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace exam {

class Snapshot;
class Session;
class Statement;
class TransferUi;

// Neighbouring rows with equal keys in the target table, read back sorted by the key.
struct DuplicateCheck
{
    QString query; // reads the target table back, ordered by the key
    QString keyColumn;
    QString sentinel;         // a run of dashes that no key equals
    QStringList labelColumns; // joined without separator between the brackets
    QString middle;           // between the second label and the key
};

// Writes rows into the target table of a pass and collects the ones the marking database refuses.
class RowWriter
{
public:
    using Predicate = std::function<bool(const QVariantList &values)>;
    using KeyOf = std::function<QString(const QVariantList &values)>;
    // `insertSql` is the statement `insert` runs; `keyOf` names a row for the user (the first
    // two values by default).
    RowWriter(QSqlDatabase exam, Statement &insert, const QString &insertSql,
              Predicate refusalExpected = {}, KeyOf keyOf = {})
        : m_exam(exam), m_insert(insert), m_refusalExpected(std::move(refusalExpected)),
          m_keyOf(std::move(keyOf)), m_stored(exam, insertSql)
    {
    }
    // Executes the pass's insert with `values`; a refused row is collected unless nothing was
    // lost: its refusal is expected, or the table already holds the very same row.
    bool insert(const QVariantList &values);
    // Executes a statement of its own on the marking database; its failure is ignored.
    void execute(const QString &sql);
    // Collects a row refused before it reaches the marking database, with the reason.
    void refuse(const QVariantList &values, const QString &reason);
    int refused() const { return m_refused.count(); }
    const RefusedRows &refusedRows() const { return m_refused; }

private:
    QSqlDatabase m_exam;
    Statement &m_insert;
    Predicate m_refusalExpected;
    KeyOf m_keyOf;
    StoredRowCheck m_stored;
    RefusedRows m_refused;
};

// One source query written row by row.
struct ImportPass
{
    QString sourceSql;
    // The school number (of the connection the run reads through) goes before sourceParams.
    bool bySchoolNumber = false;
    QVariantList sourceParams; // bound in order
    QString insertSql;         // with one ? per value
    // Fills `values` (emptied before the call) from the current row of `source`. Returning false
    // skips the row: nothing is inserted, but it is counted in the progress like the others.
    std::function<bool(const Snapshot &source, QVariantList &values)> rowValues;
    // A row that the target table refuses on purpose, because it keeps a row of its own under
    // that key: its refusal is not counted.
    RowWriter::Predicate refusalExpected;
    // Names a refused row for the user; the first two values when not set.
    RowWriter::KeyOf rowKey;
    // Runs after the last row, only when the source had at least one row.
    std::function<void(RowWriter &writer)> afterRows;
    std::optional<DuplicateCheck> check;
    texts::ImportTexts texts;
};

struct ImportPlan
{
    QString deleteSql;          // empties the target table once, before the first pass writes
    QVector<ImportPass> passes; // in order; a source that cannot be opened ends the run unchanged
};

// Runs `plan` on the session's two connections, talking to the window through `ui`.
void runImport(Session &session, TransferUi &ui, const ImportPlan &plan);

// A whole number written with at least `width` digits, the fraction rounded half away from zero.
QString wholeNumberText(double value, int width);

} // namespace exam
