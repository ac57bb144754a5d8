#pragma once
// File input and output for tests, header-only so that the tests without a database (which do not
// link the test support library) share it too.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace exam::test {

// The whole file, or "<missing>" when it cannot be read (so that a comparison shows which).
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes `bytes` as the whole file; false when the file cannot be written in full.
inline bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace exam::test
