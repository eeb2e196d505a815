#include "files/release_memory.h"

#include <cstdlib> // defines __GLIBC__ where it applies
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace core {

void releaseFreedMemory()
{
#ifdef __GLIBC__
    // Returns whole free pages anywhere in the heap, not only at its top.
    malloc_trim(0);
#endif
}

} // namespace core
