// Windows: the lock is LockFileEx on the lock file's first byte, which the system lets go when
// the owner ends in any way. The file is opened with FILE_SHARE_DELETE so that an owner that lets
// go can remove it while others hold it open; a lock won on a file already removed is a lock on
// nothing, as on Debian, and is tried again.

#include "files/folder_lock.h"

#include "files/windows_reason.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

#include <io.h>
#include <windows.h>

namespace core {

namespace {

bool sameFile(HANDLE opened, const std::wstring& name)
{
    const HANDLE named = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    const bool same = GetFileInformationByHandle(opened, &a) && GetFileInformationByHandle(named, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

} // namespace

FolderLock::~FolderLock()
{
    release();
}

FolderLock::Result FolderLock::acquire(const QString& path, QString* reason)
{
    release();
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    for (int round = 0; round < 5; ++round) {
        const HANDLE file =
            CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            *reason = lastWindowsReason();
            return Result::Failed;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(file, &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            *reason = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                          ? QCoreApplication::translate("core::FolderLock", "锁文件是符号链接")
                          : QCoreApplication::translate("core::FolderLock", "锁文件不是普通文件");
            CloseHandle(file);
            return Result::Failed;
        }
        OVERLAPPED at{};
        if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
                return Result::Busy;
            *reason = windowsReason(error);
            return Result::Failed;
        }
        if (!sameFile(file, name)) {
            CloseHandle(file);
            continue;
        }
        // Who holds it, for a person looking at the folder, past the locked byte; the lock
        // itself is LockFileEx's.
        const QByteArray owner = "\n" + QByteArray::number(qint64(GetCurrentProcessId())) +
                                 "\ntqx-console\n" + QSysInfo::machineHostName().toUtf8() + "\n";
        LARGE_INTEGER one{};
        one.QuadPart = 1;
        DWORD written = 0;
        if (SetFilePointerEx(file, one, nullptr, FILE_BEGIN) && SetEndOfFile(file))
            WriteFile(file, owner.constData(), DWORD(owner.size()), &written, nullptr);
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
        if (fd < 0) {
            CloseHandle(file);
            *reason = lastWindowsReason();
            return Result::Failed;
        }
        m_path = path;
        m_fd = fd;
        return Result::Owned;
    }
    *reason = QCoreApplication::translate("core::FolderLock", "锁文件反复被删除");
    return Result::Failed;
}

void FolderLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so that nobody locks the file on its way out.
    DeleteFileW(QDir::toNativeSeparators(m_path).toStdWString().c_str());
    _close(m_fd); // closes the handle, and so lets go of the lock
    m_fd = -1;
    m_path.clear();
}

} // namespace core
