/*
 * Writes one record at a time. The separator check and the code page 950 encoding build the whole
 * record in a buffer, and only a complete record reaches the device. CR LF goes before every
 * record except the first.
 */
#include "transfer/csvwriter.h"

#include "settings/cp950.h"

namespace exam {

bool CsvWriter::writeRecord(const QStringList &fields)
{
    // One buffer for every record of the file, each field encoded straight into it.
    QByteArray &bytes = m_record;
    bytes.clear();
    // m_first turns false only after a successful write, so a refused first record puts no CR LF
    // in front of the next record.
    if (!m_first)
        bytes += "\r\n";
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            bytes += ',';
        const QString &field = fields.at(i);
        for (const QChar c : field) {
            if (c == u',' || c == u'\r' || c == u'\n') {
                m_error = Error::Separator;
                m_unencodableValue = field;
                m_unencodableChar = c;
                return false;
            }
        }
        QString unencodable;
        if (!appendCp950(field, bytes, &unencodable)) {
            m_error = Error::Unencodable;
            m_unencodableValue = field;
            m_unencodableChar = unencodable;
            return false;
        }
    }
    // A short write counts as a device failure, and whatever part was written stays on the device.
    if (m_device.write(bytes) != bytes.size()) {
        m_error = Error::Device;
        m_deviceError = m_device.errorString();
        return false;
    }
    m_first = false;
    return true;
}

} // namespace exam
