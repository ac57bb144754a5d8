#pragma once
// A value to bind as it is: a text its owner keeps encoded in UTF-8, or a whole number. Rows the
// program writes by the ten thousand keep their texts encoded once instead of converting each
// value again for every statement.
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace exam {

struct EncodedValue
{
    // A null view is the empty text, as a null QString is for Statement::exec.
    EncodedValue(QByteArrayView text) : text(text) {}
    EncodedValue(const QByteArray &text) : text(text) {}
    EncodedValue(QByteArray &&) = delete; // it would be gone before the statement reads it
    EncodedValue(const char *text) : text(text) {}
    EncodedValue(qint64 number) : number(number), isNumber(true) {}

    QByteArrayView text;
    qint64 number = 0;
    bool isNumber = false;
};

} // namespace exam
