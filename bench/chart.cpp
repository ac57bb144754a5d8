/*
 * Turns RESULT lines into a PNG bar chart of rows per second. drawChart parses the lines, collects
 * transfers and school kinds in the order they first appear, and takes the largest rate as the
 * scale. Each transfer gets a group with one bar per school and a label carrying its row count.
 * The value axis steps by a round number from niceStep, and thousands prints every number with
 * comma separators. The image grows in height with transfers and schools, and in width with the
 * longest label.
 */
#include "bench/chart.h"

#include "bench/report.h"

#include <cmath>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace exam::bench {

namespace {

// One colour per school in order of first appearance. A fourth school takes the first colour again
// through s % 3.
const QColor SchoolColours[] = {QColor(0x2b, 0x6c, 0xb0), QColor(0xe0, 0x7b, 0x24),
                                QColor(0x55, 0x99, 0x55)};

// A round step for the value axis: 1, 2 or 5 times a power of ten.
double niceStep(double maximum, int ticks)
{
    // For example, maximum 23,500 with 5 ticks gives raw 4,700 and power 1,000. The multipliers 1
    // and 2 fall short and 5 covers it, so the step is 5,000. raw must be positive for log10,
    // which drawChart ensures.
    const double raw = maximum / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw)
            return m * power;
    }
    return 10 * power;
}

QString thousands(double value)
{
    // Rounds first, then puts a comma every three digits from the right: 1234567 gives
    // "1,234,567". Stopping at i > 0 keeps a comma off the front, so 123456 gives "123,456".
    QString digits = QString::number(qRound64(value));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

} // namespace

bool drawChart(const QString &resultsText, const QString &pngPath, const QString &subtitle,
               QString *error)
{
    const QVector<ParsedResult> results = parseResultLines(resultsText);
    QStringList transfers;
    QStringList labels; // the transfer and its rows
    QStringList schools;
    double maximum = 0;
    // A transfer's label takes the row count of its first result line. Later lines of the same
    // transfer do not change it.
    for (const ParsedResult &r : results) {
        if (!transfers.contains(r.transfer)) {
            transfers.append(r.transfer);
            labels.append(QStringLiteral("%1 (%2 rows)").arg(r.transfer, thousands(r.rows)));
        }
        if (!schools.contains(r.school))
            schools.append(r.school);
        maximum = std::max(maximum, r.rowsPerSecond);
    }
    // A zero or negative maximum would make axisMax zero, and xOf divides by it, so the chart is
    // refused.
    if (transfers.isEmpty() || maximum <= 0) {
        if (error)
            *error = QStringLiteral("no RESULT lines with rows per second");
        return false;
    }
    // -1 marks a transfer with no result for that school, and its bar is skipped. With several
    // lines for the same pair, the first counts.
    auto valueOf = [&](const QString &transfer, const QString &school) {
        for (const ParsedResult &r : results) {
            if (r.transfer == transfer && r.school == school)
                return r.rowsPerSecond;
        }
        return -1.0;
    };

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    QFont titleFont = font;
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    const QFontMetrics metrics(font);
    int labelWidth = 0;
    for (const QString &label : labels)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label));

    const int barHeight = 16;
    // One bar height per school plus a 14-pixel gap. Two schools give 46 pixels, and three
    // transfers then make the image 80 + 138 + 60 = 278 pixels high.
    const int groupHeight = int(schools.size()) * barHeight + 14;
    const int left = labelWidth + 24;
    const int top = 80;
    const int plotWidth = 620;
    const int right = 110;
    const int bottom = 60;
    const int height = top + int(transfers.size()) * groupHeight + bottom;
    const int width = left + plotWidth + right;

    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    p.setFont(titleFont);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 8, width, 26), Qt::AlignHCenter,
               QStringLiteral("Rows per second of every transfer"));
    p.setFont(font);
    p.setPen(QColor(0x55, 0x55, 0x55));
    p.drawText(QRect(0, 36, width, 20), Qt::AlignHCenter, subtitle);

    const double step = niceStep(maximum, 5);
    // The axis ends on a whole step at or above the maximum. 23,500 with step 5,000 ends at
    // 25,000, so the longest bar spans 94% of plotWidth.
    const double axisMax = std::ceil(maximum / step) * step;
    auto xOf = [&](double v) { return left + int(std::lround(v / axisMax * plotWidth)); };
    const int plotBottom = top + int(transfers.size()) * groupHeight;

    // Half a step of slack keeps the last tick despite drift in the repeated additions. The ticks
    // fall at 0, 5,000 and so on up to 25,000.
    for (double v = 0; v <= axisMax + step / 2; v += step) {
        const int x = xOf(v);
        p.setPen(QColor(0xdd, 0xdd, 0xdd));
        p.drawLine(x, top - 4, x, plotBottom);
        p.setPen(QColor(0x44, 0x44, 0x44));
        p.drawText(QRect(x - 50, plotBottom + 4, 100, 18), Qt::AlignHCenter, thousands(v));
    }
    p.drawText(QRect(left, plotBottom + 24, plotWidth, 18), Qt::AlignHCenter,
               QStringLiteral("rows per second (higher is better)"));

    for (int t = 0; t < transfers.size(); ++t) {
        const int groupTop = top + t * groupHeight;
        p.setPen(Qt::black);
        p.drawText(QRect(8, groupTop, labelWidth, groupHeight - 8),
                   Qt::AlignRight | Qt::AlignVCenter, labels.at(t));
        for (int s = 0; s < schools.size(); ++s) {
            const double v = valueOf(transfers.at(t), schools.at(s));
            if (v < 0)
                continue;
            // Every bar starts at the axis and is as long as v/axisMax of the plot. Bars stack 16
            // pixels apart with a 2-pixel gap inside each group.
            const QRect bar(left, groupTop + 4 + s * barHeight, xOf(v) - left, barHeight - 2);
            p.fillRect(bar, SchoolColours[s % 3]);
            p.setPen(QColor(0x22, 0x22, 0x22));
            p.drawText(QRect(bar.right() + 6, bar.top() - 2, right + 60, barHeight + 2),
                       Qt::AlignLeft | Qt::AlignVCenter, thousands(v));
        }
    }
    p.setPen(Qt::black);
    p.drawLine(left, top - 4, left, plotBottom);

    // Legend, top right of the plot.
    int legendX = left + plotWidth - 10;
    // The legend is laid out leftwards from the plot's right edge. The loop runs over the schools
    // backwards, so they still read in their order from left to right.
    for (int s = int(schools.size()) - 1; s >= 0; --s) {
        const QString name = QStringLiteral("school db: ") + schools.at(s);
        legendX -= metrics.horizontalAdvance(name) + 30;
        p.fillRect(QRect(legendX, top - 26, 14, 14), SchoolColours[s % 3]);
        p.drawText(QRect(legendX + 20, top - 28, 300, 18), Qt::AlignLeft | Qt::AlignVCenter, name);
    }
    // The painter is ended before saving, so all drawing is in the image.
    p.end();
    if (!image.save(pngPath, "PNG")) {
        if (error)
            *error = QStringLiteral("cannot write ") + pngPath;
        return false;
    }
    return true;
}

} // namespace exam::bench
