/*
 * Drives a terminal's far end through one non-blocking descriptor and two socket notifiers.
 * Received bytes pass from readMore() into m_in and leave through readData(); bytes to send pass
 * from writeData() into m_out and leave through writeMore(), at once or as the terminal drains.
 * Descriptor and notifiers exist together, from a successful open() to close(), so m_fd below zero
 * means closed. A read or write error ends in fail(), which closes the port, so code that calls
 * writeMore() has to look at m_fd again afterwards.
 */
#include "serial/pty_port.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace serial {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

struct Speed {
    int baudRate;
    speed_t code;
};
constexpr std::array<Speed, 8> kSpeeds{{{1200, B1200},
                                        {2400, B2400},
                                        {4800, B4800},
                                        {9600, B9600},
                                        {19200, B19200},
                                        {38400, B38400},
                                        {57600, B57600},
                                        {115200, B115200}}};

bool setLine(int fd, int baudRate)
{
    const auto* speed = std::find_if(kSpeeds.begin(), kSpeeds.end(),
                                     [baudRate](const Speed& s) { return s.baudRate == baudRate; });
    if (speed == kSpeeds.end()) {
        // open() takes its reason from errno, so a rate outside the table, say 14400, has to set
        // it here.
        errno = EINVAL;
        return false;
    }
    termios line{};
    if (::tcgetattr(fd, &line) != 0)
        return false;
    ::cfmakeraw(&line);
    // cfmakeraw leaves stop bits and hardware flow control as it found them; clearing them too
    // gives 8N1 without handshake.
    line.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    line.c_cflag |= CS8 | CLOCAL | CREAD;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    ::cfsetispeed(&line, speed->code);
    ::cfsetospeed(&line, speed->code);
    return ::tcsetattr(fd, TCSANOW, &line) == 0;
}

} // namespace

PtyPort::PtyPort(QObject* parent) : QIODevice(parent) {}

PtyPort::~PtyPort()
{
    close();
}

bool PtyPort::isPseudoTerminal(const QString& device)
{
    // Unix 98 pseudo terminals: the far ends are /dev/pts/N, character devices of majors 136 to
    // 143 on Linux.
    const QString real = QFileInfo(device).canonicalFilePath();
    struct stat st {};
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    return real.startsWith(QStringLiteral("/dev/pts/"));
}

bool PtyPort::open(const QString& device, int baudRate, QString* reason, OpenMode mode)
{
    close();
    // With the write bit missing the descriptor itself is read-only, so the system refuses any
    // write.
    const bool writing = mode.testFlag(QIODevice::WriteOnly);
    const int fd = ::open(QFile::encodeName(device).constData(),
                          (writing ? O_RDWR : O_RDONLY) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !::isatty(fd) || !setLine(fd, baudRate)) {
        const int error = fd < 0 ? errno : (errno != 0 ? errno : ENOTTY);
        if (fd >= 0)
            ::close(fd);
        if (reason)
            *reason = systemReason(error);
        return false;
    }
    m_fd = fd;
    m_readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, [this] { readMore(); });
    m_writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    // A terminal with room is always ready for writing, so this notifier runs only while m_out
    // holds something.
    m_writable->setEnabled(false);
    connect(m_writable.get(), &QSocketNotifier::activated, this, [this] {
        const qint64 before = m_out.size();
        writeMore();
        // A failure inside writeMore() empties m_out by closing, which must not pass for progress.
        // With 10 bytes kept and 4 left, 6 are told.
        if (m_fd >= 0 && m_out.size() < before)
            Q_EMIT bytesWritten(before - m_out.size());
    });
    QIODevice::open(writing ? QIODevice::ReadWrite : QIODevice::ReadOnly);
    return true;
}

void PtyPort::close()
{
    if (m_fd < 0)
        return;
    // The notifiers go before the descriptor, whose number the system may hand out again.
    m_readable.reset();
    m_writable.reset();
    ::close(std::exchange(m_fd, -1));
    m_in.clear();
    m_out.clear();
    QIODevice::close();
}

bool PtyPort::setBaudRate(int baudRate)
{
    return m_fd >= 0 && setLine(m_fd, baudRate);
}

void PtyPort::clear()
{
    m_in.clear();
    m_out.clear();
    if (m_fd < 0)
        return;
    ::tcflush(m_fd, TCIOFLUSH);
    // Nothing is left to send, and a full buffer may have stopped the reading.
    m_writable->setEnabled(false);
    m_readable->setEnabled(true);
}

qint64 PtyPort::bytesAvailable() const
{
    // The base class counts what it has already drawn from m_in into its own buffer.
    return m_in.size() + QIODevice::bytesAvailable();
}

qint64 PtyPort::readData(char* data, qint64 maxSize)
{
    const qint64 n = std::min<qint64>(maxSize, m_in.size());
    std::memcpy(data, m_in.constData(), size_t(n));
    m_in.remove(0, n);
    // Being read: what waits in the system may come in again (readMore stops it while full).
    if (m_readable && !m_readable->isEnabled())
        m_readable->setEnabled(true);
    return n;
}

qint64 PtyPort::writeData(const char* data, qint64 size)
{
    if (m_fd < 0)
        return -1;
    m_out.append(data, size);
    // Counted after the append, so older bytes are included: 3 kept and 5 new make 8, and with 2
    // left 6 are told.
    const qint64 before = m_out.size();
    writeMore();
    if (m_fd < 0)
        return -1;
    // Told from the event loop, as the serial library tells it, never from inside write().
    if (const qint64 taken = before - m_out.size(); taken > 0)
        QMetaObject::invokeMethod(
            this, [this, taken] { Q_EMIT bytesWritten(taken); }, Qt::QueuedConnection);
    return size;
}

void PtyPort::readMore()
{
    // With a limit of 100 and 98 bytes unread, only 2 are read; the rest stays in the system.
    qint64 room = m_readLimit > 0 ? m_readLimit - bytesAvailable() : 4096;
    if (room <= 0) {
        // Left enabled, it would fire again and again for bytes that have no room; readData()
        // turns it back on.
        m_readable->setEnabled(false);
        return;
    }
    room = std::min<qint64>(room, 4096);
    char chunk[4096];
    const ssize_t n = ::read(m_fd, chunk, size_t(room));
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        // The master was closed: the far end reads EIO from then on.
        fail(n == 0 ? EIO : errno);
        return;
    }
    m_in.append(chunk, n);
    if (m_readLimit > 0 && bytesAvailable() >= m_readLimit)
        m_readable->setEnabled(false);
    Q_EMIT readyRead();
}

void PtyPort::writeMore()
{
    while (!m_out.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_out.constData(), size_t(m_out.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        if (n < 0) {
            fail(errno);
            return;
        }
        m_out.remove(0, n);
    }
    // Reached with m_out empty or the terminal full; in the second case the notifier calls again
    // once there is room.
    m_writable->setEnabled(!m_out.isEmpty());
}

void PtyPort::fail(int error)
{
    const QString reason = systemReason(error);
    // Closed before the signal, so a slot that hears lost() finds the port closed and can open it
    // again.
    close();
    setErrorString(reason);
    Q_EMIT lost(reason);
}

} // namespace serial
