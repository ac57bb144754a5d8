#include "settings/cp950converter.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace exam {

namespace {
// ICU's table for this name is Microsoft's; "CP950" would select a different (IBM) table.
const char *const CodecName = "windows-950";
constexpr auto Flags = QStringConverter::Flag::Stateless;
} // namespace

struct Cp950Converter::Private
{
    QStringDecoder decoder{CodecName, Flags};
    QStringEncoder encoder{CodecName, Flags};
};

Cp950Converter::Cp950Converter() : d(std::make_unique<Private>()) {}

Cp950Converter::~Cp950Converter() = default;

bool Cp950Converter::isValid() const
{
    return d->decoder.isValid() && d->encoder.isValid();
}

bool Cp950Converter::decode(const QByteArray &bytes, QString *out)
{
    QString text = d->decoder(bytes);
    const bool ok = !d->decoder.hasError();
    // The error flag stays set after resetState(): only a new converter forgets it.
    if (!ok)
        d->decoder = QStringDecoder(CodecName, Flags);
    if (out)
        *out = std::move(text);
    return ok;
}

bool Cp950Converter::encode(const QString &text, QByteArray *out)
{
    QByteArray bytes = d->encoder(text);
    const bool ok = !d->encoder.hasError();
    if (!ok)
        d->encoder = QStringEncoder(CodecName, Flags);
    if (out)
        *out = std::move(bytes);
    return ok;
}

} // namespace exam
