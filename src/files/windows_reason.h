#pragma once
// Windows only: the system's own words for an error code of GetLastError() ("磁盘空间不足。"),
// as systemReason() gives them for an errno on Debian.

#include <QString>

#include <windows.h>

namespace core {

inline QString windowsReason(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = length > 0 ? QString::fromWCharArray(text, int(length)).trimmed()
                                : QStringLiteral("Windows error %1").arg(error);
    if (text)
        LocalFree(text);
    return reason;
}

inline QString lastWindowsReason()
{
    return windowsReason(GetLastError());
}

} // namespace core
