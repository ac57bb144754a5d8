/*
 * Gathers rows into one flat list of values and sends them as multi-row inserts. add() sends as
 * soon as a full batch of m_batchRows rows is pending, and finish() sends the rest one row at a
 * time. At most two statements are prepared, one for a full batch and one for a single row, and
 * each is kept for reuse.
 */
#include "tools/devdata/rowwriter.h"

namespace exam::devdata {

// A batch size below 1 becomes 1, which sends every row through the single-row statement.
RowWriter::RowWriter(QSqlDatabase db, const QString &table, const QStringList &columns,
                     int rowsPerStatement)
    : m_db(db), m_table(table), m_columns(columns), m_batchRows(qMax(1, rowsPerStatement))
{
}

RowWriter::~RowWriter() = default;

// For three columns a, b, c and two rows this gives: insert into t (a,b,c) values (?,?,?),(?,?,?).
QString RowWriter::insertText(int rows) const
{
    QString one = QStringLiteral("(?");
    for (qsizetype i = 1; i < m_columns.size(); ++i)
        one += QStringLiteral(",?");
    one += QLatin1Char(')');
    QStringList tuples;
    for (int i = 0; i < rows; ++i)
        tuples << one;
    return QStringLiteral("insert into ") + m_table + QStringLiteral(" (") +
           m_columns.join(QLatin1Char(',')) + QStringLiteral(") values ") +
           tuples.join(QLatin1Char(','));
}

bool RowWriter::add(const QVariantList &row)
{
    // A row of the wrong width is refused before it joins the pending list, so the list always
    // holds whole rows.
    if (row.size() != m_columns.size()) {
        m_error = QStringLiteral("%1: %2 values for %3 columns")
                      .arg(m_table)
                      .arg(row.size())
                      .arg(m_columns.size());
        return false;
    }
    m_pending += row;
    // The batch is full when it holds batchRows times the width in values; 64 rows of 5 columns
    // make 320 values.
    if (m_pending.size() < m_batchRows * m_columns.size())
        return true;
    return send(m_batchRows);
}

bool RowWriter::finish()
{
    // The tail goes row by row, so that only two statements are ever prepared.
    const int rows = int(m_pending.size() / qMax<qsizetype>(1, m_columns.size()));
    if (rows == 0)
        return true;
    return send(rows);
}

bool RowWriter::send(int rows)
{
    // With a batch size of 1 this path is skipped, and only the single-row statement is ever
    // prepared.
    if (rows == m_batchRows && m_batchRows > 1) {
        if (!m_batch)
            m_batch = std::make_unique<Statement>(m_db, insertText(m_batchRows));
        if (!m_batch->exec(m_pending)) {
            m_error = m_table + QStringLiteral(": ") + m_batch->lastError();
            return false;
        }
        m_written += rows;
        m_pending.clear();
        return true;
    }
    if (!m_single)
        m_single = std::make_unique<Statement>(m_db, insertText(1));
    const qsizetype width = m_columns.size();
    for (int row = 0; row < rows; ++row) {
        // When a row fails, the rows already sent stay written and counted, and the pending list
        // is not cleared.
        if (!m_single->exec(m_pending.mid(row * width, width))) {
            m_error = m_table + QStringLiteral(": ") + m_single->lastError();
            return false;
        }
        ++m_written;
    }
    m_pending.clear();
    return true;
}

} // namespace exam::devdata
