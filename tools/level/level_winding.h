#pragma once
// Convex polygons in double precision for the portal stages: a winding, the planes it is cut by,
// and the cut itself. A cut by an axial plane puts that coordinate exactly on the plane, so the
// windings of a box level keep whole-number corners.

#include "tools/level/level_bsp_query.h"
#include "tools/level/level_geometry.h"

#include <algorithm>
#include <cmath>

namespace levelc {

using geom::Cross;
using geom::Dot;
using geom::Sub;

struct PlaneD {
    Vec3 n{};
    double d = 0; // value of p: n.p - d
    double Value(const Vec3& p) const { return Dot(n, p) - d; }
    PlaneD Flipped() const { return {{-n[0], -n[1], -n[2]}, -d}; }
};

// Classification tolerance on unit planes.
inline constexpr double kOnPlane = 1e-6;
inline constexpr int kMaxWindingPoints = 32;

struct Winding {
    int count = 0;
    Vec3 p[kMaxWindingPoints];

    Winding() = default;
    // Copies only the points in use.
    Winding(const Winding& o) : count(o.count) { std::copy(o.p, o.p + o.count, p); }
    Winding& operator=(const Winding& o)
    {
        count = o.count;
        std::copy(o.p, o.p + o.count, p);
        return *this;
    }
};

// Keeps the part of `in` whose value plus `margin` is >= 0. False when no point is strictly on
// the kept side, unless `keepInPlane` and the whole winding lies in the plane. A result with more
// points than a winding holds keeps `in` whole (a cut only ever keeps more, never less).
bool ClipWinding(const Winding& in, const PlaneD& plane, double margin, Winding& out, bool keepInPlane = false);

// Twice the area of the winding.
double WindingArea2(const Winding& w);

} // namespace levelc
