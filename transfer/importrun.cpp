#include "transfer/importrun.h"

#include "db/session.h"
#include "db/snapshot.h"
#include "db/sourcetext.h"
#include "db/statement.h"
#include "settings/numeric.h"
#include "transfer/examdata.h"
#include "transfer/transferrun.h"
#include "transfer/transferui.h"

#include <algorithm>
#include <cmath>

namespace exam {

namespace {

const QString Crlf = QStringLiteral("\r\n");

// A message box of the run. They are shown once the run's writes are committed, so that no box
// says "完成" of rows that a failed commit then takes back; the list of refused rows is written
// then too.
struct Message
{
    QString text;
    int flags;
    RefusedRows refused;
    QString transfer; // names the list of refused rows
};

// A pass's last box, with the rows the marking database refused.
Message finalMessage(const QString &text, int flags, const RefusedRows &refused,
                     const ImportPass &pass)
{
    return {text, refused.isEmpty() ? flags : int(MbCritical), refused,
            transferOf(pass.texts.completion)};
}

void show(TransferRun &run, const Message &message, const QString &folder)
{
    QString text = message.text;
    if (!message.refused.isEmpty())
        text += Crlf + message.refused.report(run.ui(), folder, message.transfer);
    run.message(text, message.flags);
}

RefusedRows writeRows(TransferRun &run, QSqlDatabase exam, const ImportPass &pass, Snapshot &source)
{
    Statement insert(exam, pass.insertSql);
    RowWriter writer(exam, insert, pass.insertSql, pass.refusalExpected, pass.rowKey);
    QVariantList values;
    run.startPass(source.size());
    for (source.toFirst(); !source.atEnd(); source.next()) {
        values.clear();
        // A source text that cannot be stored unchanged refuses its row rather than arrive cut.
        const QString problem = sourceRowProblem(source);
        if (!problem.isEmpty()) {
            pass.rowValues(source, values);
            writer.refuse(values, problem);
        } else if (pass.rowValues(source, values)) {
            writer.insert(values);
        }
        run.step();
    }
    if (pass.afterRows)
        pass.afterRows(writer);
    return writer.refusedRows();
}

// Reads the written table back for duplicate keys and appends the pass's last message. False
// when the table cannot be read: the run then fails as a whole.
bool checkDuplicates(TransferRun &run, QSqlDatabase exam, const ImportPass &pass,
                     const RefusedRows &refused, QVector<Message> &messages)
{
    const DuplicateCheck &check = *pass.check;
    std::optional<Snapshot> written = openSnapshot(exam, check.query);
    if (!written)
        return false;
    if (written->size() == 0) {
        // Nothing to report, unless rows were lost on the way.
        if (!refused.isEmpty())
            messages.append(finalMessage(pass.texts.completion, MbOk, refused, pass));
        return true;
    }
    run.startPass(written->size());
    // The labels are only built for the rows a duplicate names, not for every row.
    auto label = [&](int row) {
        QString text;
        for (const QString &column : check.labelColumns)
            text += textOf(written->value(row, written->columnIndex(column)));
        return text;
    };
    const int keyColumn = written->columnIndex(check.keyColumn);
    QString previousKey = check.sentinel;
    int previousRow = -1;
    QString report;
    for (int row = 0; row < written->size(); ++row) {
        const QString key = textOf(written->value(row, keyColumn));
        if (key == previousKey) {
            const QString previousLabel =
                previousRow < 0 ? QStringLiteral("------")
                                : QLatin1Char('[') + label(previousRow) + QLatin1Char(']');
            report += previousLabel + texts::DuplicateAnd + label(row) + check.middle +
                      previousKey + QLatin1Char('!') + Crlf;
        }
        previousRow = row;
        previousKey = key;
        run.step();
    }
    if (report.isEmpty())
        messages.append(finalMessage(pass.texts.completion, MbOk, refused, pass));
    else
        messages.append(finalMessage(report + texts::PleaseCheck, MbCritical, refused, pass));
    return true;
}

// The failure texts of every pass, for a run that wrote nothing.
QString failureOfAll(const ImportPlan &plan)
{
    QStringList failures;
    for (const ImportPass &pass : plan.passes)
        failures.append(pass.texts.failure);
    return failures.join(Crlf);
}

} // namespace

bool RowWriter::insert(const QVariantList &values)
{
    if (m_insert.exec(values))
        return true;
    const QString reason = m_insert.lastError();
    if ((m_refusalExpected && m_refusalExpected(values)) || m_stored.holds(values))
        return false;
    refuse(values, reason);
    return false;
}

void RowWriter::refuse(const QVariantList &values, const QString &reason)
{
    QString key;
    if (m_keyOf) {
        key = m_keyOf(values);
    } else {
        QStringList parts;
        for (qsizetype i = 0; i < qMin<qsizetype>(2, values.size()); ++i)
            parts.append(trimmedBlanks(textOf(values.at(i))));
        key = parts.join(QLatin1Char(' '));
    }
    m_refused.add(key, reason);
}

void RowWriter::execute(const QString &sql)
{
    exam::execute(m_exam, sql);
}

void runImport(Session &session, TransferUi &ui, const ImportPlan &plan)
{
    TransferRun run(ui);
    QSqlDatabase exam = session.markingConnection();
    QSqlDatabase school = session.schoolConnection();
    // Every source is read before the marking database is locked, so that the lock is held only
    // while the rows are written, and a source that cannot be read leaves the old rows alone.
    QVector<Snapshot> sources;
    for (const ImportPass &pass : plan.passes) {
        // The number of the school this connection reaches: one opened again here (after a lost
        // connection, or settings that could not connect) brings its own.
        const QVariantList params = pass.bySchoolNumber
                                        ? QVariantList{session.schoolNumber} + pass.sourceParams
                                        : pass.sourceParams;
        std::optional<Snapshot> source = openSnapshot(school, pass.sourceSql, params);
        if (!source) {
            run.message(pass.texts.failure + unreachableSchoolReason(session), MbCritical);
            return;
        }
        sources.append(std::move(*source));
    }
    // A source without a single row (a mistyped school year, the wrong catalog) is no reason to
    // empty the table: the rows already there stay, as the roster's do, and the message says
    // that there was nothing to import.
    const bool nothingToImport = std::all_of(sources.cbegin(), sources.cend(),
                                             [](const Snapshot &s) { return s.size() < 1; });
    if (nothingToImport) {
        for (const ImportPass &pass : plan.passes)
            run.message(pass.texts.empty, MbInformation);
        return;
    }

    // One transaction for the run: the old rows go and the new ones come together, or nothing
    // changes at all (another writer holding the database, a failed delete, a killed program).
    Transaction transaction(exam);
    if (!transaction.isActive() || !execute(exam, plan.deleteSql)) {
        transaction.rollback();
        run.message(failureOfAll(plan), MbCritical);
        return;
    }
    run.showProgress();
    QVector<Message> messages;
    for (qsizetype i = 0; i < plan.passes.size(); ++i) {
        const ImportPass &pass = plan.passes.at(i);
        Snapshot &source = sources[i];
        RefusedRows refused;
        if (source.size() < 1) {
            messages.append({pass.texts.empty, MbInformation, {}, {}});
        } else {
            refused = writeRows(run, exam, pass, source);
            if (!pass.check)
                messages.append(finalMessage(pass.texts.completion, MbOk, refused, pass));
        }
        if (pass.check && !checkDuplicates(run, exam, pass, refused, messages)) {
            transaction.rollback();
            run.message(failureOfAll(plan), MbCritical);
            return;
        }
    }
    if (!transaction.commit()) {
        run.message(failureOfAll(plan), MbCritical);
        return;
    }
    for (const Message &message : std::as_const(messages))
        show(run, message, session.appPath);
}

QString wholeNumberText(double value, int width)
{
    if (!std::isfinite(value))
        value = 0;
    const double rounded = std::round(value);
    if (std::fabs(rounded) < 9.0e18)
        return zeroPadded(qint64(rounded), width);
    return QString::number(rounded, 'f', 0);
}

} // namespace exam
