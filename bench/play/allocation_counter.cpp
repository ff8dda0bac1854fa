/*
 * Replaces the global operator new and delete with malloc and free, adding one per new, while
 * counting is on, to the engine's or the GL driver's total as the call stack decides. The totals
 * are never reset, so a stretch is measured as the difference of two readings.
 */
#include "bench/play/allocation_counter.h"

#include "tests/support/gl_driver_call_stack.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<uint64_t> engineAllocations{0};
std::atomic<uint64_t> driverAllocations{0};
// Per thread, so one thread's stack check does not hide another's allocations.
thread_local bool inside = false;

void Count()
{
    // An allocation made by the stack check itself would otherwise re-enter here without end.
    if (!counting.load(std::memory_order_relaxed) || inside)
        return;
    inside = true;
    (CalledFromGlDriver() ? driverAllocations : engineAllocations).fetch_add(1, std::memory_order_relaxed);
    inside = false;
}

void* Allocate(std::size_t size)
{
    Count();
    // malloc(0) may return null, which would pass for exhausted memory.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void CountAllocations(bool on) { counting.store(on); }
bool AllocationCounting() { return counting.load(); }
uint64_t AllocationCount() { return engineAllocations.load(); }
uint64_t DriverAllocationCount() { return driverAllocations.load(); }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Counted before malloc, so a request that fails and returns null counts too.
    Count();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
