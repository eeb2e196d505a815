// Standard output in pieces that a pipe takes whole; an interrupt that waits, or the run's end
// (no more waiting), drops what is left.

#include "say/say_output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <unistd.h>

namespace say {

void Output::write(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fflush(m_out);
    const int fd = ::fileno(m_out);
    // Pieces of at most PIPE_BUF bytes: a pipe that polls writable takes one whole.
    for (qsizetype at = 0; at < bytes.size();) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {m_interruptFd, POLLIN, 0}};
        const int ready = ::poll(fds, m_interruptFd >= 0 ? 2 : 1, m_waits ? -1 : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(fds[0].revents & (POLLOUT | POLLERR | POLLHUP)))
            return; // an interrupt is pending, or the run is ending: the rest is dropped
        const ssize_t n =
            ::write(fd, bytes.constData() + at, size_t(std::min<qsizetype>(bytes.size() - at, PIPE_BUF)));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return;
        at += n;
    }
}

} // namespace say
