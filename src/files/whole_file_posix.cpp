#include "files/whole_file.h"

#include "files/system_reason.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

FileKind kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISCHR(mode))
        return FileKind::CharacterDevice;
    if (S_ISBLK(mode))
        return FileKind::BlockDevice;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

WholeFileRead failed(int error)
{
    WholeFileRead r;
    r.status = WholeFileRead::Status::Failed;
    r.reason = systemReason(error);
    return r;
}

} // namespace

WholeFileRead readWholeFile(const QString& path, qint64 limit, bool createMissing)
{
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A socket (or a device without a driver) cannot be opened at all: name what it is.
        struct stat there {};
        if (error == ENXIO && ::stat(name.constData(), &there) == 0 && !S_ISREG(there.st_mode)) {
            WholeFileRead r;
            r.status = WholeFileRead::Status::NotRegular;
            r.kind = kindOf(there.st_mode);
            return r;
        }
        if (error != ENOENT || !createMissing)
            return failed(error);
        // O_EXCL: a dangling link of that name is not followed to create its target.
        const int created =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
        if (created < 0)
            return failed(errno);
        ::close(created);
        WholeFileRead r;
        r.status = WholeFileRead::Status::Created;
        return r;
    }
    WholeFileRead r;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r = failed(errno);
    } else if (!S_ISREG(st.st_mode)) {
        r.status = WholeFileRead::Status::NotRegular;
        r.kind = kindOf(st.st_mode);
    } else if (st.st_size > limit) {
        r.status = WholeFileRead::Status::TooLarge;
        r.size = st.st_size;
    } else {
        // The file may grow while it is read: never more than the limit and one byte.
        QByteArray bytes(qsizetype(std::min<qint64>(st.st_size, limit)) + 1, Qt::Uninitialized);
        qint64 done = 0;
        int error = 0;
        for (;;) {
            if (done == bytes.size()) {
                if (done > limit)
                    break;
                bytes.resize(qsizetype(std::min<qint64>(limit + 1, std::max<qint64>(2 * done, 4096))));
            }
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno;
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
            r.size = done;
        } else {
            bytes.resize(qsizetype(done));
            r.status = WholeFileRead::Status::Read;
            r.bytes = std::move(bytes);
            r.size = done;
        }
    }
    ::close(fd);
    return r;
}

} // namespace core
