#pragma once
// Names from the school database may hold numeric character references ("&#22531;") for
// characters its code page lacks. The marking system shows each as one full-width asterisk.
#include <QString>

namespace exam {

// Replaces every run from "&#" through the next ";" by "＊" (U+FF0A); the digits are not read.
// An "&#" without a ";" after it stays as it is, with the rest of the name.
QString replaceCharacterReferences(const QString &name);

} // namespace exam
