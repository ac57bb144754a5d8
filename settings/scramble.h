#pragma once
// The reversible character transform of the two passwords in the settings file (also used for the
// teachers' identity numbers and passwords). It is obfuscation, not encryption.
#include <QString>

namespace exam {

// Each character's code page 950 code c becomes c + 2 when even and c - 2 when odd (decoding: the
// opposite), and the characters come out in reverse order: "abc" gives "ad_". Where that shift
// leaves the characters the settings file can hold (no character at that code, or NUL, LF, CR) the
// code wraps to the far end of its run of such characters two apart, which keeps the transform
// reversible for every text. Characters without a code (and NUL, LF, CR) stay as they are.
QString encodeSetting(const QString &text);
QString decodeSetting(const QString &text);

} // namespace exam
