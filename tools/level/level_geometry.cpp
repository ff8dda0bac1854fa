/*
 * Gives planes exact integer identities and cuts convex polygons against them in floating point.
 * Through, Axis and Opposite all build integer coefficients and end in Intern, which reduces them
 * and returns an existing id or appends a new plane. Classifying and splitting use the same
 * on-plane tolerance, so they agree on which points touch a plane. FrameOf supplies the 2D axes in
 * which ExtentIn measures an outline.
 */
#include "tools/level/level_geometry.h"

#include <cmath>
#include <cstdlib>
#include <numeric>

namespace levelc {

namespace geom {

Vec3 Normalized(const Vec3& a)
{
    // A zero vector comes back unchanged instead of being divided by zero.
    const double l = std::sqrt(Dot(a, a));
    return l > 0 ? Scale(a, 1.0 / l) : a;
}

Vec3 Snapped(const Vec3& p)
{
    Vec3 s = p;
    for (double& c : s) {
        const double r = std::round(c);
        if (std::fabs(c - r) < 1e-6)
            c = r;
    }
    return s;
}

} // namespace geom

int PlaneTable::Intern(int64_t a, int64_t b, int64_t c, int64_t e)
{
    // The gcd is positive, so the signs survive and the two sides of a plane get different keys.
    // For example 0, 0, 16, 32 reduces to 0, 0, 1, 2.
    const int64_t g = std::gcd(std::gcd(std::llabs(a), std::llabs(b)), std::llabs(c));
    if (g == 0)
        return -1;
    // e stays a whole number: it is the normal's product with a whole-number point.
    const std::array<int64_t, 4> key{a / g, b / g, c / g, e / g};
    if (auto it = index_.find(key); it != index_.end())
        return it->second;
    PlaneInfo p;
    p.key = key;
    const double len = std::sqrt(double(key[0]) * key[0] + double(key[1]) * key[1] + double(key[2]) * key[2]);
    p.normal = {key[0] / len, key[1] / len, key[2] / len};
    p.d = key[3] / len;
    // The normal lies along axis k when the other two coefficients are zero.
    for (int k = 0; k < 3; ++k)
        if (key[(k + 1) % 3] == 0 && key[(k + 2) % 3] == 0) {
            p.axis = k;
            p.sign = key[k] > 0 ? 1 : -1;
            p.normal = {0, 0, 0};
            p.normal[static_cast<std::size_t>(k)] = p.sign;
        }
    // Growing the vector can move its entries, so a reference from operator[] may dangle after a
    // later Intern; ids stay valid.
    planes_.push_back(p);
    const int id = static_cast<int>(planes_.size()) - 1;
    index_[key] = id;
    return id;
}

int PlaneTable::Through(const std::array<int, 3>& p, const std::array<int, 3>& q, const std::array<int, 3>& r)
{
    const int64_t u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const int64_t v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
    const int64_t a = u[1] * v[2] - u[2] * v[1], b = u[2] * v[0] - u[0] * v[2], c = u[0] * v[1] - u[1] * v[0];
    return Intern(a, b, c, a * p[0] + b * p[1] + c * p[2]);
}

int PlaneTable::Axis(int axis, int sign, int coord)
{
    int64_t n[3] = {0, 0, 0};
    n[axis] = sign;
    // Facing down an axis negates the distance too: axis 1, sign -1, coord 64 gives the key 0, -1,
    // 0, -64.
    return Intern(n[0], n[1], n[2], int64_t(sign) * coord);
}

int PlaneTable::Opposite(int id)
{
    const std::array<int64_t, 4> k = planes_[static_cast<std::size_t>(id)].key;
    return Intern(-k[0], -k[1], -k[2], -k[3]);
}

int PlaneTable::Find(const std::array<int64_t, 4>& key) const
{
    auto it = index_.find(key);
    return it == index_.end() ? -1 : it->second;
}

Side ClassifyPoints(const std::vector<Vec3>& points, const PlaneInfo& plane)
{
    // Points within the tolerance set neither flag, so a polygon that merely touches the plane
    // still counts as wholly on one side.
    bool front = false, back = false;
    for (const Vec3& p : points) {
        const double v = plane.Value(p);
        front |= v > kPointOnPlane;
        back |= v < -kPointOnPlane;
    }
    if (front && back)
        return Side::kSpan;
    return front ? Side::kFront : back ? Side::kBack : Side::kOn;
}

void SplitPolygon(const std::vector<Vec3>& polygon, const PlaneInfo& plane, std::vector<Vec3>& front,
                  std::vector<Vec3>& back)
{
    front.clear();
    back.clear();
    const std::size_t n = polygon.size();
    std::vector<double> value(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Near-zero distances become exactly zero, so such a point goes to both parts and its
        // edges get no extra crossing point.
        value[i] = plane.Value(polygon[i]);
        if (std::fabs(value[i]) <= kPointOnPlane)
            value[i] = 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const Vec3& a = polygon[i];
        if (value[i] >= 0)
            front.push_back(a);
        if (value[i] <= 0)
            back.push_back(a);
        if ((value[i] > 0 && value[j] < 0) || (value[i] < 0 && value[j] > 0)) {
            // Distances 3 and -1 give t = 0.75, three quarters of the way from a to the next
            // point.
            const double t = value[i] / (value[i] - value[j]);
            Vec3 m = geom::Add(a, geom::Scale(geom::Sub(polygon[j], a), t));
            // Along an axis-aligned plane the crossing lies on it exactly.
            if (plane.axis >= 0)
                m[static_cast<std::size_t>(plane.axis)] = plane.d * plane.sign;
            m = geom::Snapped(m);
            front.push_back(m);
            back.push_back(m);
        }
    }
    // Fewer than three points is only a touching corner or edge, not a polygon.
    if (front.size() < 3)
        front.clear();
    if (back.size() < 3)
        back.clear();
}

PlaneFrame FrameOf(const PlaneInfo& plane)
{
    PlaneFrame f;
    f.n = plane.normal;
    if (plane.axis >= 0) {
        // These axes ignore the sign, so u x v points against the normal on negative axis planes
        // and outlines there run clockwise in the frame.
        f.u[static_cast<std::size_t>((plane.axis + 1) % 3)] = 1;
        f.v[static_cast<std::size_t>((plane.axis + 2) % 3)] = 1;
        return f;
    }
    const Vec3 up{0, 1, 0};
    Vec3 u = geom::Cross(up, plane.normal);
    if (geom::Dot(u, u) < 1e-12)
        u = {1, 0, 0};
    f.u = geom::Normalized(u);
    f.v = geom::Cross(plane.normal, f.u);
    return f;
}

std::array<double, 4> ExtentIn(const PlaneFrame& frame, const std::vector<Vec3>& points)
{
    // The inverted start makes the first point set all four bounds; an empty list returns it
    // unchanged.
    std::array<double, 4> e{1e300, 1e300, -1e300, -1e300};
    for (const Vec3& p : points) {
        const auto [u, v] = frame.At(p);
        e[0] = std::min(e[0], u);
        e[1] = std::min(e[1], v);
        e[2] = std::max(e[2], u);
        e[3] = std::max(e[3], v);
    }
    return e;
}

} // namespace levelc
