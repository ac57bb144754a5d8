#pragma once
// The platform's converter for code page 950: Qt's ICU-backed QStringEncoder/QStringDecoder where
// Qt has ICU (Debian), the Windows API on Windows, whose Qt builds carry no ICU. Both refuse what
// the code page cannot hold instead of substituting.
#include <QByteArray>
#include <QString>

#include <memory>

namespace exam {

class Cp950Converter
{
public:
    Cp950Converter();
    ~Cp950Converter();
    Cp950Converter(const Cp950Converter &) = delete;
    Cp950Converter &operator=(const Cp950Converter &) = delete;

    // False when the platform has no converter for the code page.
    bool isValid() const;
    // Decodes `bytes` as a whole. Returns false when some bytes are not valid code page 950; `out`
    // then holds the text with those bytes replaced.
    bool decode(const QByteArray &bytes, QString *out);
    // Encodes `text`. Returns false when some character has no code; `out` then holds the
    // converter's substitute bytes, which must not be written anywhere.
    bool encode(const QString &text, QByteArray *out);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace exam
