#pragma once
// Memory handed back to the system once the program has been idle for a
// moment after its work: the large reads of a refresh or of a search free
// tens of megabytes that the allocator keeps for the next read (see
// Memory::tuneAllocator). Each call puts the moment off, so refreshes and
// search keys in a row give nothing back until they stop; then
// Memory::giveBack runs once.
//
//   void Refresher::now() { ...; refresh_(); IdleMemory::afterWork(); }

namespace bc::app::IdleMemory {

// Gives the memory back once the program has been idle for the delay.
void afterWork();
// How long the program must be idle first, in milliseconds (tests set 0).
void setDelay(int milliseconds);
// How many times memory was given back (for tests).
int givenBack();

} // namespace bc::app::IdleMemory
