/*
 * Describes a Linux machine from /proc. procValue scans a /proc file for the first line that
 * begins with a key and returns what follows its colon, trimmed. machineDescription takes the
 * processor's model name and the total memory that way and sets them beside Qt's ideal thread
 * count as the cores.
 */
#include "bench/machine.h"

#include <QFile>
#include <QThread>

namespace exam::bench {

namespace {

// The value of the first line of a /proc file that starts with `key`.
QString procValue(const QString &file, const QByteArray &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key)) {
            // With no colon, indexOf gives -1 and mid(0) keeps the whole line. An unreadable file
            // or a missing key gives an empty string, which the caller replaces or reads as 0.
            const qsizetype colon = line.indexOf(':');
            return QString::fromUtf8(line.mid(colon + 1).trimmed());
        }
    }
    return {};
}

} // namespace

QString machineDescription()
{
    QString cpu = procValue(QStringLiteral("/proc/cpuinfo"), "model name");
    if (cpu.isEmpty())
        cpu = QStringLiteral("unknown processor");
    // MemTotal's value reads "24641536 kB": its first word is in kibibytes, so two divisions by
    // 1024 give 23.5 GB.
    const double memoryGb = procValue(QStringLiteral("/proc/meminfo"), "MemTotal")
                                .split(QLatin1Char(' '))
                                .value(0)
                                .toDouble() /
                            1024.0 / 1024.0;
    return QStringLiteral("%1 cores, %2, %3 GB memory")
        .arg(QThread::idealThreadCount())
        .arg(cpu)
        .arg(QString::number(memoryGb, 'f', 1));
}

} // namespace exam::bench
