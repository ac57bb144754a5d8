#include "db/sourcetext.h"

#include "db/snapshot.h"

namespace exam {

QString sourceTextProblem(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return {};
    const QString text = value.toString();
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
    for (int column = 0; column < columns.size(); ++column) {
        const QString problem = sourceTextProblem(source.value(source.position(), column));
        if (!problem.isEmpty())
            return columns.at(column) + QLatin1Char(' ') + problem;
    }
    return {};
}

} // namespace exam
