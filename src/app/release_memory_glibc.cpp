#include "app/release_memory.h"

#include <malloc.h>

namespace app {

void releaseFreedMemory()
{
#ifdef __GLIBC__
    // Returns whole free pages anywhere in the heap, not only at its top.
    malloc_trim(0);
#endif
}

} // namespace app
