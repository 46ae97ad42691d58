#include "kit/base/Memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bc::Memory {

void tuneAllocator() noexcept {
#if defined(__GLIBC__)
  // While the program works, freed memory is trimmed back to the system
  // only beyond 256 MiB (giveBack returns it when the program is idle),
  // and blocks are mapped on their own only from 64 MiB (a mapped block is
  // returned, and faulted in again, on every free and allocation).
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
#endif
}

void giveBack() noexcept {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

} // namespace bc::Memory
