#pragma once
// File input and output for tests, header-only so that the tests without a database (which do not
// link the test support library) share it too.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QProcess>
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

// A device whose writes always fail, like a full disk.
class FailingDevice : public QIODevice
{
public:
    FailingDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override
    {
        setErrorString(QStringLiteral("disk full"));
        return -1;
    }
};

// A folder that refuses new files even to root (chattr +i) while this object lives. isReadOnly()
// is false where the file system cannot do that; the caller then skips with ReadOnlyFolder::Skip.
class ReadOnlyFolder
{
public:
    static constexpr const char *Skip =
        "this file system cannot make a folder read-only for root (chattr +i)";

    explicit ReadOnlyFolder(const QString &path) : m_path(path), m_readOnly(chattr("+i")) {}
    ~ReadOnlyFolder()
    {
        if (m_readOnly)
            chattr("-i");
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool isReadOnly() const { return m_readOnly; }

private:
    bool chattr(const char *flag) const
    {
        QProcess p;
        p.start(QStringLiteral("chattr"), {QString::fromLatin1(flag), m_path});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

    QString m_path;
    bool m_readOnly;
};

} // namespace exam::test
