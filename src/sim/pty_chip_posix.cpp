/*
 * Carries the chip's bytes over a Linux pseudo terminal and wakes the chip when its next byte or
 * deadline is due. Bytes read from the master are not handed to the chip at once: they are queued
 * with the time they finish crossing the line, and the timer delivers them later. Outgoing bytes
 * collect in m_unsent and leave as fast as the pty takes them. A read or write error that is not a
 * retry closes the device from inside the running call, so callers must then leave m_master and
 * the notifiers alone.
 */
#include "sim/pty_chip.h"

#include "sim/line_sampling.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <pty.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// Adds to the status flags already set instead of replacing them; passing 0 changes nothing but
// close-on-exec, which keeps the descriptor out of programs the process starts.
bool setFlags(int fd, int statusFlags)
{
    const int current = ::fcntl(fd, F_GETFL);
    if (current < 0 || ::fcntl(fd, F_SETFL, current | statusFlags) < 0)
        return false;
    return ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC) == 0;
}

// Reads errno, so call it before any other system call can overwrite it.
QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// The speeds a terminal is set to with the standard constants, as QSerialPort sets them.
struct TerminalSpeed {
    speed_t code;
    int baud;
};
// The B constants are codes whose values need not equal the speed, hence a lookup.
constexpr TerminalSpeed kTerminalSpeeds[] = {
    {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},         {B150, 150},
    {B200, 200},         {B300, 300},         {B600, 600},         {B1200, 1200},       {B1800, 1800},
    {B2400, 2400},       {B4800, 4800},       {B9600, 9600},       {B19200, 19200},     {B38400, 38400},
    {B57600, 57600},     {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
    {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
    {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000}, {B3500000, 3500000}, {B4000000, 4000000},
};
constexpr int kUnsetTerminalBaud = 38400;

} // namespace

bool PtyChip::open(QString* error)
{
    if (isOpen()) {
        if (error)
            *error = QStringLiteral("already open");
        return false;
    }
    int master = -1;
    int slave = -1;
    char name[PATH_MAX] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        if (error)
            *error = systemError("openpty");
        return false;
    }
    termios raw{};
    // The chip's bytes are binary: no echo, no CR/LF translation, no signals from 0x03.
    const bool ok = ::tcgetattr(slave, &raw) == 0 &&
                    (::cfmakeraw(&raw), ::tcsetattr(slave, TCSANOW, &raw) == 0) &&
                    setFlags(master, O_NONBLOCK) && setFlags(slave, 0);
    // The message is built before the closes, which could change errno.
    if (!ok) {
        if (error)
            *error = systemError("pseudo terminal set-up");
        ::close(master);
        ::close(slave);
        return false;
    }
    m_master = master;
    m_slave = slave;
    m_slavePath = QString::fromLocal8Bit(name);
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyChip::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyChip::writeMaster);

    // Powered on before anyone opened the terminal: its 0x4A is long on the line by then.
    m_chip.powerOn(chipNowMs());
    // Needs m_master and the notifiers in place: pump() writes straight away, and writeMaster()
    // uses m_writeNotifier.
    pump();
    return true;
}

// Asked afresh for each use, because the other end may change the speed at any time; our slave
// descriptor sees the same settings. A speed missing from the table counts as 38400.
int PtyChip::lineBaudRate() const
{
    termios settings{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &settings) != 0)
        return kUnsetTerminalBaud;
    const speed_t code = ::cfgetospeed(&settings);
    for (const TerminalSpeed& speed : kTerminalSpeeds) {
        if (speed.code == code)
            return speed.baud;
    }
    return kUnsetTerminalBaud;
}

void PtyChip::readMaster()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            const int line = lineBaudRate();
            // Successive chunks join up through m_inboundFreeNs. At 9600 baud a byte takes about
            // 1.04 ms of chip time, so a full 4096-byte buffer occupies the line for about 4.3 s.
            putOnLine(m_inbound, m_inboundFreeNs, QByteArrayView(buffer, n), line,
                      m_baud > 0 ? m_baud : line);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of file or EIO: with our own slave descriptor held this means the pty is gone.
        fail();
        return;
    }
    deliverInbound();
    // Also arms the timer for the first byte still crossing; without it that byte would wait for
    // some other event.
    step();
}

void PtyChip::writeMaster()
{
    while (!m_unsent.isEmpty()) {
        const ssize_t n = ::write(m_master, m_unsent.constData(), size_t(m_unsent.size()));
        if (n > 0) {
            // A write may take part of the data; the rest stays in order for the next round.
            m_unsent.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The slave's input queue is full: wait until its reader makes room.
            m_writeNotifier->setEnabled(true);
            return;
        }
        fail();
        return;
    }
    // An idle pty is nearly always writable, so a notifier left on would keep waking the loop.
    m_writeNotifier->setEnabled(false);
}

// Works on a half-open or already released device, since each resource is checked first. Notifiers
// are disabled before their descriptors are closed, so the loop never polls a closed one.
void PtyChip::releaseDevice()
{
    disarmDeadline();
    if (m_voice)
        m_voice->perform({VoiceCommand::Kind::Stop, 0, {}, 0});
    // The pty may be given up from inside a notifier's own signal: let the loop delete them.
    for (QSocketNotifier* notifier : {m_readNotifier, m_writeNotifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    if (m_deadlineNotifier) {
        m_deadlineNotifier->setEnabled(false);
        m_deadlineNotifier->deleteLater();
        m_deadlineNotifier = nullptr;
    }
    if (m_deadlineFd >= 0)
        ::close(m_deadlineFd);
    m_deadlineFd = -1;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = -1;
    m_slave = -1;
    m_slavePath.clear();
    m_unsent.clear();
    m_inbound.clear();
    m_outbound.clear();
    // Chip time runs on across a reopen; a stale value would hold back the first bytes of the next
    // pty.
    m_inboundFreeNs = m_outboundFreeNs = 0;
}

void PtyChip::armDeadline(qint64 realNs)
{
    if (m_deadlineFd < 0) {
        m_deadlineFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_deadlineFd >= 0) {
            m_deadlineNotifier = new QSocketNotifier(m_deadlineFd, QSocketNotifier::Read, this);
            connect(m_deadlineNotifier, &QSocketNotifier::activated, this, [this] {
                std::uint64_t expirations = 0;
                // The read clears the expiry, which would otherwise signal again and again. If the
                // timer was re-armed meanwhile, the read finds nothing and the outdated wake-up is
                // dropped.
                if (::read(m_deadlineFd, &expirations, sizeof expirations) == sizeof expirations)
                    onDeadline();
            });
        }
    }
    if (m_deadlineFd < 0) {
        // No timerfd: whole milliseconds, rounded up, as a Qt timer counts them.
        const double realMs = std::ceil(double(realNs) / 1e6);
        // A wait cut to INT_MAX ms, about 24.8 days, ends early, and onDeadline() then schedules
        // the remainder.
        m_deadlineTimer->start(int(std::clamp(realMs, 0.0, double(INT_MAX))));
        return;
    }
    // A zero time would disarm the timer: the soonest is a nanosecond from now.
    const qint64 ns = std::max<qint64>(realNs, 1);
    itimerspec when{};
    // tv_nsec must stay below one second: 1,500,000,000 ns becomes 1 s and 500,000,000 ns.
    when.it_value.tv_sec = time_t(ns / 1'000'000'000);
    when.it_value.tv_nsec = long(ns % 1'000'000'000);
    ::timerfd_settime(m_deadlineFd, 0, &when, nullptr);
}

void PtyChip::disarmDeadline()
{
    // Either timer may be the one running, so both are stopped; the descriptor is kept for the
    // next arming.
    m_deadlineTimer->stop();
    if (m_deadlineFd >= 0) {
        const itimerspec never{};
        ::timerfd_settime(m_deadlineFd, 0, &never, nullptr);
    }
}

} // namespace sim
