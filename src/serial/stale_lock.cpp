#include "serial/stale_lock.h"

#include "serial/pty_port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace serial {

namespace {

// Far more than a process id.
constexpr qsizetype kMaxLineBytes = 64;

bool processIsGone(qint64 pid)
{
#ifdef Q_OS_UNIX
    // EPERM: it runs, as another user.
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

// The lock's first line, read without ever waiting: the shared folder is anyone's to put a
// FIFO in, and only a regular file is read.
QByteArray firstLine(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat st {};
    QByteArray bytes(kMaxLineBytes, Qt::Uninitialized);
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    if (n <= 0)
        return {};
    bytes.truncate(n);
    const qsizetype end = bytes.indexOf('\n');
    return end < 0 ? bytes : bytes.left(end);
#else
    Q_UNUSED(path);
    return {};
#endif
}

} // namespace

QStringList lockFolders()
{
    return {
        QStringLiteral("/var/lock"),         QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"),   QStringLiteral("/tmp"),       QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock")};
}

std::optional<StaleLock> staleLockOf(const QString& device, const QStringList& folders)
{
    // A pseudo terminal is opened by hand, with no lock file: one under its name was left by
    // another program's use of an earlier terminal of that number, and bars nothing.
    if (PtyPort::isPseudoTerminal(device))
        return std::nullopt;
    // Named as the library names it: the device without /dev/, each / as _.
    const QString real = QFileInfo(device).canonicalFilePath();
    QString name = real.isEmpty() ? device : real;
    if (name.startsWith(QStringLiteral("/dev/")))
        name = name.mid(5);
    name = QStringLiteral("LCK..") + name.replace(u'/', u'_');
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo(path).exists())
            continue;
        bool ok = false;
        const qint64 pid = firstLine(path).trimmed().toLongLong(&ok);
        if (!ok || !processIsGone(pid))
            return std::nullopt;
        return StaleLock{path, pid};
    }
    return std::nullopt;
}

} // namespace serial
