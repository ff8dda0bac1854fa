#include "bench/play/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<uint64_t> engineAllocations{0};
std::atomic<uint64_t> driverAllocations{0};
thread_local bool inside = false;

// True when a frame of the call stack lies in the GL driver (Mesa, its LLVM shader compiler).
bool FromDriver()
{
    void* frames[32];
    int n = backtrace(frames, 32);
    for (int i = 2; i < n; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) && info.dli_fname &&
            (std::strstr(info.dli_fname, "LLVM") || std::strstr(info.dli_fname, "dri") ||
             std::strstr(info.dli_fname, "gallium") || std::strstr(info.dli_fname, "libGL")))
            return true;
    }
    return false;
}

void Count()
{
    if (!counting.load(std::memory_order_relaxed) || inside)
        return;
    inside = true;
    (FromDriver() ? driverAllocations : engineAllocations).fetch_add(1, std::memory_order_relaxed);
    inside = false;
}

void* Allocate(std::size_t size)
{
    Count();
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
    Count();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
