// Windows: the file is a handle of CreateFileW, kept as a C runtime descriptor so that the class
// is the same on both systems. Reads and writes name their offset (OVERLAPPED on a synchronous
// handle), an append names the end of the file, which the system takes at the write itself.

#include "files/regular_file.h"

#include "files/system_reason.h"
#include "files/windows_reason.h"

#include <QCoreApplication>
#include <QDir>
#include <array>
#include <cerrno>
#include <mutex>
#include <utility>

#include <io.h>
#include <windows.h>

namespace core {

namespace {

// Guards g_faults, which all RegularFile objects in the process share, so faults set on one thread
// are seen whole by a write on another.
std::mutex g_faultsMutex;
RegularFile::Faults g_faults;

// Indexed by Refusal, so the entries must stay in the order of the enum. The macro only marks the
// texts for translation; refuse() translates them when one is needed.
constexpr std::array<const char*, RegularFile::kRefusals> kRefusalReasons{
    "",
    QT_TRANSLATE_NOOP("core::RegularFile", "是符号链接，不跟随"),
    QT_TRANSLATE_NOOP("core::RegularFile", "是文件夹，不是普通文件"),
    QT_TRANSLATE_NOOP("core::RegularFile", "不是普通文件"),
    QT_TRANSLATE_NOOP("core::RegularFile", "是硬链接（另有文件名），不使用"),
};

// How much of a write of `size` bytes at `at` fits in the simulated free space (see the
// Debian layer); 0 with ERROR_DISK_FULL when nothing fits.
DWORD writable(qint64 at, qint64 end, DWORD size)
{
    const std::lock_guard lock(g_faultsMutex);
    if (!g_faults.freeSpace)
        return size;
    const qint64 inside = std::max<qint64>(end - at, 0);
    // With 4 bytes free, writing 20 bytes at 40 of a 50-byte file: 10 lie inside, so 14 fit. After
    // them the simulated space is used up, and the next round, at 54, gets 0.
    const qint64 fits = inside + std::max<qint64>(*g_faults.freeSpace, 0);
    const DWORD n = DWORD(std::min<qint64>(qint64(size), fits));
    if (n == 0)
        SetLastError(ERROR_DISK_FULL);
    return n;
}

void resized(qint64 before, qint64 after)
{
    const std::lock_guard lock(g_faultsMutex);
    // Growth lowers the free space and a cut raises it, because the difference is then negative.
    if (g_faults.freeSpace)
        *g_faults.freeSpace -= after - before;
}

// The descriptor keeps ownership of the handle, so the result is for use in calls and must not be
// passed to CloseHandle.
HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

std::wstring nativeName(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Splits the offset into the two 32-bit halves the structure wants: 4294967301, which is 2^32 + 5,
// becomes Offset 5 and OffsetHigh 1.
OVERLAPPED at(qint64 offset)
{
    OVERLAPPED o{};
    o.Offset = DWORD(quint64(offset) & 0xffffffffu);
    o.OffsetHigh = DWORD(quint64(offset) >> 32);
    return o;
}

} // namespace

void RegularFile::simulate(const Faults& faults)
{
    const std::lock_guard lock(g_faultsMutex);
    g_faults = faults;
}

// The write mode has no effect here: append() names the end of the file at each write, so the
// handle needs no append flag.
RegularFile RegularFile::open(const QString& path, Links links, Writes)
{
    RegularFile file;
    const std::wstring name = nativeName(path);
    // What is there is looked at before it is opened: a device name or a pipe is never opened.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // Attributes that cannot be read for some other reason count as missing too; the attempt to
    // create the file then brings out the error.
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && links == Links::Refuse && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        file.refuse(Refusal::SymbolicLink);
        return file;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        file.refuse(Refusal::Folder);
        return file;
    }
    // Opens a link itself rather than its target, so that the check on the open handle can still
    // see a link put there after the look.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    // Lets other programs read, write, rename or delete the file while it is open here.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (!exists) {
        // CREATE_NEW fails when the name is taken, so created() is true only if this call made the
        // file.
        handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, CREATE_NEW, flags,
                             nullptr);
        file.m_created = handle != INVALID_HANDLE_VALUE;
    }
    // The last error is that of the CREATE_NEW attempt: ERROR_FILE_EXISTS means that the file
    // appeared after the look, and it is opened as an existing one.
    if (handle == INVALID_HANDLE_VALUE && (exists || GetLastError() == ERROR_FILE_EXISTS))
        handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, flags,
                             nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        file.m_reason = lastWindowsReason();
        return file;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // Asked of the handle, not the path, so it holds for what was really opened. Pipes and
    // character devices are not FILE_TYPE_DISK.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        file.refuse(Refusal::NotRegular);
        CloseHandle(handle);
        return file;
    }
    if (links == Links::Refuse && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        file.refuse(Refusal::SymbolicLink);
        CloseHandle(handle);
        return file;
    }
    // A count above 1 means that the same file can be reached under another name as well.
    if (links == Links::Refuse && info.nNumberOfLinks > 1) {
        file.refuse(Refusal::HardLink);
        CloseHandle(handle);
        return file;
    }
    // On success the descriptor owns the handle and _close() closes both. On failure the handle is
    // still ours to close, and the reason is in errno because this is a C runtime call.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
    if (fd < 0) {
        file.m_reason = systemReason(errno);
        CloseHandle(handle);
        return file;
    }
    file.m_fd = fd;
    return file;
}

bool RegularFile::remove(const QString& path, QString* reason)
{
    {
        // The lock is let go before the real deletion, which needs no fault state.
        const std::lock_guard lock(g_faultsMutex);
        if (g_faults.removeFails) {
            *reason = systemReason(EIO);
            return false;
        }
    }
    if (DeleteFileW(nativeName(path).c_str()))
        return true;
    const DWORD error = GetLastError();
    // A missing file or folder counts as success: the file is gone, which is all the caller asked
    // for.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return true;
    *reason = windowsReason(error);
    return false;
}

// The source is left with -1, so only one object ever closes the descriptor.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_created(other.m_created), m_refusal(other.m_refusal),
      m_reason(std::move(other.m_reason))
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    if (this != &other) {
        // Closes the file held so far before its descriptor is overwritten.
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_created = other.m_created;
        m_refusal = other.m_refusal;
        m_reason = std::move(other.m_reason);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    close();
}

void RegularFile::close()
{
    if (m_fd >= 0)
        _close(m_fd);
    m_fd = -1;
}

void RegularFile::refuse(Refusal refusal)
{
    m_refusal = refusal;
    m_reason = QCoreApplication::translate("core::RegularFile", kRefusalReasons[size_t(refusal)]);
}

bool RegularFile::fail()
{
    // Takes the thread's last error, so nothing that could change it may run between the failed
    // call and this one.
    m_reason = lastWindowsReason();
    return false;
}

qint64 RegularFile::size()
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(m_fd), &size)) {
        fail();
        // No file has this size, so write() can tell a failure by the sign.
        return -1;
    }
    return size.QuadPart;
}

QByteArray RegularFile::readAt(qint64 offset, qint64 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        OVERLAPPED o = at(offset + done);
        DWORD n = 0;
        // ReadFile counts in a DWORD, so one round asks for at most 1 GiB; a 3 GiB read takes at
        // least three rounds.
        const DWORD want = DWORD(std::min<qint64>(length - done, 1 << 30));
        if (!ReadFile(handleOf(m_fd), bytes.data() + done, want, &n, &o)) {
            // With an offset given, a read that starts at the end fails with this error instead of
            // returning 0 bytes. It is the normal end of the loop, and what was read so far is
            // kept.
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            fail();
            return {};
        }
        if (n == 0)
            break;
        done += n;
    }
    // Cuts off the part of the buffer that was never filled.
    bytes.truncate(done);
    return bytes;
}

bool RegularFile::writeAt(qint64 offset, const QByteArray& bytes)
{
    return write(bytes, offset);
}

bool RegularFile::append(const QByteArray& bytes)
{
    return write(bytes, -1);
}

// At `offset`, or at the end of the file when `offset` is negative.
bool RegularFile::write(const QByteArray& bytes, qint64 offset)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 end = size();
        if (end < 0)
            return false;
        // For an append, this is only the end as seen just now, used to work out the space; the
        // write itself gets the end-of-file marker instead.
        const qint64 where = offset < 0 ? end : offset + done;
        // The 1 GiB limit keeps the length within a DWORD; longer data goes out over several
        // rounds.
        const DWORD n = writable(where, end, DWORD(std::min<qint64>(bytes.size() - done, 1 << 30)));
        if (n == 0)
            return fail();
        OVERLAPPED o = at(where);
        if (offset < 0)
            o.Offset = o.OffsetHigh = 0xffffffffu; // the end of the file, as the write finds it
        DWORD w = 0;
        if (!WriteFile(handleOf(m_fd), bytes.constData() + done, n, &w, &o))
            return fail();
        // The end moves only when the write reaches past it, so overwriting takes no simulated
        // space.
        resized(end, std::max<qint64>(end, where + w));
        done += w;
    }
    return true;
}

bool RegularFile::truncate(qint64 length)
{
    const qint64 before = size();
    FILE_END_OF_FILE_INFO info{};
    // The new length is passed directly, so the handle's file position plays no part.
    info.EndOfFile.QuadPart = length;
    if (!SetFileInformationByHandle(handleOf(m_fd), FileEndOfFileInfo, &info, sizeof info))
        return fail();
    // Gives the cut bytes back to the simulated space; a file that stays the same or grows books
    // nothing.
    if (before > length)
        resized(before, length);
    return true;
}

bool RegularFile::sync()
{
    // FlushFileBuffers needs a handle with write access, which open() always asks for.
    return FlushFileBuffers(handleOf(m_fd)) || fail();
}

} // namespace core
