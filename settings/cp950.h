#pragma once
// Code page 950 (Big5 with Microsoft's extensions), the ANSI code page of the target systems.
#include <QByteArray>
#include <QString>

namespace exam {

// Encodes `text`; on a character that code page 950 cannot hold returns false and, when asked,
// names that character in `unencodable`. Never substitutes "?".
bool encodeCp950(const QString &text, QByteArray *out, QString *unencodable = nullptr);
// The same, appending to `out`; on false `out` is as it was.
bool appendCp950(QStringView text, QByteArray &out, QString *unencodable = nullptr);

// Decodes `bytes` as a whole; returns false on bytes that are not valid code page 950.
bool decodeCp950(const QByteArray &bytes, QString *out);

// Code-page-950 code of one character: 0..0xFF for a single byte, 0x8140..0xFEFE for a double
// byte, or -1 when the character has no code.
int cp950Code(QChar c);

// The character whose code page 950 code is `code`, or a null QChar when there is none. Only
// round-trip codes count: the second code of a duplicated character (A2 CC decodes to 十, whose
// code is A4 51) has none, so cp950Code(cp950Char(code)) == code whenever there is a character.
QChar cp950Char(int code);

// Whether `code` is the code of a character as above (tells code 0 from "none").
bool isCp950Char(int code);

} // namespace exam
