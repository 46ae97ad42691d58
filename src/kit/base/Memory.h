#pragma once
// How the process uses memory: set once when the program starts, and given
// back when the program is idle.

namespace bc::Memory {

// Keeps freed memory in the process instead of handing it back to the
// system at once: listing a large store allocates and frees tens of
// megabytes, and with the C library's defaults each list faults all of it
// in again. Call once at start, before other threads run. Does nothing
// where the C library has no such settings.
void tuneAllocator() noexcept;

// Hands the memory that is free in the process back to the system (what
// tuneAllocator keeps, and the free pages amid the heap). For when the
// program waits for its user, never inside a burst of work: the next large
// read faults it in again. Does nothing where the C library cannot.
void giveBack() noexcept;

} // namespace bc::Memory
