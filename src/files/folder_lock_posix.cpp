#include "files/folder_lock.h"

#include "files/system_reason.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

FolderLock::~FolderLock()
{
    release();
}

FolderLock::Result FolderLock::acquire(const QString& path, QString* reason)
{
    release();
    const QByteArray name = QFile::encodeName(path);
    // A few rounds: an owner that lets go removes the file, and a lock won on a file already
    // removed is a lock on nothing.
    for (int round = 0; round < 5; ++round) {
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd < 0) {
            *reason = errno == ELOOP ? QCoreApplication::translate("core::FolderLock", "锁文件是符号链接")
                                     : systemReason(errno);
            return Result::Failed;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            *reason = QCoreApplication::translate("core::FolderLock", "锁文件不是普通文件");
            ::close(fd);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Result::Busy;
            *reason = systemReason(error);
            return Result::Failed;
        }
        struct stat named {};
        if (::stat(name.constData(), &named) != 0 || named.st_ino != opened.st_ino ||
            named.st_dev != opened.st_dev) {
            ::close(fd);
            continue;
        }
        // Who holds it, for a person looking at the folder; the lock itself is the flock.
        const QByteArray owner = QByteArray::number(qint64(::getpid())) + "\ntqx-console\n" +
                                 QSysInfo::machineHostName().toUtf8() + "\n";
        if (::ftruncate(fd, 0) == 0)
            (void)!::pwrite(fd, owner.constData(), size_t(owner.size()), 0);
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
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

} // namespace core
