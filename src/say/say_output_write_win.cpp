// Windows: a console gets the text as UTF-16 (WriteConsoleW), whatever its code page; a pipe or
// a file gets UTF-8, written whole.

#include "say/say_output.h"

#include <cstdio>

#include <io.h>
#include <windows.h>

namespace say {

void Output::writeUtf8(QByteArrayView bytes)
{
    std::fflush(m_out);
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(m_out)));
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        const QString text = QString::fromUtf8(bytes);
        DWORD written = 0;
        WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(text.utf16()), DWORD(text.size()), &written,
                      nullptr);
        return;
    }
    for (qsizetype at = 0; at < bytes.size();) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.constData() + at, DWORD(bytes.size() - at), &written, nullptr) ||
            written == 0)
            return;
        at += written;
    }
}

} // namespace say
