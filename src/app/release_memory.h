#pragma once
// Gives back to the system the memory that the start-up used and has freed (the allocator
// otherwise keeps it for later), so that an idle console stays small.

namespace app {

void releaseFreedMemory();

} // namespace app
