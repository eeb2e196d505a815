/*
 * Works on files through POSIX descriptors. open() hands back an object that either owns a
 * descriptor or carries a refusal or the system's reason. writeAt() and append() both go through
 * write(), which asks writable() how much may go out, writes it and books the growth with
 * resized(). The simulated faults those helpers consult are shared by the whole process.
 */
#include "files/regular_file.h"

#include "files/system_reason.h"

#include <QCoreApplication>
#include <QFile>
#include <array>
#include <cerrno>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// Held for each look at or change of g_faults, since any thread's RegularFile may consult it.
std::mutex g_faultsMutex;
RegularFile::Faults g_faults;

RegularFile::Refusal refusalOf(mode_t mode)
{
    // Reached for a link only after lstat(); stat() reports the link's target instead.
    if (S_ISLNK(mode))
        return RegularFile::Refusal::SymbolicLink;
    if (S_ISDIR(mode))
        return RegularFile::Refusal::Folder;
    return RegularFile::Refusal::NotRegular;
}

// The reason, for the messages that give one after the file's name ("…无法写入%1（%2）").
constexpr std::array<const char*, RegularFile::kRefusals> kRefusalReasons{
    "",
    QT_TRANSLATE_NOOP("core::RegularFile", "是符号链接，不跟随"),
    QT_TRANSLATE_NOOP("core::RegularFile", "是文件夹，不是普通文件"),
    QT_TRANSLATE_NOOP("core::RegularFile", "不是普通文件"),
    QT_TRANSLATE_NOOP("core::RegularFile", "是硬链接（另有文件名），不使用"),
};

// How much of a write of `size` bytes at `at` fits in the simulated free space: overwriting
// takes none, growing the file takes what it adds. 0 with ENOSPC when nothing fits.
size_t writable(qint64 at, qint64 end, size_t size)
{
    const std::lock_guard lock(g_faultsMutex);
    if (!g_faults.freeSpace)
        return size;
    const qint64 inside = std::max<qint64>(end - at, 0);
    // With 5 bytes free, writing 30 bytes at 90 of a 100-byte file: 10 lie inside, so 15 fit and
    // go out. The next round starts at 105 with nothing free and fails, leaving those 15 bytes in
    // the file.
    const qint64 fits = inside + std::max<qint64>(*g_faults.freeSpace, 0);
    const size_t n = size_t(std::min<qint64>(qint64(size), fits));
    if (n == 0)
        errno = ENOSPC;
    return n;
}

void resized(qint64 before, qint64 after)
{
    // A negative difference gives space back, as when truncate() shortens the file.
    const std::lock_guard lock(g_faultsMutex);
    if (g_faults.freeSpace)
        *g_faults.freeSpace -= after - before;
}

} // namespace

void RegularFile::simulate(const Faults& faults)
{
    const std::lock_guard lock(g_faultsMutex);
    g_faults = faults;
}

RegularFile RegularFile::open(const QString& path, Links links, Writes writes)
{
    RegularFile file;
    const QByteArray name = QFile::encodeName(path);
    // What is there is looked at before it is opened: opening a FIFO or a device can block or
    // act on the device.
    struct stat st {};
    // lstat() sees the link itself, so it can be refused; stat() looks through it to the file it
    // names.
    const int looked =
        links == Links::Refuse ? ::lstat(name.constData(), &st) : ::stat(name.constData(), &st);
    if (looked == 0 && !S_ISREG(st.st_mode)) {
        file.refuse(refusalOf(st.st_mode));
        return file;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO put there after the look, and O_NOCTTY
    // keeps a terminal from becoming the controlling one. O_NONBLOCK is cleared again once the
    // file is known to be regular.
    const int flags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0) |
                      (writes == Writes::Appending ? O_APPEND : 0);
    int fd = -1;
    if (looked != 0) {
        // O_EXCL makes the open fail when the file already exists, so created() is true only if
        // this call made it.
        fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0644);
        file.m_created = fd >= 0;
    }
    // EEXIST means that something took the name after the look; it is then opened like a file that
    // was there all along, and checked below.
    if (fd < 0 && (looked == 0 || errno == EEXIST))
        fd = ::open(name.constData(), flags);
    if (fd < 0) {
        // With O_NOFOLLOW, ELOOP is how the open reports a link in the file's place. When links
        // are followed it means too many of them, which is an ordinary failure.
        if (errno == ELOOP && links == Links::Refuse)
            file.refuse(Refusal::SymbolicLink);
        else
            file.m_reason = systemReason(errno);
        return file;
    }
    // It may have been replaced between the look and the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        file.refuse(refusalOf(st.st_mode));
        ::close(fd);
        return file;
    }
    // A file that has other names too is another file as much as a symbolic link's target is.
    if (links == Links::Refuse && st.st_nlink > 1) {
        file.refuse(Refusal::HardLink);
        ::close(fd);
        return file;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The object owns the descriptor only from here on, so the earlier returns have to close fd
    // themselves.
    file.m_fd = fd;
    return file;
}

bool RegularFile::remove(const QString& path, QString* reason)
{
    {
        const std::lock_guard lock(g_faultsMutex);
        if (g_faults.removeFails) {
            *reason = systemReason(EIO);
            return false;
        }
    }
    // A file that is already gone counts as removed, so calling this twice does no harm.
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    *reason = systemReason(errno);
    return false;
}

// Taking the descriptor leaves -1 behind, so the destructor of the moved-from object closes
// nothing.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_created(other.m_created), m_refusal(other.m_refusal),
      m_reason(std::move(other.m_reason))
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    if (this != &other) {
        // The descriptor held so far would leak if it were overwritten unclosed.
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
        ::close(m_fd);
    // Makes a second close() harmless; the descriptor number may by then belong to another file.
    m_fd = -1;
}

void RegularFile::refuse(Refusal refusal)
{
    m_refusal = refusal;
    // The enum value is the index, so kRefusalReasons must keep the order of Refusal. The
    // translation is looked up here because the table holds only the marked source texts.
    m_reason = QCoreApplication::translate("core::RegularFile", kRefusalReasons[size_t(refusal)]);
}

// Reads errno, so it must run before any other call can change it. It returns false so that
// callers can return its result directly.
bool RegularFile::fail()
{
    m_reason = systemReason(errno);
    return false;
}

qint64 RegularFile::size()
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        fail();
        return -1;
    }
    return st.st_size;
}

// Repeats short reads until the length is reached or the file ends: 8 bytes asked for at offset 6
// of a 10-byte file give 4. At or past the end the result is empty too, just as on a failure.
QByteArray RegularFile::readAt(qint64 offset, qint64 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, bytes.data() + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail();
            return {};
        }
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

bool RegularFile::writeAt(qint64 offset, const QByteArray& bytes)
{
    return write(bytes, offset);
}

bool RegularFile::append(const QByteArray& bytes)
{
    // The negative offset selects write(), which lands at the end because of the O_APPEND that
    // Writes::Appending sets.
    return write(bytes, -1);
}

// At `offset`, or at the end of a file opened for appending when `offset` is negative.
bool RegularFile::write(const QByteArray& bytes, qint64 offset)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // Asked anew in each round, since this loop or another program may have made the file
        // longer.
        const qint64 end = size();
        if (end < 0)
            return false;
        // For an append this position serves only the space accounting; the system picks the real
        // one.
        const qint64 at = offset < 0 ? end : offset + done;
        const size_t n = writable(at, end, size_t(bytes.size() - done));
        if (n == 0)
            return fail();
        const char* from = bytes.constData() + done;
        const ssize_t w = offset < 0 ? ::write(m_fd, from, n) : ::pwrite(m_fd, from, n, off_t(at));
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return fail();
        // Overwriting inside the file leaves its end where it was and so costs no space.
        resized(end, std::max<qint64>(end, at + w));
        done += w;
    }
    return true;
}

bool RegularFile::truncate(qint64 length)
{
    const qint64 before = size();
    if (::ftruncate(m_fd, off_t(length)) != 0)
        return fail();
    // Only a cut is booked: going from 100 bytes to 40 gives 60 back to the simulated space.
    if (before > length)
        resized(before, length);
    return true;
}

bool RegularFile::sync()
{
    // fdatasync() also writes the metadata needed to read the data back, such as a new size, but
    // may leave out the timestamps.
    return ::fdatasync(m_fd) == 0 || fail();
}

} // namespace core
