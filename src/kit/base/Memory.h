#pragma once
// How the process uses memory, set once when the program starts.

namespace bc::Memory {

// Keeps freed memory in the process instead of handing it back to the
// system at once: listing a large store allocates and frees tens of
// megabytes, and with the C library's defaults each list faults all of it
// in again. Call once at start, before other threads run. Does nothing
// where the C library has no such settings.
void tuneAllocator() noexcept;

} // namespace bc::Memory
