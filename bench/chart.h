#pragma once
// The README's picture: rows per second of every transfer, one bar per school database, drawn
// from the RESULT lines of a run with Qt alone (no plotting package needed).
#include <QString>

namespace exam::bench {

// Reads RESULT lines from `resultsText` and writes the chart to `pngPath`. `subtitle` goes under
// the title (the machine, for example).
bool drawChart(const QString &resultsText, const QString &pngPath, const QString &subtitle,
               QString *error);

} // namespace exam::bench
