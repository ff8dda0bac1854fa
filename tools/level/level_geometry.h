#pragma once
// The compiler's working geometry. Faces are convex polygons on the planes of the source's
// shapes. Every such plane passes through whole-number points, so it has whole-number
// coefficients: the plane table keeps one entry per plane and side, found by those coefficients,
// so faces on one plane share it exactly. Most planes are axis-aligned at whole-number
// coordinates, where splitting is exact; intersection points that land within a hair of a whole
// number are snapped to it.

#include "tools/level/level_source.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace levelc {

using Vec3 = std::array<double, 3>;

namespace geom {

inline Vec3 Add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 Scale(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 Normalized(const Vec3& a);
// Coordinates within 1e-6 of a whole number become that number.
Vec3 Snapped(const Vec3& p);

} // namespace geom

// A plane and the side it faces: normal . p = d, the normal of unit length.
struct PlaneInfo {
    Vec3 normal{};
    double d = 0;
    int axis = -1; // 0, 1, 2 when the normal is sign * the unit vector of that axis
    int sign = 0;
    std::array<int64_t, 4> key{}; // a x + b y + c z = e with the gcd of a, b, c taken out

    double Value(const Vec3& p) const { return geom::Dot(normal, p) - d; }
};

class PlaneTable {
public:
    // The plane a x + b y + c z = e facing along (a, b, c); false for a zero normal.
    int Intern(int64_t a, int64_t b, int64_t c, int64_t e);
    // The plane through three whole-number points, facing along (q - p) x (r - p).
    int Through(const std::array<int, 3>& p, const std::array<int, 3>& q, const std::array<int, 3>& r);
    int Axis(int axis, int sign, int coord);
    // The same plane facing the other way.
    int Opposite(int id);
    // The plane of these reduced coefficients, or -1.
    int Find(const std::array<int64_t, 4>& key) const;
    const PlaneInfo& operator[](int id) const { return planes_[static_cast<std::size_t>(id)]; }
    std::size_t size() const { return planes_.size(); }

private:
    std::vector<PlaneInfo> planes_;
    std::map<std::array<int64_t, 4>, int> index_;
};

// A convex polygon on a plane of the table, facing along the plane's normal: (p1 - p0) x (p2 - p0)
// points the same way.
struct Face {
    std::vector<Vec3> points;
    int plane = 0;
    int material = 0;  // index into the part's materials
    int leaf = -1;     // BSP leaf that holds the face
    bool used = false; // its plane is already a splitter of the BSP
};

struct IntBox {
    std::array<int, 3> lo{}, hi{};
};

// Classification tolerance of points against planes, in world units.
inline constexpr double kPointOnPlane = 1e-4;

enum class Side { kFront, kBack, kOn, kSpan };

Side ClassifyPoints(const std::vector<Vec3>& points, const PlaneInfo& plane);

// Splits a convex polygon by the plane into the parts in front of it and behind it (either may be
// empty). Points on the plane go to both.
void SplitPolygon(const std::vector<Vec3>& polygon, const PlaneInfo& plane, std::vector<Vec3>& front,
                  std::vector<Vec3>& back);

// Two unit vectors in the plane and its normal. On axis planes u and v are the unit vectors of
// the axes (axis + 1) % 3 and (axis + 2) % 3; on other planes u is horizontal.
struct PlaneFrame {
    Vec3 u{}, v{}, n{};
    std::array<double, 2> At(const Vec3& p) const { return {geom::Dot(p, u), geom::Dot(p, v)}; }
    Vec3 Point(double pu, double pv, double d) const
    {
        return geom::Add(geom::Add(geom::Scale(u, pu), geom::Scale(v, pv)), geom::Scale(n, d));
    }
};
PlaneFrame FrameOf(const PlaneInfo& plane);

// The outline's extent in the frame: min u, min v, max u, max v.
std::array<double, 4> ExtentIn(const PlaneFrame& frame, const std::vector<Vec3>& points);

} // namespace levelc
