#pragma once
// Comma-separated records in code page 950 on any I/O device: fields are written as they are,
// never quoted; CR LF stands between records and none after the last.
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace exam {

class CsvWriter
{
public:
    enum class Error { None, Unencodable, Separator, Device };

    explicit CsvWriter(QIODevice &device) : m_device(device) {}

    // Encodes the whole record before writing any of it, so that a value code page 950 cannot
    // hold, or one holding a comma or a line break (which would shift the columns of the file),
    // leaves the device as it was.
    bool writeRecord(const QStringList &fields);

    Error error() const { return m_error; }
    // After Error::Unencodable or Error::Separator: the field and the offending character.
    QString unencodableValue() const { return m_unencodableValue; }
    QString unencodableChar() const { return m_unencodableChar; }
    // After Error::Device: the device's reason.
    QString deviceError() const { return m_deviceError; }

private:
    QIODevice &m_device;
    bool m_first = true;
    QByteArray m_record; // the record being written
    Error m_error = Error::None;
    QString m_unencodableValue;
    QString m_unencodableChar;
    QString m_deviceError;
};

} // namespace exam
