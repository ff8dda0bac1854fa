/*
 * Spreads loop indices over threads through a shared atomic counter; the calling thread works too
 * and returns after the others have joined.
 */
#include "tools/level/level_parallel.h"

#include <atomic>
#include <thread>
#include <vector>

namespace levelc {

int ResolveJobs(int jobs)
{
    if (jobs > 0)
        return jobs;
    // The count is 0 when the platform cannot tell, and one thread then does the work.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

void ParallelFor(std::size_t count, int jobs, const std::function<void(std::size_t)>& fn)
{
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(ResolveJobs(jobs)), count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            fn(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // Each increment claims one index, so none runs twice.
        for (std::size_t i = next++; i < count; i = next++)
            fn(i);
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool)
        t.join();
}

} // namespace levelc
