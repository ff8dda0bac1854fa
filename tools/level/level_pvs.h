#pragma once
// The potentially visible set from the portals of the tree (level_portals.h). A leaf sees
// another when a line can pass through a chain of portals between them. Each portal first gets
// the set of portals it might see: those reached by a flood through portals that lie in front of
// it and that it lies behind. Then the chain is followed from every portal, cheapest first: the
// next portal is clipped by the planes that separate the source portal from the previous one
// (both ways round), so only what no line can reach is cut away; a chain stops where it can add
// nothing new, judged by the might-see sets and the finished results of the portals before.
// The matrix is made symmetric, and every leaf sees itself.

#include "tools/level/compiled_level.h"
#include "tools/level/level_geometry.h"

#include <cstdint>
#include <vector>

namespace levelc {

struct PvsStats {
    std::size_t portals = 0;         // between pairs of leaves
    std::size_t cutShortPortals = 0; // flows that exceeded the work limit; they keep what they might see
    uint64_t flowSteps = 0;
};

// Row-major leafCount x leafCount bytes, 1 = may be visible. `leaves` are the cells of the
// tree's leaves; the result does not depend on `jobs`.
std::vector<uint8_t> ComputePvs(const std::vector<BspNode>& nodes, const std::vector<IntBox>& leaves, int jobs,
                                PvsStats& stats);

} // namespace levelc
