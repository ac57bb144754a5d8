#include "settings/cp950.h"

#include "settings/cp950converter.h"

#include <array>
#include <memory>

namespace exam {
namespace {

constexpr char16_t NoChar = 0xFFFF; // no code maps to U+FFFF
constexpr quint16 NoCode = 0xFFFF;  // 0xFF is a single byte, so 0xFFFF is never a code

constexpr bool isLeadByte(int b)
{
    return b >= 0x81 && b <= 0xFE;
}
constexpr bool isTrailByte(int b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

// Both directions of the code page, restricted to pairs that survive a round trip, so that
// encoding a character and decoding its code always gives the character back. Built once.
struct Tables
{
    std::array<char16_t, 0x10000> charOfCode;
    std::array<quint16, 0x10000> codeOfChar;

    Tables()
    {
        charOfCode.fill(NoChar);
        codeOfChar.fill(NoCode);
        Cp950Converter converter;
        if (!converter.isValid()) {
            for (int c = 0; c < 0x80; ++c)
                add(c, char16_t(c));
            return;
        }
        auto tryCode = [&](int code, const QByteArray &bytes) {
            QString s;
            if (!converter.decode(bytes, &s) || s.size() != 1 || s.at(0).isSurrogate() ||
                s.at(0) == QChar::ReplacementCharacter)
                return;
            QByteArray back;
            if (converter.encode(s, &back) && back == bytes)
                add(code, s.at(0).unicode());
        };
        for (int b = 0; b < 0x100; ++b) {
            if (!isLeadByte(b))
                tryCode(b, QByteArray(1, char(b)));
        }
        char pair[2];
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (!isTrailByte(trail))
                    continue;
                pair[0] = char(lead);
                pair[1] = char(trail);
                tryCode(lead << 8 | trail, QByteArray(pair, 2));
            }
        }
    }

    void add(int code, char16_t c)
    {
        charOfCode[code] = c;
        codeOfChar[c] = quint16(code);
    }
};

const Tables &tables()
{
    static const std::unique_ptr<Tables> t = std::make_unique<Tables>();
    return *t;
}

} // namespace

namespace {

// Checked against the round-trip table: a character the converter would only approximate must be
// refused as well, or the value read back would differ from the value written.
bool encodable(QStringView text, const Tables &t, QString *unencodable)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (t.codeOfChar[text.at(i).unicode()] == NoCode) {
            if (unencodable) {
                const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() &&
                                  text.at(i + 1).isLowSurrogate();
                *unencodable = text.mid(i, pair ? 2 : 1).toString();
            }
            return false;
        }
    }
    return true;
}

// The table holds exactly what the converter writes for every character it can take back, so
// the bytes come from it directly: no converter per call on the per-field path.
void appendCodes(QStringView text, const Tables &t, QByteArray &out)
{
    for (const QChar c : text) {
        const quint16 code = t.codeOfChar[c.unicode()];
        if (code > 0xFF)
            out += char(code >> 8);
        out += char(code & 0xFF);
    }
}

} // namespace

bool encodeCp950(const QString &text, QByteArray *out, QString *unencodable)
{
    const Tables &t = tables();
    if (!encodable(text, t, unencodable))
        return false;
    if (out) {
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        appendCodes(text, t, bytes);
        *out = std::move(bytes);
    }
    return true;
}

bool appendCp950(QStringView text, QByteArray &out, QString *unencodable)
{
    const Tables &t = tables();
    if (!encodable(text, t, unencodable))
        return false;
    appendCodes(text, t, out);
    return true;
}

bool decodeCp950(const QByteArray &bytes, QString *out)
{
    Cp950Converter converter;
    if (!converter.isValid()) {
        if (out)
            *out = QString::fromLatin1(bytes);
        return false;
    }
    return converter.decode(bytes, out);
}

int cp950Code(QChar c)
{
    const quint16 code = tables().codeOfChar[c.unicode()];
    return code == NoCode ? -1 : int(code);
}

QChar cp950Char(int code)
{
    if (code < 0 || code > 0xFFFF)
        return QChar();
    const char16_t c = tables().charOfCode[code];
    return c == NoChar ? QChar() : QChar(c);
}

bool isCp950Char(int code)
{
    return code >= 0 && code <= 0xFFFF && tables().charOfCode[code] != NoChar;
}

} // namespace exam
