/*
 * Describes a Windows machine: the first processor's name from the registry, the physical memory
 * from GlobalMemoryStatusEx, and Qt's ideal thread count as the cores.
 */
#include "bench/machine.h"

#include <QSettings>
#include <QThread>

#include <qt_windows.h>

namespace exam::bench {

QString machineDescription()
{
    const QSettings processor(
        QStringLiteral(R"(HKEY_LOCAL_MACHINE\HARDWARE\DESCRIPTION\System\CentralProcessor\0)"),
        QSettings::NativeFormat);
    QString cpu = processor.value(QStringLiteral("ProcessorNameString")).toString().trimmed();
    if (cpu.isEmpty())
        cpu = QStringLiteral("unknown processor");
    MEMORYSTATUSEX memory = {};
    // GlobalMemoryStatusEx needs dwLength set to the structure's size. When the call fails, the
    // memory prints as 0.0 GB.
    memory.dwLength = sizeof memory;
    const double memoryGb =
        GlobalMemoryStatusEx(&memory) ? double(memory.ullTotalPhys) / 1024.0 / 1024.0 / 1024.0 : 0;
    return QStringLiteral("%1 cores, %2, %3 GB memory")
        .arg(QThread::idealThreadCount())
        .arg(cpu)
        .arg(QString::number(memoryGb, 'f', 1));
}

} // namespace exam::bench
