#pragma once
// The contents of one private-profile file, for looking up and replacing keys. Lines that are not
// touched keep their exact bytes (including undecodable ones and their line ends), so that a write
// never damages what it does not understand.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace exam {

class IniDocument
{
public:
    explicit IniDocument(const QByteArray &bytes = {});

    // The stored value (blanks around it removed, one pair of matching quotes dropped), or nothing
    // when the section or the key is missing.
    std::optional<QString> value(const QString &section, const QString &key) const;

    // Replaces or adds one key. Fails, leaving the document as it was, when the names are not
    // usable or the value cannot be stored (a line break, or a character the file's encoding
    // lacks).
    bool setValue(const QString &section, const QString &key, const QString &value,
                  QString *error = nullptr);

    const QByteArray &bytes() const { return m_bytes; }

private:
    struct Line
    {
        qsizetype begin = 0; // first byte of the line in m_bytes
        qsizetype end = 0;   // one past its last byte, line break excluded
        QString text;        // decoded and trimmed
    };
    struct Location
    {
        qsizetype section = -1; // index of the header line
        qsizetype key = -1;     // index of the key line
        qsizetype lastKey = -1; // last key line of the section (insertion point)
    };

    void parse();
    Location locate(const QString &section, const QString &key) const;
    bool encodeLine(const QString &text, QByteArray *out) const;

    QByteArray m_bytes;
    QList<Line> m_lines;
    bool m_utf8 = false; // a UTF-8 byte-order mark: the file was saved as UTF-8
};

// The most of a settings file that is read: a real one holds eleven short keys.
constexpr qint64 MaxIniFileBytes = 1 << 20;

// Reads `fileName` (a missing or unreadable file reads as empty; `exists` tells which). Only a
// regular file is opened, so that a pipe or a device never makes the program wait; of a larger
// file only the whole lines in its first MaxIniFileBytes are read. `problem` receives the text
// for the user when the file was not read in full.
IniDocument readIniFile(const QString &fileName, bool *exists = nullptr,
                        QString *problem = nullptr);

// What a reader's 255-byte buffer receives of a value: at most 254 bytes in code page 950 and
// never half of a double-byte character. A character without a code counts as one "?" byte.
QString cutToReadBuffer(const QString &text);

// readIniString on a file already read, for looking up several keys of one file.
QString readIniString(const IniDocument &document, const QString &section, const QString &key,
                      const QString &defaultValue);

// Applies all `entries` of `section` to the file in one read-modify-write, replacing the file
// only when everything succeeded. The file is created when missing.
bool writeIniEntries(const QString &fileName, const QString &section,
                     const QList<std::pair<QString, QString>> &entries, QString *error = nullptr);

} // namespace exam
