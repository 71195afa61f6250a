#ifndef WINGLORE_ERRORS_MEMORY_RESERVE_H_
#define WINGLORE_ERRORS_MEMORY_RESERVE_H_

namespace winglore {

// A block of memory held while the trap stands and given back the moment a
// failure is raised. Raising needs memory of its own (the exception object),
// and when the heap is exhausted and the C++ run-time's emergency pool could
// not be had at start-up either, that memory is the reserve's.
//
// Holds the reserve unless it is held already; false when even it cannot be
// had, so that nothing could be reported later.
bool HoldMemoryReserve() noexcept;

// Gives the reserve back; nothing when it is not held.
void ReleaseMemoryReserve() noexcept;

// A new-handler: gives the reserve back, then fails the allocation, so a
// failed allocation is never retried into success.
[[noreturn]] void ReleaseReserveAndFail();

}  // namespace winglore

#endif  // WINGLORE_ERRORS_MEMORY_RESERVE_H_
