#pragma once
// Private-profile (INI) files in code page 950, with the platform's lookup and write rules.
#include <QString>

namespace exam {

// The only reader: value of `key` in `section`, or `defaultValue` when the file, the section or the
// key is missing. Blanks around the value are removed, one pair of matching quotes is dropped
// (blanks inside them stay), and the result is cut to at most 254 bytes in code page 950 without
// splitting a double-byte character.
QString readIniString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &fileName);

// Replaces one key in place (or appends it to its section, or appends the section), keeping every
// other line. Creates the file when missing. A value that would not read back as written (a blank
// at an end, or matching quotes around it) is stored inside double quotes. Returns false with a
// reason on any failure (including a line break or a character code page 950 lacks); the file is
// then unchanged.
bool writeIniString(const QString &section, const QString &key, const QString &value,
                    const QString &fileName, QString *error = nullptr);

} // namespace exam
