#pragma once
// The potentially visible set from portals. The leaves of a box level are boxes; where two leaf
// boxes touch, the shared rectangle is a portal. A leaf sees another when a line can pass
// through a chain of portals between them: the chain is followed from every portal of the
// source leaf, and the next portal is clipped by the planes that separate the source portal
// from the previous one (both ways round), so only what no line can reach is ever cut away.
// The matrix is made symmetric, and every leaf sees itself.

#include "tools/level/level_geometry.h"

#include <cstdint>
#include <vector>

namespace levelc {

struct PvsStats {
    std::size_t portals = 0;         // one per touching pair of leaves
    std::size_t fallbackLeaves = 0;  // leaves whose flow exceeded the work limit and were flooded
    uint64_t flowSteps = 0;
};

// Row-major leafCount x leafCount bytes, 1 = may be visible.
std::vector<uint8_t> ComputePvs(const std::vector<IntBox>& leaves, int jobs, PvsStats& stats);

} // namespace levelc
