// Standard output in pieces that a pipe takes whole; an interrupt that waits, or the run's end
// (no more waiting), drops what is left. A regular file takes it all at once.

#include "say/say_output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace say {

void Output::writeUtf8(QByteArrayView bytes)
{
    std::fflush(m_out);
    const int fd = ::fileno(m_out);
    if (m_regularFile < 0) {
        struct stat st {};
        m_regularFile = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
    }
    for (qsizetype at = 0; at < bytes.size();) {
        if (!m_regularFile) {
            // Pieces of at most PIPE_BUF bytes: a pipe that polls writable takes one whole.
            pollfd fds[2] = {{fd, POLLOUT, 0}, {m_interruptFd, POLLIN, 0}};
            const int ready = ::poll(fds, m_interruptFd >= 0 ? 2 : 1, m_waits ? -1 : 0);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0 || !(fds[0].revents & (POLLOUT | POLLERR | POLLHUP)))
                return; // an interrupt is pending, or the run is ending: the rest is dropped
        }
        const qsizetype piece =
            m_regularFile ? bytes.size() - at : std::min<qsizetype>(bytes.size() - at, PIPE_BUF);
        const ssize_t n = ::write(fd, bytes.constData() + at, size_t(piece));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return;
        at += n;
    }
}

} // namespace say
