#pragma once
// Gives back to the system the memory the console has freed (the allocator otherwise keeps it
// for later): after 清空--工作记录 a log of a million records is gone from the process, not only
// from the log, and an idle console stays small after its start-up.

namespace core {

void releaseFreedMemory();

} // namespace core
