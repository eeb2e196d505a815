#pragma once
// The platform's piece of reading a replay's input: how a file is opened for reading without
// waiting in open() (a FIFO with no writer yet), and the wait for data that an interrupt ends.

#include "say/interrupt_signals.h"

namespace say {

// Flags for ::open() of a file only read.
int readWithoutWaitingFlags();

enum class Readable { Data, Interrupted };
// Until `fd` has data or is at its end, or an interrupt waits.
Readable waitReadable(int fd, const InterruptSignals& interrupts);

} // namespace say
