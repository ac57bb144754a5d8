#include "settings/cp950converter.h"

#include <qt_windows.h>

#include <climits>

namespace exam {

namespace {

constexpr UINT CodePage = 950;

constexpr bool isLeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}
constexpr bool isTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

// One character's bytes, or nothing when they are not one.
bool decodeOne(const char *bytes, int size, QString *out)
{
    wchar_t wide[2];
    const int length = MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes, size, wide, 2);
    if (length <= 0)
        return false;
    *out += QStringView(reinterpret_cast<const char16_t *>(wide), length);
    return true;
}

// Text with the bytes that are no character replaced as Qt's converters do on Linux: U+FFFD for
// each, a byte that cannot end a pair read again on its own, a lead byte at the very end dropped.
QString decodeReplacing(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (!isLeadByte(b)) {
            if (!decodeOne(data + i, 1, &text))
                text += QChar::ReplacementCharacter;
            ++i;
        } else if (i + 1 >= size) {
            break;
        } else if (!isTrailByte(static_cast<unsigned char>(data[i + 1]))) {
            text += QChar::ReplacementCharacter;
            ++i;
        } else {
            if (!decodeOne(data + i, 2, &text))
                text += QChar::ReplacementCharacter;
            i += 2;
        }
    }
    return text;
}

} // namespace

struct Cp950Converter::Private
{
};

Cp950Converter::Cp950Converter() = default;

Cp950Converter::~Cp950Converter() = default;

bool Cp950Converter::isValid() const
{
    return IsValidCodePage(CodePage) != 0;
}

bool Cp950Converter::decode(const QByteArray &bytes, QString *out)
{
    if (bytes.isEmpty()) {
        if (out)
            out->clear();
        return true;
    }
    if (bytes.size() > INT_MAX)
        return false;
    const int size = int(bytes.size());
    // MB_ERR_INVALID_CHARS: a byte that is no character, or a lead byte without its trail byte,
    // fails the call instead of becoming a substitute.
    int length = MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes.constData(), size,
                                     nullptr, 0);
    if (length <= 0) {
        if (out)
            *out = decodeReplacing(bytes);
        return false;
    }
    if (out) {
        QString text(length, Qt::Uninitialized);
        length = MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes.constData(), size,
                                     reinterpret_cast<wchar_t *>(text.data()), length);
        text.truncate(length);
        *out = std::move(text);
    }
    return true;
}

bool Cp950Converter::encode(const QString &text, QByteArray *out)
{
    if (text.isEmpty()) {
        if (out)
            out->clear();
        return true;
    }
    if (text.size() > INT_MAX / 2)
        return false;
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size = int(text.size());
    // WC_NO_BEST_FIT_CHARS: a character without a code of its own is not written as a look-alike
    // (é as e); it takes the default character and the call reports that.
    BOOL usedDefault = FALSE;
    int length = WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, wide, size, nullptr, 0,
                                     nullptr, &usedDefault);
    if (length <= 0)
        return false;
    QByteArray bytes(length, Qt::Uninitialized);
    usedDefault = FALSE;
    length = WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, wide, size, bytes.data(), length,
                                 nullptr, &usedDefault);
    bytes.truncate(length);
    if (out)
        *out = std::move(bytes);
    return length > 0 && !usedDefault;
}

} // namespace exam
