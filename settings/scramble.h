#pragma once
// The reversible character transform of the two passwords in the settings file (also used for the
// teachers' identity numbers and passwords). It is obfuscation, not encryption.
#include <QString>

namespace exam {

QString EncodeSetting(const QString &text);
QString DecodeSetting(const QString &text);

} // namespace exam
