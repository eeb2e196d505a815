// Windows: a file or pipe read blocks in read() itself; Ctrl+C during it is taken when the
// reading is over (the console handler queues it on the event loop).

#include "say/wait_readable.h"

#include <fcntl.h>

namespace say {

int readWithoutWaitingFlags()
{
    return O_RDONLY | O_BINARY | O_NOINHERIT;
}

Readable waitReadable(int, const InterruptSignals&)
{
    return Readable::Data;
}

} // namespace say
