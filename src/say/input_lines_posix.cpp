// Debian: standard input is watched by a socket notifier; each read of a readable descriptor
// returns at once.

#include "say/input_lines.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace say {

namespace {

constexpr qsizetype kReadBytes = 64 * 1024;

} // namespace

InputLines::InputLines(int fd, InputEncoding encoding, QObject* parent)
    : QObject(parent), m_fd(fd), m_encoding(encoding)
{
}

InputLines::~InputLines() = default;

void InputLines::start()
{
    if (::fcntl(m_fd, F_GETFD) < 0) { // no standard input at all: nothing to read
        QTimer::singleShot(0, this, &InputLines::finish);
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &InputLines::readSome);
    m_notifier->setEnabled(!m_paused);
}

void InputLines::setPaused(bool paused)
{
    m_paused = paused;
    if (m_notifier && !m_ended)
        m_notifier->setEnabled(!paused);
}

void InputLines::readSome()
{
    // The descriptor is readable, so one read does not block: a pipe or terminal has data or
    // is at its end, and a file always reads.
    QByteArray chunk(kReadBytes, Qt::Uninitialized);
    const ssize_t n = ::read(m_fd, chunk.data(), size_t(chunk.size()));
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        atEnd();
        return;
    }
    chunk.truncate(n);
    arrived(chunk);
}

} // namespace say
