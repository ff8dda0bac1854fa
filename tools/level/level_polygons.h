#pragma once
// From cut faces to the game's polygons: every corner of a neighbouring face that lies on an
// edge is inserted into that edge (no T-junctions, so no cracks between neighbours), faces that
// would exceed 20 vertices are cut in two, and each outline is triangulated without degenerate
// triangles, front faces clockwise on screen as the game culls them.

#include "tools/level/level_geometry.h"

#include <array>
#include <string>
#include <vector>

namespace levelc {

struct PolygonOutline {
    Face face;
    std::vector<Vec3> points;      // boundary in order, then the centre when used
    std::vector<uint16_t> indices; // triangle list into points
};

struct PolygonStats {
    std::size_t insertedPoints = 0; // corners added to edges of neighbours
    std::size_t vertexLimitCuts = 0;
    std::size_t centreFans = 0;
};

bool FinishPolygons(const std::vector<Face>& faces, const PlaneTable& planes, std::vector<PolygonOutline>& out,
                    PolygonStats& stats, std::string& error);

} // namespace levelc
