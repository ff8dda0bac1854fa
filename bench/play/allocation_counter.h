#pragma once
// Counts the calls of the global operator new while counting is on (this binary replaces it),
// split by where they come from: the engine (and everything else of ours) or the GL driver, whose
// shader compiler allocates when it meets a new state for the first time.

#include <cstdint>

void CountAllocations(bool on);
bool AllocationCounting();
uint64_t AllocationCount();
uint64_t DriverAllocationCount();
