#include "transfer/importrun.h"

#include "db/recordset.h"
#include "db/session.h"
#include "db/statement.h"
#include "settings/numeric.h"
#include "transfer/examdata.h"
#include "transfer/transferrun.h"
#include "transfer/transferui.h"

#include <cmath>

namespace exam {

namespace {

const QString Crlf = QStringLiteral("\r\n");

// What the user must learn besides the texts of a pass: rows the marking database refused, and
// old rows that stayed because the table could not be emptied.
struct Outcome
{
    RefusedRows refused;
    bool oldRowsKept = false;
    QString folder;   // where the list of refused rows is written
    QString transfer; // what names that list
};

void showFinal(TransferRun &run, QString text, int flags, const Outcome &outcome)
{
    if (!outcome.refused.isEmpty()) {
        text += Crlf + outcome.refused.report(run.ui(), outcome.folder, outcome.transfer);
        flags = MbCritical;
    }
    if (outcome.oldRowsKept) {
        text += Crlf + texts::OldRowsKept;
        flags = MbCritical;
    }
    run.message(text, flags);
}

bool emptyTarget(QSqlDatabase exam, const QString &deleteSql)
{
    Transaction transaction(exam);
    if (!execute(exam, deleteSql)) {
        transaction.rollback();
        return false;
    }
    return !transaction.isActive() || transaction.commit();
}

RefusedRows writeRows(TransferRun &run, QSqlDatabase exam, const ImportPass &pass,
                      Recordset &source)
{
    Statement insert(exam, pass.insertSql);
    RowWriter writer(exam, insert, pass.insertSql, pass.refusalExpected, pass.rowKey);
    QVariantList values;
    run.startPass(source.RecordCount());
    for (source.MoveFirst(); !source.atEnd(); source.MoveNext()) {
        values.clear();
        if (pass.rowValues(source, values))
            writer.insert(values);
        run.step();
    }
    if (pass.afterRows)
        pass.afterRows(writer);
    return writer.refusedRows();
}

void checkDuplicates(TransferRun &run, QSqlDatabase exam, const ImportPass &pass,
                     const Outcome &outcome)
{
    const DuplicateCheck &check = *pass.check;
    std::optional<Recordset> written = OpenRecordset(exam, check.query);
    if (!written) {
        // The rows are written but unchecked: running the import again is the way out.
        showFinal(run, pass.texts.failure, MbCritical, outcome);
        return;
    }
    if (written->RecordCount() == 0) {
        // Nothing to report, unless rows were lost on the way.
        if (!outcome.refused.isEmpty() || outcome.oldRowsKept)
            showFinal(run, pass.texts.completion, MbOk, outcome);
        return;
    }
    run.startPass(written->RecordCount());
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
    for (int row = 0; row < written->RecordCount(); ++row) {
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
        showFinal(run, pass.texts.completion, MbOk, outcome);
    else
        showFinal(run, report + texts::PleaseCheck, MbCritical, outcome);
}

} // namespace

bool RowWriter::insert(const QVariantList &values)
{
    if (m_insert.exec(values))
        return true;
    const QString reason = m_insert.lastError();
    if ((m_refusalExpected && m_refusalExpected(values)) || m_stored.holds(values))
        return false;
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
    return false;
}

void RowWriter::execute(const QString &sql)
{
    exam::execute(m_exam, sql);
}

void runImport(Session &session, TransferUi &ui, const ImportPlan &plan)
{
    TransferRun run(ui);
    QSqlDatabase exam = session.ExamConnection();
    QSqlDatabase school = session.SchoolConnection();
    bool emptied = false;
    bool deleteFailed = false;
    for (qsizetype i = 0; i < plan.passes.size(); ++i) {
        const ImportPass &pass = plan.passes.at(i);
        // A table that could not be emptied is told with the run's last message.
        const bool lastPass = i + 1 == plan.passes.size();
        std::optional<Recordset> source = OpenRecordset(school, pass.sourceSql, pass.sourceParams);
        if (!source) {
            showFinal(run, pass.texts.failure, MbCritical, {{}, lastPass && deleteFailed, {}, {}});
            return;
        }
        // Only now that the source is in hand may the old rows go.
        if (!emptied) {
            deleteFailed = !emptyTarget(exam, plan.deleteSql);
            emptied = true;
        }
        run.showProgress();
        Outcome outcome{
            {}, lastPass && deleteFailed, session.AppPath, transferOf(pass.texts.completion)};
        if (source->RecordCount() < 1) {
            if (pass.check)
                run.message(pass.texts.empty, MbInformation);
            else
                showFinal(run, pass.texts.empty, MbInformation, outcome);
        } else {
            outcome.refused = writeRows(run, exam, pass, *source);
            if (!pass.check)
                showFinal(run, pass.texts.completion, MbOk, outcome);
        }
        source.reset();
        if (pass.check)
            checkDuplicates(run, exam, pass, outcome);
    }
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
