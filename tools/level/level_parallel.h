#pragma once
// Runs fn(0) ... fn(count - 1) on `jobs` threads (0: one per core). Each index writes only its
// own results, so the output never depends on the scheduling.

#include <cstddef>
#include <functional>

namespace levelc {

int ResolveJobs(int jobs);
void ParallelFor(std::size_t count, int jobs, const std::function<void(std::size_t)>& fn);

} // namespace levelc
