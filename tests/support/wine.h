#pragma once
// The Windows test run under Wine (scripts/windows.sh --test): Wine's odbc32 hands every ODBC call
// to the host's unixODBC and its Linux drivers, and Wine's own tables differ from Windows' in a
// few places. Tests name such a difference where they allow for it; elsewhere both are false.
#include <QDir>
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace exam::test {

inline bool underWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// The path by which a driver of the host opens `path`: under Wine the ODBC drivers are the host's
// Linux ones, which take host paths, not C:/...; everywhere else `path` itself.
inline QString driverPath(const QString &path)
{
#ifdef Q_OS_WIN
    using UnixName = char *(__cdecl *)(const wchar_t *);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto unixName =
        kernel ? reinterpret_cast<UnixName>(
                     reinterpret_cast<void *>(GetProcAddress(kernel, "wine_get_unix_file_name")))
               : nullptr;
    if (!unixName)
        return path;
    const QString native = QDir::toNativeSeparators(path);
    char *name = unixName(reinterpret_cast<const wchar_t *>(native.utf16()));
    if (!name)
        return path;
    const QString host = QString::fromLocal8Bit(name);
    HeapFree(GetProcessHeap(), 0, name);
    return host;
#else
    return path;
#endif
}

} // namespace exam::test
