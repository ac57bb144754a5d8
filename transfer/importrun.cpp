#include "transfer/importrun.h"

#include "db/recordset.h"
#include "db/session.h"
#include "db/sourcetext.h"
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
    int refused = 0;
    bool oldRowsKept = false;
};

void showFinal(TransferRun &run, QString text, int flags, const Outcome &outcome)
{
    if (outcome.refused > 0) {
        text += Crlf + texts::RowsRefused.arg(outcome.refused);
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

int writeRows(TransferRun &run, QSqlDatabase exam, const ImportPass &pass, Recordset &source)
{
    Statement insert(exam, pass.insertSql);
    RowWriter writer(exam, insert, pass.refusalExpected);
    QVariantList values;
    run.startPass(source.RecordCount());
    for (source.MoveFirst(); !source.atEnd(); source.MoveNext()) {
        values.clear();
        // A source text that cannot be stored unchanged refuses its row rather than arrive cut.
        if (!sourceRowProblem(source).isEmpty())
            writer.refuse();
        else if (pass.rowValues(source, values))
            writer.insert(values);
        run.step();
    }
    if (pass.afterRows)
        pass.afterRows(writer);
    return writer.refused();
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
        if (outcome.refused > 0 || outcome.oldRowsKept)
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
    if (!m_refusalExpected || !m_refusalExpected(values))
        ++m_refused;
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
            showFinal(run, pass.texts.failure, MbCritical, {0, lastPass && deleteFailed});
            return;
        }
        // Only now that the source is in hand may the old rows go.
        if (!emptied) {
            deleteFailed = !emptyTarget(exam, plan.deleteSql);
            emptied = true;
        }
        run.showProgress();
        Outcome outcome{0, lastPass && deleteFailed};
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
