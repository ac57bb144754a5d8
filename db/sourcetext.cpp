#include "db/sourcetext.h"

#include "db/snapshot.h"

namespace exam {

namespace {

// Whether a text may hold a problem: a NUL or any surrogate unit. Nearly every source text holds
// neither, and is then passed by this one tight loop.
bool mayHoldProblem(QStringView text)
{
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == 0 || (unit & 0xF800) == 0xD800)
            return true;
    }
    return false;
}

} // namespace

QString sourceTextProblem(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return {};
    // Read in place: the value is a text, and a copy would cost more than the scan.
    const QString &text = *static_cast<const QString *>(value.constData());
    if (!mayHoldProblem(text))
        return {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isNull())
            return QStringLiteral("含有 NUL 字元 (第 %1 個字)").arg(i + 1);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return QStringLiteral("含有不成對的 UTF-16 代理字元 (第 %1 個字)").arg(i + 1);
    }
    return {};
}

QString sourceRowProblem(const Snapshot &source)
{
    const QStringList &columns = source.columns();
    const int row = source.position();
    for (int column = 0; column < columns.size(); ++column) {
        const QString problem = sourceTextProblem(source.at(row, column));
        if (!problem.isEmpty())
            return columns.at(column) + QLatin1Char(' ') + problem;
    }
    return {};
}

} // namespace exam
