#pragma once
// Texts read from the school database that cannot be stored as they are.
#include <QString>
#include <QVariant>

namespace exam {

class Snapshot;

// Why a value cannot be taken over unchanged: a text holding a NUL character (drivers and
// databases end a text there, so it would arrive cut short, maybe equal to another key) or half
// of a surrogate pair (no encoding can store it). Empty when the value is fine; values other than
// text always are.
QString sourceTextProblem(const QVariant &value);

// The first such problem among the values of the current row of `source`, named by its column.
QString sourceRowProblem(const Snapshot &source);

} // namespace exam
