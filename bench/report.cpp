/*
 * Formats benchmark results as an aligned table and as RESULT lines, and parses such lines back.
 * printTable and resultLine take the same TransferResult fields, and parseResultLines reads back
 * the fields that the RESULT line's start carries.
 */
#include "bench/report.h"

#include <QRegularExpression>

namespace exam::bench {

namespace {

QString cell(const QString &text, int width)
{
    // A negative width pads on the right and a positive one pads on the left. Longer text is not
    // cut, so it widens its column.
    return width < 0 ? text.leftJustified(-width) : text.rightJustified(width);
}

} // namespace

void printTable(QTextStream &out, const QVector<TransferResult> &results)
{
    // There is one width per heading, in the same order as the cells of each row.
    const int widths[] = {-34, -9, 8, 9, 9, 9, 7, 9, 9, 7, 6, 8};
    const QStringList head = {
        QStringLiteral("transfer"), QStringLiteral("school"),   QStringLiteral("rows"),
        QStringLiteral("seconds"),  QStringLiteral("rows/s"),   QStringLiteral("floor s"),
        QStringLiteral("ratio"),    QStringLiteral("extra ms"), QStringLiteral("writes s"),
        QStringLiteral("w ratio"),  QStringLiteral("runs"),     QStringLiteral("peak MB")};
    auto printRow = [&](const QStringList &cells) {
        QString line;
        for (int i = 0; i < cells.size(); ++i)
            line += cell(cells.at(i), widths[i]) + QLatin1Char(' ');
        // Trimming drops the separator after the last cell and the padding of a right-aligned
        // first cell.
        out << line.trimmed() << '\n';
    };
    printRow(head);
    for (const TransferResult &r : results) {
        printRow({r.transfer, r.school, QString::number(r.rows),
                  QString::number(r.run.seconds, 'f', 4),
                  QString::number(qRound64(r.rowsPerSecond())),
                  QString::number(r.floor.seconds, 'f', 4), QString::number(r.floorRatio(), 'f', 2),
                  QString::number((r.run.seconds - r.floor.seconds) * 1000, 'f', 1),
                  QString::number(r.writeFloorSeconds, 'f', 4),
                  QString::number(r.writeFloorRatio(), 'f', 2),
                  QStringLiteral("%1/%2").arg(r.run.runs).arg(r.floor.runs),
                  QString::number(r.run.peakMb, 'f', 1)});
    }
    out.flush();
}

QString resultLine(const TransferResult &r)
{
    return QStringLiteral(
               "RESULT %1 %2 rows=%3 seconds=%4 rows_per_s=%5 floor_ratio=%6 writes_ratio=%7")
        .arg(r.transfer, r.school)
        .arg(r.rows)
        .arg(QString::number(r.run.seconds, 'f', 6))
        .arg(qRound64(r.rowsPerSecond()))
        .arg(QString::number(r.floorRatio(), 'f', 3))
        .arg(QString::number(r.writeFloorRatio(), 'f', 3));
}

QVector<ParsedResult> parseResultLines(const QString &text)
{
    // MultilineOption lets ^ match at the start of every line, so RESULT lines can sit among other
    // output. seconds and both ratios are skipped, and anything after rows_per_s is not read.
    static const QRegularExpression line(
        QStringLiteral("^RESULT (\\S+) (\\S+) rows=(\\d+) seconds=\\S+ rows_per_s=(\\d+)"),
        QRegularExpression::MultilineOption);
    QVector<ParsedResult> results;
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        results.append(
            {m.captured(1), m.captured(2), m.captured(3).toLongLong(), m.captured(4).toDouble()});
    }
    return results;
}

} // namespace exam::bench
