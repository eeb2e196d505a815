/*
 * Readiness is left to poll(): the flags keep open() from waiting, and waitReadable() sleeps with
 * no time limit until one of two descriptors reports.
 */
#include "say/wait_readable.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>

namespace say {

int readWithoutWaitingFlags()
{
    return O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
}

Readable waitReadable(int fd, const InterruptSignals& interrupts)
{
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {interrupts.fd(), POLLIN, 0}};
        const int ready = ::poll(fds, interrupts.fd() >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // Tested before data, so an interrupt wins when both are ready.
        if (ready > 0 && (fds[1].revents & POLLIN))
            return Readable::Interrupted;
        return Readable::Data;
    }
}

} // namespace say
