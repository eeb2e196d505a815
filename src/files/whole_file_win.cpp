// Windows: what the path names is looked at before it is opened, and the opened handle's type
// is checked again (a device name such as NUL or COM1, a pipe).

#include "files/whole_file.h"

#include "files/windows_reason.h"

#include <QDir>

#include <windows.h>

namespace core {

namespace {

// Takes the code as an argument so that callers read GetLastError() at once, before a later call
// such as CloseHandle can change it.
WholeFileRead failed(DWORD error)
{
    WholeFileRead r;
    r.status = WholeFileRead::Status::Failed;
    r.reason = windowsReason(error);
    return r;
}

WholeFileRead notRegular(FileKind kind)
{
    WholeFileRead r;
    r.status = WholeFileRead::Status::NotRegular;
    r.kind = kind;
    return r;
}

// Sorts what GetFileType() says of an open handle. The caller has ruled out FILE_TYPE_DISK, so the
// default is left for an unknown type.
FileKind kindOf(DWORD type)
{
    switch (type) {
    case FILE_TYPE_CHAR:
        return FileKind::CharacterDevice;
    case FILE_TYPE_PIPE:
        return FileKind::Fifo;
    default:
        return FileKind::Other;
    }
}

} // namespace

WholeFileRead readWholeFile(const QString& path, qint64 limit, bool createMissing)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Folders are told apart here because CreateFileW, without FILE_FLAG_BACKUP_SEMANTICS, refuses
    // them with a mere access error. INVALID_FILE_ATTRIBUTES has every bit set, so without its own
    // test a missing file would pass for a folder.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return notRegular(FileKind::Folder);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only a missing last name leads to creation: a missing folder in the path gives
        // ERROR_PATH_NOT_FOUND and fails. If another process makes the file first, CREATE_NEW
        // fails too and leaves its content alone.
        if (error != ERROR_FILE_NOT_FOUND || !createMissing)
            return failed(error);
        // CREATE_NEW: a dangling link of that name is not followed to create its target.
        const HANDLE created = CreateFileW(name.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (created == INVALID_HANDLE_VALUE)
            return failed(GetLastError());
        CloseHandle(created);
        WholeFileRead r;
        r.status = WholeFileRead::Status::Created;
        return r;
    }
    WholeFileRead r;
    LARGE_INTEGER size{};
    if (const DWORD type = GetFileType(file); type != FILE_TYPE_DISK) {
        r = notRegular(kindOf(type));
    } else if (!GetFileSizeEx(file, &size)) {
        r = failed(GetLastError());
    } else if (size.QuadPart > limit) {
        r.status = WholeFileRead::Status::TooLarge;
        r.size = size.QuadPart;
    } else {
        // The file may grow while it is read: never more than the limit and one byte.
        QByteArray bytes(qsizetype(std::min<qint64>(size.QuadPart, limit)) + 1, Qt::Uninitialized);
        qint64 done = 0;
        DWORD error = 0;
        // The spare byte lets an unchanged file end on a read of 0 without growing the buffer.
        // With a limit of 10000 and a size of 100, the buffer has 101 bytes; if the file grows
        // meanwhile, it becomes 4096, 8192, then 10001. Filling that last one proves the file is
        // over the limit.
        for (;;) {
            if (done == bytes.size()) {
                if (done > limit)
                    break;
                bytes.resize(qsizetype(std::min<qint64>(limit + 1, std::max<qint64>(2 * done, 4096))));
            }
            DWORD n = 0;
            if (!ReadFile(file, bytes.data() + done, DWORD(bytes.size() - done), &n, nullptr)) {
                error = GetLastError();
                break;
            }
            if (n == 0)
                break;
            done += n;
        }
        if (error != 0) {
            r = failed(error);
        } else if (done > limit) {
            r.status = WholeFileRead::Status::TooLarge;
            // Here the size is limit + 1, where reading stopped, and not the file's full length.
            r.size = done;
        } else {
            // Cuts off the uninitialized rest of the buffer, at least the spare byte.
            bytes.resize(qsizetype(done));
            r.status = WholeFileRead::Status::Read;
            r.bytes = std::move(bytes);
            r.size = done;
        }
    }
    CloseHandle(file);
    return r;
}

} // namespace core
